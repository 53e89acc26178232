// A date field of an engine form holding a day its month cannot have, under a
// window manager: the day stays as the user typed it, a button clicked then
// brings the field's own error text instead of its command, and the date the
// user types next is kept whole when the field is left.
#include "RealInputForm.h"

#include "client/forms/ClientForm.h"
#include "client/forms/MessageDialog.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/dates/DateEdit.h"
#include "e3/display/Label.h"
#include "support/WaitFor.h"

#include <QLineEdit>

using namespace e3test;

namespace {

class DateFieldX11 : public ManagedRealInputForm {};

TEST_F(DateFieldX11, AnImpossibleDayRefusesTheCommandAndTheNextDateIsKept)
{
    Show("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormMain | LEFT | 40 | TOP | 40 | WIDTH | 460 | "
         "HEIGHT | 260 | ] | "
         "[ | 1 | Te3_DateEdit | Parent | FormMain | NAME | Filed | LEFT | 10 | TOP | 10 | WIDTH | 200 | "
         "DEFAULTFORMAT | DD.MM.YYYY | LANGUAGE | en | ERRMSG | Kein g\u00fcltiges Datum | ] | "
         "[ | 1 | Te3_Edit | Parent | FormMain | NAME | Edit1 | LEFT | 10 | TOP | 60 | ] | "
         "[ | 1 | Te3_SpeedButton | Parent | FormMain | NAME | Go | CAPTION | Go | LEFT | 10 | TOP | 120 | "
         "WIDTH | 80 | HEIGHT | 25 | ] | "
         "} | x | { | Go.OnClick | Main.Go | x | } | x | { | }");
    ASSERT_NE(form, nullptr);
    auto* date = Find<e3::Te3_DateEdit>("Filed");
    auto* edit = Find<fw::TControl>("Edit1");
    auto* go = Find<fw::TControl>("Go");
    ASSERT_TRUE(date && edit && go);
    QLineEdit* field = date->LineEdit();
    const auto shown = [&] { return field->text().toStdString(); };

    real::Click(At(date, 20, date->GetHeight() / 2));
    ASSERT_TRUE(WaitFor([&] { return field->hasFocus() && shown() == "__.__.____"; })) << shown();
    real::Type("31022024");
    ASSERT_TRUE(real::Settle());
    EXPECT_EQ(shown(), "31.02.2024");

    // The error box is modal: the user reads it and clicks its button.
    std::string boxText;
    bool boxClicked = false;
    AnswerMessageBox(boxText, boxClicked);
    real::Click(Centre(go));
    ASSERT_TRUE(WaitFor([&] { return boxClicked && !ShownMessageBox(); })) << "no error box, or it stayed";
    EXPECT_EQ(boxText, "Error: Kein g\u00fcltiges Datum");
    ASSERT_TRUE(WaitFor([&] { return form->Widget()->isActiveWindow() && field->hasFocus(); }))
        << "the field did not keep the focus";
    EXPECT_EQ(shown(), "31.02.2024");

    real::Key("ctrl+a");
    real::Type("28022024");
    ASSERT_TRUE(WaitFor([&] { return shown() == "28.02.2024"; })) << shown();
    real::Key("Tab");
    ASSERT_TRUE(WaitFor([&] { return edit->Widget()->hasFocus(); }));
    EXPECT_EQ(shown(), "28 February 2024");
    EXPECT_EQ(date->GetDateString(), "28.02.2024");
    ASSERT_TRUE(real::Settle());
    for (const std::string& sent : TakeSent())
        EXPECT_EQ(sent.find("Main.Go"), std::string::npos) << "the command ran: " << sent;
}

} // namespace
