/*
 * Tests Te3_PageControl and its Te3_TabSheet pages through the framework's properties and the
 * QTabBar it shows. The tabs mirror the sheets: captions, visibility, order, images, highlighting
 * and owner drawing follow the sheet properties, and a sheet without a shown tab has TabIndex -1.
 * A user's tab change asks OnChanging first and then reports OnChange, while property writes by
 * the engine ask nobody; a focused field can still refuse to give up its page. Enabled and
 * LockedEdit flow from the control to every sheet and on to their fields. The MultiLine fixture
 * checks how tab rows wrap and where they sit on each side.
 */
#include "../TestContainer.h"
#include "support/RecordingFeedback.h"
#include "e3/dates/DateEdit.h"
#include "e3/edits/Edit.h"
#include "e3/pages/PageControl.h"
#include "framework/Collection.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

using e3test::OrdinalByName;
using e3test::TextByName;
using e3test::WriteByName;

// A page control with three sheets, an edit on each.
class PageControlTest : public ::testing::Test {
protected:
    // The first sheet parented to the control becomes the active page, as the first test shows;
    // each edit sits on its own sheet, so edits[i] belongs to sheets[i].
    PageControlTest()
    {
        root.SetBounds(0, 0, 400, 300);
        pages = new e3::Te3_PageControl(&root);
        pages->SetParent(&root);
        pages->SetAlign(fw::alClient);
        for (int i = 0; i < 3; ++i) {
            sheets[i] = new e3::Te3_TabSheet(&root);
            sheets[i]->SetName("Sheet" + std::to_string(i));
            sheets[i]->SetText("Page " + std::to_string(i));
            sheets[i]->SetParent(pages);
            edits[i] = new e3::Te3_Edit(&root);
            edits[i]->SetParent(sheets[i]);
        }
    }

    // Waiting for exposure matters for the checks that rely on a real layout: widget visibility,
    // focus, clicks at tab rectangles and grabbed images.
    void ShowRoot()
    {
        root.Widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.Widget(), 30000));
    }

    // The index is a tab bar index: once a tab is hidden it no longer matches the page index.
    void ClickTab(int index)
    {
        QTabBar* bar = pages->TabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    // OnChanging, answered with allow, and OnChange go into calls with the
    // active page's index at the time.
    void RecordChanges(const bool& allow)
    {
        // The flag is held by reference so a test can flip it between clicks; the index written
        // here is still that of the page being left.
        pages->OnChanging = [this, &allow](fw::TObject*, bool& allowChange) {
            calls.push_back("changing from " + std::to_string(pages->GetActivePageIndex()));
            allowChange = allow;
        };
        // By the time OnChange runs, the active index already names the new page.
        pages->OnChange = [this](fw::TObject*) {
            calls.push_back("change to " + std::to_string(pages->GetActivePageIndex()));
        };
    }

    // Only shown tabs are on the bar, so hidden sheets do not appear in this list.
    std::vector<std::string> TabTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < pages->TabBar()->count(); ++i)
            texts.push_back(pages->TabBar()->tabText(i).toStdString());
        return texts;
    }

    e3test::TestContainer root {nullptr};
    e3::Te3_PageControl* pages;
    e3::Te3_TabSheet* sheets[3];
    e3::Te3_Edit* edits[3];
    std::vector<std::string> calls;
};

TEST_F(PageControlTest, FirstSheetShowsAndTheSheetsFillThePageArea)
{
    EXPECT_EQ(pages->GetActivePage(), sheets[0]);
    EXPECT_EQ(OrdinalByName(*pages, "PageCount"), 3);
    EXPECT_TRUE(sheets[0]->GetVisible());
    EXPECT_FALSE(sheets[1]->GetVisible());
    EXPECT_EQ(TabTexts(), (std::vector<std::string> {"Page 0", "Page 1", "Page 2"}));
    // The sheet takes the control's client area; that area is shorter than the control because the
    // tab row takes part of the height.
    EXPECT_EQ(sheets[0]->GetWidth(), pages->ClientWidth());
    EXPECT_EQ(sheets[0]->GetHeight(), pages->ClientHeight());
    EXPECT_LT(pages->ClientHeight(), pages->GetHeight());
    sheets[1]->SetText("Renamed");
    EXPECT_EQ(TabTexts()[1], "Renamed");
}

