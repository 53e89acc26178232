/*
 * Passes an own form's named event to the handler the event list holds for it, and fetches message
 * texts through the client, falling back to the given default.
 */
#include "client/forms/OwnFormParts.h"

#include "client/road/ClientCore.h"
#include "client/road/EventList.h"
#include "client/road/Globals.h"

namespace client {

void SendOwnFormEvent(fw::TCustomForm* form, const char* eventName)
{
    auto* list = dynamic_cast<TEventList*>(EventListObject());
    // Without an event list, a client or its engine, the event is dropped silently.
    if (!list || !ClientCore() || !ClientCore()->Engine())
        return;
    if (fw::TNotifyEvent handler = list->HandlerOf<fw::TNotifyEvent>(eventName))
        handler(form);
}

std::string OwnFormText(const std::string& key, const std::string& defaultText)
{
    TClientCore* c = ClientCore();
    return c ? c->GetLangText(key, defaultText) : defaultText;
}

} // namespace client
