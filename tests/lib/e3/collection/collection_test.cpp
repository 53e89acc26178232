// The collection panel: its buttons, their drop-down menu filled by the
// engine, the keys the form forwards and the upkeep of the button list.
#include "e3/collection/Collection.h"

#include "../TestContainer.h"
#include "e3/common/EngineImages.h"
#include "e3/grids/DLDrawGrid.h"
#include "e3/menus/Menus.h"
#include "framework/ApplicationException.h"
#include "u3/Exceptions.h"
#include "support/ReportedFailures.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace e3;
using e3test::OrdinalByName;
using e3test::WriteByName;

namespace {

using Fired = std::tuple<std::string, int32_t, int32_t>;

// Shared setup for the collection tests: a 600 by 400 form with one collection named "Coll1" on
// it, and a recorder for every engine click event the collection raises.
struct CollectionFixture : ::testing::Test {
    void SetUp() override
    {
        form = std::make_unique<e3test::TestContainer>(nullptr);
        form->SetBounds(0, 0, 600, 400);
        // The form is passed as owner, and the fixture never deletes coll itself; only the form is
        // held by the unique_ptr.
        coll = new Te3_Collection(form.get());
        coll->SetName("Coll1");
        coll->SetParent(form.get());
        // Each event is stored as (function name, button index, menu item index), which the tests
        // compare against whole expected lists. The sender must always be the collection, even
        // when a button or menu entry was clicked.
        coll->OnCollButtonClick = [this](fw::TObject* sender, const std::string& name, int32_t button, int32_t item) {
            EXPECT_EQ(sender, coll);
            fired.emplace_back(name, button, item);
        };
    }

    void TearDown() override
    {
        // Clears the picture source so that a lambda set by one test, which captures that test's
        // local counter, is not called after the test has ended.
        e3::SetEngineImageSource({});
        // Key tests open a drop-down menu as a top-level widget; closing every open QMenu keeps
        // them from leaking into the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w))
                menu->close();
    }

    // Lookups by function name use a different case from the stored names "New" and "Delete", so
    // these helpers only work because FindButton ignores case.
    Te3_CollSpeedButton* New() const { return coll->FindButton("new"); }
    Te3_CollSpeedButton* Delete() const { return coll->FindButton("DELETE"); }