// OnChanging is asked before the user's tab change and can refuse it; OnChange
// follows a change that took place, with the new page already shown.
TEST_F(PageControlTest, UserTabClickAsksOnChangingWhichCanRefuse)
{
    ShowRoot();
    bool allow = false;
    RecordChanges(allow);

    // With allow false the change is refused: the active page, the bar's current tab and the
    // visible sheet all stay on page 0.
    ClickTab(2);
    EXPECT_EQ(calls, (std::vector<std::string> {"changing from 0"}));
    EXPECT_EQ(pages->GetActivePage(), sheets[0]);
    EXPECT_EQ(pages->TabBar()->currentIndex(), 0) << "the tab goes back";
    EXPECT_TRUE(sheets[0]->Widget()->isVisible());
    EXPECT_FALSE(sheets[2]->Widget()->isVisible());

    calls.clear();
    allow = true;
    ClickTab(2);
    EXPECT_EQ(calls, (std::vector<std::string> {"changing from 0", "change to 2"}));
    EXPECT_EQ(pages->GetActivePage(), sheets[2]);
    EXPECT_EQ(OrdinalByName(*pages, "TabIndex"), 2);
    EXPECT_TRUE(sheets[2]->Widget()->isVisible());
    EXPECT_FALSE(sheets[0]->Widget()->isVisible());

    // Changes made by the engine ask nobody.
    calls.clear();
    WriteByName(*pages, "ActivePageIndex", int64_t {1});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(pages->GetActivePage(), sheets[1]);
}

TEST_F(PageControlTest, AHandlerThatFreesThePageControlEndsTheChange)
{
    ShowRoot();
    // The guard reports whether the control still exists after the handler releases it; the change
    // must then stop before OnChange.
    fw::Guard<e3::Te3_PageControl> alive(pages);
    bool changed = false;
    pages->OnChange = [&](fw::TObject*) { changed = true; };
    pages->OnChanging = [&](fw::TObject*, bool&) { pages->Release(); };
    ClickTab(1);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(changed);
    // Called last, after every check on the released control.
    fw::TComponent::DeleteReleased();
}

TEST_F(PageControlTest, ActivePageIndexAndTabIndex)
{
    // The foreign sheet belongs to another page control, so making it the active page here is
    // refused.
    e3::Te3_PageControl other(&root);
    auto* foreign = new e3::Te3_TabSheet(&root);
    foreign->SetParent(&other);

    pages->SetActivePage(foreign);
    EXPECT_EQ(pages->GetActivePage(), sheets[0]) << "a page of another control changes nothing";

    const struct {
        int64_t index;
        int32_t active;
    } cases[] = {{2, 2}, {-1, -1}, {1, 1}, {3, -1}, {-7, -1}, {0, 0}};
    for (const auto& c : cases) {
        WriteByName(*pages, "ActivePageIndex", c.index);
        EXPECT_EQ(OrdinalByName(*pages, "ActivePageIndex"), c.active) << c.index;
        EXPECT_EQ(OrdinalByName(*pages, "TabIndex"), c.active) << c.index;
    }
    // A tab index that names no tab changes nothing.
    WriteByName(*pages, "TabIndex", int64_t {5});
    EXPECT_EQ(pages->GetActivePageIndex(), 0);
    WriteByName(*pages, "TabIndex", int64_t {2});
    EXPECT_EQ(pages->GetActivePageIndex(), 2);
}

