/*
 * Checks the split panel in two parts. One part is a function that places three 2×2 grip dots on
 * the bar. The other is a panel that, once it has two child controls and a style, aligns them on
 * either side of the bar. Border width, limits and thickness then move the aligned bounds, and
 * each test checks those bounds in pixels.
 */
#include "../TestContainer.h"
#include "e3/containers/Panel.h"
#include "e3/splitter/SplitterPanel.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using e3test::OrdinalByName;
using e3test::WriteByName;

TEST(SplitterDotsTest, ThreeDotsAcrossTheMiddleOfTheBar)
{
    using R = QRect;
    // r takes exclusive right and bottom edges, so r(0, 46, 2, 48) is the 2×2 square at x 0–1, y
    // 46–47.
    const auto r = [](int l, int t, int rr, int b) { return R(QPoint(l, t), QPoint(rr - 1, b - 1)); };
    const struct {
        e3::TSplitterStyle style;
        int width, height;
        std::array<QRect, 3> dots;
    } cases[] = {
        {e3::TSplitterStyle::stVertical, 3, 100, {r(0, 46, 2, 48), r(0, 49, 2, 51), r(0, 52, 2, 54)}},
        {e3::TSplitterStyle::stVertical, 4, 41, {r(1, 16, 3, 18), r(1, 19, 3, 21), r(1, 22, 3, 24)}},
        {e3::TSplitterStyle::stHorizontal, 200, 3, {r(96, 0, 98, 2), r(99, 0, 101, 2), r(102, 0, 104, 2)}},
    };
    // Three dots with one-pixel gaps span 8 pixels and are centred by integer division: a height
    // of 100 starts them at (100 - 8) / 2 = 46, a height of 41 at 16, and a width of 4 at (4 - 2)
    // / 2 = 1.
    for (const auto& c : cases) {
        const auto dots = e3::SplitterDots(c.style, c.width, c.height);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dots[i], c.dots[i])
                << static_cast<int>(c.style) << " " << c.width << "x" << c.height << " dot " << i;
            EXPECT_EQ(dots[i].width(), 2);
            EXPECT_EQ(dots[i].height(), 2);
        }
    }
}

class SplitterPanelTest : public ::testing::Test {
protected:
    SplitterPanelTest()
    {
        panel = new e3::Te3_SplitterPanel(&root);
        panel->SetParent(&root);
        panel->SetBounds(0, 0, 300, 200);
        first = new e3::Te3_Panel(&root);
        first->SetParent(panel);
        first->SetBounds(0, 0, 100, 100);
        second = new e3::Te3_Panel(&root);
        second->SetParent(panel);
    }

    e3test::TestContainer root {nullptr};
    e3::Te3_SplitterPanel* panel;
    e3::Te3_Panel* first;
    e3::Te3_Panel* second;
};

TEST_F(SplitterPanelTest, StylesPlaceTheBarBetweenTheControls)
{
    EXPECT_EQ(OrdinalByName(*panel, "SplitterThickNess"), 3);
    EXPECT_EQ(OrdinalByName(*panel, "TopLeftLimit"), 20);
    EXPECT_EQ(OrdinalByName(*panel, "BottomRightLimit"), 20);
    e3::TDotRxSplitter* bar = panel->Splitter();

    WriteByName(*panel, "SplitterStyle", static_cast<int64_t>(e3::TSplitterStyle::stVertical));
    panel->SetControlFirst(first);
    // The bar needs both controls, so with only the first set it stays hidden.
    EXPECT_FALSE(bar->GetVisible()) << "the second control is missing";
    panel->SetControlSecond(second);
    ASSERT_TRUE(bar->GetVisible());
    EXPECT_EQ(first->GetAlign(), fw::alLeft);
    EXPECT_EQ(second->GetAlign(), fw::alClient);
    EXPECT_EQ(bar->GetLeft(), 100);
    EXPECT_EQ(bar->GetWidth(), 3);
    // first keeps its width of 100, the bar takes x 100–102, and the client-aligned second fills
    // the rest, 300 - 103 = 197.
    EXPECT_EQ(second->GetLeft(), 103);
    EXPECT_EQ(second->GetWidth(), 197);

    WriteByName(*panel, "SplitterThickNess", int64_t {6});
    WriteByName(*panel, "SplitterStyle", static_cast<int64_t>(e3::TSplitterStyle::stHorizontal));
    EXPECT_EQ(first->GetAlign(), fw::alTop);
    EXPECT_EQ(bar->GetTop(), first->GetHeight());
    EXPECT_EQ(bar->GetHeight(), 6);
    EXPECT_EQ(second->GetTop(), first->GetHeight() + 6);

    WriteByName(*panel, "SplitterStyle", static_cast<int64_t>(e3::TSplitterStyle::stNone));
    EXPECT_FALSE(bar->GetVisible());

    // Only the panel's own children can be its controls.
    e3::Te3_Panel stranger(&root);
    // stranger is not a child of panel, so first stays the control; nullptr is still accepted and
    // clears it.
    panel->SetControlFirst(&stranger);
    EXPECT_EQ(panel->GetControlFirst(), first);
    panel->SetControlFirst(nullptr);
    EXPECT_EQ(panel->GetControlFirst(), nullptr);
}