    std::unique_ptr<e3test::TestContainer> form;
    Te3_Collection* coll = nullptr;
    std::vector<Fired> fired;
};

TEST_F(CollectionFixture, BuildsTheBarOfNewAndDeleteOverAOneColumnGrid)
{
    // The constructor alone builds the two standard buttons, New at index 0 and Delete at index 1;
    // that index is the button number reported in click events.
    ASSERT_EQ(coll->ButtonCount(), 2);
    EXPECT_EQ(coll->Button(0), New());
    EXPECT_EQ(coll->Button(1), Delete());
    EXPECT_EQ(New()->GetName(), "Coll1New");
    EXPECT_EQ(Delete()->GetName(), "Coll1Delete");
    for (Te3_CollSpeedButton* b : {New(), Delete()}) {
        EXPECT_EQ(b->Parent(), coll->ButtonBar());
        EXPECT_EQ(b->Owner(), form.get());
        EXPECT_EQ(b->GetWidth(), 30);
        EXPECT_TRUE(b->GetFlat());
        EXPECT_FALSE(b->GetGlyph()->Empty());
    }
    // Default sizes of a fresh collection: 448 by 240, with a 180-wide grid and a 29-high bar of
    // 30-wide flat buttons.
    EXPECT_EQ(coll->GetWidth(), 448);
    EXPECT_EQ(coll->GetHeight(), 240);
    EXPECT_EQ(coll->GetGridWidth(), 180);
    EXPECT_EQ(coll->ButtonBar()->GetHeight(), 29);
    Te3_DLDrawGrid* grid = coll->GetDrawGrid();
    EXPECT_EQ(grid->Parent(), coll->LeftPanel());
    EXPECT_EQ(grid->GetColCount(), 1);
    EXPECT_EQ(grid->GetFixedRows(), 0);
    EXPECT_TRUE(grid->GetOptions() & GridOption(goRowSelect));
    // The language class is Te3Collection's own class, not that of the underscored control class.
    EXPECT_EQ(&coll->GetLanguageClass(), &Te3Collection::StaticClass());
    EXPECT_TRUE(coll->IsTranslatable("Hint"));
    EXPECT_FALSE(coll->IsTranslatable("Caption"));

    // Renaming the collection renames its buttons.
    coll->SetName("Orders");
    // A button's component name is the collection name followed by its function name, so a rename
    // of the collection renames every button.
    EXPECT_EQ(New()->GetName(), "OrdersNew");
    EXPECT_EQ(Delete()->GetName(), "OrdersDelete");
    EXPECT_EQ(coll->GetText(), "");
}

// Shortcut text is parsed with the framework's key names, case-insensitively. Modifiers are OR-ed
// in as 0x2000 Shift, 0x4000 Ctrl and 0x8000 Alt, so "Shift+Ctrl+Del" gives 0x6000 | 0x2E. An
// unknown key name gives 0.
TEST_F(CollectionFixture, MenuShortcutsTakeTheFrameworksKeyNames)
{
    struct Case {
        const char* text;
        int32_t shortCut;
    };
    const Case cases[] = {
        {"PgDn", 0x22},
        {"BkSp", 0x08},
        {"Ctrl+PgDn", 0x4000 | 0x22},
        {"Alt+BkSp", 0x8000 | 0x08},
        {"ctrl+pgup", 0x4000 | 0x21},
        {"Shift+Ctrl+Del", 0x6000 | 0x2E},
        {"Ins", 0x2D},
        {"Esc", 0x1B},
        {"Ctrl+N", 0x4000 | 'N'},
        {"F12", 0x7B},
        {"Shift+F2", 0x2000 | 0x71},
        {"Ctrl+Nothing", 0},
    };
    // Each entry is written as "caption<|>picture<|>shortcut". The picture part is left empty here
    // so that only the shortcut is tested.
    for (const Case& c : cases)
        WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Entry<|><|>") + c.text);
    Te3CustomPopupMenu* menu = New()->GetDropDownMenu();
    ASSERT_NE(menu, nullptr);
    // Each AddItem write adds exactly one menu entry, in the order written.
    ASSERT_EQ(menu->Items()->GetCount(), static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(menu->Items()->Items(static_cast<int>(i))->GetShortCut(), cases[i].shortCut) << cases[i].text;
}

// Glyph names are accepted in any case ("new" as well as "NEW", "ArrowRight" as well as
// "ARROWRIGHT").
TEST_F(CollectionFixture, GlyphNameKnowsEveryNamedPictureOfTheProgram)
{
    auto* button = new Te3_CollSpeedButton(form.get());
    for (const char* name :
         {"NEW", "DELETE", "ASC", "DESC", "RIGHT", "up_", "down_", "ARROWDOWN", "ARROWRIGHT", "new", "ArrowRight"}) {
        // The glyph is emptied before each name so that a non-empty glyph can only come from that
        // name.
        button->GetGlyph()->Assign(QImage());
        ASSERT_TRUE(button->GetGlyph()->Empty());
        WriteByName(*button, "GlyphName", std::string(name));
        EXPECT_FALSE(button->GetGlyph()->Empty()) << name;
    }
    button->GetGlyph()->Assign(QImage());
    // An unknown name leaves the glyph empty rather than keeping an old picture.
    WriteByName(*button, "GlyphName", std::string("NOSUCHPICTURE"));
    EXPECT_TRUE(button->GetGlyph()->Empty());
}

TEST_F(CollectionFixture, ClicksAndMenuEntriesReachTheEngineAsOneEvent)
{
    form->Widget()->show();
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("First"));
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Second"));
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Third"));
    Te3CustomPopupMenu* menu = New()->GetDropDownMenu();
    ASSERT_NE(menu, nullptr);

    // The Delete click reports button index 1 and item -1. Clicking the third menu entry reports
    // New with item 2. The menu's popup itself reports New with item -1.
    QTest::mouseClick(Delete()->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    menu->Items()->Items(2)->Click();
    menu->OnPopup(menu);
    EXPECT_EQ(fired, (std::vector<Fired> {{"Delete", 1, -1}, {"New", 0, 2}, {"New", 0, -1}}));

    // The engine cannot take a collection button's click for itself.
    const fw::TPropInfo* onClick = Te3_CollSpeedButton::StaticClass().FindProperty("OnClick");
    // OnClick is published, but not as a writable method property, so the engine cannot install
    // its own handler in place of the collection's dispatch.
    ASSERT_NE(onClick, nullptr);
    EXPECT_NE(onClick->kind, fw::TypeKind::Method);
    EXPECT_FALSE(onClick->IsWritable());

    // Anything but a button, a menu entry or a menu is refused.
    try {
        // DispatchClick accepts only a collection button, a menu entry or a menu. Anything else
        // throws, and the message names the sender's class.
        coll->DispatchClick(form.get());
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Wrong sender classname TTestContainer");
    }
    Te3MenuItem loose(nullptr);
    // A menu entry that belongs to no menu is refused in the same way.
    EXPECT_THROW(coll->DispatchClick(&loose), std::exception);
}

TEST_F(CollectionFixture, NewMenuEntriesTakeCaptionPictureAndShortcut)
{
    int fetched = 0;
    // The picture source counts its calls and returns a picture only for "doc" and "mail". Any
    // other name yields a null image.
    e3::SetEngineImageSource([&](const std::string& name) {
        ++fetched;
        if (name != "doc" && name != "mail")
            return QImage();
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(name == "doc" ? Qt::blue : Qt::red);
        return image;
    });
    EXPECT_EQ(New()->GetWidth(), 30);
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Letter<|>doc<|>Ctrl+L"));
    // The New button grows from 30 to 39 pixels once it has a drop-down menu, and shrinks back to
    // 30 after the menu is cleared.
    EXPECT_EQ(New()->GetWidth(), 39);
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Memo<|>doc"));
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Mail<|>mail<|>"));
    // "nowhere" is fetched but yields a null image, so the entry gets image index -1 and nothing
    // is added to the image list.
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Fax<|>nowhere<|>Shift+F2"));
    // A picture name made only of blanks is treated as no picture and is never passed to the
    // source.
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Plain<|>   "));

    Te3CustomPopupMenu* menu = New()->GetDropDownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetImages(), coll->Images());
    struct Row {
        std::string caption;
        int32_t image;
        int32_t shortCut;
    };
    const std::vector<Row> rows {
        {"Letter", 0, 0x4000 | 'L'}, {"Memo", 0, 0}, {"Mail", 1, 0}, {"Fax", -1, 0x2000 | 0x71}, {"Plain", -1, 0},
    };
    ASSERT_EQ(menu->Items()->GetCount(), static_cast<int32_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].caption);
        Te3MenuItem* item = menu->Items()->Items(static_cast<int>(i));
        EXPECT_EQ(item->GetCaption(), rows[i].caption);
        EXPECT_EQ(item->GetImageIndex(), rows[i].image);
        EXPECT_EQ(item->GetShortCut(), rows[i].shortCut);
        // Entry names are "mni" followed by the collection name, "New" and the entry's position,
        // starting at 0.
        EXPECT_EQ(item->GetName(), "mniColl1New" + std::to_string(i));
    }
    // "doc" is fetched once; a blank name is never asked for.
    EXPECT_EQ(coll->Images()->GetCount(), 2);
    EXPECT_EQ(coll->ImageNames(), (std::vector<std::string> {"doc", "mail"}));
    // Three fetches: "doc" once (its second use reuses index 0), then "mail" and "nowhere". The
    // image list holds only the two real pictures.
    EXPECT_EQ(fetched, 3);

    // Clearing drops the whole drop-down menu, not just its entries.
    WriteByName(*coll, "_NewButtonMenuClear", std::string());
    EXPECT_EQ(New()->GetDropDownMenu(), nullptr);
    EXPECT_EQ(New()->GetWidth(), 30);
    // The pictures stay for the next menu.
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Again<|>mail"));
    ASSERT_NE(New()->GetDropDownMenu(), nullptr);
    // The image list survives the clear, so "mail" keeps index 1 in the new menu.
    EXPECT_EQ(New()->GetDropDownMenu()->Items()->Items(0)->GetImageIndex(), 1);

    // Without a "New" button nothing happens.
    delete New();
    // With the New button deleted, adding and clearing entries do nothing and throw nothing. Only
    // Delete remains in the button list.
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Lost"));
    WriteByName(*coll, "_NewButtonMenuClear", std::string());
    EXPECT_EQ(coll->ButtonCount(), 1);
}

