// Real mouse and key input to a combo box of the simple style, whose list
// stands under its edit part: a click in the list chooses the row, and the
// arrow keys in the edit part move the choice along the list.
#include "X11Session.h"

#include "../../TestContainer.h"
#include "e3/combos/ComboBox.h"
#include "support/WaitFor.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using e3test::WriteByName;

class SimpleComboX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e3test::X11SkipReason().empty())
            GTEST_SKIP() << "no X server for real input: " << e3test::X11SkipReason();
        form = std::make_unique<e3test::TestContainer>(nullptr);
        form->SetBounds(0, 0, 300, 200);
        box = new e3::Te3_ComboBox(form.get());
        box->SetParent(form.get());
        box->SetBounds(10, 10, 145, 120);
        WriteByName(*box, "Style", int64_t {e3::csSimple});
        WriteByName(*box, "_Items", std::string("Alpha\r\nBeta\r\nGamma"));
        box->OnClick = [this](fw::TObject*) { seen += "click;"; };
        box->OnChange = [this](fw::TObject*) { seen += "change:" + box->GetText() + ";"; };
        box->OnDropDown = [this](fw::TObject*) { seen += "dropdown;"; };
        QWidget* window = form->Widget();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
        window->activateWindow();
        ASSERT_TRUE(e3test::WaitFor([&] { return window->isActiveWindow(); })) << "the form never became active";
    }

    QPoint RowCentre(int row) const
    {
        QListView* list = box->SimpleList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        return list->viewport()->mapToGlobal(rect.center());
    }

    std::unique_ptr<e3test::TestContainer> form;
    e3::Te3_ComboBox* box = nullptr;
    std::string seen;
};

TEST_F(SimpleComboX11, ClickInTheListChoosesTheRow)
{
    ASSERT_NE(box->SimpleList(), nullptr);
    e3test::real::Click(RowCentre(1));
    ASSERT_TRUE(e3test::WaitFor([&] { return box->GetText() == "Beta"; })) << "text: " << box->GetText();
    ASSERT_TRUE(e3test::real::Settle());
    EXPECT_EQ(seen, "click;change:Beta;");
    EXPECT_EQ(box->GetItemIndex(), 1);
    EXPECT_EQ(box->SimpleList()->currentIndex().row(), 1);
    EXPECT_FALSE(box->Combo()->view()->isVisible()) << "no list drops";

    // A second row, then the keys in the edit part: Down moves the choice on
    // and the list follows it; Alt+Down opens nothing.
    seen.clear();
    e3test::real::Click(RowCentre(0));
    ASSERT_TRUE(e3test::WaitFor([&] { return box->GetText() == "Alpha"; })) << "text: " << box->GetText();
    box->Combo()->lineEdit()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(e3test::WaitFor([&] { return box->Combo()->lineEdit()->hasFocus(); }));
    e3test::real::Key("Down");
    ASSERT_TRUE(e3test::WaitFor([&] { return box->GetText() == "Beta"; })) << "text: " << box->GetText();
    EXPECT_EQ(box->SimpleList()->currentIndex().row(), 1);
    e3test::real::Key("alt+Down");
    ASSERT_TRUE(e3test::real::Settle());
    EXPECT_FALSE(box->Combo()->view()->isVisible());
    EXPECT_EQ(seen, "click;change:Alpha;click;change:Beta;");
}

} // namespace
