/*
 * Tests docking a form into a panel of a client form. The panel grows to the docked form's height
 * and gives the growth back when the form leaves, hides or floats. With ResizeDock the holding
 * form grows and shrinks by the same amount. PanelDockManager adds the client's Tg3DockTree as
 * default dock manager, makes the holder the main form and names the panel "Site", which the
 * _ManualDock property values address. Those values, and _ManualFloat's, join their fields with
 * "<|>". The drag tests show the holder and wait until it is exposed before sending mouse events.
 */
#include "client/forms/ClientForm.h"
#include "e3/containers/Panel.h"
#include "e3/dock/DockTree.h"
#include "framework/Docking.h"
#include "support/ProcessHooksGuard.h"

#include <QTest>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

namespace {

using client::Te3_ClientForm;
using e3::Te3_Panel;

// A client form holding a 50-pixel dock panel, and a form to dock into it.
class PanelDock : public ::testing::Test {
protected:
    // The holder is 400x300, the panel 400x50 along its top, and the form to dock 300x200. Docking
    // therefore grows the panel from 50 to 200, by 150.
    PanelDock()
    {
        holder.SetBounds(0, 0, 400, 300);
        panel = new Te3_Panel(&holder);
        panel->SetParent(&holder);
        panel->SetBounds(0, 0, 400, 50);
        docked.SetBounds(0, 0, 300, 200);
    }