// The two controls and the bar are aligned inside the border.
TEST_F(SplitterPanelTest, BorderWidthInsetsTheAlignedArea)
{
    WriteByName(*panel, "SplitterStyle", static_cast<int64_t>(e3::TSplitterStyle::stVertical));
    panel->SetControlFirst(first);
    panel->SetControlSecond(second);
    WriteByName(*panel, "BorderWidth", int64_t {5});
    e3::TDotRxSplitter* bar = panel->Splitter();
    const auto bounds = [](const fw::TControl* c) {
        return std::to_string(c->GetLeft()) + "," + std::to_string(c->GetTop()) + " " + std::to_string(c->GetWidth()) +
            "x" + std::to_string(c->GetHeight());
    };
    // The 5-pixel border insets all three: heights are 200 - 10 = 190, the bar sits at 105, and
    // second runs from 108 to 295, so it is 187 wide.
    EXPECT_EQ(bounds(first), "5,5 100x190");
    EXPECT_EQ(bar->GetLeft(), 105);
    EXPECT_EQ(bar->GetTop(), 5);
    EXPECT_EQ(bar->GetHeight(), 190);
    EXPECT_EQ(bounds(second), "108,5 187x190");

    WriteByName(*panel, "SplitterStyle", static_cast<int64_t>(e3::TSplitterStyle::stHorizontal));
    first->SetHeight(100);
    // The new height is applied by calling AlignControls by hand; second then starts at 5 + 100 +
    // 3 = 108 and is 195 - 108 = 87 high.
    panel->AlignControls();
    EXPECT_EQ(bounds(first), "5,5 290x100");
    EXPECT_EQ(bounds(second), "5,108 290x87");

    WriteByName(*panel, "BorderWidth", int64_t {0});
    EXPECT_EQ(first->GetLeft(), 0);
    EXPECT_EQ(first->GetWidth(), 300);
    EXPECT_EQ(second->GetTop() + second->GetHeight(), 200);
}

// After the panel changes size the first control is brought back between the
// two limits.
TEST_F(SplitterPanelTest, ResizingKeepsTheFirstControlWithinTheLimits)
{
    panel->SetSplitterStyle(e3::TSplitterStyle::stVertical);
    panel->SetControlFirst(first);
    panel->SetControlSecond(second);
    panel->SetTopLeftLimit(50);
    panel->SetBottomRightLimit(40);
    const struct {
        int firstWidth;
        int panelWidth;
        int borderWidth;
        int expected;
    } cases[] = {
        {100, 300, 0, 100}, // within
        {30, 300, 0, 50},   // below the left limit
        {50, 300, 0, 50},   // at the left limit
        {280, 300, 0, 257}, // leaves too little for the second
        {100, 120, 0, 77},  // the panel shrank
        {100, 60, 0, 50},   // no room for both: the left limit wins
        {30, 300, 5, 45},   // the border counts
    };
    for (const auto& c : cases) {
        panel->SetBorderWidth(c.borderWidth);
        first->SetWidth(c.firstWidth);
        // Passing through panelWidth + 1 makes the last SetWidth a real resize, and first's width
        // is set again in case that intermediate resize clamped it. With limits of 50 and 40 and a
        // 3-pixel bar, 280 in 300 becomes 300 - 43 = 257. For 100 in 60 the right limit would give
        // 17, so the left limit's 50 wins. With a border of 5 the left limit leaves 45.
        panel->SetWidth(c.panelWidth + 1);
        first->SetWidth(c.firstWidth);
        panel->SetWidth(c.panelWidth);
        EXPECT_EQ(first->GetWidth(), c.expected) << c.firstWidth << " in " << c.panelWidth;
    }
}

