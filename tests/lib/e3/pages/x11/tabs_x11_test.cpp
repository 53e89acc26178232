// Real mouse input to the tabs of a page control on a private X server: a
// click on a tab in a row behind chooses its page and brings its row to the
// page; with HotTrack the tab under the pointer lights up, without it no tab
// does.
#include "X11Session.h"

#include "../../TestContainer.h"
#include "e3/pages/PageControl.h"
#include "support/WaitFor.h"

#include <QImage>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using e3test::WriteByName;

class TabsX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e3test::X11SkipReason().empty())
            GTEST_SKIP() << "no X server for real input: " << e3test::X11SkipReason();
        form = std::make_unique<e3test::TestContainer>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        pages = new e3::Te3_PageControl(form.get());
        pages->SetParent(form.get());
        pages->SetBounds(0, 0, 400, 300);
        for (int i = 0; i < 6; ++i) {
            auto* sheet = new e3::Te3_TabSheet(form.get());
            sheet->SetText("A long caption " + std::to_string(i));
            sheet->SetParent(pages);
        }
        pages->OnChange = [this](fw::TObject*) {
            seen += "change " + std::to_string(pages->GetActivePageIndex()) + ";";
        };
        QWidget* window = form->Widget();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    }

    QPoint TabCentre(int tab) const { return pages->TabBar()->mapToGlobal(pages->TabRect(tab).center()); }

    // The colour at the middle of a tab, a little below its caption.
    QRgb TabColour(int tab) const
    {
        const QRect rect = pages->TabRect(tab);
        return pages->TabBar()->grab().toImage().pixel(rect.left() + 4, rect.bottom() - 4);
    }

    std::unique_ptr<e3test::TestContainer> form;
    e3::Te3_PageControl* pages = nullptr;
    std::string seen;
};

TEST_F(TabsX11, ClickOnATabBehindChoosesItsPageAndBringsItsRow)
{
    WriteByName(*pages, "MultiLine", true);
    ASSERT_GE(pages->TabRowCount(), 2);
    const int pageTop = pages->ClientWidget()->geometry().top();
    ASSERT_LT(pages->TabRect(5).bottom() + 1, pageTop) << "the last tab starts in a row behind";
    e3test::real::Click(TabCentre(5));
    ASSERT_TRUE(e3test::WaitFor([&] { return pages->GetActivePageIndex() == 5; })) << seen;
    ASSERT_TRUE(e3test::real::Settle());
    EXPECT_EQ(seen, "change 5;");
    EXPECT_EQ(pages->TabRect(5).bottom() + 1, pages->ClientWidget()->geometry().top());
}

TEST_F(TabsX11, HotTrackLightsTheTabUnderThePointer)
{
    for (bool multiLine : {false, true}) {
        WriteByName(*pages, "MultiLine", multiLine);
        ASSERT_TRUE(e3test::real::Settle());
        const QRgb cold = TabColour(1);

        // Without HotTrack the tab stays as it is under the pointer.
        e3test::real::MoveTo(TabCentre(1));
        ASSERT_TRUE(e3test::real::Settle());
        QCoreApplication::processEvents();
        EXPECT_EQ(pages->HotTab(), -1) << multiLine;
        EXPECT_EQ(TabColour(1), cold) << multiLine;

        WriteByName(*pages, "HotTrack", true);
        e3test::real::MoveTo(TabCentre(1) + QPoint(2, 0));
        ASSERT_TRUE(e3test::WaitFor([&] { return pages->HotTab() == 1; })) << multiLine;
        EXPECT_NE(TabColour(1), cold) << multiLine;
        // Moved on to another tab, then away: the light follows, then goes.
        e3test::real::MoveTo(TabCentre(2));
        ASSERT_TRUE(e3test::WaitFor([&] { return pages->HotTab() == 2; })) << multiLine;
        EXPECT_EQ(TabColour(1), cold) << multiLine;
        ASSERT_TRUE(e3test::real::Settle()); // leaves the pointer off the window
        ASSERT_TRUE(e3test::WaitFor([&] { return pages->HotTab() == -1; })) << multiLine;
        WriteByName(*pages, "HotTrack", false);
    }
}

} // namespace
