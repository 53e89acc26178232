#include "ProgramStart.h"

#include "pms/PMSXml.h"
#include "u3/ProgramEnd.h"
#include "u3/StrLib.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace program {

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The switches a first parameter may be besides a PMS command; the launch
// string, the other first parameter, never starts with "-".
bool KnownSwitch(const std::string& param)
{
    for (const char* known : {"-settings", "-silent", "-MLDEBUG", "-MLDEBUGDLG"})
        if (u3::SameText(param, known))
            return true;
    return false;
}

QtMessageHandler previousHandler = nullptr;

void UsageOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    const std::string text = "filingclient: no window can be opened: " + message.toStdString() + "\n" + UsageText();
    if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
        // Nothing else can be told.
    }
    ::_exit(2);
}

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void EndOnSignal(int signal)
{
    u3::EndProgram(std::string("Signal ") + ::sigabbrev_np(signal), 128 + signal);
}

} // namespace

std::string UsageText()
{
    std::string commands;
    for (const char* command : enginelink::PMSCommands)
        commands += (commands.empty() ? "" : "|") + std::string(command);
    return "Usage:\n"
           "  filingclient [LAUNCHSTRING [INITSTRING]] [-silent]\n"
           "      a session with the GUI engine (needs a display)\n"
           "  filingclient -settings\n"
           "      the server address dialog, then a session when Connect is chosen (needs a display)\n"
           "  filingclient " +
        commands +
        " -Outputdir=DIR [-Name=value ...]\n"
        "      one request to the PMS gateway without a window; the response is DIR/PMSResponse.xml\n"
        "      exit code 0: the gateway's response was written; 1: an error response was written;\n"
        "      2: no response file was written\n";
}

std::string WindowStartProblem(const char* firstParam)
{
    if (firstParam && firstParam[0] == '-' && !KnownSwitch(firstParam))
        return std::string("unknown command ") + firstParam;
    // An explicit Qt platform (offscreen, say) needs no display of its own.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM"))
        return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return {};
}

void ExitWithUsageOnQtFatal()
{
    previousHandler = qInstallMessageHandler(UsageOnFatal);
}

void RestoreQtMessages()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

void WatchStopSignals(bool eventLoop)
{
    const sigset_t set = StopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, eventLoop] {
        int signal = 0;
        while (::sigwait(&set, &signal) != 0) {
        }
        QCoreApplication* application = QCoreApplication::instance();
        if (!eventLoop || !application) {
            EndOnSignal(signal);
            return;
        }
        // The end steps show nothing and touch no window, but they belong to
        // the GUI thread like everything else of the session.
        QMetaObject::invokeMethod(
            application, [signal] { EndOnSignal(signal); }, Qt::QueuedConnection);
        // A second signal while the GUI thread is busy (inside a long engine
        // call, say) runs the steps here, unless that thread runs them already.
        while (::sigwait(&set, &signal) != 0) {
        }
        EndOnSignal(signal);
    }).detach();
}

} // namespace program