TEST_F(SplitterPanelTest, DraggingTheBarResizesTheFirstControlWithinTheLimits)
{
    panel->SetSplitterStyle(e3::TSplitterStyle::stVertical);
    panel->SetControlFirst(first);
    panel->SetControlSecond(second);
    root.SetBounds(0, 0, 300, 200);
    root.Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.Widget(), 30000));
    QWidget* bar = panel->Splitter()->Widget();
    // Press and release go through QTest, while the move is built with the left button held and
    // sent straight to the bar, from x 1 to 1 + dx.
    const auto drag = [&](int dx) {
        const QPoint at(1, 50);
        QTest::mousePress(bar, Qt::LeftButton, {}, at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at.x() + dx, at.y()),
                         bar->mapToGlobal(QPointF(at.x() + dx, at.y())), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(at.x() + dx, at.y()));
    };
    drag(40);
    EXPECT_EQ(first->GetWidth(), 140);
    EXPECT_EQ(panel->Splitter()->GetLeft(), 140);
    EXPECT_EQ(second->GetLeft(), 143);
    // The default limit of 20 stops the drag on the left; on the right it leaves 20 plus the bar,
    // so first is 300 - 23 = 277 wide.
    drag(-500);
    EXPECT_EQ(first->GetWidth(), 20);
    drag(500);
    EXPECT_EQ(first->GetWidth(), 300 - 20 - 3);

    // Inside a border the limits count from the panel's edges, as they do
    // when the panel is resized.
    panel->SetBorderWidth(5);
    // The bar stops at x 20, so first, which starts at 5, is 20 - 5 = 15 wide; at the right the
    // bar ends at 300 - 20 = 280.
    drag(-500);
    EXPECT_EQ(first->GetWidth(), 20 - 5);
    EXPECT_EQ(panel->Splitter()->GetLeft(), 5 + 15);
    drag(500);
    EXPECT_EQ(first->GetWidth(), 300 - 20 - 5 - 3);
    EXPECT_EQ(panel->Splitter()->GetLeft() + 3, 300 - 20);
}

// AutoSize fits the panel around its visible controls; two controls that a
// style aligns already fill it, so it keeps its size.
TEST_F(SplitterPanelTest, AutoSizeFitsTheVisibleControls)
{
    second->SetBounds(120, 30, 60, 90);
    e3::Te3_Panel hidden(&root);
    hidden.SetParent(panel);
    hidden.SetBounds(0, 0, 400, 400);
    hidden.SetVisible(false);
    WriteByName(*panel, "AutoSize", int64_t {1});
    EXPECT_EQ(OrdinalByName(*panel, "AutoSize"), 1);
    // second reaches 120 + 60 = 180 across and 30 + 90 = 120 down, past first's 100×100; the
    // hidden 400×400 child does not count.
    EXPECT_EQ(panel->GetWidth(), 180);
    EXPECT_EQ(panel->GetHeight(), 120);

    WriteByName(*panel, "AutoSize", int64_t {0});
    panel->SetBounds(0, 0, 300, 200);
    panel->SetSplitterStyle(e3::TSplitterStyle::stVertical);
    panel->SetControlFirst(first);
    panel->SetControlSecond(second);
    // Style and controls are set while AutoSize is off, so switching it on finds them already
    // filling 300×200.
    WriteByName(*panel, "AutoSize", int64_t {1});
    EXPECT_EQ(panel->GetWidth(), 300);
    EXPECT_EQ(panel->GetHeight(), 200);
    EXPECT_EQ(second->GetLeft() + second->GetWidth(), 300);
}

} // namespace
