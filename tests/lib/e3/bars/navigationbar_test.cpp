/*
 * Drives an e3 navigation bar through its engine-facing property names (WriteByName and
 * OrdinalByName) and direct calls, and checks group and icon layout, scrolling, click reporting,
 * frame properties and painting. The fixture installs an image source, sizes the bar to 300 by 400
 * and logs every OnClickLookBar event as "group/icon" in clicks. Groups writes the style before it
 * adds any groups, because the shown tests find the style refused once groups exist. Icons then
 * adds icon buttons to a group that already exists. TearDown resets the image source to nullptr so
 * that the lambda, which holds no state, does not stay installed after the fixture.
 */
#include "../TestContainer.h"
#include "e3/bars/NavigationBar.h"
#include "e3/common/EngineImages.h"
#include "u3/Exceptions.h"

#include "framework/Graphics.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using e3::Te3_NavigationBar;
using e3test::OrdinalByName;
using e3test::WriteByName;

// Font styles are held as a bit mask indexed by the fw style enum, so the test checks the fsBold
// bit. The header of the open group is expected to be bold.
bool Bold(e3::Te3ColorSpeedButton* button)
{
    return (button->GetFont()->GetStyle() & (1u << fw::fsBold)) != 0;
}

class NavigationBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A "big" name gives a 40 by 40 picture and any other non-empty name gives 18 by 18. The
        // 40 and 18 come back in the icon width and ItemPitch expectations. An empty name gives a
        // null QImage.
        e3::SetEngineImageSource([](const std::string& name) {
            QImage image(name == "big" ? 40 : 18, name == "big" ? 40 : 18, QImage::Format_RGB32);
            image.fill(Qt::blue);
            return name.empty() ? QImage() : image;
        });
        bar.SetBounds(0, 0, 300, 400);
        // Every report must come from the bar itself. button is the group index and expButton the
        // icon index, which is -1 when a header was opened rather than an icon clicked, e.g.
        // "1/-1" after opening group 1.
        bar.OnClickLookBar = [this](fw::TObject* sender, int32_t button, int32_t expButton) {
            EXPECT_EQ(sender, &bar);
            clicks.push_back(std::to_string(button) + "/" + std::to_string(expButton));
        };
    }
    void TearDown() override { e3::SetEngineImageSource(nullptr); }

    // Each record is a caption, then "<|>", then 2. The test further down shows that text without
    // the separator is rejected with EConvertError.
    void Groups(e3::TLookBarStyle style, int count)
    {
        WriteByName(bar, "Style", int64_t {style});
        for (int i = 0; i < count; ++i)
            WriteByName(bar, "_AddButton", "Group " + std::to_string(i) + "<|>2");
    }

    // Each record is group<|>caption<|>big image<|>small image, so every icon gets the fixture's
    // 40- and 18-pixel pictures. A group index past the last group throws EListError.
    void Icons(int group, int count)
    {
        for (int i = 0; i < count; ++i)
            WriteByName(bar, "_AddHExplorerButton",
                        std::to_string(group) + "<|>Icon " + std::to_string(i) + "<|>big<|>small");
    }

    // GetItem is dereferenced without a check, so index must name an existing group.
    e3::TOutLookItem& Group(int index) { return *bar.GetItem(index); }

    // The bar has no owner and is a member of the fixture, so each test starts with a fresh bar.
    Te3_NavigationBar bar {nullptr};
    std::vector<std::string> clicks;
};