    // Members are built in declaration order, so the holder exists before the constructor body
    // parents the panel to it, and docked is destroyed before the holder.
    Te3_ClientForm holder {nullptr};
    Te3_Panel* panel;
    Te3_ClientForm docked {nullptr};
};

TEST_F(PanelDock, GrowsWithTheDockedFormAndGivesItBack)
{
    // Both passes use one fixture, so each pass must undo itself: after undocking, the panel is
    // back at 50 and the holder at its starting height.
    for (bool resizeDock : {false, true}) {
        SCOPED_TRACE(resizeDock);
        holder.SetResizeDock(resizeDock);
        const int32_t formHeight = holder.GetHeight();
        panel->DockDrop(docked, 0, 0);
        EXPECT_EQ(docked.Parent(), panel);
        EXPECT_EQ(panel->GetHeight(), 200);
        // With ResizeDock the holder grows by the panel's growth, 200 - 50 = 150. Without it, the
        // holder keeps its height.
        EXPECT_EQ(holder.GetHeight(), formHeight + (resizeDock ? 150 : 0));
        ASSERT_TRUE(panel->DoUnDock(nullptr, docked));
        EXPECT_EQ(docked.Parent(), nullptr);
        EXPECT_EQ(panel->GetHeight(), 50);
        EXPECT_EQ(holder.GetHeight(), formHeight);
    }
}

TEST_F(PanelDock, AnotherVisibleChildKeepsTheGrownHeight)
{
    panel->DockDrop(docked, 0, 0);
    // A visible other child of the panel keeps RestorePanelHeight from shrinking it. Once that
    // child is hidden, restoring returns the panel to 50.
    Te3_Panel other(nullptr);
    other.SetParent(panel);
    e3::RestorePanelHeight(*panel, docked);
    EXPECT_EQ(panel->GetHeight(), 200);
    other.SetVisible(false);
    e3::RestorePanelHeight(*panel, docked);
    EXPECT_EQ(panel->GetHeight(), 50);
}

TEST_F(PanelDock, RestoringAPanelThatNeverHadADockedFormKeepsItsHeight)
{
    holder.SetResizeDock(true);
    const int32_t formHeight = holder.GetHeight();
    // HeightBeforeDocking is -1 while nothing has docked, and restoring then changes neither the
    // panel nor the holder.
    ASSERT_EQ(panel->HeightBeforeDocking(), -1);
    e3::RestorePanelHeight(*panel, docked);
    EXPECT_EQ(panel->GetHeight(), 50);
    EXPECT_EQ(holder.GetHeight(), formHeight);
}

TEST_F(PanelDock, UnDockHandlerMayRefuse)
{
    panel->DockDrop(docked, 0, 0);
    // The handler denies the undock through allow, so DoUnDock returns false and the form stays
    // docked with the panel at 200.
    panel->OnUnDock = [](fw::TObject*, fw::TObject*, fw::TObject*, bool& allow) { allow = false; };
    EXPECT_FALSE(panel->DoUnDock(nullptr, docked));
    EXPECT_EQ(docked.Parent(), panel);
    EXPECT_EQ(panel->GetHeight(), 200);
}

// The same panel as the main form's dock site with the client's dock manager.
class PanelDockManager : public PanelDock {
protected:
    PanelDockManager()
    {
        // Dock sites get a Tg3DockTree as manager, which is what Tree() casts the panel's manager
        // to.
        fw::SetDefaultDockManagerClass([](fw::TWinControl& site) -> std::unique_ptr<fw::IDockManager> {
            return std::make_unique<e3::Tg3DockTree>(site);
        });
        // The holder is the main form for the test's length; the destructor resets the main form
        // to null.
        fw::TCustomForm::SetMainForm(&holder);
        panel->SetName("Site");
        panel->SetDockSite(true);
    }
    ~PanelDockManager() override { fw::TCustomForm::SetMainForm(nullptr); }
    // Finds a property by name on the component's class and sets it from a string. A failed ASSERT
    // here only leaves Write, and the calling test goes on.
    static void Write(fw::TComponent& component, const std::string& name, const std::string& value)
    {
        const fw::TPropInfo* p = component.ClassType().FindProperty(name);
        ASSERT_NE(p, nullptr) << name;
        p->set(component, value);
    }
    e3::Tg3DockTree* Tree() { return dynamic_cast<e3::Tg3DockTree*>(panel->DockManager()); }

private:
    const e3test::ProcessHooksGuard hooks_;
};

TEST_F(PanelDockManager, ManualDockAndFloatGoThroughTheSiteAndItsDockManager)
{
    holder.SetResizeDock(true);
    // The lower-case "site" still finds the panel named "Site".
    Write(docked, "_ManualDock", "site<|>4");
    ASSERT_NE(Tree(), nullptr);
    EXPECT_EQ(docked.Parent(), panel);
    EXPECT_NE(Tree()->FindControlZone(&docked), nullptr);
    EXPECT_EQ(panel->GetHeight(), 200);
    // ResizeDock is on, so the holder grows from 300 by the panel's 150.
    EXPECT_EQ(holder.GetHeight(), 450);
    docked.SetVisible(true);
    // When shown, the form fills the panel's client area below an 18-pixel caption bar.
    EXPECT_EQ((std::vector<int32_t> {docked.GetLeft(), docked.GetTop(), docked.GetWidth(), docked.GetHeight()}),
              (std::vector<int32_t> {0, 18, panel->ClientWidth(), panel->ClientHeight() - 18}));

    Te3_ClientForm second(nullptr);
    second.SetBounds(0, 0, 300, 100);
    Write(second, "_ManualDock", "Site<|>1"); // top: beside the first, at its left
    second.SetVisible(true);
    EXPECT_EQ(second.GetLeft(), 0);
    // The second form takes the left half, and the first moves to start at half the client width.
    EXPECT_EQ(docked.GetLeft(), panel->ClientWidth() / 2);

    // Hiding gives the height back once no other docked form shows.
    second.SetVisible(false);
    // The panel stays grown while one docked form still shows, and that form takes the full width
    // again.
    EXPECT_EQ(panel->GetHeight(), 200);
    EXPECT_EQ(docked.GetLeft(), 0);
    docked.SetVisible(false);
    EXPECT_EQ(panel->GetHeight(), 50);
    EXPECT_EQ(holder.GetHeight(), 300);
    docked.SetVisible(true);
    EXPECT_EQ(panel->GetHeight(), 200);
    EXPECT_EQ(holder.GetHeight(), 450);

    // The float rectangle is given as left, top, right and bottom: 10, 20, 310, 220 gives 300x200
    // at (10, 20). Panel and holder drop back to 50 and 300.
    Write(docked, "_ManualFloat", "10<|>20<|>310<|>220");
    EXPECT_EQ(docked.Parent(), nullptr);
    EXPECT_EQ(Tree()->FindControlZone(&docked), nullptr);
    EXPECT_EQ(panel->GetHeight(), 50);
    EXPECT_EQ(holder.GetHeight(), 300);
    EXPECT_EQ((std::vector<int32_t> {docked.GetLeft(), docked.GetTop(), docked.GetWidth(), docked.GetHeight()}),
              (std::vector<int32_t> {10, 20, 300, 200}));
}

TEST_F(PanelDockManager, ClientAlignmentDocksOutsideTheZoneTree)
{
    // With no number after the site name, the form is docked outside the zone tree, yet the panel
    // still grows to 200.
    Write(docked, "_ManualDock", "Site");
    EXPECT_EQ(docked.Parent(), panel);
    ASSERT_NE(Tree(), nullptr);
    EXPECT_EQ(Tree()->FindControlZone(&docked), nullptr);
    EXPECT_EQ(panel->GetHeight(), 200);
}

TEST_F(PanelDockManager, AFormTheZoneTreeDoesNotTakeFillsTheSite)
{
    // The form starts outside the panel at (450, 350). After docking it fills the whole client
    // area from (0, 0) with no caption strip, and the width check shows it was not kept at 300.
    holder.SetBounds(0, 0, 700, 400);
    panel->SetBounds(0, 0, 600, 300);
    docked.SetBounds(450, 350, 300, 200);
    Write(docked, "_ManualDock", "Site");
    ASSERT_EQ(docked.Parent(), panel);
    docked.SetVisible(true);
    EXPECT_EQ((std::vector<int32_t> {docked.GetLeft(), docked.GetTop(), docked.GetWidth(), docked.GetHeight()}),
              (std::vector<int32_t> {0, 0, panel->ClientWidth(), panel->ClientHeight()}));
    EXPECT_GT(panel->ClientWidth(), 500);
}

TEST_F(PanelDockManager, APanelThatIsNoDockSiteAlignsTheDockedForm)
{
    // Without DockSite there is no dock manager, and the docked form is aligned instead, here to
    // alLeft.
    panel->SetDockSite(false);
    Write(docked, "_ManualDock", "Site<|>3");
    EXPECT_EQ(docked.Parent(), panel);
    EXPECT_EQ(panel->DockManager(), nullptr);
    EXPECT_EQ(docked.GetAlign(), fw::alLeft);
}

TEST_F(PanelDockManager, DraggingTheCaptionMovesTheFormToAnotherPanelThatGrowsAndFloatsItOutside)
{
    holder.SetHeight(400);
    auto* other = new Te3_Panel(&holder);
    other->SetParent(&holder);
    other->SetBounds(0, 250, 400, 50);
    other->SetDockSite(true);
    // Automatic dock dragging lets a press on the caption bar start moving the form.
    docked.SetDragKind(fw::dkDock);
    docked.SetDragMode(fw::dmAutomatic);
    Write(docked, "_ManualDock", "Site<|>3");
    docked.SetVisible(true);
    holder.Show();
    // Waits up to 30 seconds for the window to be exposed, so the mouse events that follow reach
    // real widgets.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(holder.Widget(), 30000));
    ASSERT_EQ(panel->GetHeight(), 200);
    ASSERT_NE(other->DockManager(), nullptr);

    // Drags the form by its caption bar from the panel it is in to a point of
    // another panel's client area (or, with none, below the form).
    auto drag = [&](Te3_Panel* from, Te3_Panel* to) {
        QWidget* layer = dynamic_cast<e3::Tg3DockTree*>(from->DockManager())->Layer();
        const QPoint target =
            to ? layer->mapFromGlobal(to->ClientWidget()->mapToGlobal(QPoint {100, 20})) : QPoint {40, 600};
        // The press lands in the caption bar. The short move to (50, 5) starts the drag before the
        // jump to the target.
        QTest::mousePress(layer, Qt::LeftButton, Qt::NoModifier, {40, 5});
        QTest::mouseMove(layer, {50, 5});
        QTest::mouseMove(layer, target);
        QTest::mouseRelease(layer, Qt::LeftButton, Qt::NoModifier, target);
    };

    // Back and forth: each panel grows by exactly what the form had before it
    // was first docked (200 - 50), whatever the caption bars took meanwhile.
    for (int move = 0; move < 4; ++move) {
        SCOPED_TRACE(move);
        // Even moves go from panel to other and odd ones back, so each panel is left and entered
        // twice.
        Te3_Panel* from = move % 2 == 0 ? panel : other;
        Te3_Panel* to = move % 2 == 0 ? other : panel;
        drag(from, to);
        EXPECT_EQ(docked.Parent(), to);
        EXPECT_EQ(from->GetHeight(), 50);
        EXPECT_EQ(to->GetHeight(), 200);
        // The docked form fills the entered panel below its 18-pixel caption bar.
        EXPECT_EQ(docked.GetHeight(), to->ClientHeight() - 18);
        EXPECT_EQ(dynamic_cast<e3::Tg3DockTree*>(from->DockManager())->FindControlZone(&docked), nullptr);
    }

    // Out of every panel: it floats and the panel is small again.
    drag(panel, nullptr);
    EXPECT_EQ(docked.Parent(), nullptr);
    EXPECT_EQ(panel->GetHeight(), 50);
    EXPECT_EQ(other->GetHeight(), 50);
}

TEST_F(PanelDockManager, ManualDockFromPanelToPanelKeepsTheHeightFromBeforeDocking)
{
    // The first dock grows the holder from 300 to 450. The loop includes a dock into the panel the
    // form is already in, which must change nothing.
    holder.SetResizeDock(true);
    auto* other = new Te3_Panel(&holder);
    other->SetParent(&holder);
    other->SetName("Other");
    other->SetBounds(0, 250, 400, 50);
    other->SetDockSite(true);
    Write(docked, "_ManualDock", "Site<|>3");
    docked.SetVisible(true);
    ASSERT_EQ(holder.GetHeight(), 450);

    // Each move: the panel left gives its growth back, the one entered grows
    // by as much, and the holding form's height stays where it is.
    for (const char* site : {"Other", "Site", "Other", "Other", "Site"}) {
        SCOPED_TRACE(site);
        Write(docked, "_ManualDock", std::string(site) + "<|>3");
        Te3_Panel* to = std::string(site) == "Site" ? panel : other;
        Te3_Panel* left = to == panel ? other : panel;
        EXPECT_EQ(docked.Parent(), to);
        EXPECT_EQ(to->GetHeight(), 200);
        EXPECT_EQ(left->GetHeight(), 50);
        EXPECT_EQ(holder.GetHeight(), 450);
    }
}

TEST_F(PanelDockManager, AFormMovedPanelToPanelFloatsAtItsSizeFromBeforeDocking)
{
    holder.SetHeight(400);
    auto* other = new Te3_Panel(&holder);
    other->SetParent(&holder);
    other->SetName("Other");
    other->SetBounds(0, 250, 400, 50);
    other->SetDockSite(true);
    Te3_ClientForm beside(nullptr);
    beside.SetBounds(0, 0, 150, 120);
    // The form "beside" sits in Other, so docked shares that panel's width when it enters it.
    Write(beside, "_ManualDock", "Other<|>3");
    beside.SetVisible(true);
    holder.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(holder.Widget(), 30000));