TEST_F(PageControlTest, PageIndexMovesThePageAndRefusesPlacesOutsideTheList)
{
    // Moving sheet 0 to place 2 shifts the other two sheets forward, and the tab order follows.
    WriteByName(*sheets[0], "PageIndex", int64_t {2});
    EXPECT_EQ(pages->Page(2), sheets[0]);
    EXPECT_EQ(TabTexts(), (std::vector<std::string> {"Page 1", "Page 2", "Page 0"}));
    EXPECT_EQ(OrdinalByName(*sheets[0], "PageIndex"), 2);
    // Each wrong place throws EListError, whose message gives the refused value and the range 0 to
    // 2, and the list stays as it was: sheets[1] is still first.
    for (int64_t wrong : {int64_t {3}, int64_t {-1}, int64_t {-100}}) {
        try {
            WriteByName(*sheets[1], "PageIndex", wrong);
            ADD_FAILURE() << wrong << " was taken";
        } catch (const fw::EListError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::to_string(wrong) + " is an invalid PageIndex value.  PageIndex must be between 0 and 2");
        }
        EXPECT_EQ(pages->Page(0), sheets[1]);
    }
}

TEST_F(PageControlTest, HiddenTabsAndRemovedPagesHandOverToAnotherPage)
{
    pages->SetActivePage(sheets[1]);
    // Hiding the active sheet's tab hands over to the sheet whose tab now stands in the same
    // place, here sheets[2] as tab 1.
    WriteByName(*sheets[1], "TabVisible", int64_t {0});
    EXPECT_EQ(TabTexts(), (std::vector<std::string> {"Page 0", "Page 2"}));
    EXPECT_EQ(pages->GetActivePage(), sheets[2]) << "the tab at the same place";
    EXPECT_EQ(sheets[1]->TabIndex(), -1);
    EXPECT_EQ(sheets[2]->TabIndex(), 1);

    WriteByName(*sheets[2], "TabVisible", int64_t {0});
    EXPECT_EQ(pages->GetActivePage(), sheets[0]) << "the last tab";

    WriteByName(*sheets[1], "TabVisible", int64_t {1});
    WriteByName(*sheets[2], "TabVisible", int64_t {1});
    pages->SetActivePage(sheets[1]);
    // Deleting the active sheet moves to the following page; taking the last page out by
    // reparenting, with none after it, falls back to the one before.
    delete sheets[1];
    EXPECT_EQ(pages->GetActivePage(), sheets[2]) << "the next page";
    EXPECT_EQ(pages->PageCount(), 2);
    sheets[2]->SetParent(&root);
    EXPECT_EQ(pages->GetActivePage(), sheets[0]) << "the previous page when none follows";
    EXPECT_EQ(TabTexts(), (std::vector<std::string> {"Page 0"}));
}

// The page control passes Enabled and LockedEdit to every sheet, and what it
// passes counts as each sheet's own wish.
TEST_F(PageControlTest, EnabledAndLockedEditReachEveryPage)
{
    // Sheet 2 is disabled on its own first; enabling the control afterwards enables it again,
    // because what the control passes on overrides the sheet's earlier setting.
    sheets[2]->SetEnabled(false);
    pages->SetEnabled(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(sheets[i]->GetEnabled()) << i;
        EXPECT_FALSE(edits[i]->GetEnabled()) << i;
    }
    pages->SetEnabled(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sheets[i]->GetEnabled()) << i;
        EXPECT_TRUE(edits[i]->GetEnabled()) << i;
    }

    // A sheet passes its own change on and tells its children that it does.
    sheets[1]->SetEnabled(false);
    EXPECT_FALSE(edits[1]->GetEnabled());
    EXPECT_EQ(OrdinalByName(*sheets[1], "Enabling"), 0);
    // The page control itself publishes no Enabling.
    EXPECT_EQ(pages->ClassType().FindProperty("Enabling"), nullptr);
    sheets[1]->SetEnabled(true);
    EXPECT_TRUE(edits[1]->GetEnabled());

    // LockedEdit reaches the edits on hidden sheets as well, not only on the visible one.
    WriteByName(*pages, "LockedEdit", int64_t {1});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(OrdinalByName(*sheets[i], "LockedEdit"), 1) << i;
        EXPECT_TRUE(edits[i]->GetLockedEdit()) << i << " (also on hidden pages)";
    }
    WriteByName(*pages, "LockedEdit", int64_t {0});
    EXPECT_FALSE(edits[2]->GetLockedEdit());
}

