/*
 * Tests the program's one progress form and the gauge form that drives a progress loop. Messages
 * takes the place of the user message sink and notes, for each ShowMessage, whether FormProgress()
 * still returns a form. GaugeHost answers EventListHandler with handlers for the loop's three
 * events and logs them as "start", "step" and "end cancel=…", handing each step to onStep so a
 * case can move the gauge, cancel it or free it. The program exit hook is replaced with a throw so
 * EndProgramAfterLostLink returns control to the test, and it is reset right after each use.
 */
#include "e3/buttons/SpeedButton.h"
#include "e3/containers/GroupBox.h"
#include "e3/containers/Panel.h"
#include "e3/dialogs/DialogHost.h"
#include "e3/dialogs/ProgressForms.h"
#include "e3/display/Gauge.h"
#include "e3/display/Label.h"
#include "u3/ProgramEnd.h"
#include "u3/UserMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Thrown by the test exit hook in place of ending the process, so EXPECT_THROW can catch the
// program's end.
struct Exited {
    int code;
};

// Notes whether the progress form still existed when the message was shown.
class Messages final : public u3::UserMessages {
public:
    // Installs itself as the message sink and clears it on destruction.
    Messages() { u3::SetUserMessages(this); }
    ~Messages() override { u3::SetUserMessages(nullptr); }
    void ShowInformation(const std::string&) override {}
    void ShowMessage(const std::string& text) override
    {
        // The note is added only when a progress form still exists at the moment the message is
        // shown.
        shown.push_back(text + (e3::FormProgress() ? " (progress form still there)" : ""));
    }
    void ShowError(const std::string&) override {}
    u3::QuestionAnswer AskYesNoCancel(const std::string&, const std::string&) override
    {
        return u3::QuestionAnswer::Cancel;
    }
    std::vector<std::string> shown;
};

// Starts with no progress form; a second create returns the same form, so there is one for the
// whole program.
TEST(FormProgress, OneForTheProgramGoneBeforeTheLostLinkMessage)
{
    ASSERT_EQ(e3::FormProgress(), nullptr);
    e3::TFormProgress* form = e3::CreateFormProgress();
    EXPECT_EQ(e3::CreateFormProgress(), form);
    EXPECT_EQ(e3::FormProgress(), form);
    EXPECT_FALSE(form->GetVisible());
    EXPECT_EQ(form->GetCaption(), "Progress ...");
    EXPECT_EQ(form->ClientWidth(), 469);
    EXPECT_EQ(form->ClientHeight(), 72);
    EXPECT_EQ(form->GroupBox->GetText(), "Contacting server");
    EXPECT_EQ(form->Gauge->GetBoxCount(), 100);
    EXPECT_EQ(form->Gauge->GetBoxColor(), 6956042);
    EXPECT_EQ(form->lblPercent->GetText(), "0 %");
    EXPECT_EQ(form->spbCancel->GetModalResult(), 2);
    EXPECT_TRUE(form->CloseQuery());
    form->Show();

    Messages messages;
    // Each exit is caught as Exited and the hook is cleared at once so later code exits normally.
    u3::SetProgramExitForTests([](int code) { throw Exited {code}; });
    EXPECT_THROW(u3::EndProgramAfterLostLink("Connection lost", 1), Exited);
    u3::SetProgramExitForTests(nullptr);
    // The form is gone and the message carries no note, so the form was freed before the message
    // was shown.
    EXPECT_EQ(e3::FormProgress(), nullptr);
    EXPECT_EQ(messages.shown, std::vector<std::string> {"Connection lost"});

    // Freed by its user instead, nothing is left for a lost link to do.
    e3::CreateFormProgress();
    // Freed by its user, the form is absent, and a lost link with empty text still reaches the
    // exit.
    e3::FreeFormProgress();
    EXPECT_EQ(e3::FormProgress(), nullptr);
    u3::SetProgramExitForTests([](int code) { throw Exited {code}; });
    EXPECT_THROW(u3::EndProgramAfterLostLink("", 1), Exited);
    u3::SetProgramExitForTests(nullptr);
}

TEST(FormProgress, CancelTakesTheModalResultThenCallsBack)
{
    e3::TFormProgress* form = e3::CreateFormProgress();
    std::vector<fw::TObject*> senders;
    fw::TModalResult resultAtCall = fw::mrNone;
    // Clicking Cancel has set the form's modal result before OnCancel runs, and the sender is the
    // button, not the form.
    form->OnCancel = [&](fw::TObject* sender) {
        senders.push_back(sender);
        resultAtCall = form->GetModalResult();
    };
    form->spbCancel->Click();
    EXPECT_EQ(senders, std::vector<fw::TObject*> {form->spbCancel});
    EXPECT_EQ(resultAtCall, fw::mrCancel);
    // Freed so the next test starts without a form, as the first test asserts.
    e3::FreeFormProgress();
}

// Hands the gauge the loop's handlers as the client's event list would.
class GaugeHost final : public e3::IDialogHost {
public:
    GaugeHost() { e3::SetDialogHost(this); }
    ~GaugeHost() override { e3::SetDialogHost(nullptr); }
    void MapCallbackEvent(const std::string&) override {}
    void SendFileDialogResult(const std::string&, bool, const std::string&, int32_t, int64_t) override {}
    void SendDirectoryResult(const std::string&, bool, const std::string&) override {}
    bool ValidateOpenDialog(e3::TOpenDialog&) override { return false; }
    // Only these three event names get handlers; any other name gets an empty std::any.
    std::any EventListHandler(const std::string& eventName) override
    {
        if (eventName == "OnMinValue")
            return fw::TNotifyEvent([this](fw::TObject*) { sent.push_back("start"); });
        if (eventName == "OnFormProgress")
            return fw::TNotifyEvent([this](fw::TObject* sender) {
                sent.push_back("step");
                if (onStep)
                    onStep(static_cast<e3::TFormGauge&>(*sender));
            });
        if (eventName == "OnMaxValue")
            return fw::TMaxValueEvent([this](fw::TObject*, bool& cancel) {
                sent.push_back(std::string("end cancel=") + (cancel ? "1" : "0"));
            });
        return {};
    }
    std::vector<std::string> sent;
    std::function<void(e3::TFormGauge&)> onStep;
};

