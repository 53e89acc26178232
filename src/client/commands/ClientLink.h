#pragma once
// The client's side of the link between clients (platform/GUICOMClient.h):
// the sink that passes broadcasts on to the engine, and the bookkeeping of
// engine calls that holds broadcasts back while one waits.
#include "client/road/EngineCall.h"
#include "platform/GUICOMClient.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace client {

// Closes the document viewer form when one is open; the program sets it when
// it has a viewer. Unset: there is no viewer to close.
void SetDocumentViewerCloser(std::function<void()> closer);
std::function<void()> DocumentViewerCloser();

// Receives the broadcasts of the registration the start-up makes. A
// "Close_PDF_Preview" of type "0" from another client closes the document
// viewer; every other message goes to the engine as "Client.OnMessage".
// Failures end here: the sender of a broadcast learns nothing of them.
class TGUIClientAdvise final : public platform::IGUIClientAdvise,
                               public std::enable_shared_from_this<TGUIClientAdvise> {
public:
    void OnClientMessage(const std::string& nameEngine, const std::string& uid, int32_t localID, const std::string& mid,
                         const std::string& mString, const std::string& mType) override;
    // Broadcasts held back while an engine call waits.
    size_t Queued() const { return queued_.size(); }

private:
    struct Message {
        std::string nameEngine, uid;
        int32_t localID;
        std::string mid, mString, mType;
    };
    void Handle(const Message& m);
    void Drain();

    std::deque<Message> queued_;
    bool drainPending_ = false;
};

} // namespace client
