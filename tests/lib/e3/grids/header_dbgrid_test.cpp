// The header control the engine fills section by section, and the database
// grid, which has no data source in this system.
#include "e3/grids/DBGrid.h"
#include "e3/grids/HeaderControl.h"

#include "../TestContainer.h"
#include "framework/ApplicationException.h"
#include "u3/Exceptions.h"

#include "framework/Actions.h"
#include "support/ReportedFailures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace e3;
using e3test::OrdinalByName;
using e3test::TextByName;
using e3test::WriteByName;

namespace {

// A press and release at pos, delivered as Qt delivers a user's click.
void Click(QWidget* widget, Qt::MouseButton button, QPoint pos)
{
    // The press carries the button both as the event's button and as the held set, and the release
    // holds nothing; sendEvent delivers synchronously, so every handler has run before Click
    // returns.
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A move names no button of its own, as Qt's moves do, while a press or release names the left
// one; buttons is the held set the caller passes, which is what a drag-in-progress check reads.
void Send(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press at from, moves to each point with the left button held, a release
// at the last.
void Drag(QWidget* widget, QPoint from, const std::vector<QPoint>& through)
{
    // through must hold at least one point, since the release is sent at through.back(); the
    // release reports no button still held, ending the gesture.
    Send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (const QPoint& p : through)
        Send(widget, QEvent::MouseMove, p, Qt::LeftButton);
    Send(widget, QEvent::MouseButtonRelease, through.back(), Qt::NoButton);
}

// Each test gets a fresh 800 by 200 container with an 800 by 20 header along its top. The header
// is created with the container as its owner and is never deleted here, so it goes with form when
// the unique_ptr is reset after the test.
struct HeaderFixture : ::testing::Test {
    void SetUp() override
    {
        form = std::make_unique<e3test::TestContainer>(nullptr);
        form->SetBounds(0, 0, 800, 200);
        header = new Te3_HeaderControl(form.get());
        header->SetParent(form.get());
        header->SetBounds(0, 0, 800, 20);
    }

    // Every text goes through the "_SectionsAdd" action, the one the engine writes, so these
    // sections get that action's minimum width of 150 rather than the defaults of a plain Add().
    void Add(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            WriteByName(*header, "_SectionsAdd", std::string(text));
    }

    // The index must name an existing section; the pointer is dereferenced unchecked.
    THeaderSection& Section(int32_t index) { return *header->GetSections()->Section(index); }

    // Processing events after show lets the header lay out, so section positions and sizes read
    // afterwards are the real ones.
    void Show()
    {
        form->Widget()->show();
        QApplication::processEvents();
    }

    // The point on the right edge of a section, where a drag sizes it.
    QPoint EdgeOf(int32_t logical)
    {
        // The x is the last pixel inside the section in viewport coordinates: a section at 0 that
        // is 150 wide gives x = 149, where a press grabs the resize handle.
        QHeaderView* view = header->Header();
        return {view->sectionViewportPosition(logical) + view->sectionSize(logical) - 1, view->height() / 2};
    }

    // For a section at 0 that is 150 wide this gives x = 75, well clear of both edges, so a press
    // there is a click or a move rather than a resize.
    QPoint MiddleOf(int32_t logical)
    {
        QHeaderView* view = header->Header();
        return {view->sectionViewportPosition(logical) + view->sectionSize(logical) / 2, view->height() / 2};
    }

    std::unique_ptr<e3test::TestContainer> form;
    Te3_HeaderControl* header = nullptr;
};

TEST_F(HeaderFixture, SectionsAreItemsWhosePropertiesTheHeaderShows)
{
    Add({"A", "B", "C"});
    ASSERT_EQ(header->GetSections()->GetCount(), 3);
    QAbstractItemModel* model = header->Header()->model();
    // A property write on the section has to reach the view's model as well as the section itself.
    WriteByName(Section(1), "Text", std::string("Second"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Second");
    EXPECT_EQ(TextByName(Section(1), "Text"), "Second");

    // Width stays between MinWidth and MaxWidth, whoever sets it.
    struct Case {
        int64_t min, max, width, expected;
    };
    // Traced: 400 lies inside 150..10000 and stays; 20 is raised to 150; 200 is cut to 80; 60 lies
    // inside 0..80 and stays; with min 100 above max 80, 60 becomes 100, so the minimum wins the
    // conflict.
    for (const Case& c : std::vector<Case> {
             {150, 10000, 400, 400}, {150, 10000, 20, 150}, {0, 80, 200, 80}, {0, 80, 60, 60}, {100, 80, 60, 100}}) {
        SCOPED_TRACE(c.width);
        WriteByName(Section(2), "MinWidth", c.min);
        WriteByName(Section(2), "MaxWidth", c.max);
        WriteByName(Section(2), "Width", c.width);
        EXPECT_EQ(OrdinalByName(Section(2), "Width"), c.expected);
        // The clamped width must agree between the section property and the QHeaderView.
        EXPECT_EQ(header->Header()->sectionSize(2), c.expected);
    }
    WriteByName(Section(2), "MinWidth", int64_t {0});
    WriteByName(Section(2), "MaxWidth", int64_t {90});
    // A resize from the view side, as a user's drag makes, is clamped the same way: 300 is held to
    // the maximum of 90.
    header->Header()->resizeSection(2, 300);
    EXPECT_EQ(header->SectionWidth(2), 90);

    // taRightJustify maps to right alignment, vertically centred.
    WriteByName(Section(0), "Alignment", int64_t {taRightJustify});
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));

    // Deleting one in the middle leaves the others as they were.
    header->GetSections()->Delete(1);
    // After deleting index 1, C moves down to index 1 and keeps the 90 it was clamped to.
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "A");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "C");
    EXPECT_EQ(header->SectionWidth(1), 90);
    // A plain Add() gives width 50 and minimum 0, unlike the 150 minimum "_SectionsAdd" gives.
    header->GetSections()->Add();
    EXPECT_EQ(header->SectionWidth(2), 50);
    EXPECT_EQ(header->SectionMinWidth(2), 0);
}

TEST_F(HeaderFixture, SectionImagesComeFromTheImageList)
{
    Add({"A", "B"});
    // The image list is created with the container as its owner, yet deleted by hand below to see
    // the header drop it.
    auto* images = new fw::TImageList(form.get());
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    images->Add(red);
    WriteByName(Section(0), "ImageIndex", int64_t {0});
    // Index 5 is past the list's single image and must yield no icon rather than fail.
    WriteByName(Section(1), "ImageIndex", int64_t {5});
    QAbstractItemModel* model = header->Header()->model();
    const auto icon = [&](int section) {
        return model->headerData(section, Qt::Horizontal, Qt::DecorationRole).value<QIcon>();
    };
    EXPECT_TRUE(icon(0).isNull()); // no list yet
    // Icons appear once the list is set, even though the indexes were written before it.
    WriteByName(*header, "Images", static_cast<fw::TObject*>(images));
    EXPECT_EQ(std::get<fw::TObject*>(e3test::ReadByName(*header, "Images")), images);
    EXPECT_FALSE(icon(0).isNull());
    EXPECT_TRUE(icon(1).isNull()); // beyond the list
    // Deleting the list must clear the header's reference, or the header would keep a dangling
    // pointer.
    delete images;
    EXPECT_EQ(header->GetImages(), nullptr);
}

TEST_F(HeaderFixture, FlatSectionsAndThoseThatRefuseClicksReportNone)
{
    Add({"A", "B"});
    std::vector<int32_t> clicked;
    header->OnSectionClick = [&](fw::TObject*, int32_t index) { clicked.push_back(index); };
    Show();
    QWidget* viewport = header->Header()->viewport();
    // A flat header reports no clicks, so this first click on section 0 must not reach
    // OnSectionClick.
    WriteByName(*header, "Style", int64_t {hsFlat});
    Click(viewport, Qt::LeftButton, MiddleOf(0));
    WriteByName(*header, "Style", int64_t {hsButtons});
    // With buttons back, section 1 refuses clicks on its own; only the last click, on section 0,
    // is reported.
    WriteByName(Section(1), "AllowClick", false);
    Click(viewport, Qt::LeftButton, MiddleOf(1));
    Click(viewport, Qt::LeftButton, MiddleOf(0));
    EXPECT_EQ(clicked, (std::vector<int32_t> {0}));
    EXPECT_EQ(OrdinalByName(*header, "Style"), hsButtons);
}

TEST_F(HeaderFixture, BorderWidthKeepsTheSectionsOffTheEdge)
{
    Add({"A"});
    header->SetBounds(0, 0, 400, 30);
    Show();
    // A border of 4 insets the viewport on every side: 400 - 2 * 4 = 392 wide and 30 - 2 * 4 = 22
    // high.
    WriteByName(*header, "BorderWidth", int64_t {4});
    EXPECT_EQ(OrdinalByName(*header, "BorderWidth"), 4);
    EXPECT_EQ(header->Header()->viewport()->geometry(), QRect(4, 4, 392, 22));
    WriteByName(*header, "BorderWidth", int64_t {0});
    // A border of 0 gives the viewport the whole 400 by 30 control back.
    EXPECT_EQ(header->Header()->viewport()->geometry(), QRect(0, 0, 400, 30));
}

TEST_F(HeaderFixture, DraggingAnEdgeTracksTheSection)
{
    Add({"A", "B"});
    Show();
    std::vector<std::pair<int32_t, TSectionTrackState>> track;
    header->OnSectionTrack = [&](fw::TObject* sender, THeaderSection* section, int32_t width,
                                 TSectionTrackState state) {
        EXPECT_EQ(sender, header);
        EXPECT_EQ(section, &Section(0));
        track.emplace_back(width, state);
    };
    const QPoint edge = EdgeOf(0);
    // Section 0 starts 150 wide with its edge at x = 149. Under full drag the first move is the
    // begin (+10 gives 160), +30 gives 180, and -100 would give 50 but is held at the 150 minimum;
    // the release repeats the last width as the end.
    Drag(header->Header()->viewport(), edge, {edge + QPoint(10, 0), edge + QPoint(30, 0), edge + QPoint(-100, 0)});
    // The last move is held at the minimum.
    using T = std::pair<int32_t, TSectionTrackState>;
    EXPECT_EQ(track, (std::vector<T> {{160, tsTrackBegin}, {180, tsTrackMove}, {150, tsTrackMove}, {150, tsTrackEnd}}));
    EXPECT_EQ(header->SectionWidth(0), 150);

    // A click is no track.
    track.clear();
    // A press and release in the middle of section 1 never touches an edge, so no track events are
    // produced.
    Click(header->Header()->viewport(), Qt::LeftButton, MiddleOf(1));
    EXPECT_TRUE(track.empty());
}

TEST_F(HeaderFixture, WithoutFullDragTheSectionTakesItsWidthOnRelease)
{
    Add({"A", "B"});
    // FullDrag is on by default, as the previous test relies on.
    EXPECT_EQ(OrdinalByName(*header, "FullDrag"), 1);
    WriteByName(*header, "FullDrag", false);
    Show();
    std::vector<std::pair<int32_t, TSectionTrackState>> track;
    header->OnSectionTrack = [&](fw::TObject*, THeaderSection*, int32_t width, TSectionTrackState state) {
        track.emplace_back(width, state);
    };
    int resized = 0;
    header->OnSectionResize = [&](fw::TObject*) { ++resized; };
    QWidget* viewport = header->Header()->viewport();
    const QPoint edge = EdgeOf(0);
    // Without full drag the press itself reports tsTrackBegin at the current 150, so each of the
    // three moves reports a tsTrackMove, unlike the full-drag trace.
    Send(viewport, QEvent::MouseButtonPress, edge, Qt::LeftButton);
    Send(viewport, QEvent::MouseMove, edge + QPoint(30, 0), Qt::LeftButton);
    // Width 150 + (-100) = 50 is reported as 150, the minimum, even though nothing is applied yet.
    Send(viewport, QEvent::MouseMove, edge + QPoint(-100, 0), Qt::LeftButton);
    Send(viewport, QEvent::MouseMove, edge + QPoint(60, 0), Qt::LeftButton);
    EXPECT_EQ(header->SectionWidth(0), 150); // still, while the button is down
    EXPECT_EQ(resized, 0);
    // Only the release applies the last tracked width, 150 + 60 = 210, and fires OnSectionResize
    // exactly once.
    Send(viewport, QEvent::MouseButtonRelease, edge + QPoint(60, 0), Qt::NoButton);
    EXPECT_EQ(header->SectionWidth(0), 210);
    EXPECT_EQ(resized, 1);
    using T = std::pair<int32_t, TSectionTrackState>;
    EXPECT_EQ(track,
              (std::vector<T> {
                  {150, tsTrackBegin}, {180, tsTrackMove}, {150, tsTrackMove}, {210, tsTrackMove}, {210, tsTrackEnd}}));
}

TEST_F(HeaderFixture, ReorderingAsksOnSectionDragAndEndsWithOnSectionEndDrag)
{
    Add({"A", "B", "C"});
    // Reordering is off unless DragReorder is set; without it the drags below would not move
    // sections.
    WriteByName(*header, "DragReorder", true);
    Show();
    QHeaderView* view = header->Header();
    std::vector<std::string> events;
    bool allow = false;
    // The handler names both sections (the target may be null, printed as "?") and decides through
    // allowDrag whether the move is kept.
    header->OnSectionDrag = [&](fw::TObject*, THeaderSection* from, THeaderSection* to, bool& allowDrag) {
        events.push_back(from->GetText() + ">" + (to ? to->GetText() : std::string("?")));
        allowDrag = allow;
    };
    header->OnSectionEndDrag = [&](fw::TObject* sender) {
        EXPECT_EQ(sender, header);
        events.push_back("end");
    };
    // Reads the visual order by mapping each visual position to its logical section and taking
    // that section's text.
    const auto order = [&] {
        std::string text;
        for (int visual = 0; visual < 3; ++visual)
            text += header->SectionText(view->logicalIndex(visual));
        return text;
    };
    const QPoint from = MiddleOf(0);
    // Dropping just past C's middle places A after C, giving BCA when allowed.
    const QPoint to = MiddleOf(2) + QPoint(10, 0); // past C's middle: after C
    Drag(view->viewport(), from, {from + QPoint(20, 0), to});
    // A refused drag puts A back at its visual position, and OnSectionEndDrag still fires.
    EXPECT_EQ(order(), "ABC"); // refused: back in place
    allow = true;
    Drag(view->viewport(), from, {from + QPoint(20, 0), to});
    EXPECT_EQ(order(), "BCA");
    // Both drags ask with A over C and both end, whether refused or allowed.
    EXPECT_EQ(events, (std::vector<std::string> {"A>C", "end", "A>C", "end"}));
}

TEST_F(HeaderFixture, OwnerDrawnSectionsAreLeftToOnDrawSection)
{
    Add({"A", "B"});
    // An owner-drawn section hands the view an empty text, so the view paints none, while the
    // section keeps "B".
    WriteByName(Section(1), "Style", int64_t {hsOwnerDraw});
    EXPECT_TRUE(header->Header()->model()->headerData(1, Qt::Horizontal).toString().isEmpty());
    EXPECT_EQ(header->SectionText(1), "B");
    std::vector<std::pair<THeaderSection*, fw::TRect>> drawn;
    header->OnDrawSection = [&](fw::TObject* sender, THeaderSection* section, const fw::TRect& rect, bool pressed) {
        EXPECT_EQ(sender, header);
        EXPECT_FALSE(pressed);
        drawn.emplace_back(section, rect);
    };
    // grab() forces a paint of the viewport, which is what calls OnDrawSection for the owner-drawn
    // section only.
    header->Header()->viewport()->grab();
    ASSERT_FALSE(drawn.empty());
    for (const auto& [section, rect] : drawn) {
        EXPECT_EQ(section, &Section(1));
        // The rect handed over spans the section as the view places it: left at its viewport
        // position, width equal to the section width.
        EXPECT_EQ(rect.left, header->Header()->sectionViewportPosition(1));
        EXPECT_EQ(rect.right - rect.left, header->SectionWidth(1));
    }
    // Switching back to text style restores the text in the model.
    WriteByName(Section(1), "Style", int64_t {hsText});
    EXPECT_EQ(header->Header()->model()->headerData(1, Qt::Horizontal).toString(), "B");
}

TEST_F(HeaderFixture, EverySectionIsMadeOfTheClassOnCreateSectionClassNames)
{
    int asked = 0;
    const fw::TClassInfo* answer = &THeaderSection::StaticClass();
    // The handler is asked once per section, offered THeaderSection first, and may replace it with
    // another class.
    header->OnCreateSectionClass = [&](fw::TObject* sender, const fw::TClassInfo*& sectionClass) {
        EXPECT_EQ(sender, header);
        EXPECT_EQ(sectionClass, &THeaderSection::StaticClass());
        ++asked;
        sectionClass = answer;
    };
    Add({"A", "B"});
    EXPECT_EQ(asked, 2);
    // A class that is a collection item but not a header section must make Add throw, leaving the
    // count at 2.
    answer = &fw::TCollectionItem::StaticClass();
    EXPECT_THROW(Add({"C"}), u3::Exception);
    EXPECT_EQ(header->SectionCount(), 2);
}

TEST_F(HeaderFixture, SectionsAddTakesTheFirstFieldAndIsAtLeast150Wide)
{
    struct Case {
        std::string value;
        std::string text;
    };
    // The "<|>" separator splits the value and only the first field becomes the text: an empty
    // first field gives an empty text even when later fields are filled.
    const std::vector<Case> cases {
        {"Number<|>ignored<|>too", "Number"},
        {"Title", "Title"},
        {"", ""},
        {"<|>only the second", ""},
    };
    for (const Case& c : cases)
        WriteByName(*header, "_SectionsAdd", c.value);
    ASSERT_EQ(header->SectionCount(), static_cast<int32_t>(cases.size()));
    for (int32_t i = 0; i < header->SectionCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(header->SectionText(i), cases[i].text);
        // Every section this action adds has a minimum of 150, whatever its text.
        EXPECT_EQ(header->SectionMinWidth(i), 150);
        EXPECT_GE(header->SectionWidth(i), 150);
    }

    // Dragging a section narrower stops at its minimum.
    header->Header()->resizeSection(0, 40);
    // A resize to 40 is held at the 150 minimum; 220 is above it and kept.
    EXPECT_EQ(header->SectionWidth(0), 150);
    header->Header()->resizeSection(0, 220);
    EXPECT_EQ(header->SectionWidth(0), 220);

    // After "_SectionsClear" empties the header, the next "_SectionsAdd" again gives a 150
    // minimum.
    WriteByName(*header, "_SectionsClear", true);
    EXPECT_EQ(header->SectionCount(), 0);
    WriteByName(*header, "_SectionsAdd", std::string("Again"));
    ASSERT_EQ(header->SectionCount(), 1);
    EXPECT_EQ(header->SectionText(0), "Again");
    EXPECT_EQ(header->SectionMinWidth(0), 150);
}

TEST_F(HeaderFixture, ClickOnASectionReportsItsIndex)
{
    WriteByName(*header, "_SectionsAdd", std::string("A"));
    WriteByName(*header, "_SectionsAdd", std::string("B"));
    WriteByName(*header, "_SectionsAdd", std::string("C"));
    std::vector<int32_t> clicked;
    fw::TObject* sender = nullptr;
    header->OnSectionClick = [&](fw::TObject* s, int32_t index) {
        sender = s;
        clicked.push_back(index);
    };
    form->Widget()->show();
    QApplication::processEvents();

    QHeaderView* view = header->Header();
    const int y = view->height() / 2;
    // Clicking 2 then 0 checks the index reported is the clicked section's, in click order, not a
    // running count.
    for (int section : {2, 0}) {
        const int x = view->sectionViewportPosition(section) + view->sectionSize(section) / 2;
        Click(view->viewport(), Qt::LeftButton, QPoint(x, y));
    }
    EXPECT_EQ(clicked, (std::vector<int32_t> {2, 0}));
    EXPECT_EQ(sender, header);
}

TEST_F(HeaderFixture, ASectionClickWhoseEventFailsIsReportedThere)
{
    // The click reaches the engine from the event loop: a failure is reported
    // as any event's, a silent abort not at all, and neither leaves the click.
    WriteByName(*header, "_SectionsAdd", std::string("A"));
    // Collects failures reported through the application's event-failure path, which an escaping
    // exception would skip.
    e3test::ReportedFailures reported;
    int clicks = 0;
    header->OnSectionClick = [&](fw::TObject*, int32_t) {
        // The first click fails with an ordinary exception, the second with a silent abort.
        if (++clicks == 1)
            throw u3::Exception("engine gone");
        throw u3::EAbort();
    };
    form->Widget()->show();
    QApplication::processEvents();
    QHeaderView* view = header->Header();
    const QPoint at(view->sectionViewportPosition(0) + view->sectionSize(0) / 2, view->height() / 2);
    // Neither failure may leave the click, since it arrives from the event loop rather than from a
    // caller that could catch it.
    EXPECT_NO_THROW(Click(view->viewport(), Qt::LeftButton, at));
    EXPECT_NO_THROW(Click(view->viewport(), Qt::LeftButton, at));
    // Both clicks reach the handler, so the first failure does not stop later clicks; only "engine
    // gone" is reported, the abort stays silent.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(reported.Texts(), (std::vector<std::string> {"engine gone"}));
}

TEST(HeaderControl, ContractAndRegistration)
{
    Te3_HeaderControl header(nullptr);
    // Hint is translatable, Caption is not.
    EXPECT_TRUE(header.IsTranslatable("Hint"));
    EXPECT_FALSE(header.IsTranslatable("Caption"));
    // The language class is Te3HeaderControl, a different class from the control's own
    // Te3_HeaderControl.
    EXPECT_EQ(&header.GetLanguageClass(), &Te3HeaderControl::StaticClass());
    // Actions that the engine writes and the section event it binds.
    for (const char* name : {"_SectionsAdd", "_SectionsClear", "_SetFocus", "OnSectionClick"})
        EXPECT_NE(Te3_HeaderControl::StaticClass().FindProperty(name), nullptr) << name;
    // LockedEdit is not published on the header, while the engine actions and OnSectionClick are.
    EXPECT_EQ(Te3_HeaderControl::StaticClass().FindProperty("LockedEdit"), nullptr);
}

TEST(DBGrid, BeforeMouseDownComesFirstOnEveryPress)
{
    e3test::TestContainer form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    auto* grid = new Te3_DBGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(10, 10, 300, 200);
    std::vector<std::string> order;
    grid->OnBeforeMouseDown = [&](fw::TObject* s) {
        EXPECT_EQ(s, grid);
        order.push_back("before");
    };
    // The right button is told apart so the order list shows that both buttons get the before
    // event.
    grid->OnMouseDown = [&](fw::TObject*, fw::TMouseButton button, fw::TShiftState, int32_t, int32_t) {
        order.push_back(button == fw::mbRight ? "down right" : "down left");
    };
    form.Widget()->show();
    QApplication::processEvents();

    QWidget* viewport = grid->Table()->viewport();
    Click(viewport, Qt::LeftButton, QPoint(20, 20));
    Click(viewport, Qt::RightButton, QPoint(30, 30));
    // OnBeforeMouseDown precedes OnMouseDown on every press, left or right.
    EXPECT_EQ(order, (std::vector<std::string> {"before", "down left", "before", "down right"}));
}

TEST(DBGrid, ScaleColWithoutADataSourceKeepsTheGridAsItIs)
{
    e3test::TestContainer form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    auto* grid = new Te3_DBGrid(&form);
    grid->SetParent(&form);
    auto* column = static_cast<TColumn*>(grid->GetColumns()->Add());
    // The column is 100 wide before ScaleCol is set, so any scaling would change it.
    column->SetWidth(100);
    WriteByName(*grid, "ScaleCol", true);
    EXPECT_TRUE(grid->GetScaleCol());
    // Two resizes, shrinking then growing, would rescale the column if there were rows from a data
    // source.
    grid->SetBounds(0, 0, 250, 100);
    grid->SetBounds(0, 0, 390, 180);
    EXPECT_EQ(grid->Table()->model()->rowCount(), 0);
    // Without a data source there are no rows and the column stays at 100, while the grid itself
    // still takes its new width of 390.
    EXPECT_EQ(grid->Table()->horizontalHeader()->sectionSize(0), 100);
    EXPECT_EQ(grid->GetWidth(), 390);

    EXPECT_TRUE(grid->IsTranslatable("Hint"));
    EXPECT_EQ(&grid->GetLanguageClass(), &Te3DBGrid::StaticClass());
    // Like the header, the grid has its own language class and does not publish LockedEdit.
    EXPECT_EQ(Te3_DBGrid::StaticClass().FindProperty("LockedEdit"), nullptr);
}

} // namespace

