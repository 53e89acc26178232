/*
 * Tests how Te3_Notebook keeps its list of page names and its page objects in step, and which
 * single page is visible. Writing the Pages text renames, adds or drops page objects; PageIndex
 * and ActivePage pick the visible page by position or by name, and OnPageChanged fires only on a
 * real change. While the notebook is loading, a written PageIndex waits until Loaded. Pages added
 * from a description replace the notebook's own default page. Focusing a field on a hidden page
 * brings that page to the front.
 */
#include "../TestContainer.h"
#include "e3/edits/Edit.h"
#include "e3/pages/Notebook.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using e3test::OrdinalByName;
using e3test::TextByName;
using e3test::WriteByName;

// The expectations show that every line of the Pages text ends in "\r\n", the last one included,
// even when the text was set without a final break.
std::string PagesText(e3::Te3_Notebook& book)
{
    return book.GetPages()->GetText();
}

TEST(NotebookTest, StartsWithItsDefaultPageShown)
{
    e3::Te3_Notebook book(nullptr);
    EXPECT_EQ(book.GetWidth(), 150);
    EXPECT_EQ(book.GetHeight(), 150);
    EXPECT_EQ(PagesText(book), "Default\r\n");
    EXPECT_EQ(OrdinalByName(book, "PageIndex"), 0);
    EXPECT_EQ(TextByName(book, "ActivePage"), "Default");
    EXPECT_TRUE(book.Page(0)->GetVisible());
}

TEST(NotebookTest, PageIndexAndActivePageShowOnePage)
{
    e3::Te3_Notebook book(nullptr);
    // The default page is renamed "One" and two pages are added; the last added page ends up
    // shown, so the index is 2.
    book.GetPages()->SetText("One\r\nTwo\r\nThree");
    ASSERT_EQ(book.PageCount(), 3);
    EXPECT_EQ(book.Page(0)->GetText(), "One") << "the existing page takes the first line";
    EXPECT_EQ(book.GetPageIndex(), 2) << "an added page shows";
    book.SetPageIndex(0);
    // The handler is installed after SetPageIndex(0), so only the writes in the table are counted.
    int changes = 0;
    book.OnPageChanged = [&](fw::TObject*) { ++changes; };

    const struct {
        int64_t index;
        int32_t shown;
        int changes;
    } cases[] = {{2, 2, 1}, {2, 2, 1}, {3, 2, 1}, {-1, 2, 1}, {1, 1, 2}};
    for (const auto& c : cases) {
        WriteByName(book, "PageIndex", c.index);
        EXPECT_EQ(book.GetPageIndex(), c.shown) << c.index;
        EXPECT_EQ(changes, c.changes) << c.index;
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(book.Page(i)->GetVisible(), i == c.shown) << c.index << " page " << i;
    }

    WriteByName(book, "ActivePage", std::string("Three"));
    EXPECT_EQ(book.GetPageIndex(), 2);
    WriteByName(book, "ActivePage", std::string("Four"));
    EXPECT_EQ(book.GetPageIndex(), 2) << "no page of that name";
    EXPECT_EQ(TextByName(book, "ActivePage"), "Three");
}

TEST(NotebookTest, PageListOperations)
{
    e3::Te3_Notebook book(nullptr);
    book.GetPages()->SetText("A\r\nB\r\nC");
    book.SetPageIndex(2);

    // Inserting at 1 pushes B and C back, and the inserted page becomes the shown one.
    book.InsertPage(1, "X");
    EXPECT_EQ(PagesText(book), "A\r\nX\r\nB\r\nC\r\n");
    EXPECT_EQ(book.GetActivePage(), "X") << "an inserted page shows";

    book.MovePage(0, 3);
    EXPECT_EQ(PagesText(book), "C\r\nX\r\nB\r\nA\r\n") << "the two pages change places";
    EXPECT_EQ(book.GetActivePage(), "X");

    book.SetPageIndex(2);
    // Deleting the shown page always falls back to page 0 in this test, not to a neighbour.
    book.DeletePage(2);
    EXPECT_EQ(PagesText(book), "C\r\nX\r\nA\r\n");
    EXPECT_EQ(book.GetPageIndex(), 0) << "deleting shows page 0";
    EXPECT_TRUE(book.Page(0)->GetVisible());

    book.GetPages()->SetText("Only");
    EXPECT_EQ(book.PageCount(), 1);
    EXPECT_EQ(book.GetActivePage(), "Only");

    // With no pages the index is -1, and a write of 0 is refused because there is no page to show.
    book.ClearPages();
    EXPECT_EQ(book.PageCount(), 0);
    EXPECT_EQ(book.GetPageIndex(), -1);
    EXPECT_EQ(book.GetActivePage(), "");
    WriteByName(book, "PageIndex", int64_t {0});
    EXPECT_EQ(book.GetPageIndex(), -1);
}