// A sheet passes every LockedEdit write on, also one that repeats its value:
// a field the engine unlocked on its own is locked again.
TEST_F(PageControlTest, RepeatedLockOfASheetReachesAFieldUnlockedOnItsOwn)
{
    for (bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "lock" : "unlock");
        // Each round locks the sheet, sets the edit to the opposite state directly, then writes
        // the same value to the sheet again; that repeat must still reach the edit.
        WriteByName(*sheets[1], "LockedEdit", int64_t {lock});
        WriteByName(*edits[1], "LockedEdit", int64_t {!lock});
        WriteByName(*sheets[1], "LockedEdit", int64_t {lock});
        EXPECT_EQ(edits[1]->GetLockedEdit(), lock);
        EXPECT_EQ(OrdinalByName(*sheets[1], "LockedEdit"), lock ? 1 : 0);
    }
}

TEST_F(PageControlTest, HighlightedTabsFollowTheirSheets)
{
    // Highlighted is written during loading and takes effect on Loaded; the tab highlighted is the
    // one of sheets[1], whichever bar position it has.
    sheets[1]->BeginLoading();
    WriteByName(*sheets[1], "Highlighted", int64_t {1});
    static_cast<fw::TComponent*>(sheets[1])->Loaded();
    EXPECT_FALSE(pages->TabHighlighted(0));
    EXPECT_TRUE(pages->TabHighlighted(1));
    WriteByName(*sheets[0], "TabVisible", int64_t {0});
    EXPECT_TRUE(pages->TabHighlighted(0)) << "the tab moved along";
    WriteByName(*sheets[1], "Highlighted", int64_t {0});
    EXPECT_FALSE(pages->TabHighlighted(0));
}

TEST_F(PageControlTest, ShowingAPageFocusesItsFirstControl)
{
    ShowRoot();
    root.Widget()->activateWindow();
    edits[0]->LineEdit()->setFocus();
    // Focus is granted through the event loop, so the test polls until it arrives.
    ASSERT_TRUE(e3test::WaitFor([&] { return edits[0]->LineEdit()->hasFocus(); })) << "no focus";
    pages->SetActivePage(sheets[1]);
    ASSERT_TRUE(e3test::WaitFor([&] { return edits[1]->LineEdit()->hasFocus(); })) << "no focus";
}

using e3test::RecordingFeedback;