namespace {

// The data-aware grid's published set, with what each shows on the empty grid:
// the columns' titles and widths, the options' title row, indicator, lines and
// selection, the fixed colour and title font, the border; a click on a title
// names its column.
TEST(DBGrid, PublishesTheDataAwareSetWithItsEffect)
{
    e3test::TestContainer form(nullptr);
    form.SetBounds(0, 0, 500, 300);
    auto* grid = new Te3_DBGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 400, 200);
    // Every name in the data-aware set must be a published property of the grid.
    for (const char* name :
         {"DataSource", "Columns", "Options", "ReadOnly", "FixedColor", "TitleFont", "DefaultDrawing", "BorderStyle",
          "OnDrawColumnCell", "OnDrawDataCell", "OnTitleClick", "OnCellClick", "OnColEnter", "OnColExit",
          "OnColumnMoved", "OnEditButtonClick", "ImeMode", "Ctl3D", "PopupMenu"})
        EXPECT_NE(Te3_DBGrid::StaticClass().FindProperty(name), nullptr) << name;

    QTableView* table = grid->Table();
    QHeaderView* titles = table->horizontalHeader();
    // Columns: a title (the field name when it has no caption), a width, hidden when not Visible.
    auto* first = static_cast<TColumn*>(grid->GetColumns()->Add());
    first->SetFieldName("NAME");
    first->GetTitle()->SetCaption("Name");
    first->SetWidth(120);
    auto* second = static_cast<TColumn*>(grid->GetColumns()->Add());
    second->SetFieldName("AMOUNT");
    auto* third = static_cast<TColumn*>(grid->GetColumns()->Add());
    third->SetFieldName("HIDDEN");
    third->SetVisible(false);
    ASSERT_EQ(table->model()->columnCount(), 3);
    EXPECT_EQ(table->model()->rowCount(), 0);
    // A column shows its title caption when set, otherwise its field name: "Name" here and
    // "AMOUNT" for the second.
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), "AMOUNT");
    EXPECT_EQ(titles->sectionSize(0), 120);
    // A column with no width set is 64 wide.
    EXPECT_EQ(titles->sectionSize(1), 64);
    // A column that is not Visible stays in the model but its header section is hidden.
    EXPECT_TRUE(titles->isSectionHidden(2));
    EXPECT_FALSE(titles->isSectionHidden(1));

    // Options: the default set shows titles, the indicator and lines.
    EXPECT_EQ(OrdinalByName(*grid, "Options"), int64_t {kDefaultDBGridOptions});
    form.Widget()->show();
    // Visibility of the headers is only meaningful once the window is exposed; the wait allows up
    // to 30000 ms.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget(), 30000));
    EXPECT_TRUE(titles->isVisible());
    EXPECT_TRUE(table->verticalHeader()->isVisible());
    EXPECT_TRUE(table->showGrid());
    EXPECT_EQ(titles->sectionResizeMode(0), QHeaderView::Interactive);
    // This set has row select and multi-select but none of the default flags, so titles, indicator
    // and grid lines go, columns become Fixed, and selection turns into extended row selection.
    WriteByName(*grid, "Options", int64_t {dgRowSelect | dgMultiSelect});
    EXPECT_FALSE(titles->isVisible());
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_FALSE(table->showGrid());
    EXPECT_EQ(titles->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Restoring the defaults brings the titles back for the click at the end.
    WriteByName(*grid, "Options", int64_t {kDefaultDBGridOptions});

    WriteByName(*grid, "FixedColor", int64_t {0x0000FF});
    // The written value 0x0000FF comes out as QColor(255, 0, 0), so the low byte maps to red; both
    // the title row and the indicator column get it as their button colour.
    EXPECT_EQ(titles->palette().color(QPalette::Button), QColor(255, 0, 0));
    EXPECT_EQ(table->verticalHeader()->palette().color(QPalette::Button), QColor(255, 0, 0));
    const QFont before = titles->font();
    grid->GetTitleFont()->SetSize(14);
    EXPECT_NE(titles->font(), before);
    // A change to the title font is pushed to the titles at once, as the font's own QFont.
    EXPECT_EQ(titles->font(), grid->GetTitleFont()->ToQFont());
    // BorderStyle 0 removes the frame; 1 gives a box.
    WriteByName(*grid, "BorderStyle", int64_t {0});
    EXPECT_EQ(table->frameShape(), QFrame::NoFrame);
    WriteByName(*grid, "BorderStyle", int64_t {1});
    EXPECT_EQ(table->frameShape(), QFrame::Box);

    std::vector<TColumn*> clicked;
    grid->OnTitleClick = [&](fw::TObject* sender, TColumn* column) {
        EXPECT_EQ(sender, grid);
        clicked.push_back(column);
    };
    // A click 10 pixels into the second title must name the second column, AMOUNT.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(1) + 10, titles->height() / 2));
    EXPECT_EQ(clicked, (std::vector<TColumn*> {second}));
}

} // namespace