TEST_F(CollectionFixture, KeysPressTheirButtonAndOpenItsMenu)
{
    form->Widget()->show();
    // Key codes: 46 is Delete, 45 Insert and 107 numeric-pad plus. Each of these presses its
    // button directly, and any other key is ignored.
    coll->KeyCommand(46); // Delete
    coll->KeyCommand(65); // a letter: nothing
    coll->KeyCommand(45); // Insert, no menu yet
    EXPECT_EQ(fired, (std::vector<Fired> {{"Delete", 1, -1}, {"New", 0, -1}}));

    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Letter"));
    fired.clear();
    // Once the New button has a menu, the key both clicks the button and pops the menu up, which
    // gives two events.
    coll->KeyCommand(107); // numeric-pad plus
    Te3CustomPopupMenu* menu = New()->GetDropDownMenu();
    ASSERT_NE(menu, nullptr);
    // The click, then the menu's popup notification.
    EXPECT_EQ(fired, (std::vector<Fired> {{"New", 0, -1}, {"New", 0, -1}}));
    EXPECT_TRUE(menu->Menu()->isVisible());
    // The menu is popped up at the New button's bottom-left corner, in global coordinates.
    EXPECT_EQ(menu->LastPopupPoint(), New()->Widget()->mapToGlobal(QPoint(0, New()->GetHeight())));
    menu->Menu()->close();
}

