// Real mouse and key input to a combo box of the simple style, whose list
// stands under its edit part: a click in the list chooses the row, and the
// arrow keys in the edit part move the choice along the list. A drop-down
// box, whose edit part is made when first needed, takes typed text after a
// click into it and after it is given the focus.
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
#include <vector>

namespace {

using e3test::WriteByName;

// A form of 300 by 200 pixels for the boxes, shown and active.
class ComboFormX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e3test::X11SkipReason().empty())
            GTEST_SKIP() << "no X server for real input: " << e3test::X11SkipReason();
        form = std::make_unique<e3test::TestContainer>(nullptr);
        form->SetBounds(0, 0, 300, 200);
    }

    e3::Te3_ComboBox* AddBox(int top, int height)
    {
        auto* box = new e3::Te3_ComboBox(form.get());
        box->SetParent(form.get());
        box->SetBounds(10, top, 145, height);
        return box;
    }

    void ShowForm()
    {
        QWidget* window = form->Widget();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
        window->activateWindow();
        ASSERT_TRUE(e3test::WaitFor([&] { return window->isActiveWindow(); })) << "the form never became active";
    }

    std::unique_ptr<e3test::TestContainer> form;
    std::string seen;
};

class SimpleComboX11 : public ComboFormX11 {
protected:
    void SetUp() override
    {
        ComboFormX11::SetUp();
        if (IsSkipped())
            return;
        box = AddBox(10, 120);
        WriteByName(*box, "Style", int64_t {e3::csSimple});
        WriteByName(*box, "_Items", std::string("Alpha\r\nBeta\r\nGamma"));
        box->OnClick = [this](fw::TObject*) { seen += "click;"; };
        box->OnChange = [this](fw::TObject*) { seen += "change:" + box->GetText() + ";"; };
        box->OnDropDown = [this](fw::TObject*) { seen += "dropdown;"; };
        ShowForm();
    }

    QPoint RowCentre(int row) const
    {
        QListView* list = box->SimpleList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        return list->viewport()->mapToGlobal(rect.center());
    }

    e3::Te3_ComboBox* box = nullptr;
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

class DropDownComboX11 : public ComboFormX11 {
protected:
    void SetUp() override
    {
        ComboFormX11::SetUp();
        if (IsSkipped())
            return;
        for (int i = 0; i < 2; ++i) {
            e3::Te3_ComboBox* box = AddBox(10 + 40 * i, 21);
            box->OnChange = [this, box](fw::TObject*) { seen += "change:" + box->GetText() + ";"; };
            boxes.push_back(box);
        }
        for (e3::Te3_ComboBox* box : boxes)
            ASSERT_EQ(box->Widget()->findChild<QLineEdit*>(), nullptr) << "the edit part is made at once";
        ShowForm();
    }

    std::vector<e3::Te3_ComboBox*> boxes;
};

TEST_F(DropDownComboX11, TypedTextReachesTheEditPartMadeOnFirstNeed)
{
    // The first box takes the focus as the window becomes active: keys,
    // then a word's selection and its replacement.
    QWidget* first = boxes[0]->Widget();
    ASSERT_TRUE(e3test::WaitFor([&] { return first->hasFocus(); }));
    e3test::real::Type("xyz");
    ASSERT_TRUE(e3test::WaitFor([&] { return boxes[0]->GetText() == "xyz"; })) << "text: " << boxes[0]->GetText();
    e3test::real::Key("shift+Home");
    e3test::real::Type("q");
    ASSERT_TRUE(e3test::WaitFor([&] { return boxes[0]->GetText() == "q"; })) << "text: " << boxes[0]->GetText();
    ASSERT_TRUE(e3test::real::Settle());
    EXPECT_EQ(seen, "change:x;change:xy;change:xyz;change:q;");

    // The second box still waits for its edit part: a click into it, away
    // from the button, then keys.
    seen.clear();
    QWidget* second = boxes[1]->Widget();
    ASSERT_EQ(second->findChild<QLineEdit*>(), nullptr);
    e3test::real::Click(second->mapToGlobal(QPoint(20, second->height() / 2)));
    ASSERT_TRUE(e3test::WaitFor([&] { return second->hasFocus(); }));
    e3test::real::Type("ab");
    ASSERT_TRUE(e3test::WaitFor([&] { return boxes[1]->GetText() == "ab"; })) << "text: " << boxes[1]->GetText();
    ASSERT_TRUE(e3test::real::Settle());
    EXPECT_FALSE(boxes[1]->Combo()->view()->isVisible()) << "the click dropped the list";
    EXPECT_EQ(seen, "change:a;change:ab;");
    EXPECT_EQ(boxes[1]->Combo()->lineEdit()->cursorPosition(), 2);
    EXPECT_EQ(boxes[0]->GetText(), "q");
}

} // namespace
