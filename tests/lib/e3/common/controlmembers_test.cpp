// Members every control shares: the popup menu reference, the mouse drag, the
// bidirectional mode and the 3-D look with their parent flags.
#include "e3/lists/ListBox.h"
#include "e3/menus/Menus.h"
#include "e3/containers/ScrollBox.h"
#include "framework/Drag.h"
#include "framework/StandardProps.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScrollArea>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A bare windowed control that serves as the root, the two neighbours and extra drag sources or
// targets.
class TBox : public fw::TWinControl {
public:
    explicit TBox(fw::TComponent* owner) : fw::TWinControl(owner) { SetWidget(new QWidget); }
};

// A shown root 300 by 200 with a at x 10 to 90 and b at x 150 to 230, so the two never overlap.
struct ControlMembers : ::testing::Test {
    ControlMembers()
    {
        root.SetBounds(0, 0, 300, 200);
        root.Widget()->show();
        a.SetParent(&root);
        a.SetBounds(10, 10, 80, 40);
        b.SetParent(&root);
        b.SetBounds(150, 10, 80, 40);
    }
    // DragSession is reached through static calls. Cancelling here stops a drag one test leaves
    // open from reaching the next.
    ~ControlMembers() override { fw::DragSession::Cancel(); }
    TBox root {nullptr};
    TBox a {nullptr};
    TBox b {nullptr};
};

TEST_F(ControlMembers, PopupMenuIsClearedWhenTheMenuDiesAndTakesOnlyMenus)
{
    auto* menu = new e3::Te3_PopupMenu(nullptr);
    a.SetPopupMenu(menu);
    EXPECT_EQ(a.GetPopupMenu(), menu);
    // Deleting the menu must clear the reference it held.
    delete menu;
    EXPECT_EQ(a.GetPopupMenu(), nullptr);
    // b is not a menu, so the write raises and the reference stays empty.
    EXPECT_THROW(a.SetPopupMenu(&b), fw::EPropertyError);
    EXPECT_EQ(a.GetPopupMenu(), nullptr);
}

TEST_F(ControlMembers, ContextRequestsRunTheHandlerThenShowTheMenu)
{
    e3::Te3_PopupMenu menu(nullptr);
    a.SetPopupMenu(&menu);
    std::vector<std::string> seen;
    bool take = false;
    // Records each point and answers handled from take, so one handler serves both cases.
    a.OnContextPopup = [&](fw::TObject*, fw::TPoint p, bool& handled) {
        seen.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
        handled = take;
    };
    QWidget* w = a.Widget();

    take = true;
    QContextMenuEvent byHandler(QContextMenuEvent::Mouse, QPoint(7, 5), w->mapToGlobal(QPoint(7, 5)));
    QApplication::sendEvent(w, &byHandler);
    // A handler that takes the request keeps the menu from popping up.
    EXPECT_EQ(menu.PopupComponent(), nullptr);

    take = false;
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(7, 5), w->mapToGlobal(QPoint(7, 5)));
    QApplication::sendEvent(w, &byMouse);
    // Not taken: the menu pops up for a at the mouse point mapped to global.
    EXPECT_EQ(menu.PopupComponent(), &a);
    EXPECT_EQ(menu.LastPopupPoint(), w->mapToGlobal(QPoint(7, 5)));
    // The menu is closed so the next request starts from a closed menu.
    menu.Menu()->hide();

    // The context-menu key: no mouse point, the menu opens at the client origin.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(40, 20), w->mapToGlobal(QPoint(40, 20)));
    QApplication::sendEvent(w, &byKey);
    // A keyboard request ignores the event's point and opens at the client origin. The handler
    // sees -1,-1 for it.
    EXPECT_EQ(menu.LastPopupPoint(), w->mapToGlobal(QPoint(0, 0)));
    menu.Menu()->hide();
    EXPECT_EQ(seen, (std::vector<std::string> {"7,5", "7,5", "-1,-1"}));

    // A menu that does not pop up by itself leaves the request unhandled.
    menu.SetAutoPopup(false);
    // Cleared, so the check below shows whether this request set it.
    menu.SetPopupComponent(nullptr);
    QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(w, &again);
    // With AutoPopup off, the request is left unhandled and the menu stays unset.
    EXPECT_EQ(menu.PopupComponent(), nullptr);
}

TEST_F(ControlMembers, AControlWithoutAMenuPassesTheRequestToItsParent)
{
    e3::Te3_PopupMenu menu(nullptr);
    root.SetPopupMenu(&menu);
    QWidget* w = a.Widget();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(3, 3), w->mapToGlobal(QPoint(3, 3)));
    // a has no menu, so the request goes up to root and root's menu pops up for root.
    QApplication::sendEvent(w, &request);
    EXPECT_EQ(menu.PopupComponent(), &root);
    menu.Menu()->hide();
}

