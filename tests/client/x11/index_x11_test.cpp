// Combo boxes whose description chose an item before or after giving the
// items (a description gives its lists a second time at its end), as the
// user sees and uses them.
#include "RealInputForm.h"

#include "support/WaitFor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QWidget>

using namespace e3test;

namespace {

class IndexX11 : public RealInputForm {};

QComboBox* ComboOf(fw::TControl* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control->Widget()))
        return combo;
    return control->Widget()->findChild<QComboBox*>();
}

TEST_F(IndexX11, TheChoiceGivenBeforeTheItemsShowsAndTheNextKeyMovesOnFromIt)
{
    Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormIndex | LEFT | 20 | TOP | 20 | WIDTH | 500 | "
         "HEIGHT | 300 | ] | "
         "[ | 1 | Te3_ComboBox | Parent | FormIndex | NAME | Plain | LEFT | 20 | TOP | 20 | WIDTH | 200 | "
         "ITEMINDEX | 1 | ITEMS.TEXT | Austria||Germany||Switzerland | ] | "
         "[ | 2 | Te3_ComboBox | Parent | FormIndex | NAME | Listed | LEFT | 20 | TOP | 60 | WIDTH | 200 | "
         "STYLE | csDropDownList | ITEMS.TEXT | Austria||Germany||Switzerland | ITEMINDEX | 1 | ] | "
         "[ | 3 | Te3_CComboBox | Parent | FormIndex | NAME | Coded | LEFT | 80 | TOP | 100 | WIDTH | 200 | "
         "CODE | D | _ITEMS | A<|>Austria||D<|>Germany||CH<|>Switzerland | ] | "
         "} | x | { | } | x | { | }");
    ASSERT_NE(form, nullptr);
    for (const char* name : {"Plain", "Listed", "Coded"}) {
        SCOPED_TRACE(name);
        auto* control = Find<fw::TControl>(name);
        ASSERT_NE(control, nullptr);
        QComboBox* combo = ComboOf(control);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentText(), "Germany");
        // The user takes the box and steps on: the item after the chosen one.
        real::Click(combo->mapToGlobal(QPoint(10, combo->height() / 2)));
        EXPECT_TRUE(WaitFor([&] { return combo->hasFocus() || combo->view()->isVisible(); }));
        if (combo->view()->isVisible())
            real::Key("Escape");
        EXPECT_TRUE(real::Settle());
        real::Key("Down");
        EXPECT_TRUE(real::Settle());
        EXPECT_TRUE(WaitFor([&] { return combo->currentText() == "Switzerland"; }))
            << "shows " << combo->currentText().toStdString();
    }
}

} // namespace
