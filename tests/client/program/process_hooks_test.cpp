// The table of process-wide hooks: the guard puts back each hook it lists,
// and the start-up installs each hook it marks as its own.
#include "client/commands/ClientLink.h"
#include "client/commands/FileTransfer.h"
#include "client/commands/PrintPDF.h"
#include "client/forms/MessageDialog.h"
#include "client/program/DocumentViewerLink.h"
#include "client/program/ProcessHooks.h"
#include "client/road/BusyCursor.h"
#include "client/road/ClientCore.h"
#include "client/road/Globals.h"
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
#include "support/ProcessHooksGuard.h"
#include "support/TempDir.h"
#include "u3/Files.h"
#include "u3/PollClock.h"
#include "u3/ProgramEnd.h"
#include "u3/UserMessages.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// A client core under the name "Probe"; Probes owns one so that client::SetClient can be given an
// object that lives as long as the Probes.
struct ProbeCore : client::TClientCore {
    ProbeCore() : client::TClientCore("Probe") {}
};

// Drops every message and answers each yes/no/cancel question with Cancel, so no hook set from the
// probes can stop a test to wait on a user.
struct ProbeMessages : u3::UserMessages {
    void ShowInformation(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    void ShowError(const std::string&) override {}
    u3::QuestionAnswer AskYesNoCancel(const std::string&, const std::string&) override
    {
        return u3::QuestionAnswer::Cancel;
    }
};

// A clock that always reports a default-constructed time point and whose Sleep returns at once.
struct ProbeClock : u3::PollClock {
    std::chrono::steady_clock::time_point Now() override { return {}; }
    void Sleep(std::chrono::milliseconds) override {}
};

// ChooseFolder returns an empty optional, so no folder is ever chosen.
struct ProbeDialogs : platform::DialogSeam {
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&, QWidget*) override { return {}; }
};

// Running a message form and beeping both do nothing.
struct ProbeMessageDialogs : client::MessageDialogSeam {
    void Run(client::TMessageForm&) override {}
    void Beep() override {}
};

// Every callback is a no-op, open dialogs fail validation, and the event list handler is an empty
// std::any.
struct ProbeDialogHost : e3::IDialogHost {
    void MapCallbackEvent(const std::string&) override {}
    void SendFileDialogResult(const std::string&, bool, const std::string&, int32_t, int64_t) override {}
    void SendDirectoryResult(const std::string&, bool, const std::string&) override {}
    bool ValidateOpenDialog(e3::TOpenDialog&) override { return false; }
    std::any EventListHandler(const std::string&) override { return {}; }
};

// Edit feedback that neither beeps nor warns.
struct ProbeFeedback : e3::EditFeedback {
    void Beep() override {}
    void ShowWarning(const std::string&, const std::string&) override {}
};

// Handlers with no effect, installed as the Qt message handler and as
// fw::ApplicationExceptionHandler.
void ProbeQtHandler(QtMsgType, const QMessageLogContext&, const QString&) {}
void ProbeExceptionHandler(const std::exception&) {}