// A date edit holding a day that cannot be keeps the focus when the page is
// to change: its page stays, by a tab click or by the engine, and the engine
// can still read what the user typed. A real date lets the page go.
TEST_F(PageControlTest, AFieldThatKeepsTheFocusKeepsItsPage)
{
    // The feedback recorder collects each message box as "kind|text", which lets the test count
    // the error boxes shown.
    RecordingFeedback feedback;
    auto* date = new e3::Te3_DateEdit(&root);
    date->SetParent(sheets[0]);
    date->SetTop(40);
    WriteByName(*date, "DefaultFormat", std::string("DD.MM.YYYY"));
    WriteByName(*date, "ErrMsg", std::string("No such day"));
    ShowRoot();
    QApplication::setActiveWindow(root.Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.Widget(), 30000));
    date->LineEdit()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return date->LineEdit()->hasFocus(); }, 30000));
    date->LineEdit()->setText("31.02.2024");
    const bool allow = true;
    RecordChanges(allow);

    // Both the tab click and the engine's write are refused while the date is not a real day, and
    // each refusal shows one error box; only the click asks OnChanging, so a single call is
    // recorded.
    ClickTab(1);
    WriteByName(*pages, "ActivePageIndex", int64_t {2});
    EXPECT_EQ(pages->GetActivePage(), sheets[0]);
    EXPECT_EQ(pages->TabBar()->currentIndex(), 0) << "the tab went back";
    EXPECT_TRUE(sheets[0]->GetVisible());
    EXPECT_FALSE(sheets[1]->GetVisible());
    EXPECT_FALSE(sheets[2]->GetVisible());
    EXPECT_EQ(feedback.boxes, std::vector<std::string>({"Error|No such day", "Error|No such day"}));
    EXPECT_TRUE(date->LineEdit()->hasFocus());
    EXPECT_EQ(date->LineEdit()->text().toStdString(), "31.02.2024");
    EXPECT_EQ(calls, std::vector<std::string>({"changing from 0"})) << "no OnChange for a change refused";

    // With a real date the click goes through: the date edit accepts the text, and the focus moves
    // to the first control of the new page.
    date->LineEdit()->setText("29.02.2024");
    ClickTab(1);
    EXPECT_EQ(pages->GetActivePage(), sheets[1]);
    EXPECT_TRUE(sheets[1]->GetVisible());
    EXPECT_FALSE(sheets[0]->GetVisible());
    EXPECT_EQ(TextByName(*date, "_Date"), "29.02.2024");
    EXPECT_TRUE(edits[1]->LineEdit()->hasFocus());
    EXPECT_EQ(calls, std::vector<std::string>({"changing from 0", "changing from 0", "change to 1"}));
}

// Ctrl+Tab from a control on a page goes to the next page with a shown tab,
// round past the last; Ctrl+Shift+Tab goes back. Each change asks OnChanging
// and reports OnChange as a tab click does.
TEST_F(PageControlTest, CtrlTabWalksThePagesWithShownTabs)
{
    // The tab of sheets[1] is hidden so that Ctrl+Tab has a page to skip.
    WriteByName(*sheets[1], "TabVisible", int64_t {0});
    ShowRoot();
    root.Widget()->activateWindow();
    edits[0]->LineEdit()->setFocus();
    ASSERT_TRUE(e3test::WaitFor([&] { return edits[0]->LineEdit()->hasFocus(); })) << "no focus";

    bool allow = true;
    RecordChanges(allow);
    // Keys go to whichever widget has the focus at the time, which changes as the pages change.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    };

    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->GetActivePage(), sheets[2]) << "the hidden tab's page is passed over";
    ASSERT_TRUE(e3test::WaitFor([&] { return edits[2]->LineEdit()->hasFocus(); })) << "no focus";
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->GetActivePage(), sheets[0]) << "round past the last page";
    // Shift+Tab arrives as Backtab from the keyboard, as Tab from some sources.
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages->GetActivePage(), sheets[2]);
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages->GetActivePage(), sheets[0]);
    EXPECT_EQ(calls,
              (std::vector<std::string> {"changing from 0", "change to 2", "changing from 2", "change to 0",
                                         "changing from 0", "change to 2", "changing from 2", "change to 0"}));

    calls.clear();
    // Refused changes leave only the OnChanging call and keep page 0.
    allow = false;
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(calls, (std::vector<std::string> {"changing from 0"}));
    EXPECT_EQ(pages->GetActivePage(), sheets[0]);

    // From the tab row itself too; a plain Tab still moves the focus only.
    calls.clear();
    allow = true;
    pages->TabBar()->setFocus();
    ASSERT_TRUE(e3test::WaitFor([&] { return pages->TabBar()->hasFocus(); })) << "no focus";
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->GetActivePage(), sheets[2]);
    // Plain Tab on the tab bar moves the focus but leaves the page where it is.
    press(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_EQ(pages->GetActivePage(), sheets[2]);
}