TEST_F(CollectionFixture, TakesTheFormsKeysForItsButtonsAndMenu)
{
    form->Widget()->show();
    fw::TWinControl* grid = coll->GetDrawGrid();
    struct Case {
        fw::TWinControl* focused;
        uint16_t key;
        bool taken;
    };
    const Case cases[] = {
        {grid, 46, true},     // Delete in the grid
        {nullptr, 46, false}, // Delete elsewhere stays with the control
        {nullptr, 45, true},  // Insert
        {grid, 107, true},    // numeric-pad plus
        {grid, 65, false},
    };
    // TakeChildKey(focused control, key, shift state) returns whether the collection took the key.
    // Delete is taken only while the grid has focus; Insert is taken wherever focus is.
    for (const Case& c : cases)
        EXPECT_EQ(coll->TakeChildKey(c.focused, c.key, 0), c.taken) << c.key;
    // The buttons are pressed once the current input is over.
    EXPECT_TRUE(fired.empty());
    ASSERT_TRUE(e3test::WaitFor([&] { return fired.size() >= 3; })) << fired.size() << " buttons pressed";
    EXPECT_EQ(fired, (std::vector<Fired> {{"Delete", 1, -1}, {"New", 0, -1}, {"New", 0, -1}}));

    // A shortcut of a "New" menu entry runs the entry.
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Letter<|><|>Ctrl+L"));
    WriteByName(*coll, "_NewButtonMenuAddItem", std::string("Memo<|><|>Ctrl+M"));
    fired.clear();
    // With the Ctrl bit set, Ctrl+M matches the second entry's shortcut and runs it synchronously,
    // giving item index 1. A plain M is not taken.
    EXPECT_TRUE(coll->TakeChildKey(grid, 'M', 1u << fw::ssCtrl));
    EXPECT_FALSE(coll->TakeChildKey(grid, 'M', 0));
    EXPECT_EQ(fired, (std::vector<Fired> {{"New", 0, 1}}));
}