// Sets each listed hook to something of the test's, by the row's name.
class Probes {
public:
    // Each key must match a ProcessHook name exactly, including its namespace prefix. Rows that
    // capture this hand the hook the address of a member below, so those hooks point into this
    // object for as long as they stay set.
    Probes()
    {
        // clang-format off
        set_ = {
            {"u3::SetUserMessages", [this] { u3::SetUserMessages(&messages_); }},
            {"submission::SetSignHooks", [] { submission::SignHooks h; h.langText = [](const std::string&, const std::string& d) { return d; }; submission::SetSignHooks(h); }},
            {"efip::SetLangTextSource", [] { efip::SetLangTextSource([](const std::string&, const std::string& d) { return d; }); }},
            {"efip::SetTempFolderSource", [] { efip::SetTempFolderSource([] { return std::string("/probe"); }); }},
            {"efip::SetFreeHandler", [] { efip::SetFreeHandler([](fw::TComponent*) {}); }},
            {"efip::SetClientCertificateHooks", [] { efip::ClientCertificateHooks h; h.initSSL = [] { return true; }; efip::SetClientCertificateHooks(h); }},
            {"efip::SetConnectionFactory", [] { efip::SetConnectionFactory([] { return std::unique_ptr<efip::EFIPConnection>(); }); }},
            {"efip::SetSSLContextHooks", [] { efip::SSLContextHooks h; h.current = [] { return 0; }; efip::SetSSLContextHooks(h); }},
            {"viewer::SetViewerHooks", [] { viewer::ViewerHooks h; h.langText = [](const std::string&, const std::string& d) { return d; }; viewer::SetViewerHooks(h); }},
            {"client::SetDocumentViewerCloser", [] { client::SetDocumentViewerCloser([] {}); }},
            {"qInstallMessageHandler", [] { qInstallMessageHandler(ProbeQtHandler); }},
            {"fw::SetDefaultDockManagerClass", [] { fw::SetDefaultDockManagerClass([](fw::TWinControl&) { return std::unique_ptr<fw::IDockManager>(); }); }},
            {"fw::ApplicationExceptionHandler", [] { fw::ApplicationExceptionHandler = ProbeExceptionHandler; }},
            {"client::SetCursorShapeHandler", [] { client::SetCursorShapeHandler([](bool) {}); }},
            {"client::SetClient", [this] { client::SetClient(&core_); }},
            {"client::SetEventListObject", [this] { client::SetEventListObject(&eventList_); }},
            {"e3::SetEngineImageSource", [] { e3::SetEngineImageSource([](const std::string&) { return QImage(); }); }},
            {"e3::SetDialogHost", [this] { e3::SetDialogHost(&dialogHost_); }},
            {"e3::SetEditFeedback", [this] { e3::SetEditFeedback(&feedback_); }},
            {"u3::SetPollClock", [this] { u3::SetPollClock(&clock_); }},
            {"u3::SetProgramExitForTests", [] { u3::SetProgramExitForTests([](int) {}); }},
            {"u3::SetExeNameOverride", [] { u3::SetExeNameOverride("/probe/front"); }},
            {"e3::SetDateEditClock", [] { e3::SetDateEditClock([] { return u3::TDateTime {}; }); }},
            {"e3::TOpenDialog::DialogShownHook", [] { e3::TOpenDialog::DialogShownHook() = [](QFileDialog&) {}; }},
            {"e3::TBrowseDirectory::DialogShownHook", [] { e3::TBrowseDirectory::DialogShownHook() = [](QFileDialog&) {}; }},
            {"platform::SetDialogs", [this] { platform::SetDialogs(&dialogs_); }},
            {"platform::SetUrlOpener", [] { platform::SetUrlOpener([](const QUrl&) { return true; }); }},
            {"platform::SetPrinterChooser", [] { platform::SetPrinterChooser([](std::string&) { return false; }); }},
            {"client::SetMessageDialogSeam", [this] { client::SetMessageDialogSeam(&messageDialogs_); }},
            {"client::SetFreePageFileMemoryProbe", [] { client::SetFreePageFileMemoryProbe([] { return int64_t {1}; }); }},
            {"client::SetPrintWatch", [] { client::PrintWatch w; w.now = [] { return std::chrono::steady_clock::time_point {}; }; client::SetPrintWatch(w); }},
        };
        // clang-format on
    }

    // False when the table lists a hook the test has no probe for.
    bool Set(const std::string& name) const
    {
        // An unknown name means a hook was added to the table without a matching row here.
        const auto it = set_.find(name);
        if (it == set_.end())
            return false;
        // Running a setter twice simply sets the same hook again; the tests rely on this when they
        // set a hook more than once.
        it->second();
        return true;
    }

private:
    // Hook name from program::ProcessHooks() mapped to a setter that installs this object's probe
    // for it.
    std::map<std::string, std::function<void()>> set_;
    ProbeMessages messages_;
    ProbeClock clock_;
    ProbeDialogs dialogs_;
    ProbeMessageDialogs messageDialogs_;
    ProbeDialogHost dialogHost_;
    ProbeFeedback feedback_;
    // An owner-less component that the client::SetEventListObject row passes by address.
    fw::TComponent eventList_ {nullptr};
    ProbeCore core_;
};

