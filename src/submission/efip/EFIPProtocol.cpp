/*
 * Drives one file submission over HTTP as a state machine. Execute resets the run state and turns
 * the blob file's size into a step count. Run then loops through begin, package header, data
 * divisions, receipt and end until the state reaches epClose or the run is suspended, terminated
 * or fatal, polling the connection between steps. Each step fills the fixed-size header in
 * request_, seals it and posts it through connection_. While a division is in flight, the next one
 * is read and sealed ahead into next_. Every run ends with TriggerExit, and Debug copies text to
 * OnEFIPDebug and to an optional timestamped log file.
 */
#include "submission/efip/EFIPProtocol.h"

#include "submission/efip/ClientCertificate.h"
#include "submission/efip/EFIPEnvironment.h"
#include "submission/efip/EFIPProtocolParts.h"

#include "e3/buttons/SpeedButton.h"
#include "e3/containers/GroupBox.h"
#include "e3/dialogs/ProgressForms.h"
#include "e3/display/Gauge.h"
#include "e3/display/Label.h"
#include "framework/MessagePump.h"
#include "u3/PollClock.h"
#include "u3/ScopeExit.h"
#include "u3/UserMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QApplication>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace efip {

using namespace std::chrono_literals;
using namespace detail;

// Names of the eight protocol states in ordinal order, published through the EFIPProtocolState
// property; ShowProgress indexes its eight stage texts by the same ordinals.
const fw::TEnumType EFIPProtocolStateType {
    "TCeFIPProtocolState",
    {"epNot", "epBegin_transaction", "epSend_package_header", "epSend_WASP", "epGet_receipt", "epCheckReceipt",
     "epEnd_transaction", "epClose"},
};

