#pragma once
// An engine form built from a description and driven with real input on the
// private X server; what the engine receives is read back in order.
#include "ClientFixture.h"
#include "X11Session.h"

#include "client/road/EventList.h"
#include "framework/Control.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace client {
class TMessageForm;
}

namespace e3test {

class RealInputForm : public ClientFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the form (lines joined by " | ", as ClientFixture reads them),
    // makes it the current form and shows it; the test fails without it.
    client::Te3_ClientForm* Show(const std::string& description);

    template <class T>
    T* Find(const std::string& name)
    {
        return form ? dynamic_cast<T*>(form->FindComponent(name)) : nullptr;
    }

    // The screen point of a point in a control's widget.
    static QPoint At(const fw::TControl* control, int x, int y);
    static QPoint Centre(const fw::TControl* control);

    // The engine events sent since the last call, each as
    // "event: request lines joined by blanks".
    std::vector<std::string> TakeSent();
    // Waits for count engine events, then for all input sent so far, and
    // takes what was sent: more than count shows as a longer list.
    std::vector<std::string> SentAfter(size_t count);

    // Runs action once, from whatever event loop is running, as soon as
    // ready holds: a step for a modal window, under whose loop the test's
    // own waits stand still until it closes. Steps not yet run end with the
    // test, and a modal window still open after the event ceiling is closed,
    // failing the test, so that it never waits for a person.
    void WhenReady(std::function<bool()> ready, std::function<void()> action);
    // The program's message box on the screen; null while none shows.
    static client::TMessageForm* ShownMessageBox();
    // Once the message box shows, shown becomes "caption: text", the user
    // clicks its first button and clicked is set; the box closes when the
    // step has returned to the box's loop.
    void AnswerMessageBox(std::string& shown, bool& clicked);

    std::unique_ptr<client::TEventList> list;
    client::Te3_ClientForm* form = nullptr;
    size_t seen = 0;

private:
    std::unique_ptr<QObject> steps_;
    QTimer* safetyNet_ = nullptr;
};

// The same under a window manager on the private X server (frames,
// stacking, placement); the test skips without one.
class ManagedRealInputForm : public RealInputForm {
protected:
    void SetUp() override;
};

} // namespace e3test
