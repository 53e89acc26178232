#pragma once
// The one rule of engine calls: they do not nest through the event loop.
#include <functional>

namespace client {

// Marks an engine call under way. The transports block without running the
// event loop, but a transport or a seam that does run it must not let a
// broadcast start a second engine call: what waits for the end of all calls
// runs from the event loop once the outermost call has returned.
class EngineCallScope {
public:
    EngineCallScope();
    ~EngineCallScope();
    EngineCallScope(const EngineCallScope&) = delete;
    EngineCallScope& operator=(const EngineCallScope&) = delete;
    static bool Waiting();
    // Runs fn from the event loop after the outermost call has returned.
    static void WhenReturned(std::function<void()> fn);
};

} // namespace client