TEST_F(CollectionFixture, AKeyWhoseButtonClickFailsIsReportedWhereTheKeyEnds)
{
    // The key's button is pressed from the event loop: its engine call's
    // failure is reported there, a silent abort not at all.
    e3test::ReportedFailures reported;
    bool silent = false;
    // The handler records the call and then fails, either with a reported engine error or, once
    // silent is set, with an abort.
    coll->OnCollButtonClick = [&](fw::TObject*, const std::string& name, int32_t, int32_t) {
        fired.emplace_back(name, 0, 0);
        if (silent)
            throw u3::EAbort();
        throw u3::Exception("engine gone");
    };
    fw::TWinControl* grid = coll->GetDrawGrid();
    EXPECT_TRUE(coll->TakeChildKey(grid, 46, 0));
    // processEvents runs the deferred clicks. No exception may escape the event loop; only the
    // non-abort failure shows up in the reported texts.
    EXPECT_NO_THROW(QApplication::processEvents());
    silent = true;
    EXPECT_TRUE(coll->TakeChildKey(grid, 45, 0));
    EXPECT_NO_THROW(QApplication::processEvents());
    EXPECT_EQ(fired, (std::vector<Fired> {{"Delete", 0, 0}, {"New", 0, 0}}));
    EXPECT_EQ(reported.Texts(), (std::vector<std::string> {"engine gone"}));
}

