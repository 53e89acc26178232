#include "framework/Collection.h"
#include "u3/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A position outside a collection raises the list error every layer raises,
// so that one handler of u3's type takes it.
TEST(Collection, IndexOutsideRaisesTheOneListError)
{
    fw::TCollection items([] { return std::make_unique<fw::TCollectionItem>(); });
    items.Add();
    items.Add();
    for (const int32_t index : {-1, 2, 40}) {
        try {
            items.Items(index);
            ADD_FAILURE() << "no error for " << index;
        } catch (const u3::EListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
        } catch (...) {
            ADD_FAILURE() << "another error for " << index;
        }
    }
    EXPECT_NO_THROW(items.Items(1));
}
