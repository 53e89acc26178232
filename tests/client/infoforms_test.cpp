/*
 * Tests the client's information forms. PrepareInfoMessage and PrepareProgressInfo build a new
 * form when given nullptr, and when given an existing form they fill it again and return it. The
 * message form sizes itself to its text and centres its label. Its buttons close it with their tag
 * as Result, and Escape presses the chosen cancel button. The progress form adds a dot on each
 * tick of its label while shown. Both are built from the engine's label and bevel controls.
 */
#include "client/forms/InfoForms.h"
#include "client/forms/MessageDialog.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/display/Bevel.h"
#include "e3/display/Label.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(InfoMessage, OneWordIs250WideAndTheFormIsReused)
{
    // A new form is owned by the unique_ptr. One short word gives the minimum width of 250, the
    // button panel starts hidden, and Result starts at -1.
    std::unique_ptr<client::TFormMessage> form(client::PrepareInfoMessage(nullptr, "Busy", "Working"));
    EXPECT_EQ(form->GetWidth(), 250);
    EXPECT_EQ(form->GetCaption(), "Busy");
    EXPECT_FALSE(form->Panel2->GetVisible());
    EXPECT_EQ(form->Result, -1);
    const int oneLine = form->GetHeight();
    // Four 40-character words need more than one line, so the reused form must grow taller than
    // for "Working".
    const std::string longText(40, 'w');
    client::TFormMessage* again =
        client::PrepareInfoMessage(form.get(), "Busy", longText + " " + longText + " " + longText + " " + longText);
    EXPECT_EQ(again, form.get());
    EXPECT_GT(form->GetHeight(), oneLine);
    // The label sits centred in the panel.
    const QRect label(form->Label1->GetLeft(), form->Label1->GetTop(), form->Label1->GetWidth(),
                      form->Label1->GetHeight());
    // The tolerance of 1 covers integer halving, for example a panel 251 wide whose half is taken
    // as 125.
    EXPECT_NEAR(label.center().x(), form->Panel1->GetWidth() / 2, 1);
    EXPECT_NEAR(label.center().y(), form->Panel1->GetHeight() / 2, 1);
}

TEST(InfoMessage, ButtonsAnswerWithTheirTagAndEscapePressesTheCancelButton)
{
    std::unique_ptr<client::TFormMessage> form(client::PrepareInfoMessage(nullptr, "Busy", "Working"));
    // The button is owned by the form and freed with it. Its click handler forwards to btnClick
    // like a button made by the form.
    auto* button = new e3::Te3_SpeedButton(form.get());
    button->SetParent(form->Panel2);
    button->SetTag(3);
    button->OnClick = [&](fw::TObject* sender) { form->btnClick(sender); };
    form->Panel2->SetVisible(true);
    form->Show();

    form->btnClick(button);
    EXPECT_EQ(form->Result, 3);
    EXPECT_FALSE(form->Widget()->isVisible());
    // A sender that is not a button sets Result to -1 instead of keeping the previous 3.
    form->btnClick(form->Panel1); // not a button
    EXPECT_EQ(form->Result, -1);

    // The form's own key-down event, as its key preview raises it.
    const auto escape = [&](fw::TShiftState shift) {
        uint16_t key = 27;
        form->DoKeyDown(key, shift);
    };
    form->CancelButton = button;
    // With Shift held, Escape does not press the cancel button, so Result stays -1.
    escape(1u << fw::ssShift);
    EXPECT_EQ(form->Result, -1);
    escape(0);
    EXPECT_EQ(form->Result, 3);

    // Preparing the form again forgets the cancel button.
    form->Result = -1;
    // Re-preparing the form clears CancelButton, so the plain Escape below leaves Result at -1.
    client::PrepareInfoMessage(form.get(), "Busy", "Still working");
    escape(0);
    EXPECT_EQ(form->Result, -1);
}