// For each style, adding two groups opens group 0 without firing OnClickLookBar. Only the
// navigator and the buttons pane show its header down and bold, and the outlook pane leaves it up.
TEST_F(NavigationBarTest, TheFirstGroupIsOpenWithoutAnEvent)
{
    const struct {
        e3::TLookBarStyle style;
        bool down;
    } cases[] = {{e3::lbsNavigator, true}, {e3::lbsButtonsPane, true}, {e3::lbsOutlookPane, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // The argument 1 clears the groups left over from the previous case, so the next Groups
        // call can change the style again.
        WriteByName(bar, "_ClearButtons", int64_t {1});
        Groups(c.style, 2);
        EXPECT_EQ(Group(0).GetMainButton()->GetDown(), c.down);
        EXPECT_EQ(Bold(Group(0).GetMainButton()), c.down);
        EXPECT_FALSE(Group(1).GetMainButton()->GetDown());
        // The style stays while groups exist.
        WriteByName(bar, "Style", int64_t {(c.style + 1) % 3});
        // Writing any other of the three style values is ignored while the two groups exist, so
        // the style reads back unchanged.
        EXPECT_EQ(OrdinalByName(bar, "Style"), c.style);
    }
    EXPECT_TRUE(clicks.empty());
}

TEST_F(NavigationBarTest, OpeningAGroupScrollsToItsBandAndReportsIt)
{
    Groups(e3::lbsButtonsPane, 3);
    Icons(1, 2);
    // The group index is passed as text. Opening group 1 reports "1/-1" and moves its first icon
    // to top 1.
    WriteByName(bar, "_ClickLookBar", std::string("1"));
    EXPECT_EQ(bar.ScrollOffset(), -2000);
    EXPECT_EQ(Group(1).Button(0)->GetTop(), 1);
    EXPECT_TRUE(Bold(Group(1).GetMainButton()));
    EXPECT_FALSE(Bold(Group(0).GetMainButton()));
    EXPECT_TRUE(Group(1).GetMainButton()->GetDown());
    // _ButtonClickN takes the index as a number, opens group 2 and reports "2/-1".
    WriteByName(bar, "_ButtonClickN", int64_t {2});
    EXPECT_EQ(bar.ActiveGroup(), 2);
    EXPECT_EQ(clicks, (std::vector<std::string> {"1/-1", "2/-1"}));

    // Bad input throws and changes nothing: index 3 of three groups, -1, non-numeric text, a
    // caption with no separator, and an icon for group 5. The group count stays 3 and no further
    // click is logged.
    EXPECT_THROW(WriteByName(bar, "_ClickLookBar", std::string("3")), u3::EListError);
    EXPECT_THROW(WriteByName(bar, "_ButtonClickN", int64_t {-1}), u3::EListError);
    EXPECT_THROW(WriteByName(bar, "_ClickLookBar", std::string("one")), u3::EConvertError);
    EXPECT_THROW(WriteByName(bar, "_AddButton", std::string("No gap")), u3::EConvertError);
    EXPECT_THROW(WriteByName(bar, "_AddHExplorerButton", std::string("5<|>x<|>big<|>small")), u3::EListError);
    EXPECT_EQ(bar.GroupCount(), 3);
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(NavigationBarTest, IconButtonsAndTheirCaptionsReportTheOpenGroupsButton)
{
    Groups(e3::lbsOutlookPane, 2);
    Icons(0, 3);
    Icons(1, 1);
    bar.Widget()->show();
    // Real mouse events need a mapped window, so the test waits up to 30 seconds for the bar to be
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.Widget(), 30000));
    // Clicking icon 2 of open group 0 reports "0/2", and clicking the caption label of icon 1
    // reports "0/1".
    QTest::mouseClick(Group(0).Button(2)->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseClick(Group(0).CaptionOf(1), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // A button of a group that is not open reports nothing.
    e3::Te3ColorSpeedButton* other = Group(1).Button(0);
    // OnMouseUp is called directly on an icon of group 1 while group 0 is open, and it adds
    // nothing to clicks.
    other->OnMouseUp(other, fw::mbLeft, 0, 1, 1);
    EXPECT_EQ(clicks, (std::vector<std::string> {"0/2", "0/1"}));
    // The icons are centred and their captions follow the font.
    EXPECT_EQ(Group(0).Button(1)->GetLeft(), (bar.ScrollArea()->GetWidth() - 40) / 2);
    EXPECT_EQ(bar.ItemPitch(), bar.TextOffset() + 41);
    EXPECT_TRUE(bar.EngineFed());
}

TEST_F(NavigationBarTest, DeletedAndClearedGroupsTakeTheirIconsWithThem)
{
    Groups(e3::lbsButtonsPane, 3);
    Icons(0, 2);
    Icons(1, 2);
    Icons(2, 1);
    // The child count is taken before deleting, so the deletion can be checked as a difference.
    const size_t before = bar.ScrollArea()->ChildControls().size();
    // Guards observe the icon and header of group 1. They are expected to be empty once that group
    // is deleted and its released components are destroyed.
    fw::Guard<e3::Te3ColorSpeedButton> gone(Group(1).Button(0));
    fw::Guard<e3::Te3ColorSpeedButton> header(Group(1).GetMainButton());
    WriteByName(bar, "_DeleteButton", std::string("1"));
    // Deletion only releases the components, and DeleteReleased destroys them. The guards are
    // therefore checked after this call.
    fw::TComponent::DeleteReleased();
    EXPECT_FALSE(gone);
    EXPECT_FALSE(header);
    // The scroll area loses two children, the number of icons group 1 had.
    EXPECT_EQ(bar.ScrollArea()->ChildControls().size(), before - 2);
    EXPECT_EQ(bar.GroupCount(), 2);
    // Group 0 is opened and reported.
    EXPECT_EQ(clicks, (std::vector<std::string> {"0/-1"}));

    // Deleting a group that does not exist is ignored without an exception, unlike _ClickLookBar.
    WriteByName(bar, "_DeleteButton", std::string("7")); // no such group
    EXPECT_EQ(bar.GroupCount(), 2);

    // Clearing leaves no groups and no current header. It fires no click and keeps two children in
    // the scroll area.
    WriteByName(bar, "_ClearButtons", int64_t {0});
    fw::TComponent::DeleteReleased();
    EXPECT_EQ(bar.GroupCount(), 0);
    EXPECT_EQ(bar.CurrentHeader(), nullptr);
    EXPECT_EQ(bar.ScrollArea()->ChildControls().size(), 2u); // the arrows stay
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(NavigationBarTest, TheArrowsScrollByOneItem)
{
    // For each icon size, 40 icons in a single group overflow the 400-pixel bar, so the down arrow
    // shows and the up arrow does not.
    for (bool small : {false, true}) {
        SCOPED_TRACE(small);
        WriteByName(bar, "_ClearButtons", int64_t {0});
        // SmallIcons is written after clearing and before the group and icons are added.
        WriteByName(bar, "SmallIcons", int64_t {small});
        Groups(e3::lbsButtonsPane, 1);
        Icons(0, 40);
        WriteByName(bar, "_ClickLookBar", std::string("0"));
        EXPECT_EQ(bar.ItemPitch(), bar.TextOffset() + (small ? 18 : 41));
        EXPECT_FALSE(bar.UpButton()->GetVisible());
        EXPECT_TRUE(bar.DownButton()->GetVisible());
        const int32_t top = Group(0).Button(3)->GetTop();
        // One down click moves every icon up by one ItemPitch and makes icon 1 the first visible,
        // and one up click restores the old tops.
        bar.DownButton()->Click();
        EXPECT_EQ(Group(0).Button(3)->GetTop(), top - bar.ItemPitch());
        EXPECT_EQ(Group(0).FirstVisible(), 1);
        EXPECT_TRUE(bar.UpButton()->GetVisible());
        bar.UpButton()->Click();
        EXPECT_EQ(Group(0).Button(3)->GetTop(), top);
        EXPECT_FALSE(bar.UpButton()->GetVisible());
        EXPECT_EQ(Group(0).Button(0)->GetWidth(), small ? 18 : 40);
    }
}

TEST_F(NavigationBarTest, HeadersAreLaidOutByStyle)
{
    // Buttons pane: every header stacked with its gap below it.
    Groups(e3::lbsButtonsPane, 3);
    std::vector<int32_t> tops;
    for (int i = 0; i < 3; ++i)
        tops.push_back(Group(i).GetMainButton()->GetTop());
    // In the buttons pane the headers are 20 pixels apart starting at 1, and the scroll area
    // starts at 61, just below the third header at 41.
    EXPECT_EQ(tops, (std::vector<int32_t> {1, 21, 41}));
    EXPECT_EQ(bar.ScrollArea()->GetTop(), 61);
    // The header is 298 wide, two less than the bar's 300.
    EXPECT_EQ(Group(0).GetMainButton()->GetWidth(), 298);

    // Outlook pane: the open group's header and those before it at the top,
    // the others at the bottom.
    WriteByName(bar, "_ClearButtons", int64_t {0});
    Groups(e3::lbsOutlookPane, 3);
    WriteByName(bar, "_ClickLookBar", std::string("1"));
    tops.clear();
    for (int i = 0; i < 3; ++i)
        tops.push_back(Group(i).GetMainButton()->GetTop());
    // With group 1 open, headers 0 and 1 sit at 0 and 18. Header 2 sits at 400 - 18 = 382, the
    // bottom of the bar. The scroll area starts at 36, below the two top headers.
    EXPECT_EQ(tops, (std::vector<int32_t> {0, 18, 400 - 18}));
    EXPECT_EQ(bar.ScrollArea()->GetTop(), 36);
}

TEST_F(NavigationBarTest, NavigatorHeadersShareTheWidth)
{
    // The bar is 300 wide and 24 high, and equal widths are asked for three navigator headers.
    bar.SetBounds(0, 0, 300, 24);
    WriteByName(bar, "AutoWidthStyle", int64_t {e3::awsEqual});
    Groups(e3::lbsNavigator, 3);
    // 100 + 2 each before normalising; the last one takes what is left.
    std::vector<std::pair<int32_t, int32_t>> headers;
    for (int i = 0; i < 3; ++i)
        headers.emplace_back(Group(i).GetMainButton()->GetLeft(), Group(i).GetMainButton()->GetWidth());
    // The lefts are -1, 99 and 199. The last header is 103 wide, so it ends at 302.
    EXPECT_EQ(headers, (std::vector<std::pair<int32_t, int32_t>> {{-1, 100}, {99, 100}, {199, 103}}));
    EXPECT_EQ(Group(0).Separator()->GetLeft(), 98);
    EXPECT_EQ(Group(2).WidthShare(), 327);
    EXPECT_EQ(bar.HeaderPitch(), 22);

    // A wider bar keeps the shares.
    bar.SetBounds(0, 0, 600, 24);
    headers.clear();
    for (int i = 0; i < 3; ++i)
        headers.emplace_back(Group(i).GetMainButton()->GetLeft(), Group(i).GetMainButton()->GetWidth());
    EXPECT_EQ(headers, (std::vector<std::pair<int32_t, int32_t>> {{-1, 200}, {199, 200}, {399, 203}}));
}

TEST_F(NavigationBarTest, DisablingGreysTheHeaderCaptions)
{
    // The bar is given a parent before it is disabled. It is detached at the end because panel, a
    // local, is destroyed before the fixture's bar.
    e3test::TestContainer panel(nullptr);
    bar.SetParent(&panel);
    Groups(e3::lbsButtonsPane, 2);
    bar.SetEnabled(false);
    EXPECT_EQ(Group(1).GetMainButton()->GetFont()->GetColor(), fw::clGrayText);
    bar.SetEnabled(true);
    EXPECT_EQ(Group(1).GetMainButton()->GetFont()->GetColor(), fw::clWindowText);
    WriteByName(bar, "SelectedColor", int64_t {0x0000FF});
    EXPECT_EQ(Group(0).GetMainButton()->GetPressedColor(), 0x0000FF);
    // A height of 0 is not kept: the bar reads back 18.
    WriteByName(bar, "HeightButtons", int64_t {0});
    EXPECT_EQ(bar.GetHeightButtons(), 18);
    WriteByName(bar, "HeightButtons", int64_t {25});
    EXPECT_EQ(Group(1).GetMainButton()->GetHeight(), 25);
    bar.SetParent(nullptr);
}

TEST_F(NavigationBarTest, StyleSetsTheFrameItWants)
{
    // A new bar has the navigator's frame but a plain inner side.
    struct Frame {
        int64_t inner, outer, bevelWidth, borderWidth, borderStyle, ctl3D, parentCtl3D;
        bool operator==(const Frame&) const = default;
    };
    // Collects the seven frame values in one struct, so a single defaulted == can compare a whole
    // frame in EXPECT_EQ.
    const auto frame = [this] {
        return Frame {OrdinalByName(bar, "BevelInner"),
                      OrdinalByName(bar, "BevelOuter"),
                      OrdinalByName(bar, "BevelWidth"),
                      OrdinalByName(bar, "BorderWidth"),
                      OrdinalByName(bar, "BorderStyle"),
                      bar.GetCtl3D(),
                      bar.GetParentCtl3D()};
    };
    EXPECT_EQ(frame(), (Frame {fw::bvNone, fw::bvNone, 1, 1, e3::pbsSingle, false, false}));
    EXPECT_EQ(OrdinalByName(bar, "Alignment"), e3::palCenter);
    EXPECT_EQ(OrdinalByName(bar, "FullRepaint"), 1);
    EXPECT_EQ(OrdinalByName(bar, "Locked"), 0);

    struct Step {
        const char* what;
        e3::TLookBarStyle style;
        Frame expected;
    };
    const std::vector<Step> steps {
        // Navigator to navigator is no change: no inner bevel.
        {"navigator again", e3::lbsNavigator, {fw::bvNone, fw::bvNone, 1, 1, e3::pbsSingle, false, false}},
        // The panes drop the border, keep the bevels the engine set and take
        // back the widths.
        {"buttons pane", e3::lbsButtonsPane, {fw::bvRaised, fw::bvRaised, 1, 1, e3::pbsNone, true, false}},
        {"outlook pane", e3::lbsOutlookPane, {fw::bvRaised, fw::bvRaised, 1, 1, e3::pbsNone, true, false}},
        // Into the navigator: no outer bevel, a lowered inner one.
        {"into navigator", e3::lbsNavigator, {fw::bvLowered, fw::bvNone, 1, 1, e3::pbsSingle, false, false}},
    };
    // Before each style write, the frame is reset to raised bevels, bevel width 4, border width 6
    // and ParentCtl3D true. Each expected frame therefore shows only what the style write changes.
    // In every step the widths go back to 1 and ParentCtl3D to false.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        WriteByName(bar, "BevelInner", int64_t {fw::bvRaised});
        WriteByName(bar, "BevelOuter", int64_t {fw::bvRaised});
        WriteByName(bar, "BevelWidth", int64_t {4});
        WriteByName(bar, "BorderWidth", int64_t {6});
        bar.SetParentCtl3D(true);
        WriteByName(bar, "Style", int64_t {step.style});
        EXPECT_EQ(frame(), step.expected);
    }

    // With groups the style, and with it the frame, stays.
    WriteByName(bar, "_AddButton", std::string("Group<|>2"));
    // BorderStyle can still be changed by itself, but the refused style change no longer resets
    // it.
    WriteByName(bar, "BorderStyle", int64_t {e3::pbsNone});
    WriteByName(bar, "Style", int64_t {e3::lbsButtonsPane});
    EXPECT_EQ(bar.GetStyle(), e3::lbsNavigator);
    EXPECT_EQ(OrdinalByName(bar, "BorderStyle"), e3::pbsNone);
    EXPECT_FALSE(bar.GetCtl3D());
}

TEST_F(NavigationBarTest, TheFramePaintsBorderBevelsAndCaption)
{
    const QColor face(0, 128, 0);
    // As the 32-bit picture holds them.
    const auto system = [](fw::TColor color) { return QColor(fw::ToQColor(color).rgb()); };
    const QColor light = system(fw::clBtnHighlight);
    const QColor dark = system(fw::clBtnShadow);
    const QColor frameLine = system(fw::clWindowFrame);
    // The bar uses the outlook pane style with a single border and Ctl3D off. An outer bevel 2
    // wide, a border width of 3 and a lowered inner bevel are set one by one.
    bar.SetBounds(0, 0, 200, 60);
    WriteByName(bar, "Style", int64_t {e3::lbsOutlookPane});
    WriteByName(bar, "Color", int64_t {0x008000});
    WriteByName(bar, "BorderStyle", int64_t {e3::pbsSingle});
    bar.SetCtl3D(false);
    WriteByName(bar, "BevelOuter", int64_t {fw::bvRaised});
    WriteByName(bar, "BevelWidth", int64_t {2});
    WriteByName(bar, "BorderWidth", int64_t {3});
    WriteByName(bar, "BevelInner", int64_t {fw::bvLowered});
    // grab renders the widget into a pixmap, and row 30 is sampled from each side.
    QImage image = bar.Widget()->grab().toImage();
    const auto at = [&](int x) { return QColor(image.pixel(x, 30)); };
    // The border line, two raised lines, three pixels of face, two lowered
    // lines; the same from the right.
    const std::vector<QColor> fromLeft {frameLine, light, light, face, face, face, dark, dark, face};
    const std::vector<QColor> fromRight {frameLine, dark, dark, face, face, face, light, light, face};
    // The line counts follow the settings: bevel width 2 gives two lines per bevel, and border
    // width 3 gives three pixels of face between the bevels.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(at(i), fromLeft[i]);
        EXPECT_EQ(at(199 - i), fromRight[i]);
    }

    // The caption sits where Alignment puts it.
    const auto inkIn = [&](int from, int to) {
        const QImage shot = bar.Widget()->grab().toImage();
        for (int x = from; x < to; ++x)
            for (int y = 10; y < 50; ++y)
                if (QColor(shot.pixel(x, y)) != face)
                    return true;
        return false;
    };
    WriteByName(bar, "Caption", std::string("WWWW"));
    WriteByName(bar, "Alignment", int64_t {e3::palLeftJustify});
    EXPECT_TRUE(inkIn(10, 40));
    EXPECT_FALSE(inkIn(120, 190));
    WriteByName(bar, "Alignment", int64_t {e3::palRightJustify});
    EXPECT_FALSE(inkIn(10, 80));
    EXPECT_TRUE(inkIn(160, 190));

    // A 3D border is a sunken double line; no border leaves the bevel outermost.
    bar.SetCtl3D(true);
    image = bar.Widget()->grab().toImage();
    EXPECT_EQ(at(0), dark);
    EXPECT_EQ(at(199), light);
    EXPECT_EQ(at(2), light); // the outer bevel moves in by one
    WriteByName(bar, "BorderStyle", int64_t {e3::pbsNone});
    image = bar.Widget()->grab().toImage();
    EXPECT_EQ(at(0), light);
}

TEST_F(NavigationBarTest, TheNavigatorGradientCoversAllButTheBorder)
{
    // A navigator bar, the default style, 200 by 40, with a raised outer bevel and an eight-letter
    // caption.
    bar.SetBounds(0, 0, 200, 40);
    WriteByName(bar, "Color", int64_t {0x008000});
    WriteByName(bar, "SelectedColor", int64_t {0x0000FF});
    WriteByName(bar, "BevelOuter", int64_t {fw::bvRaised});
    WriteByName(bar, "Caption", std::string("WWWWWWWW"));
    const QImage image = bar.Widget()->grab().toImage();
    // The corner pixel is the window frame colour, so the border is left outside the gradient.
    EXPECT_EQ(image.pixel(0, 0), fw::ToQColor(fw::clWindowFrame).rgb());
    // The raised bevel is painted over: the gradient starts near the selected
    // colour and ends in the bar's.
    const QColor top(image.pixel(1, 1));
    // SelectedColor 0x0000FF appears as strong red in the picture, and Color 0x008000 as QColor(0,
    // 128, 0) near the bottom.
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.green(), 40);
    EXPECT_EQ(QColor(image.pixel(100, 38)), QColor(0, 128, 0));
    // No caption ink over the gradient's middle row.
    const QRgb middle = image.pixel(5, 15);
    for (int x = 5; x < 195; ++x)
        EXPECT_EQ(image.pixel(x, 15), middle) << x;
}

TEST_F(NavigationBarTest, WithoutFullRepaintAResizeRepaintsOnlyWhatItUncovers)
{
    // FullRepaint is on by default. Turning it off sets Qt::WA_StaticContents, so Qt repaints only
    // the newly uncovered area on a resize.
    EXPECT_FALSE(bar.Widget()->testAttribute(Qt::WA_StaticContents));
    WriteByName(bar, "FullRepaint", int64_t {0});
    EXPECT_TRUE(bar.Widget()->testAttribute(Qt::WA_StaticContents));
    WriteByName(bar, "FullRepaint", int64_t {1});
    EXPECT_FALSE(bar.Widget()->testAttribute(Qt::WA_StaticContents));
}

} // namespace
