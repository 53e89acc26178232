#pragma once
// The process-wide hooks: every function, handler, factory and seam that one
// part of the program sets for the whole process and another part calls. The
// table lists each one, what the program connects to it and who sets it; the
// program's start installs those of the start-up through InstallProcessHooks
// and nothing else. The stop signals are no hook: WatchStopSignals blocks
// them for good and a thread of its own waits for them.
#include <functional>
#include <string>
#include <vector>

namespace program {

class TDocumentViewerLink;

// Who sets a hook.
enum class HookSetter {
    startUp,     // InstallProcessHooks, for the life of the program
    application, // the program's start, only while it makes the application object
    clientMain,  // the client's entry (client::ClientMain), for the run of the client
    session,     // the client's objects, each for its own life
    tests,       // nobody in the program: it stands in for the system in tests
};

struct ProcessHook {
    const char* name;     // the setter
    const char* connects; // what the program connects to it
    HookSetter setter;
    // Takes the hook's present value; the function returned puts it back.
    std::function<std::function<void()>()> save;
    // Leaves the hook unset, at its default.
    std::function<void()> reset;
    // Whether anything is set.
    std::function<bool()> isSet;
};

// Every process-wide hook, one row each.
const std::vector<ProcessHook>& ProcessHooks();

// Installs every hook of the start-up: in a window session all of them, in
// the window-less batch mode only those the batch uses (the viewer closer and
// the token module). documentViewer (not owned) outlives the program's run.
void InstallProcessHooks(bool windowSession, TDocumentViewerLink& documentViewer);
// Takes back the hooks of the start-up that point into the program's run.
void RemoveProcessHooks();

} // namespace program