// A tab shows the picture of its page's ImageIndex from Images, unless
// OnGetImageIndex names another one.
TEST_F(PageControlTest, TabImagesComeFromTheImageList)
{
    // Three 8x8 pictures, filled red, green and blue, at indexes 0, 1 and 2.
    fw::TImageList images(nullptr);
    images.SetWidth(8);
    images.SetHeight(8);
    for (Qt::GlobalColor colour : {Qt::red, Qt::green, Qt::blue}) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        images.Add(image);
    }
    // Samples the middle pixel of each tab's icon, or "none" when the tab has no icon.
    const auto colours = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < pages->TabBar()->count(); ++i) {
            const QIcon icon = pages->TabBar()->tabIcon(i);
            out.push_back(icon.isNull() ? "none" : icon.pixmap(8, 8).toImage().pixelColor(4, 4).name().toStdString());
        }
        return out;
    };
    WriteByName(*sheets[0], "ImageIndex", int64_t {2});
    WriteByName(*sheets[1], "ImageIndex", int64_t {0});
    EXPECT_EQ(colours(), (std::vector<std::string> {"none", "none", "none"})) << "no list, no pictures";

    pages->SetImages(&images);
    EXPECT_EQ(pages->TabBar()->iconSize(), QSize(8, 8));
    // Sheet 0 has index 2, giving blue, sheet 1 has index 0, giving red, and sheet 2 has no image
    // index yet, so no picture.
    EXPECT_EQ(colours(), (std::vector<std::string> {"#0000ff", "#ff0000", "none"}));
    WriteByName(*sheets[2], "ImageIndex", int64_t {1});
    EXPECT_EQ(colours(), (std::vector<std::string> {"#0000ff", "#ff0000", "#00ff00"}));

    std::vector<int32_t> asked;
    // The handler gets the tab bar position and the page's own image index; with sheets[1] hidden,
    // tab 0 (sheets[0], index 2) is changed to 1 and tab 1 (sheets[2], index 1) is kept, so both
    // show green.
    pages->OnGetImageIndex = [&](fw::TObject*, int32_t tab, int32_t& index) {
        asked.push_back(index);
        index = tab == 0 ? 1 : index;
    };
    WriteByName(*sheets[1], "TabVisible", int64_t {0});
    EXPECT_EQ(colours(), (std::vector<std::string> {"#00ff00", "#00ff00"}));
    EXPECT_EQ(asked, (std::vector<int32_t> {2, 1})) << "asked with the index of the page that owns the tab";
    // The list is detached before it goes out of scope at the end of the test.
    pages->SetImages(nullptr);
}

// OwnerDraw hands each tab's face to OnDrawTab, which paints it through the
// control's Canvas; without a handler the face stays blank, without OwnerDraw
// the handler is not asked.
TEST_F(PageControlTest, OwnerDrawnTabsArePaintedByOnDrawTab)
{
    // Page 1 is made active so the active flag should be true only for the middle tab.
    pages->SetActivePageIndex(1);
    QTabBar* bar = pages->TabBar();
    // Sizing the bar to its hint gives the tabs real rectangles without showing the window.
    bar->resize(bar->sizeHint());
    const QColor colours[] {Qt::red, Qt::green, Qt::blue};
    struct Call {
        int32_t tab;
        bool active;
        QRect rect;
    };
    std::vector<Call> drawn;
    pages->OnDrawTab = [&](fw::TObject* sender, int32_t tab, const fw::TRect& r, bool active) {
        EXPECT_EQ(sender, pages);
        // The framework rectangle gives its right and bottom edges, so the width and height come
        // from the differences.
        const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        drawn.push_back({tab, active, rect});
        ASSERT_NE(pages->Canvas(), nullptr);
        pages->Canvas()->fillRect(rect, colours[tab]);
    };
    // Pixels of the tab's inner face that are dark, as text is.
    const auto darkPixels = [&](const QImage& image, int tab) {
        // The face is shrunk by 6 pixels on each side to leave out the tab's frame, and a pixel
        // with lightness under 100 counts as dark.
        const QRect face = bar->tabRect(tab).adjusted(6, 6, -6, -6);
        int dark = 0;
        for (int y = face.top(); y <= face.bottom(); ++y)
            for (int x = face.left(); x <= face.right(); ++x)
                dark += image.pixelColor(x, y).lightness() < 100;
        return dark;
    };

    QImage plain = bar->grab().toImage();
    EXPECT_TRUE(drawn.empty()) << "not owner-drawn: the handler is not asked";
    ASSERT_GT(darkPixels(plain, 0), 0) << "the standard tab shows its caption";

    WriteByName(*pages, "OwnerDraw", int64_t {1});
    EXPECT_EQ(OrdinalByName(*pages, "OwnerDraw"), 1);
    const QImage owned = bar->grab().toImage();
    ASSERT_EQ(drawn.size(), 3u);
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(tab);
        EXPECT_EQ(drawn[tab].tab, tab);
        EXPECT_EQ(drawn[tab].active, tab == 1);
        EXPECT_TRUE(bar->tabRect(tab).contains(drawn[tab].rect));
        EXPECT_FALSE(drawn[tab].rect.isEmpty());
        EXPECT_EQ(owned.pixelColor(drawn[tab].rect.center()), colours[tab]);
    }
    // Outside a drawing pass the control offers no canvas.
    EXPECT_EQ(pages->Canvas(), nullptr) << "the canvas is there only while a tab is drawn";

    drawn.clear();
    // OwnerDraw stays on without a handler, so nothing paints the faces and no caption text
    // appears.
    pages->OnDrawTab = nullptr;
    const QImage blank = bar->grab().toImage();
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_EQ(darkPixels(blank, tab), 0) << "tab " << tab << " shows no caption";
}

} // namespace

