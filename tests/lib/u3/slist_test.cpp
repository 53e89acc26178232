/*
 * Checks the two integer lists of u3: TLList, which holds 32-bit values, and TSList, which holds
 * pointer-sized ones. Two helpers convert between a std::vector and a TLList, so each test can
 * state a whole list as one expected vector. The tests cover adding, inserting at both ends,
 * replacing, deleting and removing every equal item. They also check the exact EListError message
 * that a bad index gives, and that the failed calls leave the list as it was.
 */
#include "u3/SList.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Reads the list back only through Count and GetItem, so every comparison in this file also
// exercises the indexed accessors.
std::vector<int32_t> Items(const u3::TLList& list)
{
    std::vector<int32_t> items;
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list.GetItem(i));
    return items;
}

// Adds the values in vector order; an empty vector gives an empty list.
u3::TLList ListOf(const std::vector<int32_t>& values)
{
    u3::TLList list;
    for (int32_t v : values)
        list.Add(v);
    return list;
}

} // namespace

TEST(TLList, AddInsertSetAndDelete)
{
    u3::TLList list;
    // Add returns the index of the new item, so the three calls give 0, 1 and 2; the two extremes
    // check that no value is treated specially.
    EXPECT_EQ(list.Add(10), 0);
    EXPECT_EQ(list.Add(INT32_MIN), 1);
    EXPECT_EQ(list.Add(INT32_MAX), 2);
    // Inserting at 0 puts -1 first, and then index 2 lands between 10 and INT32_MIN. Inserting at
    // Count appends, so Count is a valid index for Insert though not for GetItem.
    list.Insert(0, -1);
    list.Insert(2, 7);
    list.Insert(list.Count(), 99);
    EXPECT_EQ(Items(list), (std::vector<int32_t> {-1, 10, 7, INT32_MIN, INT32_MAX, 99}));

    // Index 3 holds INT32_MIN here, so it becomes 42; the two deletes then drop -1 and 99 from the
    // ends.
    list.SetItem(3, 42);
    list.Delete(0);
    list.Delete(list.Count() - 1);
    EXPECT_EQ(Items(list), (std::vector<int32_t> {10, 7, 42, INT32_MAX}));
    EXPECT_TRUE(list.Contains(42));
    EXPECT_FALSE(list.Contains(INT32_MIN));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Contains(10));
}

TEST(TLList, RemoveDeletesEveryEqualItemAndKeepsOrder)
{
    struct Case {
        std::vector<int32_t> before;
        int32_t removed;
        std::vector<int32_t> after;
    };
    // The cases cover a run of matches at the front, scattered matches, removing every item, an
    // absent value and an empty list, so Remove must drop all matches and not only the first.
    const std::vector<Case> cases = {
        {{5, 5, 7, 5}, 5, {7}}, {{1, 5, 2, 5, 3}, 5, {1, 2, 3}}, {{5, 5}, 5, {}}, {{1, 2}, 9, {1, 2}}, {{}, 0, {}},
    };
    for (const auto& c : cases) {
        u3::TLList list = ListOf(c.before);
        list.Remove(c.removed);
        EXPECT_EQ(Items(list), c.after) << "removing " << c.removed;
    }
}

TEST(TLList, BadIndexRaisesTheListError)
{
    u3::TLList list = ListOf({1, 2, 3});
    // The number in each message is the rejected index. Insert accepts Count, 3 here, so its first
    // bad index is 4, while for GetItem, SetItem and Delete it is 3.
    const std::vector<std::pair<std::function<void()>, const char*>> calls = {
        {[&] { list.GetItem(3); }, "List index out of bounds (3)"},
        {[&] { list.GetItem(-1); }, "List index out of bounds (-1)"},
        {[&] { list.SetItem(3, 0); }, "List index out of bounds (3)"},
        {[&] { list.Insert(4, 0); }, "List index out of bounds (4)"},
        {[&] { list.Insert(-1, 0); }, "List index out of bounds (-1)"},
        {[&] { list.Delete(3); }, "List index out of bounds (3)"},
    };
    for (const auto& [call, message] : calls) {
        try {
            call();
            // Reached only when the call returned normally.
            ADD_FAILURE() << "no error for: " << message;
        } catch (const u3::EListError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // Nothing changed on the way.
    EXPECT_EQ(Items(list), (std::vector<int32_t> {1, 2, 3}));
    u3::TLList empty;
    EXPECT_THROW(empty.GetItem(0), u3::EListError);
}

TEST(TSList, HoldsPointerSizedItems)
{
    int a = 0, b = 0;
    u3::TSList list;
    // Addresses go in as intptr_t and are cast back, so GetItem must keep every bit; INTPTR_MAX
    // checks the full width.
    list.Add(reinterpret_cast<std::intptr_t>(&a));
    list.Add(INTPTR_MAX);
    list.Insert(1, reinterpret_cast<std::intptr_t>(&b));
    EXPECT_EQ(reinterpret_cast<int*>(list.GetItem(0)), &a);
    EXPECT_EQ(reinterpret_cast<int*>(list.GetItem(1)), &b);
    EXPECT_EQ(list.GetItem(2), INTPTR_MAX);
    // Remove matches on the stored integer, which leaves &b and INTPTR_MAX.
    list.Remove(reinterpret_cast<std::intptr_t>(&a));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Contains(reinterpret_cast<std::intptr_t>(&a)));
}
