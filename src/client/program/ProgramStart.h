#pragma once
// What the program checks before it makes its application object, and how it
// ends on a stop signal.
#include <string>

namespace program {

// The command lines the program accepts, for standard error.
std::string UsageText();

// Empty when the parameters can start a window session; otherwise what is
// wrong with them. firstParam is the first program parameter, or null.
std::string WindowStartProblem(const char* firstParam);

// Until the application object exists, a Qt failure that would abort (no
// display, a display that cannot be opened) prints what failed and the usage
// text on standard error and ends the program with exit code 2.
void ExitWithUsageOnQtFatal();
void RestoreQtMessages();

// SIGINT, SIGTERM and SIGHUP end the program through the steps that must never
// be skipped (the local engine that this client started is stopped), with the
// exit code 128 + the signal's number. In a window session the steps run in
// the GUI thread at its next event; the batch mode, which runs no event loop,
// runs them at once. Call before the application object exists, so that every
// thread started later leaves these signals to the watcher.
void WatchStopSignals(bool eventLoop);

} // namespace program