namespace {

// Each descriptor ties a published event name to its handler type by typeid, so the class table
// below can check handlers assigned by name.
const fw::TEventType DebugDisplayType {"TDebugDisplay", typeid(TDebugDisplay)};
const fw::TEventType ProtocolErrorType {"TCeProtocolError", typeid(TCeProtocolError)};
const fw::TEventType ProtocolExitType {"TCeProtocolExit", typeid(TCeProtocolExit)};
const fw::TEventType ProtocolReceiptType {"TCeProtocolReceipt", typeid(TCeProtocolReceipt)};
const fw::TEventType ProtocolWaitType {"TCeProtocolWait", typeid(TCeProtocolWait)};

// A function-local static is built on first use and is shared by every instance, so appends from
// any object to a log file never interleave within one entry.
std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

// The process's file-creation mask; umask can only be read by setting it.
mode_t CurrentUmask()
{
    // umask both sets the mask and returns the old one, so the old mask is put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Exactly length bytes of the file at offset; false when it has fewer there
// or cannot be read.
bool ReadAt(int fd, int64_t offset, char* into, size_t length)
{
    // pread may return fewer bytes than asked, so the loop continues from where the last read
    // stopped. A return of 0 means end of file; for example, asking for 4096 bytes with only 1000
    // left reads 1000 and then gets 0, so the result is false.
    while (length > 0) {
        const ssize_t n = ::pread(fd, into, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        offset += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool Blank(const std::string& s)
{
    // Every byte up to and including the space, control characters too, counts as blank, and an
    // empty string is blank. The unsigned cast makes bytes above 0x7F non-blank.
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

// "[dd.mm.yyyy hh:mm:ss:zzz]" in local time.
std::string TimeStamp()
{
    timeval tv {};
    gettimeofday(&tv, nullptr);
    tm local {};
    localtime_r(&tv.tv_sec, &local);
    char buf[96];
    // tv_usec / 1000 turns microseconds into the three millisecond digits.
    std::snprintf(buf, sizeof buf, "[%02d.%02d.%04d %02d:%02d:%02d:%03d]", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return buf;
}

} // namespace

int SSLVersionFromText(const std::string& value)
{
    // find("") would return 0 and map an empty value to SSLv2, so an empty value is caught first
    // and gets the default.
    if (value.empty())
        return 2;
    // The upper-cased value is searched as a substring of the list, and its start position picks
    // the version: "tlsv1" starts at 19 and gives 3. "SSLV23" starts at 12, which has no case and
    // so gives the default 2. A fragment such as "SSLV" matches at 0 and gives 0, and a value not
    // found gives npos and also 2.
    const size_t at = std::string("SSLV2 SSLV3 SSLV23 TLSV1").find(UpperCase(value));
    switch (at) {
    case 0: return 0;
    case 6: return 1;
    case 19: return 3;
    default: return 2;
    }
}

const char* SSLVersionName(int version)
{
    // The inverse of SSLVersionFromText; any other number, including the -1 used when no context
    // exists, names SSLv23.
    switch (version) {
    case 0: return "SSLv2";
    case 1: return "SSLv3";
    case 3: return "TLSv1";
    default: return "SSLv23";
    }
}

int ProgressPercent(int stage, int blocks, int steps)
{
    // Blocks already sent count together with the stage. For example, stage 3 with 5 blocks and 17
    // steps gives done 7 and 7 * 100 / 17 = 41 percent. The 64-bit product keeps large block
    // counts from overflowing, and the result is capped at 100.
    const int done = stage + blocks - 1;
    if (done <= 0 || steps <= 0)
        return 0;
    const int percent = static_cast<int>(static_cast<int64_t>(done) * 100 / steps);
    return percent > 100 ? 100 : percent;
}

TCustomEFIPProtocol::TCustomEFIPProtocol(fw::TComponent* owner)
    : fw::TComponent(owner)
    , TSecuritySettings(0)
    , connection_(MakeConnection())
{
    // Events are attached only after connection_ has been made in the initialiser list.
    AttachConnectionEvents();
}

TCustomEFIPProtocol::~TCustomEFIPProtocol()
{
    // Only a progress form that this object created is freed here; a form that already existed is
    // left alone.
    if (createdProgressForm_)
        e3::FreeFormProgress();
    if (file_)
        std::fclose(file_);
    DiscardReceipt();
    if (connection_) {
        // The events are cleared before Abort, so the abort's completion reaches no handler of an
        // object that is being destroyed.
        connection_->SetEvents({});
        connection_->Abort();
    }
}

// --- properties --------------------------------------------------------------

void TCustomEFIPProtocol::SetServerURL(const std::string& v)
{
    settings_.url = v;
    Debug("ServerURL " + v);
}

void TCustomEFIPProtocol::SetBlobFile(const std::string& v)
{
    blobFile_ = v;
    const std::string folder = TempFolder();
    if (folder.empty())
        return;
    // The log name is the blob's file name with a .tmp extension, placed in the temp folder; for
    // example, a blob named return.xml gives return.tmp. With no temp folder, the earlier log name
    // stays.
    std::filesystem::path name = std::filesystem::path(v).filename();
    name.replace_extension(".tmp");
    logFileName_ = (std::filesystem::path(folder) / name).string();
}

std::string TCustomEFIPProtocol::GetSSLVersion() const
{
    const auto& hooks = CurrentSSLContextHooks();
    // Without a hook to read the current context, -1 is passed and the name falls back to SSLv23.
    return SSLVersionName(hooks.current ? hooks.current() : -1);
}

void TCustomEFIPProtocol::SetSSLVersion(const std::string& v)
{
    Debug("SetSSLVersion" + v);
    const auto& hooks = CurrentSSLContextHooks();
    // The context is rebuilt only when both hooks exist and a context is currently in place
    // (current() >= 0).
    if (hooks.current && hooks.recreate && hooks.current() >= 0)
        hooks.recreate(SSLVersionFromText(v));
}

std::string TCustomEFIPProtocol::GetTunnelProxyServer() const
{
    // The SSL flag decides whether the tunnel fields or the plain proxy fields are meant. Each
    // setter writes the chosen field and clears its twin, so only one of the pair holds a value.
    return settings_.ssl ? settings_.tunnelProxyServer : settings_.proxy;
}

void TCustomEFIPProtocol::SetTunnelProxyServer(const std::string& v)
{
    Debug("DebugExt SetTunnelProxyServer" + v);
    (settings_.ssl ? settings_.tunnelProxyServer : settings_.proxy) = v;
    (settings_.ssl ? settings_.proxy : settings_.tunnelProxyServer).clear();
}

std::string TCustomEFIPProtocol::GetTunnelProxyPort() const
{
    return settings_.ssl ? settings_.tunnelProxyPort : settings_.proxyPort;
}

void TCustomEFIPProtocol::SetTunnelProxyPort(const std::string& v)
{
    (settings_.ssl ? settings_.tunnelProxyPort : settings_.proxyPort) = v;
    (settings_.ssl ? settings_.proxyPort : settings_.tunnelProxyPort).clear();
}

std::string TCustomEFIPProtocol::GetTunnelProxyUsercode() const
{
    return settings_.ssl ? settings_.tunnelProxyUser : settings_.proxyUser;
}

void TCustomEFIPProtocol::SetTunnelProxyUsercode(const std::string& v)
{
    (settings_.ssl ? settings_.tunnelProxyUser : settings_.proxyUser) = v;
    (settings_.ssl ? settings_.proxyUser : settings_.tunnelProxyUser).clear();
}

std::string TCustomEFIPProtocol::GetTunnelProxyPassword() const
{
    return settings_.ssl ? settings_.tunnelProxyPassword : settings_.proxyPassword;
}

void TCustomEFIPProtocol::SetTunnelProxyPassword(const std::string& v)
{
    (settings_.ssl ? settings_.tunnelProxyPassword : settings_.proxyPassword) = v;
    (settings_.ssl ? settings_.proxyPassword : settings_.tunnelProxyPassword).clear();
}

void TCustomEFIPProtocol::SetCertIndex(int32_t v)
{
    certIndex_ = v;
    // A text copy is kept because SetupClientCertificate compares it with "-1" and overwrites it
    // with the chosen token index, leaving certIndex_ unchanged.
    certIndexText_ = std::to_string(v);
}

// --- actions -----------------------------------------------------------------

void TCustomEFIPProtocol::Reset()
{
    // Every flag and counter of a run is cleared, the state goes back to epNot, and any prefetched
    // division is dropped. ShowProgress(0) then resets the gauge.
    suspended_ = false;
    fatal_ = false;
    error_ = 0;
    lastMsg_.clear();
    firstErrorText_.clear();
    errorReported_ = false;
    goodByeText_.clear();
    goodBye_ = 0;
    stopped_ = false;
    sessionStatus_ = 0;
    sessionMessage_.clear();
    retryCounter_ = 0;
    terminated_ = false;
    blockCounter_ = 0;
    state_ = epNot;
    requestPending_ = false;
    next_ = {};
    ShowProgress(0);
}

void TCustomEFIPProtocol::Execute()
{
    Reset();
    // A blank name counts as size -1, and so does any negative size.
    const int64_t size = Blank(blobFile_) ? -1 : FileSize(blobFile_);
    if (size >= 0) {
        // Each full block is one step, plus 7 for the other stages; for example, 10000 bytes with
        // BlockSize 1000 gives 17. A block size of zero or less is treated as 1.
        stepCount_ = static_cast<int32_t>(size / (blockSize_ > 0 ? blockSize_ : 1)) + 7;
    } else {
        // Run is still entered after this error, so the exit event fires and reports it.
        SetFatal(-30002, MessageText(10, "blob file not found"));
        goodBye_ = 1;
    }
    Run();
}

void TCustomEFIPProtocol::Suspend()
{
    // Only the flag is set; the loop sees it on its next pass and returns, keeping state_ and
    // blockCounter_ for Resume.
    suspended_ = true;
}

void TCustomEFIPProtocol::Resume()
{
    // Unlike Execute, Resume does not call Reset, so the run continues from the saved state with
    // error_ and lastMsg_ kept.
    terminated_ = false;
    suspended_ = false;
    fatal_ = false;
    stopped_ = false;
    retryCounter_ = 0;
    Run();
}

void TCustomEFIPProtocol::Stop()
{
    // While the loop is running, it terminates the run once commandTimeOut_ seconds have passed
    // since stopTime_.
    stopTime_ = Now();
    stopped_ = true;
    // A suspended run has no loop, so Stop starts one directly at end_transaction to send the end
    // request.
    if (suspended_) {
        state_ = epEnd_transaction;
        Run();
    }
}

void TCustomEFIPProtocol::Terminate()
{
    // The loop checks terminated_ on its next pass and leaves. Clearing logWriting_ ends file
    // logging at once.
    CloseStreams();
    terminated_ = true;
    logWriting_ = false;
}

void TCustomEFIPProtocol::Free()
{
    // The run and its handlers still use this object: free it once the run
    // has returned.
    if (runDepth_ > 0) {
        freeAfterRun_ = true;
        return;
    }
    FreeComponent(this);
}

// --- the run -----------------------------------------------------------------

void TCustomEFIPProtocol::Run()
{
    // Run can be entered again from a handler it calls, for example Stop or Resume from an exit
    // handler, so runDepth_ counts the nesting that Free respects.
    ++runDepth_;
    if (!logFileName_.empty()) {
        // The log file is truncated at the start of each run.
        if (std::FILE* f = std::fopen(logFileName_.c_str(), "wb"))
            std::fclose(f);
        logWriting_ = true;
    }
    const bool ssl = settings_.ssl;
    Debug("<URL>" + settings_.url + "</URL>\r\n<ProxyServer>" + (ssl ? settings_.tunnelProxyServer : settings_.proxy) +
          "</ProxyServer>\r\n<ProxyPort>" + (ssl ? settings_.tunnelProxyPort : settings_.proxyPort) +
          "</ProxyPort>\r\n<ProxyUser>" + (ssl ? settings_.tunnelProxyUser : settings_.proxyUser) +
          "</ProxyUser>\r\n<ProxyPassword>*****</ProxyPassword>");

    // Changes against these saved values reset the retry counter and trigger a progress update.
    TCeFIPProtocolState savedState = state_;
    int32_t savedBlocks = blockCounter_;
    // A day back, so that the first waits are already over.
    retryTime_ = Now() - 24h;

    // SetupClientCertificate returns true on its own fatal paths after setting their error, so
    // -30001 is set only when no certificate is in place and no error was set.
    if (settings_.ssl && !SetupClientCertificate()) {
        SetFatal(-30001,
                 certificateRefusal_.empty() ? MessageText(11, "client certificate is missing") : certificateRefusal_);
        goodBye_ = 1;
    }

    if (fatal_) {
        // A fatal error found before the loop fires the error event only when enterSecurityPin_ is
        // set; otherwise only the exit event reports it.
        if (enterSecurityPin_)
            TriggerError(state_, error_, lastMsg_);
    } else {
        if (showProgress_)
            OpenProgressForm();
        ProcessMessages(0ms);
        while (!terminated_ && !suspended_ && !fatal_ && state_ != epClose) {
            activity_ = false;
            try {
                // No new step starts while a request is still out.
                if (!requestPending_) {
                    if (state_ != savedState)
                        retryCounter_ = 0;
                    // After a repetition, the step waits until more than recursiveTimeOut_ seconds
                    // have passed since retryTime_. For example, NoteRepetition at time t with
                    // RecursiveTimeOut 5 skips the step until after t + 5 seconds.
                    const bool waiting = retryCounter_ != 0 && !SecondsPassed(retryTime_, recursiveTimeOut_);
                    if (!waiting) {
                        if (state_ != savedState || blockCounter_ != savedBlocks) {
                            ShowProgress(state_);
                            savedState = state_;
                            savedBlocks = blockCounter_;
                        }
                        switch (state_) {
                        case epNot:
                            state_ = epBegin_transaction;
                            activity_ = true;
                            break;
                        case epBegin_transaction: SendBegin(); break;
                        case epSend_package_header:
                        // StepOf gives the transaction type of the current sending state, so one
                        // method serves both the header and the data divisions.
                        case epSend_WASP: SendPart(StepOf(state_)->transactionType); break;
                        case epGet_receipt:
                            // A receipt is asked for only after more than getStatusTimeOut_
                            // seconds since retryTime_.
                            if (SecondsPassed(retryTime_, getStatusTimeOut_))
                                SendReceiptRequest();
                            break;
                        case epEnd_transaction: SendEnd(); break;
                        default: SetFatal(-30010, MessageText(14, "Unknown command client protocol")); break;
                        }
                        // The time is updated on every pass that is not waiting, even when no
                        // request was sent.
                        lastRequestTime_ = Now();
                    }
                }
                // A stopped run is given commandTimeOut_ seconds to finish before it is forced to
                // terminate.
                if (stopped_ && SecondsPassed(stopTime_, commandTimeOut_))
                    terminated_ = true;
                // When an end request gets no answer within requestTimeOut_, the run closes; a
                // nonzero goodBye_ is then raised as the error, with goodByeText_.
                if (state_ == epEnd_transaction && requestPending_ &&
                    SecondsPassed(lastRequestTime_, requestTimeOut_)) {
                    state_ = epClose;
                    if (goodBye_ != 0)
                        SetFatal(goodBye_, goodByeText_);
                }
                if (requestPending_)
                    PrepareNextDivision();
                // Waits for the socket instead of sleeping blindly, so a reply
                // is handled as soon as it is in.
                ProcessMessages(activity_ ? 0ms : 10ms);
                // A fatal error makes the loop condition fail, so the error event fires once for
                // it.
                if (fatal_)
                    TriggerError(state_, error_, lastMsg_);
            } catch (const EHttpException& e) {
                lastMsg_ = e.what();
                ConnectionException(e.what());
            }
        }
    }

    if (e3::TFormProgress* form = e3::FormProgress())
        form->Hide();
    // Only a fatal run closes the blob and receipt; a suspended run keeps them for Resume.
    if (fatal_)
        CloseStreams();
    ProcessMessages(0ms);
    // The exit event fires at the end of every run, including runs that failed before the loop.
    TriggerExit();
    // The run is over: the completion of the aborted request is not one of
    // its replies.
    if (connection_) {
        // runEnding_ is set only while this Abort runs, so the connection's handlers can tell this
        // abort apart from a reply.
        runEnding_ = true;
        connection_->Abort();
        runEnding_ = false;
    }
    // Clearing the pending flag lets a later Resume send its step anew.
    requestPending_ = false;
    logWriting_ = false;
    commandLines_.clear();

    --runDepth_;
    // Deferred Free calls take effect only when the outermost run returns.
    if (runDepth_ == 0 && freeAfterRun_) {
        freeAfterRun_ = false;
        FreeComponent(this);
    }
}

bool TCustomEFIPProtocol::SetupClientCertificate()
{
    const ClientCertificateHooks& hooks = CurrentClientCertificateHooks();
    // The return value is true when a certificate is in place or a fatal error has already been
    // set, and false only for a plain missing certificate. This path returns true so that Run
    // keeps -30015 instead of -30001.
    if (!connection_ || (hooks.initSSL && !hooks.initSSL())) {
        // Without an SSL layer there is no library to put a certificate in.
        SetFatal(-30015, MessageText(1, "OpenSSL library initialisation failed."));
        goodBye_ = 1;
        return true;
    }
    // Errors are shown through the hook when it exists, otherwise as a user message, and never
    // when hidden_ is set.
    const auto showError = [this, &hooks](const std::string& text) {
        if (hidden_)
            return;
        if (hooks.showError)
            hooks.showError(MessageText(100, "Error"), text);
        else
            u3::CurrentUserMessages().ShowMessage(text);
    };
    certificateInPlace_ = false;
    certificateRefusal_.clear();
    std::string subject, issuer;
    if (softwareSecurity_) {
        // The password prompt is skipped for a blank key file, and when a password was entered at
        // level 0. A declined prompt returns false with no error shown.
        if (!Blank(softwareKeyFileName_) && !(enterSecurityPassword_ && securityPasswordLevel_ == 0) &&
            hooks.askKeyFilePassword &&
            !hooks.askKeyFilePassword(softwareKeyFileName_, securityPassword_, enterSecurityPassword_))
            return false;
        if (!Blank(softwareKeyFileName_))
            certificateInPlace_ =
                connection_->UseKeyFile(softwareKeyFileName_, securityPassword_, subject, issuer, certificateRefusal_);
        if (!certificateInPlace_)
            showError(
                (certificateRefusal_.empty() ? MessageText(2, "client certificate is missing") : certificateRefusal_) +
                " " + softwareKeyFileName_);
    } else {
        try {
            // The certificate list and chooser are used unless a PIN was entered at level 0. They
            // are also used only when no index has been chosen yet ("-1") or the PIN level is
            // nonzero.
            if (!(enterSecurityPin_ && securityPinLevel_ == 0) && (certIndexText_ == "-1" || securityPinLevel_ != 0)) {
                const std::string list = hooks.getSmartCardCertList ? hooks.getSmartCardCertList() : std::string();
                // An empty list is treated as a failed token layer, and the index is reset so that
                // the next run chooses again.
                if (list.empty()) {
                    SetFatal(-30016, MessageText(3, "PKCS11 library initialisation failed."));
                    goodBye_ = 1;
                    certIndexText_ = "-1";
                    return true;
                }
                // Without a chooser, or when the choice is cancelled (negative), or when the PIN
                // prompt is refused, the index goes back to "-1" and no token certificate is
                // tried.
                const int index = hooks.chooseCertificate ? hooks.chooseCertificate(list) : -1;
                bool chosen = index >= 0;
                if (chosen) {
                    certIndexText_ = std::to_string(index);
                    chosen = !hooks.askTokenPin || hooks.askTokenPin(index, enterSecurityPin_, securityPin_);
                }
                if (!chosen)
                    certIndexText_ = "-1";
            }
            if (certIndexText_ != "-1") {
                const TokenCertificateResult token = hooks.useTokenCertificate
                    ? hooks.useTokenCertificate(std::atoi(certIndexText_.c_str()), securityPin_)
                    : TokenCertificateResult();
                switch (token.outcome) {
                case TokenCertificateResult::InPlace:
                    certificateInPlace_ = true;
                    subject = token.subject;
                    issuer = token.issuer;
                    break;
                case TokenCertificateResult::NoTokens:
                    showError(MessageText(5, "error get certificates from PKCS11"));
                    break;
                case TokenCertificateResult::NotFound: {
                    // Only the first "%s" in the possibly translated text is replaced with the key
                    // id.
                    std::string text = MessageText(6, "Could not found certificate key_id - %s or PIN wrong");
                    const auto mark = text.find("%s");
                    if (mark != std::string::npos)
                        text.replace(mark, 2, token.keyId);
                    showError(text);
                    break;
                }
                case TokenCertificateResult::Expired:
                    showError(MessageText(55,
                                          "User certificate appears to have expired. Please contact VTQ "
                                          "customer services."));
                    break;
                }
            }
        } catch (const std::exception& e) {
            // A failure inside the token layer ends the run like an absent
            // token layer, with the layer's own words.
            SetFatal(-30016, e.what());
            goodBye_ = 1;
            return true;
        }
    }
    if (certificateInPlace_) {
        // The subject is cut to 256 characters for the log.
        Debug("<Client sertificate>\r\n  <Subject>\r\n    " + subject.substr(0, 256) +
              "\r\n  </Subject>\r\n  <Issuer>\r\n    " + issuer + "\r\n  </Issuer>\r\n</Client sertificate>\r\n");
        return true;
    }
    Debug("Error: Client certificate is missing " + softwareKeyFileName_ +
          (certificateRefusal_.empty() ? std::string() : " (" + certificateRefusal_ + ")"));
    return false;
}

void TCustomEFIPProtocol::ProcessMessages(std::chrono::milliseconds maxWait)
{
    // With a connection, the wait ends as soon as the socket has work; without one, it is a plain
    // sleep. Either way, queued messages are handled afterwards.
    if (connection_)
        connection_->Poll(maxWait);
    else if (maxWait.count() > 0)
        u3::CurrentPollClock().Sleep(maxWait);
    fw::DrainMessageQueue();
}

void TCustomEFIPProtocol::CloseStreams()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    next_ = {};
    // The receipt is discarded without Commit, so its temporary file is never renamed into place.
    DiscardReceipt();
    // A kept-alive connection stays open. closingStreams_ marks the completion of this Abort for
    // the connection's handlers.
    if (!settings_.keepAlive && connection_) {
        closingStreams_ = true;
        connection_->Abort();
        closingStreams_ = false;
    }
}

void TCustomEFIPProtocol::SetFatal(int32_t error, const std::string& msg)
{
    // Only the error is recorded here; Run reports it through TriggerError and TriggerExit.
    error_ = error;
    lastMsg_ = msg;
    fatal_ = true;
}

void TCustomEFIPProtocol::NoteRepetition(const std::string& detail)
{
    // This starts the wait that Run measures with recursiveTimeOut_ before repeating the step.
    retryTime_ = Now();
    ++retryCounter_;
    Debug("ignore error: recursive counter " + std::to_string(retryCounter_) + "\r\n" + detail);
}

void TCustomEFIPProtocol::ShowProgress(int stage)
{
    if (!showProgress_)
        return;
    Debug("\r\ninicio ProcProgress");
    progressStage_ = stage;
    // The percent uses the current block counter, so it moves with every division even when the
    // stage stays the same.
    progressPercent_ = ProgressPercent(stage, blockCounter_, stepCount_);
    if (e3::TFormProgress* form = e3::FormProgress()) {
        static const char* const stageTexts[] = {
            "Contacting Server", "Beginning Submission", "Sending Package Header", "Sending Data",
            "Receiving Receipt", "Checking Receipt",     "Ending Submission",      "Submission Successfully Completed",
        };
        form->Gauge->SetProgress(progressPercent_);
        form->lblPercent->SetText(std::to_string(progressPercent_) + "%");
        // The stage is bounds-checked against the eight texts, whose message ids run from 31 to
        // 38.
        if (stage >= 0 && stage < 8)
            form->GroupBox->SetText(MessageText(31 + stage, stageTexts[stage]));
        fw::DrainMessageQueue();
        fw::DrainMessageQueue();
    }
    Debug("\r\nfinal ProcProgress");
}

void TCustomEFIPProtocol::OpenProgressForm()
{
    // Without a GUI (a batch run) there is no window to show.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // An existing form is reused; only a form created here is marked for freeing in the
    // destructor.
    e3::TFormProgress* form = e3::FormProgress();
    if (!form) {
        form = e3::CreateFormProgress();
        createdProgressForm_ = true;
        form->SetCaption(MessageText(12, "Progress ..."));
        form->spbCancel->SetText(MessageText(13, "Cancel"));
        // A button that never takes the focus draws no focus frame.
        form->spbCancel->Widget()->setFocusPolicy(Qt::NoFocus);
        form->Hide();
    }
    // The guard lets a Cancel click that arrives after this object is gone do nothing.
    form->OnCancel = [self = fw::Guard<TCustomEFIPProtocol>(this)](fw::TObject*) {
        if (TCustomEFIPProtocol* protocol = self.get())
            protocol->Terminate();
    };
    form->Show();
}

void TCustomEFIPProtocol::Debug(const std::string& text)
{
    // The handler gets every text, even when no log file is being written.
    if (OnEFIPDebug)
        OnEFIPDebug(this, text);
    if (!logWriting_ || logFileName_.empty())
        return;
    std::lock_guard<std::mutex> lock(LogLock());
    // The file is opened and closed for each entry, so each entry reaches the file before Debug
    // returns.
    if (std::FILE* f = std::fopen(logFileName_.c_str(), "ab")) {
        const std::string entry = "\r\n" + TimeStamp() + "\r\n" + text + "\r\n";
        std::fwrite(entry.data(), 1, entry.size(), f);
        std::fclose(f);
    }
}

void TCustomEFIPProtocol::TriggerError(int32_t state, int32_t error, const std::string& msg)
{
    // Only the first error's text is kept, so later errors log their own code together with that
    // first text.
    if (!errorReported_) {
        errorReported_ = true;
        firstErrorText_ = msg;
    }
    Debug("<EFIP Error:>\r\nError Code: " + std::to_string(error) + "\r\n" + firstErrorText_ +
          "\r\n</EFIP Error:>\r\n");
    if (OnEFIPError)
        OnEFIPError(this, state, error, firstErrorText_);
}

void TCustomEFIPProtocol::TriggerExit()
{
    // Each end reason is one bit: suspended 1, stopped 2, terminated 4. For example, a stop that
    // timed out into termination gives 6.
    const int32_t stateExit = (suspended_ ? 1 : 0) + (stopped_ ? 2 : 0) + (terminated_ ? 4 : 0);
    Debug("TriggerExit");
    if (error_ + stateExit + goodBye_ == 0)
        Debug("Your Application filing has been completed.");
    if (OnEFIPExit)
        OnEFIPExit(this, state_, error_, errorReported_ ? firstErrorText_ : lastMsg_, stateExit, goodBye_);
}

TCustomEFIPProtocol::Clock::time_point TCustomEFIPProtocol::Now() const
{
    return u3::CurrentPollClock().Now();
}

bool TCustomEFIPProtocol::SecondsPassed(Clock::time_point since, int32_t seconds) const
{
    // The comparison is strict, so a limit of 5 seconds needs more than 5 seconds to pass.
    return Now() - since > std::chrono::seconds(seconds);
}

// --- sending -----------------------------------------------------------------

void TCustomEFIPProtocol::Post(std::string body)
{
    if (!connection_)
        throw EHttpException("No HTTP client");
    // A body shorter than the header is padded with zeros, so the header always fits at its front.
    if (body.size() < kHeaderSize)
        body.resize(kHeaderSize);
    // The current header is written over the first kHeaderSize bytes of the body, so every request
    // starts with request_.
    request_.Bytes().copy(body.data(), kHeaderSize);
    requestPending_ = true;
    activity_ = true;
    // If the connection's Post throws, the pending flag is cleared again so that the loop can try
    // the step once more.
    u3::ScopeFail failed {[this] { requestPending_ = false; }};
    connection_->Post(settings_, std::move(body));
}

void TCustomEFIPProtocol::SendBegin()
{
    Debug("\r\ninicio begin transaction");
    Debug("\r\nSend command:  begin_transaction");
    request_.Set(field::transaction_type, "pbeg");
    request_.Fill(field::division_hash);
    request_.Fill(field::transaction_id);
    request_.Fill(field::total_bytes);
    request_.Fill(field::division_length);
    request_.Fill(field::division_offset);
    request_.Seal();
    // A session that is still up (a repeated "pbeg" on a kept connection)
    // will not report itself again.
    connected_ = connection_ && connection_->Connected();
    Post();
    Debug("\r\nfinal begin transaction");
}

void TCustomEFIPProtocol::SendPart(const char* type)
{
    // Sending data needs the open blob file; without it the run fails with -30004.
    if (!file_) {
        SetFatal(-30004, MessageText(24, "Can't write data into connection output stream"));
        return;
    }
    const bool header = state_ == epSend_package_header;
    if (header)
        Debug("\r\ninicio send packageheader");
    divisionLength_ = DivisionLength(blockSize_, fileSize_, offset_);
    Debug("\r\nSend command:  " + std::string(StepOf(state_)->logName) + "  " + std::to_string(fileSize_) + "  " +
          std::to_string(offset_) + "  " + std::to_string(divisionLength_));
    Debug("\r\ninicio sendpart");
    EFIPHeader made;
    std::string body;
    if (!MakeDivision(type, made, body)) {
        SetFatal(-30004, MessageText(24, "Can't write data into connection output stream"));
        return;
    }
    request_ = made;
    // Only a first attempt counts as a new block, so repetitions do not move the progress on
    // twice.
    if (retryCounter_ == 0)
        ++blockCounter_;
    Debug(DumpHeader(request_));
    Post(std::move(body));
    Debug("\r\nfinal sendpart");
    if (header)
        Debug("\r\nfinal send package header");
}

bool TCustomEFIPProtocol::MakeDivision(const char* type, EFIPHeader& header, std::string& body)
{
    // The length is computed from the same three values as in SendPart, so the header and body
    // agree with divisionLength_.
    const int64_t length = DivisionLength(blockSize_, fileSize_, offset_);
    header = request_;
    header.Set(field::transaction_type, type);
    header.SetNumber(field::division_length, length);
    header.SetNumber(field::division_offset, offset_);
    const size_t size = kHeaderSize + static_cast<size_t>(length);
    // A prefetched division is taken only when its state, offset, size and its header bytes from
    // kHashedFrom onwards all match. In that case its already sealed header replaces the one just
    // built.
    if (next_.state == state_ && next_.offset == offset_ && next_.body.size() == size &&
        next_.header.Bytes().substr(kHashedFrom) == header.Bytes().substr(kHashedFrom)) {
        header = next_.header;
        body = std::move(next_.body);
        next_ = {};
        return true;
    }
    // The division is read straight into its place behind the header.
    body.assign(size, '\0');
    if (!ReadAt(fileno(file_), offset_, body.data() + kHeaderSize, static_cast<size_t>(length)))
        return false;
    // The header is sealed over the division's data bytes, not over the header region.
    header.Seal(std::string_view(body).substr(kHeaderSize));
    return true;
}

void TCustomEFIPProtocol::PrepareNextDivision()
{
    // Prefetching starts only in a sending state, and only once the current request has been fully
    // sent.
    if (!file_ || (state_ != epSend_package_header && state_ != epSend_WASP) || !connection_ ||
        !connection_->RequestSent())
        return;
    const int64_t offset = offset_ + divisionLength_;
    // For example, offset_ 0, divisionLength_ 4096 and fileSize_ 10000 prefetch at 4096. An offset
    // at or past the end, or one already prefetched, is skipped.
    if (offset >= fileSize_ || (next_.state == state_ && next_.offset == offset))
        return;
    // Made as SendPart will make it once the reply has moved offset_ on.
    const int64_t current = offset_;
    offset_ = offset;
    NextDivision next;
    if (MakeDivision(StepOf(state_)->transactionType, next.header, next.body)) {
        next.state = state_;
        next.offset = offset;
        next_ = std::move(next);
    }
    // offset_ is restored whether or not the read worked, so the division in flight keeps its
    // offset.
    offset_ = current;
}

void TCustomEFIPProtocol::SendReceiptRequest()
{
    Debug("\r\nSend command:  get_receipt");
    request_.Set(field::transaction_type, "prct");
    request_.Fill(field::division_hash);
    request_.Fill(field::total_bytes);
    // On a repeated attempt, the division code carries kRcRetry and the application code is
    // cleared.
    if (retryCounter_ > 0) {
        request_.SetHexWord(field::division_RC, kRcRetry);
        request_.SetHexWord(field::application_RC, 0);
    }
    request_.Seal();
    Debug(DumpHeader(request_));
    // The repeat mark goes with this request only.
    struct ResetMark {
        EFIPHeader& request;
        // The destructor also runs when Post throws, so the mark is cleared on both paths.
        ~ResetMark() { request.SetHexWord(field::division_RC, 0); }
    } resetMark {request_};
    Post();
}

void TCustomEFIPProtocol::SendEnd()
{
    Debug("\r\nSend command:  end_transaction");
    request_.Set(field::transaction_type, "pend");
    request_.Fill(field::division_hash);
    request_.Fill(field::total_bytes);
    request_.Fill(field::division_length);
    request_.Fill(field::division_offset);
    // Only the low 16 bits of goodBye_ go into the application code; for example, 1 is sent as
    // 0x0001.
    request_.SetHexWord(field::application_RC, static_cast<uint16_t>(goodBye_ & 0xFFFF));
    request_.Seal();
    Debug(DumpHeader(request_));
    Post();
}

bool TCustomEFIPProtocol::OpenFile(const std::string& name)
{
    // Any prefetched division came from the previous file and is dropped.
    next_ = {};
    if (file_)
        std::fclose(file_);
    // The "e" mode flag of the GNU C library opens the file close-on-exec.
    file_ = std::fopen(name.c_str(), "rbe");
    return file_ != nullptr;
}

bool TCustomEFIPProtocol::CreateReceipt()
{
    DiscardReceipt();
    receiptOffset_ = 0;
    receiptTotal_ = 0;
    if (Blank(receiptFile_))
        return false;
    auto temp = std::make_unique<u3::AtomicFile>(receiptFile_);
    // The receipt is the user's document: a new one gets the mode the user
    // gives every new file, a replaced one keeps the mode it had.
    if (!temp->IsOpen() || !temp->KeepModeOr(0666 & ~CurrentUmask()))
        return false;
    // The stream writes through its own handle; the temporary file keeps its
    // handle for the flush and rename.
    const int fd = ::fcntl(temp->Handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    receipt_ = fdopen(fd, "w+b");
    if (!receipt_) {
        ::close(fd);
        return false;
    }
    receiptTemp_ = std::move(temp);
    return true;
}

void TCustomEFIPProtocol::DiscardReceipt()
{
    // With no receipt open, this does nothing, so it can be called from the destructor and from
    // CloseStreams alike.
    if (!receipt_)
        return;
    std::fclose(receipt_);
    receipt_ = nullptr;
    receiptTemp_.reset();
}

bool TCustomEFIPProtocol::FinishReceipt()
{
    // Callers must have an open receipt. Commit is tried only when closing the stream succeeded,
    // and the temporary file is released either way.
    const bool written = std::fclose(receipt_) == 0;
    receipt_ = nullptr;
    const bool ok = written && receiptTemp_->Commit();
    receiptTemp_.reset();
    return ok;
}

// --- published tables ----------------------------------------------------------

const fw::TClassInfo& TCustomEFIPProtocol::StaticClass()
{
    // The base class publishes no rows of its own.
    static const fw::TClassInfo info {"TCustomEFIPProtocol", &fw::TComponent::StaticClass(), {}};
    return info;
}

const fw::TClassInfo& Te3EFIPProtocol::StaticClass()
{
    using C = TCustomEFIPProtocol;
    namespace p = fw::prop;
    // The proxy properties read and write the tunnel or plain proxy fields according to SSL at the
    // time of access, so SSL should be set first.
    static const fw::TClassInfo info {
        "Te3EFIPProtocol",
        &TCustomEFIPProtocol::StaticClass(),
        fw::TRows<Te3EFIPProtocol> {
            p::String("ServerURL", &C::GetServerURL, &C::SetServerURL),
            p::String("HeaderFile", &C::GetHeaderFile, &C::SetHeaderFile),
            p::String("BlobFile", &C::GetBlobFile, &C::SetBlobFile),
            p::String("ReceiptFile", &C::GetReceiptFile, &C::SetReceiptFile),
            p::Integer("BlockSize", &C::GetBlockSize, &C::SetBlockSize),
            p::Integer("RequestTimeOut", &C::GetRequestTimeOut, &C::SetRequestTimeOut),
            p::Integer("CommandTimeOut", &C::GetCommandTimeOut, &C::SetCommandTimeOut),
            p::Integer("GetStatusTimeOut", &C::GetGetStatusTimeOut, &C::SetGetStatusTimeOut),
            p::Integer("RecursiveCount", &C::GetRecursiveCount, &C::SetRecursiveCount),
            p::Integer("RecursiveTimeOut", &C::GetRecursiveTimeOut, &C::SetRecursiveTimeOut),
            p::Boolean("ShowProgress", &C::GetShowProgress, &C::SetShowProgress),
            p::Boolean("Hidden", &C::GetHidden, &C::SetHidden),
            p::Boolean("SSL", &C::GetSSL, &C::SetSSL),
            p::String("SSLVersion", &C::GetSSLVersion, &C::SetSSLVersion),
            p::Boolean("KeepAlive", &C::GetKeepAlive, &C::SetKeepAlive),
            p::String("HTTPVersion", &C::GetHTTPVersion, &C::SetHTTPVersion),
            p::String("AcceptLanguage", &C::GetAcceptLanguage, &C::SetAcceptLanguage),
            p::Boolean("ProxyResolveHost", &C::GetProxyResolveHost, &C::SetProxyResolveHost),
            p::String("TunnelProxyServer", &C::GetTunnelProxyServer, &C::SetTunnelProxyServer),
            p::String("TunnelProxyPort", &C::GetTunnelProxyPort, &C::SetTunnelProxyPort),
            p::String("TunnelProxyUsercode", &C::GetTunnelProxyUsercode, &C::SetTunnelProxyUsercode),
            p::String("TunnelProxyPassword", &C::GetTunnelProxyPassword, &C::SetTunnelProxyPassword),
            submission::SecuritySettingsRows<C>(),
            p::Integer("CertIndex", &C::GetCertIndex, &C::SetCertIndex),
            p::Integer("CertType", &C::GetCertType, &C::SetCertType),
            p::Enum("EFIPProtocolState", EFIPProtocolStateType, &C::GetEFIPProtocolState, &C::SetEFIPProtocolState),
            p::Integer("Error", &C::GetError, &C::SetError),
            p::String("LastMsg", &C::GetLastMsg, &C::SetLastMsg),
            p::Integer("GoodBye", &C::GetGoodBye, &C::SetGoodBye),
            p::Boolean("Suspended", &C::GetSuspended, &C::SetSuspended),
            p::Boolean("Terminated", &C::GetTerminated, &C::SetTerminated),
            p::Integer("SessionStatus", &C::GetSessionStatus, &C::SetSessionStatus),
            p::String("SessionMessage", &C::GetSessionMessage, &C::SetSessionMessage),
            p::String("ServerVersion", &C::GetServerVersion, &C::SetServerVersion),
            p::Event("OnEFIPDebug", DebugDisplayType, &C::OnEFIPDebug),
            p::Event("OnEFIPError", ProtocolErrorType, &C::OnEFIPError),
            p::Event("OnEFIPExit", ProtocolExitType, &C::OnEFIPExit),
            p::Event("OnEFIPReceipt", ProtocolReceiptType, &C::OnEFIPReceipt),
            p::Event("OnEFIPWaitRequest", ProtocolWaitType, &C::OnEFIPWaitRequest),
            p::Event("OnEFIPWaitCommand", ProtocolWaitType, &C::OnEFIPWaitCommand),
        },
    };
    return info;
}

const fw::TClassInfo& Te3_EFIPProtocol::StaticClass()
{
    using C = TCustomEFIPProtocol;
    namespace p = fw::prop;
    // These rows add the run actions on top of the published properties, and the factory lets this
    // class be created by name.
    static const fw::TClassInfo info {
        "Te3_EFIPProtocol",
        &Te3EFIPProtocol::StaticClass(),
        fw::TRows<Te3_EFIPProtocol> {
            p::BoolAction("_Execute", &C::Execute),
            p::BoolAction("_Resume", &C::Resume),
            p::BoolAction("_Suspend", &C::Suspend),
            p::BoolAction("_Stop", &C::Stop),
            p::BoolAction("_Terminate", &C::Terminate),
            p::BoolAction("_Free", &C::Free),
        },
        fw::MakeFactory<Te3_EFIPProtocol>(),
    };
    return info;
}

} // namespace efip