TEST(InfoMessage, PanelsTakeTheMainFormsFontSizeAndTheTextKeepsItsOwn)
{
    fw::TCustomForm main(nullptr);
    main.GetFont()->SetSize(20);
    // The main form is set only while the message is prepared and restored right after, so the
    // font size is copied at preparation time.
    fw::TCustomForm* before = fw::TCustomForm::MainForm();
    fw::TCustomForm::SetMainForm(&main);
    std::unique_ptr<client::TFormMessage> form(client::PrepareInfoMessage(nullptr, "Busy", "Working"));
    fw::TCustomForm::SetMainForm(before);
    EXPECT_EQ(form->Panel1->GetFont()->GetSize(), 20);
    EXPECT_EQ(form->Panel2->GetFont()->GetSize(), 20);
    // The label keeps its own size of 9 instead of taking the main form's 20.
    EXPECT_EQ(form->Label1->GetFont()->GetSize(), 9);
}

TEST(ProgressInfo, DotsGrowToTwentyThenStartAgainAndStopWhenHidden)
{
    std::unique_ptr<client::TFormProgressInfo> form(
        client::PrepareProgressInfo(nullptr, "Sending", "Sending the application", "Please wait"));
    // The width is at least 250, and more when the static text plus a margin of 30 needs it.
    EXPECT_EQ(form->GetWidth(), std::max(250, form->lblStaticText->GetWidth() + 30));
    e3::Te3_ProgressLabel* progress = form->ProgressLabel;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetParent(), form->Panel1);
    EXPECT_EQ(progress->GetText(), "Please wait");
    EXPECT_EQ(progress->GetLeft(), 4);
    EXPECT_EQ(progress->GetTop(), form->lblStaticText->GetTop() + form->lblStaticText->GetHeight() + 8);
    EXPECT_EQ(progress->GetWidth(), 250);
    EXPECT_EQ(progress->GetInterval(), 1000);
    EXPECT_TRUE(progress->GetWordWrap());
    form->Show();
    EXPECT_TRUE(progress->GetShowProgress());
    // Twenty ticks add twenty dots, and the twenty-first tick goes back to the bare text.
    for (int i = 0; i < 20; ++i)
        progress->Tick();
    EXPECT_EQ(progress->GetText(), "Please wait" + std::string(20, '.'));
    progress->Tick();
    EXPECT_EQ(progress->GetText(), "Please wait");
    progress->Tick();
    // Hiding the form stops the progress and puts the bare text back, even one tick after a dot
    // was added.
    form->Hide();
    EXPECT_FALSE(progress->GetShowProgress());
    EXPECT_EQ(progress->GetText(), "Please wait");

    // Reused: the same label, the new caption, running again.
    EXPECT_EQ(client::PrepareProgressInfo(form.get(), "Sending", "Again", "Still"), form.get());
    // Reuse keeps the same label object, shows the new text and starts it running again.
    EXPECT_EQ(form->ProgressLabel, progress);
    EXPECT_EQ(progress->GetText(), "Still");
    EXPECT_TRUE(progress->GetShowProgress());
    // The form's button click stops the progress just as hiding does.
    form->Button1Click();
    EXPECT_FALSE(progress->GetShowProgress());
}

} // namespace

namespace {

// The information forms are made of the engine's controls: the text labels
// and the panel's bottom line.
TEST(InfoMessage, TextsAndLineAreTheEngineControls)
{
    std::unique_ptr<client::TFormMessage> message(client::PrepareInfoMessage(nullptr, "Busy", "Load & save"));
    std::unique_ptr<client::TFormProgressInfo> progress(
        client::PrepareProgressInfo(nullptr, "Sending", "Sending & checking", "Please wait"));
    // Each case names a form, the component name of its text label and the text given, which holds
    // an ampersand that ShownText must return as written.
    const struct {
        fw::TCustomForm* form;
        const char* label;
        std::string text;
    } forms[] = {{message.get(), "Label1", "Load & save"}, {progress.get(), "lblStaticText", "Sending & checking"}};
    for (const auto& c : forms) {
        SCOPED_TRACE(c.label);
        auto* label = dynamic_cast<e3::Te3_Label*>(c.form->FindComponent(c.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->ShownText(), c.text);
        EXPECT_TRUE(label->GetWordWrap());
        auto* line = dynamic_cast<e3::Te3_Bevel*>(c.form->FindComponent("Bevel3"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetShape(), e3::bsBottomLine);
        // The label and the bottom-line bevel must share one parent.
        EXPECT_EQ(label->Parent(), line->Parent());
    }
    EXPECT_EQ(message->Label1->GetAlignment(), e3::taCenter);
}

} // namespace
