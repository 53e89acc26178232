/*
 * Links this client to the link between clients: TClient sends broadcasts and unregisters through
 * the IGUICOMClient it holds, and TGUIClientAdvise receives broadcasts and hands them to the
 * engine's event list. Broadcasts arriving while an EngineCallScope waits, or while earlier ones
 * are still queued, are stored in queued_. Drain handles them in arrival order and runs once per
 * schedule, either after the call returns or through the Qt event loop. The viewer closer is a
 * process-wide hook that Handle calls.
 */
#include "client/commands/ClientLink.h"

#include "client/commands/Client.h"
#include "client/road/EventList.h"
#include "client/road/Globals.h"
#include "u3/Logger.h"
#include "u3/StrLib.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

namespace client {

namespace {

std::function<void()>& ViewerCloser()
{
    // A function-local static exists from its first use, whatever the order of static
    // initialisation.
    static std::function<void()> closer;
    return closer;
}

void Log(const std::string& text)
{
    u3::ApplicationLogger().Log(1, text);
}

} // namespace

void SetDocumentViewerCloser(std::function<void()> closer)
{
    ViewerCloser() = std::move(closer);
}

std::function<void()> DocumentViewerCloser()
{
    return ViewerCloser();
}

void TGUIClientAdvise::OnClientMessage(const std::string& nameEngine, const std::string& uid, int32_t localID,
                                       const std::string& mid, const std::string& mString, const std::string& mType)
{
    Message m {nameEngine, uid, localID, mid, mString, mType};
    // Queuing whenever older messages are waiting keeps the arrival order even after the engine
    // call has ended.
    if (EngineCallScope::Waiting() || !queued_.empty()) {
        queued_.push_back(std::move(m));
        if (!drainPending_) {
            drainPending_ = true;
            // If the sink is destroyed before the drain runs, the drain is skipped.
            std::weak_ptr<TGUIClientAdvise> self = weak_from_this();
            auto drain = [self] {
                if (auto sink = self.lock())
                    sink->Drain();
            };
            if (EngineCallScope::Waiting())
                EngineCallScope::WhenReturned(drain);
            else if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, drain, Qt::QueuedConnection);
        }
        return;
    }
    Handle(m);
}

void TGUIClientAdvise::Drain()
{
    drainPending_ = false;
    while (!queued_.empty()) {
        if (EngineCallScope::Waiting()) {
            // A call began in between (a handler ran the event loop): wait for it.
            drainPending_ = true;
            std::weak_ptr<TGUIClientAdvise> self = weak_from_this();
            EngineCallScope::WhenReturned([self] {
                if (auto sink = self.lock())
                    sink->Drain();
            });
            return;
        }
        // Moved out and popped before handling, so a handler that re-enters OnClientMessage finds
        // the queue without this message.
        const Message m = std::move(queued_.front());
        queued_.pop_front();
        Handle(m);
    }
}

void TGUIClientAdvise::Handle(const Message& m)
{
    try {
        TClient* c = Client();
        // The viewer closes only for a preview close from another client, where the localID
        // differs from this client's cookie or there is no client. A close from this client goes
        // to the engine like any other message.
        if (m.mType == "0" && m.mString == "Close_PDF_Preview" && (!c || m.localID != c->Cookie())) {
            if (ViewerCloser())
                ViewerCloser()();
            return;
        }
        auto* list = dynamic_cast<TEventList*>(EventListObject());
        // Without an event list the message is dropped.
        if (!list)
            return;
        list->ForwardClientMessage(m.nameEngine, m.uid, m.localID, m.mid, m.mString, m.mType);
    } catch (const std::exception& e) {
        Log(std::string("A client message was not passed on: ") + e.what());
    } catch (...) {
        Log("A client message was not passed on.");
    }
}

// --- TClient ---------------------------------------------------------------

void TClient::SetCOMClient(std::unique_ptr<platform::IGUICOMClient> link)
{
    comClient_ = std::move(link);
}

void TClient::SetCookie(int32_t cookie)
{
    cookie_ = cookie;
}

void TClient::BroadcastMessage(const std::string& nameEngine, const std::string& uid, int32_t localID,
                               const std::string& mid, const std::string& mString, const std::string& mType)
{
    if (!comClient_)
        return;
    try {
        comClient_->BroadcastMessage(nameEngine, uid, localID, mid, mString, mType);
    } catch (const std::exception& e) {
        Log(std::string("A client message was not broadcast: ") + e.what());
    }
}

void TClient::MessageCommand(const std::string& value)
{
    auto field = [&](int i) { return u3::TokenAt(value, i, "<|>"); };
    int64_t localID = 0;
    // A non-number or a value beyond 32 bits becomes 0, so "x" or "3000000000" in field 2 both
    // broadcast local id 0.
    if (!u3::TryStrToInt64(field(2), localID) || localID < INT32_MIN || localID > INT32_MAX)
        localID = 0;
    BroadcastMessage(field(0), field(1), static_cast<int32_t>(localID), field(3), field(4), field(5));
}

void TClient::UnregisterFromLink()
{
    // A cookie of -1 marks no registration, so nothing is sent.
    if (!comClient_ || cookie_ == -1)
        return;
    try {
        comClient_->UnregisterClient(cookie_);
    } catch (const std::exception& e) {
        Log(std::string("The link between clients refused the unregistration: ") + e.what());
    }
    // Reset even after a refusal, so a second call sends nothing.
    cookie_ = -1;
}

} // namespace client