namespace {

// Six tabs with long captions in a 400-pixel control: one row that scrolls,
// or with MultiLine rows that never leave the control, the selected tab's row
// next to the page.
class MultiLineTabsTest : public PageControlTest {
protected:
    MultiLineTabsTest()
    {
        // The three extra sheets are added after the first three, making six pages.
        for (int i = 0; i < 3; ++i)
            more[i] = new e3::Te3_TabSheet(&root);
        for (int i = 0; i < 6; ++i) {
            e3::Te3_TabSheet* sheet = i < 3 ? sheets[i] : more[i - 3];
            sheet->SetText("A long caption " + std::to_string(i));
            sheet->SetParent(pages);
        }
    }

    // The rectangle of the page area in the control's coordinates, which the tab checks compare
    // against.
    QRect PageArea() const { return pages->ClientWidget()->geometry(); }

    // No two tabs overlap and each lies inside the control.
    void ExpectTabsApartAndInside()
    {
        // The tabs must also stay out of the page area, not only inside the control and apart from
        // one another.
        const QRect whole(0, 0, pages->GetWidth(), pages->GetHeight());
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(whole.contains(pages->TabRect(i))) << i;
            EXPECT_FALSE(pages->TabRect(i).intersects(PageArea())) << i;
            for (int j = i + 1; j < 6; ++j)
                EXPECT_FALSE(pages->TabRect(i).intersects(pages->TabRect(j))) << i << " " << j;
        }
    }

    e3::Te3_TabSheet* more[3];
};

