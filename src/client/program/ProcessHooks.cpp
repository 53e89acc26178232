/*
 * Builds the table of process-wide hooks and installs those of the start-up. Each row turns a
 * getter and a setter into three uniform functions: save, reset and isSet. The table is built
 * once, on the first call to ProcessHooks, and kept for the process. InstallProcessHooks binds the
 * document viewer closer to a viewer it does not own, and RemoveProcessHooks takes that closer
 * back, so it must run before the viewer ends.
 */
#include "ProcessHooks.h"

#include "client/commands/ClientLink.h"
#include "client/commands/FileTransfer.h"
#include "client/commands/PrintPDF.h"
#include "client/forms/MessageDialog.h"
#include "client/road/BusyCursor.h"
#include "client/road/Globals.h"
#include "client/submission/EFIPRegistration.h"
#include "client/submission/SignRegistration.h"
#include "client/submission/ViewerConnection.h"
#include "e3/common/EngineImages.h"
#include "e3/dates/DateEdit.h"
#include "e3/dialogs/DialogHost.h"
#include "e3/dialogs/FileDialogs.h"
#include "e3/edits/Edit.h"
#include "framework/ApplicationException.h"
#include "framework/Docking.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "platform/Shell.h"
#include "submission/efip/ClientCertificate.h"
#include "submission/efip/EFIPConnection.h"
#include "submission/efip/EFIPEnvironment.h"
#include "submission/sign/Sign.h"
#include "submission/viewer/FormPDFView.h"
#include "u3/Files.h"
#include "u3/PollClock.h"
#include "u3/ProgramEnd.h"
#include "u3/UserMessages.h"
#include "DocumentViewerLink.h"

#include <QtGlobal>

#include <type_traits>
#include <utility>

