/*
 * Builds an engine form from a description, shows it on the X server, drives it with real input
 * and reads back in order the ExecuteEvent calls the engine received. SetUp registers a fresh
 * event list before any form loads, and TearDown undoes the steps in reverse order. TakeSent and
 * SentAfter share the seen cursor into the engine's calls, so each event is returned once.
 * WhenReady queues polled steps under one owner object, watched by a timer that closes modal
 * windows left open.
 */
#include "RealInputForm.h"

#include "client/forms/ClientForm.h"
#include "client/forms/MessageDialog.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/display/Label.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace e3test {

void RealInputForm::SetUp()
{
    if (!X11SkipReason().empty())
        GTEST_SKIP() << "no X server for real input: " << X11SkipReason();
    ClientFixture::SetUp();
    list = std::make_unique<client::TEventList>(nullptr);
    client::SetEventListObject(list.get());
}

void RealInputForm::TearDown()
{
    // Deleting the owner also deletes every poll timer and the safety net, its children, so steps
    // not yet run die with the test.
    steps_.reset();
    // A skipped SetUp returns before the list exists, so the fixture's own TearDown, whose SetUp
    // never ran, is not called either.
    if (!list)
        return;
    fw::TCustomForm::SetMainForm(nullptr);
    delete form;
    form = nullptr;
    ClientFixture::TearDown();
    list.reset();
}

void ManagedRealInputForm::SetUp()
{
    if (const std::string why = StartWindowManager(); !why.empty())
        GTEST_SKIP() << "no window manager: " << why;
    RealInputForm::SetUp();
}

client::Te3_ClientForm* RealInputForm::Show(const std::string& description)
{
    form = dynamic_cast<client::Te3_ClientForm*>(LoadLines(description));
    EXPECT_NE(form, nullptr) << "the description made no form";
    if (!form)
        return nullptr;
    theClient->SetCurrentForm(form);
    form->Show();
    QWidget* window = form->Widget();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 30000)) << "the form never showed";
    EXPECT_TRUE(WaitFor([window] { return window->isActiveWindow(); })) << "the form never became active";
    EXPECT_TRUE(real::Settle());
    TakeSent();
    return form;
}

void RealInputForm::WhenReady(std::function<bool()> ready, std::function<void()> action)
{
    if (!steps_) {
        steps_ = std::make_unique<QObject>();
        safetyNet_ = new QTimer(steps_.get());
        safetyNet_->setSingleShot(true);
        // Four event ceilings, restarted below at each step, before the net fires.
        safetyNet_->setInterval(static_cast<int>(4 * kEventCeiling.count()));
        QObject::connect(safetyNet_, &QTimer::timeout, [] {
            // Framework modal forms are cancelled through their modal result, and a plain Qt modal
            // dialog is rejected, each counting as a failure.
            for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
                if (f->IsModal()) {
                    ADD_FAILURE() << "a modal form was left open";
                    f->SetModalResult(fw::mrCancel);
                }
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a modal dialog was left open";
                dialog->reject();
            }
        });
    }
    // The net counts from the last step given or taken.
    safetyNet_->start();
    auto* poll = new QTimer(steps_.get());
    poll->setInterval(20);
    // Polls every 20 ms and acts on the first tick where ready holds.
    QObject::connect(poll, &QTimer::timeout, [this, poll, ready = std::move(ready), action = std::move(action)] {
        if (!ready())
            return;
        // Stopped, not freed: the step's own waits run the loop that would
        // free it.
        poll->stop();
        // Restarted so the action's own waits get a full interval.
        safetyNet_->start();
        action();
    });
    poll->start();
}

client::TMessageForm* RealInputForm::ShownMessageBox()
{
    client::TMessageForm* shown = nullptr;
    // Keeps the last visible message form in AllForms order.
    for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
        if (auto* box = dynamic_cast<client::TMessageForm*>(f); box && box->Widget()->isVisible())
            shown = box;
    return shown;
}

void RealInputForm::AnswerMessageBox(std::string& shown, bool& clicked)
{
    // Visible to Qt is not enough: the window must also be viewable on the X server before a real
    // click can reach it.
    WhenReady([] { return ShownMessageBox() && x::Viewable(ShownMessageBox()->Widget()); },
              [&shown, &clicked] {
                  client::TMessageForm* box = ShownMessageBox();
                  shown = box->GetCaption() + ": " + box->MessageLabel()->GetText();
                  real::Click(Centre(box->Buttons().at(0)));
                  clicked = true;
              });
}

QPoint RealInputForm::At(const fw::TControl* control, int x, int y)
{
    return control->Widget()->mapToGlobal(QPoint(x, y));
}

QPoint RealInputForm::Centre(const fw::TControl* control)
{
    return control->Widget()->mapToGlobal(control->Widget()->rect().center());
}

std::vector<std::string> RealInputForm::TakeSent()
{
    std::vector<std::string> out;
    const auto calls = engine->CallsOf("ExecuteEvent");
    // Reads from seen onward. args 3 is the event name and args 4 the request, split on CRLF; for
    // example "Main.Click" with "a\r\nb" gives "Main.Click: a b", and a trailing CRLF adds
    // nothing.
    for (size_t i = seen; i < calls.size(); ++i) {
        std::string text = calls[i].args.at(3) + ":";
        const std::string& body = calls[i].args.at(4);
        for (size_t start = 0; start < body.size();) {
            size_t end = body.find("\r\n", start);
            if (end == std::string::npos)
                end = body.size();
            text += " " + body.substr(start, end - start);
            start = end + 2;
        }
        out.push_back(text);
    }
    seen = calls.size();
    return out;
}

std::vector<std::string> RealInputForm::SentAfter(size_t count)
{
    // Once the count is reached, Settle lets late input arrive, so the list may be longer.
    EXPECT_TRUE(WaitFor([&] { return engine->CallsOf("ExecuteEvent").size() >= seen + count; }))
        << "fewer than " << count << " engine events arrived";
    EXPECT_TRUE(real::Settle()) << "the input never all arrived";
    return TakeSent();
}

} // namespace e3test
