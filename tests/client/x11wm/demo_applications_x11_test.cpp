// The demo's "My applications" list as its user meets it: the sample engine
// answers in-process from the demo's own scenario and forms, and the list is
// closed with the mouse or with Escape, under a window manager.
#include "RealInputForm.h"

#include "SampleEngine.h"
#include "client/forms/ClientForm.h"
#include "client/road/ClientSender.h"
#include "client/road/MemoryTextStream.h"
#include "support/WaitFor.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

using namespace e3test;

namespace {

const std::string kDemo = E3_SOURCE_DIR "/tools/sample-engine/demo";

class DemoApplicationsX11 : public ManagedRealInputForm {
protected:
    void SetUp() override
    {
        ManagedRealInputForm::SetUp();
        if (IsSkipped())
            return;
        sampleengine::EngineOptions options;
        options.formsDir = kDemo + "/forms";
        options.filesDir = kDemo + "/files";
        options.receivedDir = dir.str();
        options.scenario = sampleengine::Scenario::Load(kDemo + "/scenario.txt");
        sample = std::make_unique<sampleengine::SampleEngine>(std::move(options));
        const sampleengine::SampleEngine::Caller caller {"test", "", ""};
        engine->onExecuteEvent = [this, caller](const EngineCall& call) {
            return sample->Call(caller, "ExecuteEvent", call.args).text;
        };
        engine->onGetFile = [this, caller](const EngineCall& call) {
            return sample->Call(caller, "GetFile", call.args).text;
        };
    }

    // What the engine answers when the user asks for the list, applied: the
    // list opens modally and this returns once it has closed.
    void OpenTheList()
    {
        const std::string reply = sample
                                      ->Call({"test", "", ""}, "ExecuteEvent",
                                             {"Te3_SpeedButton", "btnApplications", "", "Main.Applications", ""})
                                      .text;
        ASSERT_FALSE(reply.empty()) << "the scenario does not answer Main.Applications";
        auto sender = client::TClientSender::CreateForClient("Test");
        client::TMemoryTextStream stream(reply);
        sender.ApplyReply(stream);
    }

    // The list while it is shown.
    static fw::TCustomForm* ShownList()
    {
        for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
            if (f->GetName() == "FormApplications" && f->Widget() && f->Widget()->isVisible())
                return f;
        return nullptr;
    }

    std::unique_ptr<sampleengine::SampleEngine> sample;
};

TEST_F(DemoApplicationsX11, TheListClosesByItsCloseButtonAndByEscape)
{
    const struct {
        const char* way;
        std::function<void(fw::TCustomForm*)> close;
    } ways[] = {
        {"Close button",
         [](fw::TCustomForm* list) {
             auto* button = dynamic_cast<fw::TControl*>(list->FindComponent("btnAppsClose"));
             ASSERT_NE(button, nullptr) << "the list has no Close button";
             EXPECT_TRUE(WaitFor([&] { return button->Widget()->isVisible(); }));
             real::Click(Centre(button));
             EXPECT_TRUE(real::Settle());
         }},
        {"Escape", [](fw::TCustomForm*) { real::Key("Escape"); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        bool tried = false, forced = false;
        // Should the list stay, the test ends it.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            forced = true;
            if (fw::TCustomForm* open = ShownList())
                open->SetModalResult(fw::mrAbort);
        });
        QTimer::singleShot(0, [&] {
            rescue.start(20000);
            fw::TCustomForm* list = nullptr;
            EXPECT_TRUE(WaitFor([&] { return (list = ShownList()) && list->Widget()->isActiveWindow(); }))
                << "the list never showed";
            EXPECT_TRUE(real::Settle());
            if (list)
                w.close(list);
            tried = true;
        });
        OpenTheList();
        EXPECT_TRUE(tried);
        EXPECT_FALSE(forced) << "the list stayed open";
        EXPECT_EQ(ShownList(), nullptr);
        // The engine heard that it closed.
        const auto calls = engine->CallsOf("ExecuteEvent");
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                                [](const EngineCall& c) { return c.args.at(3) == "Main.ApplicationsClosed"; }));
        engine->calls.clear();
        ASSERT_TRUE(real::Settle());
    }
}

} // namespace