TEST_F(CollectionFixture, ButtonsJoinLeaveAndAreNamedByTheCollection)
{
    // A button outside any collection has no name: SetName is ignored and the name stays empty.
    auto* print = new Te3_CollSpeedButton(form.get());
    print->SetFunctionName("Print");
    print->SetName("Whatever");
    EXPECT_EQ(print->GetName(), "");
    // Put on the collection, it lands in the bar.
    print->SetParent(coll);
    // Putting the button on the collection moves it onto the bar, appends it at index 2 and names
    // it after its function.
    EXPECT_EQ(print->Parent(), coll->ButtonBar());
    EXPECT_EQ(coll->IndexOfButton(print), 2);
    EXPECT_EQ(print->GetName(), "Coll1Print");

    print->SetFunctionName("Copy");
    EXPECT_EQ(print->GetName(), "Coll1Copy");
    // A name that is taken is refused and the function name stays.
    EXPECT_THROW(print->SetFunctionName("New"), std::exception);
    EXPECT_EQ(print->GetFunctionName(), "Copy");
    EXPECT_EQ(print->GetName(), "Coll1Copy");

    // SetMenuPosition is passed on to every button in the list.
    coll->SetMenuPosition(dmpRight);
    for (int32_t i = 0; i < coll->ButtonCount(); ++i)
        EXPECT_EQ(coll->Button(i)->GetMenuPosition(), dmpRight);

    QTest::mouseClick(print->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(fired, (std::vector<Fired> {{"Copy", 2, -1}}));

    // Moved elsewhere, it leaves the list; freed, it leaves as well.
    print->SetParent(form.get());
    EXPECT_EQ(coll->ButtonCount(), 2);
    print->SetParent(coll->ButtonBar());
    EXPECT_EQ(coll->ButtonCount(), 3);
    delete print;
    EXPECT_EQ(coll->ButtonCount(), 2);
    delete Delete();
    EXPECT_EQ(coll->ButtonCount(), 1);
    EXPECT_EQ(coll->IndexOfButton(New()), 0);
}

TEST_F(CollectionFixture, StyleCaptionsAndLock)
{
    WriteByName(*coll, "ButtonCaptions", true);
    // Writing true to ButtonCaptions does not stick; it still reads back as 0.
    EXPECT_EQ(OrdinalByName(*coll, "ButtonCaptions"), 0);

    // The table style gives the grid one fixed header row, and csONL gives none.
    WriteByName(*coll, "Style", int64_t {csTable});
    EXPECT_EQ(coll->GetDrawGrid()->GetFixedRows(), 1);
    WriteByName(*coll, "Style", int64_t {csONL});
    EXPECT_EQ(coll->GetDrawGrid()->GetFixedRows(), 0);

    // LockedEdit is passed on to both the grid and the buttons, in each direction.
    WriteByName(*coll, "LockedEdit", true);
    EXPECT_TRUE(coll->GetDrawGrid()->GetLockedEdit());
    EXPECT_TRUE(New()->GetLockedEdit());
    WriteByName(*coll, "LockedEdit", false);
    EXPECT_FALSE(coll->GetDrawGrid()->GetLockedEdit());
    EXPECT_FALSE(New()->GetLockedEdit());
}

TEST_F(CollectionFixture, DescribedButtonJoinsTheBarAfterTheStandardOnes)
{
    auto* described = new Te3_Collection(form.get());
    // Loaded the way a description is read: between BeginLoading and Loaded. The standard buttons
    // still exist afterwards, two of them.
    described->BeginLoading();
    described->SetName("Coll2");
    described->SetParent(form.get());
    static_cast<fw::TComponent*>(described)->Loaded();
    EXPECT_EQ(described->ButtonCount(), 2);

    // The parent comes before the function name in a description.
    auto* add = new Te3_CollSpeedButton(form.get());
    add->BeginLoading();
    add->SetParent(described);
    // During loading the button is not named on being parented. It gets its name and moves onto
    // the bar only once its function name is set and Loaded has run.
    EXPECT_EQ(add->GetName(), "");
    WriteByName(*add, "FunctionName", std::string("Add"));
    WriteByName(*add, "GlyphName", std::string("NEW"));
    static_cast<fw::TComponent*>(add)->Loaded();
    EXPECT_EQ(add->Parent(), described->ButtonBar());
    EXPECT_EQ(add->GetName(), "Coll2Add");
    EXPECT_FALSE(add->GetGlyph()->Empty());
    // The described button comes after New and Delete, so its clicks report index 2.
    ASSERT_EQ(described->ButtonCount(), 3);

    std::vector<Fired> got;
    described->OnCollButtonClick = [&](fw::TObject*, const std::string& name, int32_t button, int32_t item) {
        got.emplace_back(name, button, item);
    };
    add->Click();
    EXPECT_EQ(got, (std::vector<Fired> {{"Add", 2, -1}}));
}

// The bar's order as the user sees it: visible buttons by Left, then the
// hidden ones by Left.
std::vector<std::string> BarOrder(const Te3_Collection& coll)
{
    // Buttons are split by visibility into (Left, function name) pairs, so equal Lefts sort by
    // name. "|" separates the visible group from the hidden one.
    std::vector<std::pair<int32_t, std::string>> visible, hidden;
    for (int32_t i = 0; i < coll.ButtonCount(); ++i) {
        Te3_CollSpeedButton* b = coll.Button(i);
        (b->GetVisible() ? visible : hidden).emplace_back(b->GetLeft(), b->GetFunctionName());
    }
    std::sort(visible.begin(), visible.end());
    std::sort(hidden.begin(), hidden.end());
    std::vector<std::string> order;
    for (const auto& [left, name] : visible)
        order.push_back(name);
    order.push_back("|");
    for (const auto& [left, name] : hidden)
        order.push_back(name);
    return order;
}

TEST_F(CollectionFixture, HiddenButtonsMoveBehindTheVisibleOnes)
{
    // A button added through AddButton is placed after the two 30-wide standard buttons, at Left
    // 60.
    Te3_CollSpeedButton* add = coll->AddButton("Add", "");
    ASSERT_EQ(add->GetLeft(), 60);
    using Order = std::vector<std::string>;

    // A hidden first button leaves no gap, and the visible ones close up.
    New()->SetVisible(false);
    EXPECT_EQ(BarOrder(*coll), (Order {"Delete", "Add", "|", "New"}));
    EXPECT_EQ(Delete()->GetLeft(), 0);
    EXPECT_EQ(add->GetLeft(), 30);
    EXPECT_GT(New()->GetLeft(), add->GetLeft());

    // Shown again, it comes back behind the buttons that took its place
    // rather than in front of them at an equal Left.
    New()->SetVisible(true);
    EXPECT_EQ(BarOrder(*coll), (Order {"Delete", "Add", "New", "|"}));
    EXPECT_EQ(New()->GetLeft(), 60);

    // Two hidden ones keep their order in the bar (Delete went behind Add
    // when it was hidden), and a visible button moved behind hidden ones
    // comes back in front.
    Delete()->SetVisible(false);
    add->SetVisible(false);
    EXPECT_EQ(BarOrder(*coll), (Order {"New", "|", "Add", "Delete"}));
    EXPECT_EQ(New()->GetLeft(), 0);
    // A lone visible button asked for Left 500 is packed back to 0; visible buttons always start
    // at the bar's left edge.
    New()->SetLeft(500);
    EXPECT_EQ(BarOrder(*coll), (Order {"New", "|", "Add", "Delete"}));
    EXPECT_EQ(New()->GetLeft(), 0);

    // Visible buttons still reorder among themselves by their Left.
    Delete()->SetVisible(true);
    add->SetVisible(true);
    EXPECT_EQ(BarOrder(*coll), (Order {"New", "Delete", "Add", "|"}));
    // A negative Left sorts Add in front of the others, and the packing then sets its Left to 0.
    add->SetLeft(-5);
    EXPECT_EQ(BarOrder(*coll), (Order {"Add", "New", "Delete", "|"}));
    EXPECT_EQ(add->GetLeft(), 0);
}

TEST_F(CollectionFixture, ColorTwoIsTheGridsStripingColour)
{
    Te3_DLDrawGrid* grid = coll->GetDrawGrid();
    EXPECT_EQ(OrdinalByName(*coll, "ColorTwo"), 15986408);
    // ColorTwo is written straight through to the grid's striping colour.
    WriteByName(*coll, "ColorTwo", int64_t {0x0000FF});
    EXPECT_EQ(grid->GetColorTwo(), 0x0000FF);
    WriteByName(*coll, "Color", int64_t {0xFFFFFF});
    WriteByName(*coll, "TwoColors", true);
    ASSERT_TRUE(grid->GetTwoColors());

    // Below the rows the bands alternate between Color and ColorTwo.
    ASSERT_GT(grid->ClientHeight(), 4 * grid->GetDefaultRowHeight());
    // Rendered into a black image at least as large as the client area, so unpainted pixels count
    // as neither colour.
    QImage image(grid->Viewport()->size().expandedTo(QSize(grid->ClientWidth(), grid->ClientHeight())),
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    grid->Viewport()->render(&image);
    int red = 0, white = 0;
    // One column of pixels in the middle is scanned. Since ColorTwo 0x0000FF is counted as pure
    // red, its low byte is the red channel.
    for (int y = 0; y < grid->ClientHeight(); ++y) {
        const QRgb p = image.pixel(grid->ClientWidth() / 2, y);
        red += p == qRgb(255, 0, 0);
        white += p == qRgb(255, 255, 255);
    }
    // Each colour must cover more than one default row height, which shows at least one full band
    // of each.
    EXPECT_GT(red, grid->GetDefaultRowHeight());
    EXPECT_GT(white, grid->GetDefaultRowHeight());
}

// Two collections created with no name on the same form each still build their own two buttons.
TEST(Collection, UnnamedCollectionsShareAForm)
{
    e3test::TestContainer form(nullptr);
    auto* a = new Te3_Collection(&form);
    auto* b = new Te3_Collection(&form);
    a->SetParent(&form);
    b->SetParent(&form);
    EXPECT_EQ(a->ButtonCount(), 2);
    EXPECT_EQ(b->ButtonCount(), 2);
    b->SetName("Second");
    EXPECT_EQ(b->FindButton("New")->GetName(), "SecondNew");
    // Freeing the collection takes its buttons along.
    delete b;
    // Deleting a collection also removes its buttons from the form's components.
    EXPECT_EQ(form.FindComponent("SecondNew"), nullptr);
}

} // namespace
