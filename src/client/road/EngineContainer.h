#pragma once
// What the event road knows of the forms and frames the engine makes from its
// descriptions. Each is the root of its controls' names and holds the event
// map (client-side event path -> engine event name) and the event parameters
// (engine event name -> paths sent with it) of its controls. The engine's form
// and frame classes implement these; the road reaches them only through them.
#include "client/road/NameValueList.h"
#include "framework/NameSpaceRoot.h"

#include <string>

namespace fw {
class TComponent;
}

namespace client {

class IEngineContainer {
public:
    TNameValueList EventMap;
    TNameValueList EventParams;

    virtual fw::TComponent* ContainerComponent() = 0;

protected:
    IEngineContainer() = default;
    IEngineContainer(const IEngineContainer&) = delete;
    IEngineContainer& operator=(const IEngineContainer&) = delete;
    virtual ~IEngineContainer() = default;
};

// An engine form: it filters the keys that go to the engine, and the client's
// current form (the root of every name lookup) is always one.
class IEngineForm : public IEngineContainer {
public:
    // "ShortCut" keys an engine form sends; see TEventList.
    virtual std::string GetKeyFilter() const = 0;
    // Whether the form is one the engine made from a description and so may
    // become the current form (the plain form class can be made by name too).
    virtual bool IsDescribedForm() const = 0;
};

// An engine frame: a root of names like a form.
class IEngineFrame : public IEngineContainer, public fw::INameSpaceRoot {};

} // namespace client