TEST_F(MultiLineTabsTest, TabsWrapIntoRowsTheSelectedOneNextToThePage)
{
    ShowRoot();
    // The client height with one tab row is kept to compare with the wrapped layout and with the
    // layout after MultiLine is turned off.
    const int singleHeight = pages->ClientHeight();
    EXPECT_EQ(pages->TabRowCount(), 1);
    EXPECT_GT(pages->TabRect(5).right(), pages->GetWidth()) << "one row runs past the control";

    WriteByName(*pages, "MultiLine", true);
    const int rows = pages->TabRowCount();
    ASSERT_GE(rows, 2);
    // The height of tab 0 serves as the row height; the page area is the control's height less all
    // rows.
    const int row = pages->TabRect(0).height();
    EXPECT_EQ(pages->ClientHeight(), pages->GetHeight() - rows * row);
    EXPECT_LT(pages->ClientHeight(), singleHeight);
    EXPECT_EQ(PageArea().top(), rows * row);
    EXPECT_EQ(sheets[0]->GetHeight(), pages->ClientHeight());
    ExpectTabsApartAndInside();
    EXPECT_EQ(pages->TabRect(0).bottom() + 1, PageArea().top()) << "the selected row stands on the page";
    // Not ragged: the last tab of every row ends at the right edge.
    for (int i = 0; i < 6; ++i) {
        // A tab ends its row when it is the last one or when the next tab starts at another
        // height.
        if (i == 5 || pages->TabRect(i + 1).top() != pages->TabRect(i).top()) {
            EXPECT_EQ(pages->TabRect(i).right(), pages->GetWidth() - 1) << i;
        }
    }
    // The rows are painted: a tab of another row shows its caption.
    const QImage shot = pages->TabBar()->grab().toImage();
    // Tab 5 lies on another row than the selected tab; more than two colours inside its face mean
    // that a caption is painted, not only a fill and a frame.
    const QRect back = pages->TabRect(5).adjusted(4, 4, -4, -4);
    std::set<QRgb> colours;
    for (int y = back.top(); y <= back.bottom(); ++y)
        for (int x = back.left(); x <= back.right(); ++x)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 2u);

    // With RaggedRight at least one row ends short of the right edge.
    WriteByName(*pages, "RaggedRight", true);
    bool shortRow = false;
    for (int i = 0; i < 6; ++i)
        shortRow = shortRow || pages->TabRect(i).right() < pages->GetWidth() - 1;
    EXPECT_TRUE(shortRow);
    ExpectTabsApartAndInside();

    // Another row selected: it comes next to the page.
    pages->SetActivePageIndex(5);
    EXPECT_EQ(pages->TabRect(5).bottom() + 1, PageArea().top());
    EXPECT_LT(pages->TabRect(0).bottom() + 1, PageArea().top());
    ExpectTabsApartAndInside();

    // ScrollOpposite: the rows before it go under the page.
    WriteByName(*pages, "ScrollOpposite", true);
    EXPECT_EQ(pages->TabRect(5).bottom() + 1, PageArea().top());
    // With ScrollOpposite the row of tab 0 is moved below the page area, while the page area keeps
    // the same height.
    EXPECT_GE(pages->TabRect(0).top(), PageArea().bottom() + 1);
    EXPECT_EQ(pages->ClientHeight(), pages->GetHeight() - rows * row);
    // more[2] is the active page, and it starts at the top of the page area and fills its height.
    EXPECT_EQ(more[2]->GetTop(), 0);
    EXPECT_EQ(more[2]->GetHeight(), pages->ClientHeight());
    ExpectTabsApartAndInside();

    WriteByName(*pages, "MultiLine", false);
    EXPECT_EQ(pages->TabRowCount(), 1);
    EXPECT_EQ(pages->ClientHeight(), singleHeight);
}

// The tabs wrap on every side the row stands on.
TEST_F(MultiLineTabsTest, RowsOnTheOtherSides)
{
    WriteByName(*pages, "MultiLine", true);
    for (e3::TTabPosition position : {e3::tpBottom, e3::tpLeft, e3::tpRight}) {
        WriteByName(*pages, "TabPosition", int64_t {position});
        // Each side gets its own bounds, after which the tabs must still wrap into at least two
        // rows.
        pages->SetBounds(0, 0, position == e3::tpBottom ? 400 : 300, position == e3::tpBottom ? 300 : 200);
        ASSERT_GE(pages->TabRowCount(), 2) << position;
        ExpectTabsApartAndInside();
        const QRect tab = pages->TabRect(0);
        switch (position) {
        // On each side, tab 0 must stand on the page area's edge that faces the tabs.
        case e3::tpBottom: EXPECT_EQ(tab.top(), PageArea().bottom() + 1); break;
        case e3::tpLeft: EXPECT_EQ(tab.right() + 1, PageArea().left()); break;
        default: EXPECT_EQ(tab.left(), PageArea().right() + 1); break;
        }
    }
}

} // namespace