void Write(fw::TObject& object, const std::string& name, const fw::PropValue& value)
{
    const fw::TPropInfo* p = object.ClassType().FindProperty(name);
    ASSERT_NE(p, nullptr) << name;
    // These gauge properties are write-only; only actions are exempt from the check.
    if (!p->IsAction()) {
        EXPECT_FALSE(p->IsReadable()) << name;
    }
    p->set(object, value);
}

TEST(FormGauge, LoopRunsUntilTheEngineReachesTheMaximum)
{
    struct Case {
        const char* name;
        int start;
        std::function<void(e3::TFormGauge&, int call)> reply;
        std::vector<std::string> sent;
    };
    // "engine moves on" writes 40, 80, then 100 (call*40 capped at 100), so the loop takes three
    // steps. Cancel written on step 2 stops after two steps, and a click on step 1 after one.
    // Starting at 100 runs no step at all.
    const std::vector<Case> cases = {
        {"already at the maximum", 100, nullptr, {"start", "end cancel=0"}},
        {"engine moves on",
         0,
         [](e3::TFormGauge& g, int call) { Write(g, "Progress", int64_t {call * 40 > 100 ? 100 : call * 40}); },
         {"start", "step", "step", "step", "end cancel=0"}},
        {"engine sets Cancel",
         0,
         [](e3::TFormGauge& g, int call) {
             if (call == 2)
                 Write(g, "Cancel", int64_t {1});
         },
         {"start", "step", "step", "end cancel=1"}},
        {"user presses Cancel",
         0,
         [](e3::TFormGauge& g, int call) {
             if (call == 1)
                 g.spbCancel->Click();
         },
         {"start", "step", "end cancel=1"}},
    };
    for (const Case& c : cases) {
        // A fresh host and gauge per case; the host's destructor clears the dialog host between
        // cases.
        GaugeHost host;
        e3::TFormGauge gauge(nullptr);
        gauge.SetName("Gauge1");
        Write(gauge, "Progress", int64_t {c.start});
        int calls = 0;
        host.onStep = [&](e3::TFormGauge& g) {
            ++calls;
            if (c.reply)
                c.reply(g, calls);
            // After ten steps Cancel is forced, so a loop that never ends fails this case instead
            // of hanging.
            if (calls > 10)
                Write(g, "Cancel", int64_t {1}); // a broken loop ends the test instead of hanging it
        };
        // The form is shown before the loop so the Cancel case can check that the click hides it.
        Write(gauge, "_Show", std::string());
        Write(gauge, "_Execute", std::string());
        EXPECT_EQ(host.sent, c.sent) << c.name;
        if (std::string(c.name) == "user presses Cancel") {
            EXPECT_FALSE(gauge.GetVisible()) << "the Cancel button closes the form";
        }
    }
}

TEST(FormGauge, LoopStopsWhenAReplyFreesTheForm)
{
    GaugeHost host;
    auto* gauge = new e3::TFormGauge(nullptr);
    int calls = 0;
    // The first step releases the form. Only one "step" and no "end" are logged, so the loop stops
    // once the form is freed; the cancel branch only comes into play if it kept going.
    host.onStep = [&](e3::TFormGauge& g) {
        if (++calls == 1)
            g.Release();
        else if (calls > 3)
            g.SetCancel(true);
    };
    Write(*gauge, "_Execute", std::string());
    EXPECT_EQ(host.sent, (std::vector<std::string> {"start", "step"}));
    fw::TComponent::DeleteReleased();
}

TEST(FormGauge, ResizeFitsTheVisibleParts)
{
    e3::TFormGauge gauge(nullptr);
    EXPECT_EQ(gauge.GetCaption(), "Maintenance table update");
    EXPECT_EQ(gauge.ClientWidth(), 508);
    EXPECT_EQ(gauge.ClientHeight(), 343);
    EXPECT_EQ(gauge.gbxProgress->GetText(), "Updating Forms ...   ");
    EXPECT_EQ(gauge.ProgressBar->GetBoxCount(), 98);
    EXPECT_EQ(gauge.ProgressBar->GetBoxColor(), 12937777);
    gauge.pnlMain->SetVisible(false);
    Write(gauge, "_Resize", std::string());
    // Hiding pnlMain leaves a client height of 22 + 41 + 22 = 85, and hiding pnlTop as well leaves
    // 41 + 22 = 63.
    EXPECT_EQ(gauge.ClientHeight(), 22 + 41 + 22);
    gauge.pnlTop->SetVisible(false);
    Write(gauge, "_Resize", std::string());
    EXPECT_EQ(gauge.ClientHeight(), 41 + 22);

    // Progress outside the range is ignored, as the gauge does.
    Write(gauge, "MaxValue", int64_t {50});
    Write(gauge, "Progress", int64_t {60});
    EXPECT_EQ(gauge.ProgressBar->GetProgress(), 0);
    Write(gauge, "Progress", int64_t {50});
    EXPECT_EQ(gauge.ProgressBar->GetProgress(), 50);
}

} // namespace