// For each listed hook: its name is unique, a probe exists for it, and the probe makes it set. A
// guard taken while the hook is set must restore it after a reset. A guard taken while the hook is
// unset must undo a later set. The guard therefore has to record both states.
TEST(ProcessHooks, TheGuardPutsBackEveryHookListedSetOrUnset)
{
    // Restores the process-wide state once the loop has set and cleared every hook.
    const e3test::ProcessHooksGuard outer;
    const Probes probes;
    std::set<std::string> names;
    for (const program::ProcessHook& hook : program::ProcessHooks()) {
        // insert reports false for its second member when the name is already in the set.
        EXPECT_TRUE(names.insert(hook.name).second) << hook.name << " is listed twice";
        // ASSERT ends the whole test at the first hook with no probe, rather than reporting it and
        // carrying on.
        ASSERT_TRUE(probes.Set(hook.name)) << hook.name << ": no probe";
        // Without this check, a probe that fails to set its hook would let the restore checks
        // below pass trivially.
        ASSERT_TRUE(hook.isSet()) << hook.name;
        {
            // Taken while the hook is set, so when it closes it must bring the probe back.
            const e3test::ProcessHooksGuard guard;
            hook.reset();
            ASSERT_FALSE(hook.isSet()) << hook.name;
        }
        EXPECT_TRUE(hook.isSet()) << hook.name << " was not put back";

        // Now the other direction: the hook starts unset, is set inside the guard, and must be
        // cleared again when the guard closes.
        hook.reset();
        {
            const e3test::ProcessHooksGuard guard;
            probes.Set(hook.name);
        }
        EXPECT_FALSE(hook.isSet()) << hook.name << " was left set";
    }
}

// In a window session the start-up installs every hook it is listed for and
// no other; the batch mode only the viewer closer.
TEST(ProcessHooks, TheStartUpInstallsEachOfItsHooksAndNoOther)
{
    // Puts back every hook that the two start-up passes install.
    const e3test::ProcessHooksGuard guard;
    e3test::TempDir dir;
    // Points the exe name at a temporary folder. The reset loop below skips this hook, so it stays
    // set through both passes and is expected set in both.
    u3::SetExeNameOverride(dir.str() + "/front");
    // One viewer link, shared by both passes and by InstallProcessHooks.
    program::TDocumentViewerLink viewer;
    // A window session first, then batch mode.
    for (const bool windowSession : {true, false}) {
        // Clears every other hook, so each pass shows only what this pass of InstallProcessHooks
        // installed.
        for (const program::ProcessHook& hook : program::ProcessHooks())
            if (std::string(hook.name) != "u3::SetExeNameOverride")
                hook.reset();
        program::InstallProcessHooks(windowSession, viewer);
        for (const program::ProcessHook& hook : program::ProcessHooks()) {
            // Takes the hook's setter from the table. In batch mode, a startUp hook other than the
            // viewer closer is expected unset. The viewer closer is expected set in both modes. A
            // hook with any other setter is expected unset in both modes, except the exe name.
            const bool expected = std::string(hook.name) == "u3::SetExeNameOverride" ||
                (hook.setter == program::HookSetter::startUp &&
                 (windowSession || std::string(hook.name) == "client::SetDocumentViewerCloser"));
            EXPECT_EQ(hook.isSet(), expected) << hook.name << (windowSession ? " (window session)" : " (batch)");
        }
        // After removal the viewer closer must test false, as checked next, so that the batch pass
        // begins with it unset.
        program::RemoveProcessHooks();
        EXPECT_FALSE(client::DocumentViewerCloser());
    }
}

} // namespace