    // Floated from its caption bar by a double click, then by the restore
    // button; in between it is docked again by moves from panel to panel,
    // where it shares the width with another form or has it all.
    using Float = std::function<void(QWidget * layer, Te3_Panel * site)>;
    // Both ways act on the caption bar: a double click at (40, 5), or a click 20 pixels from the
    // bar's right end where the restore button is.
    const std::pair<const char*, Float> floats[] {
        {"double click",
         [](QWidget* layer, Te3_Panel*) { QTest::mouseDClick(layer, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5)); }},
        {"restore button",
         [](QWidget* layer, Te3_Panel* site) {
             QTest::mouseClick(layer, Qt::LeftButton, Qt::NoModifier, QPoint(site->ClientWidth() - 20, 5));
         }},
    };
    for (const auto& [how, floatIt] : floats) {
        SCOPED_TRACE(how);
        // Five alternating docks before the float: whatever sizes the form took in between, it
        // must float at the 300x200 it had before its first docking.
        for (const char* site : {"Site", "Other", "Site", "Other", "Site"}) {
            Write(docked, "_ManualDock", std::string(site) + "<|>3");
            docked.SetVisible(true);
        }
        ASSERT_EQ(docked.Parent(), panel);
        ASSERT_EQ(docked.GetHeight(), panel->ClientHeight() - 18);
        // While docked the form's width differs from 300, so the later check of 300 shows a
        // restore and not an unchanged width.
        ASSERT_NE(docked.GetWidth(), 300);
        // Into the panel that holds the other form and out again: it shares
        // that panel's width and gets its size back all the same.
        Write(docked, "_ManualDock", "Other<|>3");
        docked.SetVisible(true);
        ASSERT_EQ(docked.Parent(), other);
        ASSERT_LT(docked.GetWidth(), other->ClientWidth());
        ASSERT_EQ(docked.GetLeft(), 0);
        Write(docked, "_ManualDock", "Site<|>3");
        docked.SetVisible(true);
        ASSERT_EQ(docked.Parent(), panel);

        // Floating from the layer of the panel that holds the form takes it out of the zone tree
        // and shrinks the panel to 50 again.
        floatIt(dynamic_cast<e3::Tg3DockTree*>(panel->DockManager())->Layer(), panel);
        EXPECT_EQ(docked.Parent(), nullptr);
        EXPECT_EQ(Tree()->FindControlZone(&docked), nullptr);
        EXPECT_EQ(docked.GetWidth(), 300);
        EXPECT_EQ(docked.GetHeight(), 200);
        EXPECT_EQ(panel->GetHeight(), 50);
    }
}

} // namespace