// A description keeps the page index until the notebook is loaded; the pages
// it describes replace the notebook's own default page.
TEST(NotebookTest, DescribedPagesAndTheIndexKeptWhileLoading)
{
    e3test::TestContainer root(nullptr);
    auto* book = new e3::Te3_Notebook(&root);
    // While loading, the write of 1 is only stored; Loaded applies it, and with only the default
    // page 1 is out of range, so the index becomes -1.
    book->BeginLoading();
    WriteByName(*book, "PageIndex", int64_t {1});
    static_cast<fw::TComponent*>(book)->Loaded();
    EXPECT_EQ(book->GetPageIndex(), -1) << "out of range once loaded";

    // AddDescribedPage is reached through the INamedPages interface; the first described page
    // takes the place of the default page, which is why the text lists only the two described
    // names.
    e3::INamedPages* described = book;
    fw::TComponent* first = described->AddDescribedPage("pgFirst");
    fw::TComponent* second = described->AddDescribedPage("pgSecond");
    EXPECT_EQ(PagesText(*book), "pgFirst\r\npgSecond\r\n");
    EXPECT_EQ(first->GetName(), "pgFirst");
    EXPECT_EQ(second, book->Page(1));
    EXPECT_EQ(book->GetPageIndex(), 0);
    WriteByName(*book, "ActivePage", std::string("pgSecond"));
    EXPECT_TRUE(book->Page(1)->GetVisible());
    EXPECT_FALSE(book->Page(0)->GetVisible());

    // The second load stores 0 while page 1 is still shown; the switch happens on Loaded.
    book->BeginLoading();
    WriteByName(*book, "PageIndex", int64_t {0});
    EXPECT_TRUE(book->Page(1)->GetVisible()) << "nothing shows while loading";
    static_cast<fw::TComponent*>(book)->Loaded();
    EXPECT_TRUE(book->Page(0)->GetVisible());
    EXPECT_FALSE(book->Page(1)->GetVisible());
}

// The engine focuses a field on a page out of sight: the page comes to the
// front, and the focus stays on that field rather than the page's first one.
TEST(NotebookTest, AControlTakingTheFocusShowsItsPage)
{
    e3test::TestContainer root(nullptr);
    root.SetBounds(0, 0, 300, 200);
    auto* book = new e3::Te3_Notebook(&root);
    book->SetParent(&root);
    book->GetPages()->SetText("One\r\nTwo");
    book->SetPageIndex(0);
    e3::Te3_Edit* first = nullptr;
    e3::Te3_Edit* second = nullptr;
    for (e3::Te3_Edit** edit : {&first, &second}) {
        *edit = new e3::Te3_Edit(&root);
        (*edit)->SetParent(book->Page(1));
        (*edit)->SetTop(edit == &first ? 0 : 40);
    }
    // The window must be active for the focus request below to land on the edit.
    root.Widget()->show();
    QApplication::setActiveWindow(root.Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.Widget(), 30000));
    std::vector<int32_t> changes;
    book->OnPageChanged = [&](fw::TObject*) { changes.push_back(book->GetPageIndex()); };

    // The "_SetFocus" write focuses the second edit, which sits on the hidden page 1.
    WriteByName(*second, "_SetFocus", int64_t {1});
    EXPECT_EQ(book->GetPageIndex(), 1);
    EXPECT_TRUE(book->Page(1)->GetVisible());
    EXPECT_FALSE(book->Page(0)->GetVisible());
    EXPECT_TRUE(second->Widget()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), second->Widget()) << "the focused field keeps the focus";
    // Exactly one OnPageChanged fires, and by then GetPageIndex already reads 1.
    EXPECT_EQ(changes, std::vector<int32_t>({1}));

    // Focus moving within the shown page changes nothing.
    WriteByName(*first, "_SetFocus", int64_t {1});
    EXPECT_EQ(changes, std::vector<int32_t>({1}));
}

} // namespace