namespace program {

namespace {

using enum HookSetter;

// A row of a hook read by get and set by set; unset is its value-initialised
// state unless the row says otherwise.
template <class Get, class Set, class IsSet>
ProcessHook Row(const char* name, const char* connects, HookSetter setter, Get get, Set set, IsSet isSet)
{
    using T = std::decay_t<decltype(get())>;
    // save copies the present value and returns a function that sets that copy back. reset sets a
    // value-initialised T: a null pointer, an empty std::function or an empty string. isSet passes
    // the present value to the row's predicate.
    return ProcessHook {
        name,
        connects,
        setter,
        [get, set] {
            // The value is read when save is called, not when the restore runs, so later changes
            // through set are undone by the restore.
            T value = get();
            // Wrapping the restore in std::function gives every row the same type whatever T is.
            return std::function<void()>([set, value] { set(value); });
        },
        [set] { set(T {}); },
        [get, isSet] { return isSet(get()); },
    };
}

// The default isSet is the value's truthiness, which serves function pointers, plain pointers and
// std::function.
template <class Get, class Set>
ProcessHook Row(const char* name, const char* connects, HookSetter setter, Get get, Set set)
{
    // Rows whose value is a struct or a std::string cannot be cast to bool, so they pass their own
    // predicate. A struct row tests one member, and the string row tests that the string is not
    // empty.
    return Row(name, connects, setter, get, set, [](const auto& value) { return static_cast<bool>(value); });
}

// Qt answers the handler it had only when one is installed in its place.
QtMessageHandler QtHandler()
{
    // qInstallMessageHandler returns only the handler it replaces, so reading the present handler
    // means briefly installing nullptr, which puts Qt's default in place.
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    // Puts the handler that was read back at once, leaving the process as it was.
    qInstallMessageHandler(current);
    return current;
}

// Yields Qt's default handler without changing the one installed.
QtMessageHandler QtDefaultHandler()
{
    // Installing nullptr puts the default in place and hands back the present handler.
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    // Reinstalling the present handler returns what it replaced, which is the default. The
    // qInstallMessageHandler row compares against this, so a process that never set a handler
    // reads as unset.
    return qInstallMessageHandler(current);
}

// Rows are grouped by who sets them. Getters that return a reference, like the DialogShownHook
// ones, still save a copy because Row decays the type. In the ApplicationExceptionHandler row,
// reset passes null and the setter maps null to WriteToStandardError, so reset leaves the default.
// isSet treats that same default as unset.
std::vector<ProcessHook> MakeTable()
{
    // clang-format off
    return {
        // The start-up: the program's dialogs, its engine components and the document viewer.
        Row("u3::SetUserMessages", "the user's messages as Qt message boxes", startUp,
            u3::InstalledUserMessages, u3::SetUserMessages),
        Row("submission::SetSignHooks", "the signing component's texts, dialogs, INI file and smart cards", startUp,
            [] { return submission::CurrentSignHooks(); }, submission::SetSignHooks,
            [](const submission::SignHooks& h) { return static_cast<bool>(h.langText); }),
        Row("efip::SetLangTextSource", "the submission's message texts in the client's language", startUp,
            efip::CurrentLangTextSource, efip::SetLangTextSource),
        Row("efip::SetTempFolderSource", "the submission's temporary folder, the client's", startUp,
            efip::CurrentTempFolderSource, efip::SetTempFolderSource),
        Row("efip::SetFreeHandler", "the submission frees engine components the client's way", startUp,
            efip::CurrentFreeHandler, efip::SetFreeHandler),
        Row("efip::SetClientCertificateHooks", "the submission's client certificate: key file or smart card, and its dialogs", startUp,
            [] { return efip::CurrentClientCertificateHooks(); }, efip::SetClientCertificateHooks,
            [](const efip::ClientCertificateHooks& h) { return static_cast<bool>(h.initSSL); }),
        Row("efip::SetConnectionFactory", "the submission's HTTPS connections", startUp,
            efip::CurrentConnectionFactory, efip::SetConnectionFactory),
        Row("efip::SetSSLContextHooks", "the submission's view of the SSL context", startUp,
            [] { return efip::CurrentSSLContextHooks(); }, efip::SetSSLContextHooks,
            [](const efip::SSLContextHooks& h) { return static_cast<bool>(h.current); }),
        Row("viewer::SetViewerHooks", "the PDF view's texts, questions, form list and the other clients", startUp,
            [] { return viewer::CurrentViewerHooks(); }, viewer::SetViewerHooks,
            [](const viewer::ViewerHooks& h) { return static_cast<bool>(h.langText); }),
        Row("client::SetDocumentViewerCloser", "another client's Close_PDF_Preview closes the document viewer", startUp,
            client::DocumentViewerCloser, client::SetDocumentViewerCloser),

        // While the application object is made: a fatal Qt message prints the usage.
        Row("qInstallMessageHandler", "a Qt failure before the window ends with the usage text", application,
            QtHandler, [](QtMessageHandler h) { qInstallMessageHandler(h); },
            [](QtMessageHandler h) { return h != QtDefaultHandler(); }),

        // The client's entry, for the run of the client.
        Row("fw::SetDefaultDockManagerClass", "every dock site arranges its forms under caption bars", clientMain,
            fw::DefaultDockManagerClass, fw::SetDefaultDockManagerClass),
        Row("fw::ApplicationExceptionHandler", "a failure that reaches the event loop shows an error box", clientMain,
            [] { return fw::ApplicationExceptionHandler; },
            [](fw::TExceptionHandler h) { fw::ApplicationExceptionHandler = h ? h : fw::WriteToStandardError; },
            [](fw::TExceptionHandler h) { return h != fw::WriteToStandardError; }),
        Row("client::SetCursorShapeHandler", "an engine call shows the hourglass on the screen", clientMain,
            client::CursorShapeHandler, client::SetCursorShapeHandler),

        // The client's objects, each for its own life.
        Row("client::SetClient", "the client object", session,
            client::ClientCore, client::SetClient),
        Row("client::SetEventListObject", "the event list object", session,
            client::EventListObject, client::SetEventListObject),
        Row("e3::SetEngineImageSource", "the controls' images come from the engine through the client", session,
            e3::CurrentEngineImageSource, e3::SetEngineImageSource),
        Row("e3::SetDialogHost", "the file dialogs' owner window and folders, the client's", session,
            e3::DialogHost, e3::SetDialogHost),
        Row("e3::SetEditFeedback", "an edit's refused key beeps through the client", session,
            e3::InstalledEditFeedback, e3::SetEditFeedback),

        // Stand-ins for the system in tests; the program keeps the defaults.
        Row("u3::SetPollClock", "the clock of polling waits", tests,
            u3::InstalledPollClock, u3::SetPollClock),
        Row("u3::SetProgramExitForTests", "the end of the program", tests,
            u3::ProgramExitForTests, u3::SetProgramExitForTests),
        Row("u3::SetExeNameOverride", "the program's own path, and with it its INI file and folders", tests,
            u3::ExeNameOverride, [](const std::string& path) { u3::SetExeNameOverride(path); },
            [](const std::string& path) { return !path.empty(); }),
        Row("e3::SetDateEditClock", "the date edits' today", tests,
            e3::DateEditClock, e3::SetDateEditClock),
        Row("e3::TOpenDialog::DialogShownHook", "the file dialog once shown", tests,
            [] { return e3::TOpenDialog::DialogShownHook(); },
            [](std::function<void(QFileDialog&)> h) { e3::TOpenDialog::DialogShownHook() = std::move(h); }),
        Row("e3::TBrowseDirectory::DialogShownHook", "the folder dialog once shown", tests,
            [] { return e3::TBrowseDirectory::DialogShownHook(); },
            [](std::function<void(QFileDialog&)> h) { e3::TBrowseDirectory::DialogShownHook() = std::move(h); }),
        Row("platform::SetDialogs", "the system's message and input dialogs", tests,
            platform::InstalledDialogs, platform::SetDialogs),
        Row("platform::SetUrlOpener", "the system's opening of a URL", tests,
            platform::InstalledUrlOpener, platform::SetUrlOpener),
        Row("platform::SetPrinterChooser", "the system's printer dialog", tests,
            platform::PrinterChooser, platform::SetPrinterChooser),
        Row("client::SetMessageDialogSeam", "the client's own message dialogs", tests,
            client::InstalledMessageDialogSeam, client::SetMessageDialogSeam),
        Row("client::SetFreePageFileMemoryProbe", "the free memory a file transfer sizes its pieces by", tests,
            client::FreePageFileMemoryProbe, client::SetFreePageFileMemoryProbe),
        Row("client::SetPrintWatch", "the print job watch's clock, pace and job list", tests,
            client::CurrentPrintWatch, client::SetPrintWatch,
            [](const client::PrintWatch& w) { return w.readJobs || w.now; }),
    };
    // clang-format on
}

} // namespace

// Every caller gets the same table, so rows can be compared or iterated across calls.
const std::vector<ProcessHook>& ProcessHooks()
{
    // A function-local static is initialised once, even with concurrent first calls, and lives
    // until the process ends.
    static const std::vector<ProcessHook> table = MakeTable();
    return table;
}

// In the window-less batch mode only the viewer closer is set. The Qt message boxes, the
// registration of the signing and submission classes, and the viewer connection are skipped
// because they need a window session. The closer captures documentViewer by reference, so the
// viewer must stay alive until RemoveProcessHooks runs.
void InstallProcessHooks(bool windowSession, TDocumentViewerLink& documentViewer)
{
    // windowSession is false for a batch request, which has no GUI application to show messages or
    // dialogs.
    if (windowSession) {
        platform::InstallQtUserMessages();
        submission::RegisterSignClasses();
        efip::RegisterEFIPClasses();
        client::ConnectDocumentViewer();
    }
    // Another client that takes the PDF reader asks this one to close its viewer.
    client::SetDocumentViewerCloser([&documentViewer] { documentViewer.CloseViewer(); });
}

// Only the viewer closer points into the program's run; the other start-up hooks are left set for
// the rest of the process.
void RemoveProcessHooks()
{
    // After this, a close request from another client reaches no viewer.
    client::SetDocumentViewerCloser(nullptr);
}

} // namespace program