TEST(LayoutDirection, RightToLeftModesMirrorExceptReadingOnly)
{
    const std::pair<fw::TBiDiMode, Qt::LayoutDirection> cases[] = {
        {fw::bdLeftToRight, Qt::LeftToRight},
        {fw::bdRightToLeft, Qt::RightToLeft},
        {fw::bdRightToLeftNoAlign, Qt::RightToLeft},
        {fw::bdRightToLeftReadingOnly, Qt::LeftToRight},
    };
    // Only the reading-only mode keeps the left-to-right layout.
    for (const auto& [mode, direction] : cases)
        EXPECT_EQ(fw::LayoutDirectionOf(mode), direction) << mode;
}

TEST_F(ControlMembers, BiDiModeFollowsTheParentUntilSetOwnAndAgainWhenAsked)
{
    b.SetBiDiMode(fw::bdLeftToRight); // its own now, though unchanged
    root.SetBiDiMode(fw::bdRightToLeft);
    // a never set a mode of its own, so it follows root and its widget mirrors.
    EXPECT_EQ(a.GetBiDiMode(), fw::bdRightToLeft);
    EXPECT_EQ(a.Widget()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(b.GetBiDiMode(), fw::bdLeftToRight);
    // Setting a mode of its own cleared b's ParentBiDiMode.
    EXPECT_FALSE(b.GetParentBiDiMode());
    b.SetParentBiDiMode(true);
    // Turning the flag back on takes the parent's mode at once.
    EXPECT_EQ(b.GetBiDiMode(), fw::bdRightToLeft);

    TBox late(nullptr);
    late.SetParent(&a);
    // A new child takes the mode when it gets its parent.
    EXPECT_EQ(late.Widget()->layoutDirection(), Qt::RightToLeft);
}

TEST_F(ControlMembers, Ctl3DFollowsTheParentAndRedrawsTheScrollBoxBorder)
{
    e3::Te3_ScrollBox box(nullptr);
    box.SetParent(&root);
    ASSERT_TRUE(box.GetCtl3D());
    EXPECT_EQ(box.ScrollArea()->frameShadow(), QFrame::Sunken);
    root.SetCtl3D(false);
    EXPECT_FALSE(a.GetCtl3D());
    EXPECT_FALSE(box.GetCtl3D());
    // The scroll box redraws its frame plain when the parent's change reaches it.
    EXPECT_EQ(box.ScrollArea()->frameShadow(), QFrame::Plain);
    // Setting Ctl3D on root clears its own ParentCtl3D.
    EXPECT_FALSE(root.GetParentCtl3D());

    a.SetCtl3D(true);
    root.SetCtl3D(false);
    root.SetCtl3D(true);
    root.SetCtl3D(false);
    EXPECT_TRUE(a.GetCtl3D());
    // a's own True cleared its parent flag, so root's later toggles pass it by.
    EXPECT_FALSE(a.GetParentCtl3D());
}

// Records every drag event of the two boxes in order.
struct DragLog {
    std::vector<std::string> lines;
    // What each OnDragOver answers, so a test can refuse the drop.
    bool accept = true;

    void Watch(fw::TControl& c, const std::string& name)
    {
        c.OnStartDrag = [this, name](fw::TObject*, fw::TObject*&) { lines.push_back(name + " start"); };
        c.OnDragOver = [this, name](fw::TObject*, fw::TObject*, int32_t x, int32_t y, fw::TDragState s, bool& acc) {
            // Indexed by the TDragState value, so the order must match the enum's.
            static const char* const states[] = {"enter", "leave", "move"};
            lines.push_back(name + " " + states[s] + " " + std::to_string(x) + "," + std::to_string(y));
            acc = accept;
        };
        c.OnDragDrop = [this, name](fw::TObject*, fw::TObject* source, int32_t x, int32_t y) {
            // The source is cast to a component to log its name.
            lines.push_back(name + " drop " + static_cast<fw::TComponent*>(source)->GetName() + " " +
                            std::to_string(x) + "," + std::to_string(y));
        };
        c.OnEndDrag = [this, name](fw::TObject*, fw::TObject* target, int32_t x, int32_t y) {
            // A drag that found no target logs "-".
            lines.push_back(name + " end " + (target ? static_cast<fw::TComponent*>(target)->GetName() : "-") + " " +
                            std::to_string(x) + "," + std::to_string(y));
        };
    }
};

TEST_F(ControlMembers, ADragReportsEnterMoveLeaveDropAndEnd)
{
    a.SetName("A");
    b.SetName("B");
    DragLog log;
    log.Watch(a, "a");
    log.Watch(b, "b");
    // Entering b first sends a leave to a at a's last point, 5,5. Drop then sends b a leave, then
    // the drop, then the end to the source with the target at 3,4.
    fw::DragSession::Begin(&a);
    fw::DragSession::Move(&a, 5, 5);
    fw::DragSession::Move(&b, 1, 2);
    fw::DragSession::Move(&b, 3, 4);
    fw::DragSession::Drop();
    EXPECT_FALSE(fw::DragSession::Active());
    EXPECT_EQ(log.lines,
              (std::vector<std::string> {"a start", "a enter 5,5", "a leave 5,5", "b enter 1,2", "b move 3,4",
                                         "b leave 3,4", "b drop A 3,4", "a end B 3,4"}));
}

TEST_F(ControlMembers, NoDropWithoutATakerAndEscapeCancels)
{
    a.SetName("A");
    DragLog log;
    log.Watch(a, "a");
    // a refuses, and b has no OnDragOver, so nothing can take the drop.
    log.accept = false;
    b.OnDragDrop = [&](fw::TObject*, fw::TObject*, int32_t, int32_t) { log.lines.push_back("b drop"); };
    fw::DragSession::Begin(&a);
    fw::DragSession::Move(&b, 1, 1); // b has no OnDragOver: it takes nothing
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // With no taker the override cursor shows that dropping is forbidden.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    // Dropping with no taker ends at "-" 0,0 and removes the override cursor.
    fw::DragSession::Drop();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    b.SetEnabled(false);
    log.accept = true;
    // b is watched only now but is disabled, so it logs nothing.
    log.Watch(b, "b");
    fw::DragSession::Begin(&a);
    fw::DragSession::Move(&b, 1, 1); // disabled: no target
    fw::DragSession::Move(&a, 2, 2);
    // a accepts, so the cursor changes to the move shape.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    // Escape cancels: a gets a leave, then an end with no target at 0,0.
    QTest::keyClick(a.Widget(), Qt::Key_Escape);
    EXPECT_FALSE(fw::DragSession::Active());
    EXPECT_EQ(
        log.lines,
        (std::vector<std::string> {"a start", "a end - 0,0", "a start", "a enter 2,2", "a leave 2,2", "a end - 0,0"}));
}

TEST_F(ControlMembers, AHandlerMayFreeTheTargetOrTheSource)
{
    auto* target = new TBox(nullptr);
    target->SetParent(&root);
    // The target deletes itself inside its own OnDragOver; the session must survive it.
    target->OnDragOver = [&](fw::TObject*, fw::TObject*, int32_t, int32_t, fw::TDragState, bool&) { delete target; };
    fw::DragSession::Begin(&a);
    fw::DragSession::Move(target, 1, 1);
    fw::DragSession::Drop();
    EXPECT_FALSE(fw::DragSession::Active());

    auto* source = new TBox(nullptr);
    source->SetParent(&root);
    // The source is deleted during the hover, so the drop must not reach b.
    b.OnDragOver = [&](fw::TObject*, fw::TObject*, int32_t, int32_t, fw::TDragState, bool&) { delete source; };
    bool dropped = false;
    b.OnDragDrop = [&](fw::TObject*, fw::TObject*, int32_t, int32_t) { dropped = true; };
    fw::DragSession::Begin(source);
    fw::DragSession::Move(&b, 1, 1);
    fw::DragSession::Drop();
    EXPECT_FALSE(dropped);
    EXPECT_FALSE(fw::DragSession::Active());
}

TEST_F(ControlMembers, AnAutomaticDragStartsPastTheThresholdAndDropsUnderTheMouse)
{
    a.SetName("A");
    b.SetName("B");
    a.SetDragMode(fw::dmAutomatic);
    DragLog log;
    log.Watch(a, "a");
    log.Watch(b, "b");
    bool clicked = false;
    a.OnClick = [&](fw::TObject*) { clicked = true; };
    // Waits for the window to be exposed, because the mouse events and the global mapping below
    // need it mapped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.Widget(), 30000));
    QWidget* w = a.Widget();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w, QPoint(12, 11)); // under the threshold
    EXPECT_FALSE(fw::DragSession::Active());
    // Every mouse event goes to a's widget, so b's point 20,15 is expressed in a's coordinates.
    const QPoint overB = w->mapFromGlobal(b.Widget()->mapToGlobal(QPoint(20, 15)));
    QTest::mouseMove(w, overB);
    EXPECT_TRUE(fw::DragSession::Active());
    QTest::mouseRelease(w, Qt::LeftButton, {}, overB);
    EXPECT_FALSE(fw::DragSession::Active());
    // A press that turned into a drag gives no click.
    EXPECT_FALSE(clicked);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "a start");
    // The end reports the target and the point in b's own coordinates, 20,15.
    EXPECT_EQ(log.lines.back(), "a end B 20,15");
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "b drop A 20,15"), log.lines.end());
}

TEST(ListBoxMembers, TheEngineSetsTheMenuAndTheDragByName)
{
    e3::Te3_ListBox list(nullptr);
    auto* menu = new e3::Te3_PopupMenu(nullptr);
    const fw::TClassInfo& info = list.ClassType();
    // Lower-case and upper-case names resolve the same way the engine writes them.
    info.FindProperty("popupmenu")->set(list, static_cast<fw::TObject*>(menu));
    info.FindProperty("DRAGMODE")->set(list, int64_t {fw::DragModeType.OrdinalOf("dmAutomatic")});
    info.FindProperty("BiDiMode")->set(list, int64_t {fw::bdRightToLeft});
    EXPECT_EQ(list.GetDragMode(), fw::dmAutomatic);
    EXPECT_EQ(list.Widget()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(std::get<fw::TObject*>(info.FindProperty("PopupMenu")->get(list)), menu);
    delete menu;
    // Deleting the menu clears the reference read back by name.
    EXPECT_EQ(std::get<fw::TObject*>(info.FindProperty("PopupMenu")->get(list)), nullptr);
}

} // namespace
