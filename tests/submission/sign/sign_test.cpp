// The signing component as the engine drives it: made by class name,
// configured through published properties, run through its actions.
#include "submission/sign/Sign.h"

#include "client/submission/SignRegistration.h"

#include "client/forms/ClassRegistry.h"
#include "client/road/EventList.h"
#include "client/forms/FrmPin.h"
#include "e3/display/Label.h"
#include "e3/edits/UnicodeEdit.h"
#include "platform/SmartCardChecker.h"
#include "submission/crypto/Crypto.h"
#include "support/ChildProcess.h"
#include "support/ProcessHooksGuard.h"
#include "support/TempDir.h"
#include "u3/Base64.h"
#include "u3/CommandLine.h"
#include "u3/Files.h"
#include "u3/ProcUtils.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace submission;
using e3test::ReadWholeFile;

// Path of a helper program built with the project; StartChecker launches it with a certificate
// list, and it answers the component's smart card requests.
const std::string kStandIn = std::string(E3_BUILD_DIR) + "/tools/scard-standin/SCard";

// Records what the component's events reported: how often each fired, plus the last error flag and
// list. Tests reset it with events_ = {} before each step they count.
struct Events {
    int certificateLists = 0;
    int signs = 0;
    std::vector<int32_t> checkPins;
    bool error = false;
    std::string certList;
};

class SignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // XDG_RUNTIME_DIR is pointed at a fresh folder for this test. The old value is kept so
        // TearDown can restore it, or unset the variable when there was none.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            oldRuntimeDir_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.str().c_str(), 1);
        u3::SetExeNameOverride(Path("filingclient"));
        CryptoSettings() = CryptoReporting {};

        // The classes must be registered before the component can be made by name. It is created
        // as Te3Sign and reports Te3_Sign as its class name.
        RegisterSignClasses();
        sign_.reset(client::CreateComponentByClassName("Te3Sign", nullptr));
        ASSERT_TRUE(sign_);
        ASSERT_EQ(sign_->ClassName(), "Te3_Sign");
        auto* s = static_cast<TCustomSign*>(sign_.get());
        // Event handlers are set on the TCustomSign behind the component pointer, and each stores
        // what the component reported in events_.
        s->OnCertificateList = [this](fw::TObject*, bool error, const std::string& list) {
            ++events_.certificateLists;
            events_.error = error;
            events_.certList = list;
        };
        s->OnSign = [this](fw::TObject*, bool error) {
            ++events_.signs;
            events_.error = error;
        };
        s->OnCheckPin = [this](fw::TObject*, int32_t error) { events_.checkPins.push_back(error); };

        // The password form is answered from a script: a typed password, or
        // nothing for Cancel. A question the test did not expect fails it.
        SignHooks hooks = CurrentSignHooks();
        // Each question takes the front of answers_. A string is typed and counted as entered;
        // std::nullopt is Cancel and leaves entered false. The return value equals entered, and
        // every question adds its key file to askedFor_, where tests count the questions.
        hooks.askKeyFilePassword = [this](const std::string& keyFile, std::string& password, bool& entered) {
            askedFor_.push_back(keyFile);
            entered = false;
            if (answers_.empty()) {
                ADD_FAILURE() << "the password was asked for " << keyFile;
                return false;
            }
            const std::optional<std::string> answer = answers_.front();
            answers_.erase(answers_.begin());
            if (answer) {
                password = *answer;
                entered = true;
            }
            return entered;
        };
        SetSignHooks(std::move(hooks));
    }
    void TearDown() override
    {
        // The checker connection is closed before its process is ended, and the component is
        // released before the environment variable goes back.
        platform::CloseSmartCardChecker();
        if (checker_ > 0)
            u3::TerminateProcessExecute(checker_, false);
        sign_.reset();
        if (oldRuntimeDir_)
            ::setenv("XDG_RUNTIME_DIR", oldRuntimeDir_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

    // Writes a published property or action the way the engine does.
    void Set(const std::string& name, const fw::PropValue& value)
    {
        const fw::TPropInfo* p = sign_->ClassType().FindProperty(name);
        // ASSERT_NE inside a helper returns only from Set, so a missing property fails the test
        // while the caller runs on.
        ASSERT_NE(p, nullptr) << name;
        p->set(*sign_, value);
    }
    // Text and Flag use std::get, which throws std::bad_variant_access if the property holds
    // another alternative. Flag treats any nonzero integer as true.
    fw::PropValue Get(const std::string& name) { return sign_->ClassType().FindProperty(name)->get(*sign_); }
    std::string Text(const std::string& name) { return std::get<std::string>(Get(name)); }
    bool Flag(const std::string& name) { return std::get<int64_t>(Get(name)) != 0; }

    // The file to sign holds `content`; the signature goes beside it.
    void SignInto(const std::string& content, const std::string& out = "in.p7s")
    {
        // Rewrites in.txt on every call; the signature name defaults to in.p7s beside it.
        dir_.write("in.txt", content);
        Set("InFileName", Path("in.txt"));
        Set("OutFileName", Path(out));
    }

    void MakeKeyFile()
    {
        // Makes a fresh self-signed certificate in a legacy-encrypted PKCS#12 file with the
        // password secret. The ASSERTs end only MakeKeyFile, so callers go on even if openssl
        // failed.
        ASSERT_EQ(e3test::RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                      Path("key.pem"), "-out", Path("cert.pem"), "-subj", "/CN=Signer", "-days", "30"})
                      .first,
                  0);
        ASSERT_EQ(e3test::RunProgram({"openssl", "pkcs12", "-export", "-legacy", "-in", Path("cert.pem"), "-inkey",
                                      Path("key.pem"), "-out", Path("key.p12"), "-passout", "pass:secret"})
                      .first,
                  0);
        // These settings choose the key file over a smart card. As WhenThePasswordIsAsked shows,
        // with the password marked as entered and at level 0, no question is asked at all.
        Set("SoftwareSecurity", int64_t {1});
        Set("SoftwareKeyFileName", Path("key.p12"));
        // The engine gives the password and wants it used without a question.
        Set("SecurityPassword", std::string("secret"));
        Set("EnterSecurityPassword", int64_t {1});
        Set("SecurityPasswordLevel", int64_t {0});
    }

    ::testing::AssertionResult StartChecker(const std::string& list)
    {
        // checker_ stays 0 when the program could not be started, and TearDown ends a process only
        // for a nonzero id. The loop then polls every 10 ms, for up to 15 seconds, until the
        // platform reports the checker running.
        checker_ = u3::StartCommandLine(u3::JoinCommandLine({kStandIn, "--list", list}));
        if (checker_ == 0)
            return ::testing::AssertionFailure() << "could not start " << kStandIn;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (!platform::SmartCardCheckerRunning()) {
            if (std::chrono::steady_clock::now() > deadline)
                return ::testing::AssertionFailure() << "the stand-in never answered";
            std::this_thread::sleep_for(10ms);
        }
        return ::testing::AssertionSuccess();
    }

    const e3test::ProcessHooksGuard hooks_;
    e3test::TempDir dir_;
    e3test::TempDir runtime_;
    // Made by class name in SetUp and released in TearDown; the tests reach it only through its
    // published properties.
    std::unique_ptr<fw::TComponent> sign_;
    Events events_;
    uint32_t checker_ = 0;
    std::vector<std::optional<std::string>> answers_; // for the password form
    std::vector<std::string> askedFor_;               // key files it was asked for

private:
    // Empty when XDG_RUNTIME_DIR was unset before the test.
    std::optional<std::string> oldRuntimeDir_;
};

TEST_F(SignTest, PublishesItsDefaults)
{
    // CertIndex defaults to -1, and SecurityPKCS11Index shows the same value as text; setting
    // CertIndex to 3 below makes it "3".
    EXPECT_EQ(std::get<int64_t>(Get("CertIndex")), -1);
    EXPECT_EQ(Text("SecurityPKCS11Index"), "-1");
    EXPECT_EQ(std::get<int64_t>(Get("Tipo")), 1);
    EXPECT_EQ(std::get<int64_t>(Get("SecurityPasswordLevel")), 1);
    EXPECT_TRUE(Flag("AtivaScard"));
    EXPECT_FALSE(Flag("SoftwareSecurity"));
    Set("CertIndex", int64_t {3});
    EXPECT_EQ(Text("SecurityPKCS11Index"), "3");
    // Actions take whatever the engine writes.
    for (const char* action :
         {"_GetCertificates", "_Sign", "_CheckPin", "_TestPassword", "_OpenScard", "_CloseSession"})
        EXPECT_TRUE(sign_->ClassType().FindProperty(action)) << action;
    // Even without a checker, writing "True" to _CheckPin raises OnCheckPin once with error 0.
    Set("_CheckPin", std::string("True"));
    EXPECT_EQ(events_.checkPins, std::vector<int32_t>({0}));
}

TEST_F(SignTest, SignsWithAKeyFileAndWritesTheBase64CopyOnlyOnSuccess)
{
    MakeKeyFile();
    std::string content = "to be signed\n";
    // The zero byte is a single char, so it is added apart from the string literal.
    content += '\0';
    SignInto(content);
    Set("Base64", int64_t {1});
    Set("Base64FileName", Path("in.b64"));

    Set("_Sign", std::string("1"));
    EXPECT_EQ(events_.signs, 1);
    EXPECT_FALSE(events_.error);
    EXPECT_FALSE(Flag("Error"));
    const std::string signature = ReadWholeFile(Path("in.p7s"));
    ASSERT_FALSE(signature.empty());
    // The Base64 file holds the encoding of the whole signature file, as u3::StringToBase64 gives
    // it.
    EXPECT_EQ(ReadWholeFile(Path("in.b64")), u3::StringToBase64(signature));

    // A wrong password: OnSign still comes (with the default of raising
    // crypto failures), Error and ErrorMessage say why, no Base64 copy.
    std::filesystem::remove(Path("in.b64"));
    // in.b64 was removed just above, so its absence after this run shows that the failed signature
    // wrote no copy.
    Set("SecurityPassword", std::string("wrong"));
    Set("_Sign", std::string("1"));
    EXPECT_EQ(events_.signs, 2);
    EXPECT_TRUE(events_.error);
    EXPECT_TRUE(Flag("Error"));
    EXPECT_EQ(Text("ErrorMessage"), "Could not read certificate from " + Path("key.p12"));
    EXPECT_FALSE(std::filesystem::exists(Path("in.b64")));

    // No input file at all.
    Set("InFileName", Path("missing.txt"));
    // The password is right again, so the error that follows comes from the missing input file
    // alone.
    Set("SecurityPassword", std::string("secret"));
    Set("_Sign", std::string("1"));
    EXPECT_EQ(events_.signs, 3);
    EXPECT_TRUE(events_.error);
}

TEST_F(SignTest, ListsTheKeyFileCertificateUnlessItsIssuerIsProhibited)
{
    MakeKeyFile();
    Set("Tipo", int64_t {0});
    struct Case {
        const char* certProib;
        bool error;
        std::string list;
    };
    // The list a key file yields at Tipo 0: fields joined by "||", with the certificate's name
    // filling the last three.
    const std::string normal = "1||0||/CN=Signer||/CN=Signer||/CN=Signer";
    // The nullptr case must come first, because it writes no filingclient.ini and relies on none
    // existing yet; later cases overwrite the file. Only an entry found in the issuer (cn=SIGN in
    // /CN=Signer, case aside) turns the list into CHANCELA with an error.
    for (const Case& c : {Case {nullptr, false, normal}, Case {"", false, normal}, Case {"Other CA;;", false, normal},
                          Case {"a;;b", false, normal}, Case {"Other CA;cn=SIGN", true, "CHANCELA"}}) {
        SCOPED_TRACE(c.certProib ? c.certProib : "(no key)");
        // The setting is read from CertProib in the [Common] section of filingclient.ini, beside
        // the executable name set in SetUp.
        if (c.certProib)
            dir_.write("filingclient.ini", std::string("[Common]\r\nCertProib=") + c.certProib + "\r\n");
        events_ = {};
        Set("_GetCertificates", std::string("1"));
        EXPECT_EQ(events_.certificateLists, 1);
        EXPECT_EQ(events_.error, c.error);
        EXPECT_EQ(events_.certList, c.list);
        EXPECT_EQ(Text("CertList"), c.list);
    }

    // Tipo 1 with a key file: no list, no event.
    Set("Tipo", int64_t {1});
    // CertList is cleared first, so the empty text after the call shows that nothing new was
    // listed.
    Set("CertList", std::string());
    events_ = {};
    Set("_GetCertificates", std::string("1"));
    EXPECT_EQ(events_.certificateLists, 0);
    EXPECT_EQ(Text("CertList"), "");

    // A key file that does not open is an error without a list.
    Set("Tipo", int64_t {0});
    Set("SecurityPassword", std::string("wrong"));
    Set("_GetCertificates", std::string("1"));
    EXPECT_EQ(events_.certificateLists, 1);
    EXPECT_TRUE(events_.error);
}

TEST_F(SignTest, TheTypedPasswordIsTheOneUsedAndKeptAsEntered)
{
    MakeKeyFile();
    Set("Tipo", int64_t {0});
    // The engine's password is not marked as entered, so the list asks for one, and the typed
    // secret replaces engine's in SecurityPassword.
    Set("SecurityPassword", std::string("engine's"));
    Set("EnterSecurityPassword", int64_t {0});
    SignInto("abc");

    // Exactly one answer is given: a second question would find answers_ empty and fail the test
    // through the hook.
    answers_ = {"secret"};
    Set("_GetCertificates", std::string("1"));
    EXPECT_EQ(askedFor_, std::vector<std::string>({Path("key.p12")}));
    EXPECT_EQ(events_.certificateLists, 1);
    EXPECT_FALSE(events_.error);
    EXPECT_EQ(events_.certList, "1||0||/CN=Signer||/CN=Signer||/CN=Signer");
    EXPECT_EQ(Text("SecurityPassword"), "secret");
    EXPECT_TRUE(Flag("EnterSecurityPassword"));

    // At level 0 the password entered once is used without a question.
    Set("SecurityPasswordLevel", int64_t {0});
    Set("_Sign", std::string("1"));
    // askedFor_ stays at one, so signing used the password entered for the list.
    EXPECT_EQ(askedFor_.size(), 1u);
    EXPECT_EQ(events_.signs, 1);
    EXPECT_FALSE(events_.error);
    EXPECT_FALSE(ReadWholeFile(Path("in.p7s")).empty());
}

TEST_F(SignTest, ACancelledPasswordIsAnErrorWithoutReadingTheKeyFile)
{
    MakeKeyFile();
    Set("Tipo", int64_t {0});
    SignInto("abc");
    // An earlier failure left its text behind.
    Set("SecurityPassword", std::string("wrong"));
    Set("_Sign", std::string("1"));
    ASSERT_EQ(Text("ErrorMessage"), "Could not read certificate from " + Path("key.p12"));

    // The engine's password would open the key file; cancelling must still fail.
    Set("SecurityPassword", std::string("secret"));
    // Level 1 asks on every action, so both _GetCertificates and _Sign below reach the hook, and
    // one std::nullopt cancels each.
    Set("SecurityPasswordLevel", int64_t {1});
    Set("CertList", std::string("stale"));
    answers_ = {std::nullopt, std::nullopt};
    events_ = {};
    Set("_GetCertificates", std::string("1"));
    EXPECT_EQ(events_.certificateLists, 1);
    EXPECT_TRUE(events_.error);
    EXPECT_EQ(events_.certList, "");
    EXPECT_EQ(Text("CertList"), "");
    // Cancelling clears EnterSecurityPassword but leaves SecurityPassword as the engine set it.
    EXPECT_FALSE(Flag("EnterSecurityPassword"));
    EXPECT_EQ(Text("SecurityPassword"), "secret");

    Set("_Sign", std::string("1"));
    EXPECT_EQ(events_.signs, 1);
    EXPECT_TRUE(events_.error);
    EXPECT_TRUE(Flag("Error"));
    EXPECT_FALSE(std::filesystem::exists(Path("in.p7s")));
    // Nothing failed in the key file this time; the old text would mislead.
    EXPECT_EQ(Text("ErrorMessage"), "");
    // One question for the list and one for the signature.
    EXPECT_EQ(askedFor_.size(), 2u);
}

TEST_F(SignTest, WhenThePasswordIsAsked)
{
    MakeKeyFile();
    Set("Tipo", int64_t {0});
    SignInto("abc");
    struct Case {
        const char* name;
        bool entered;
        int64_t level;
        std::string keyFile; // empty: the one MakeKeyFile made
        size_t asked;        // over a list and two signatures
        bool error;
    };
    // Counts traced over one list and two signatures: entered at level 0 asks never, and level 1
    // asks on each of the three actions. Not entered at level 0 asks once and then keeps that
    // password. A name of only blanks is an error and asks nothing. answers_ holds exactly that
    // many answers, so any extra question fails through the hook.
    for (const Case& c :
         {Case {"entered, level 0", true, 0, "", 0, false}, Case {"entered, level 1", true, 1, "", 3, false},
          Case {"not entered, level 0", false, 0, "", 1, false}, Case {"not entered, level 1", false, 1, "", 3, false},
          Case {"blank key file name", false, 1, " \t", 0, true}}) {
        SCOPED_TRACE(c.name);
        Set("SoftwareKeyFileName", c.keyFile.empty() ? Path("key.p12") : c.keyFile);
        // The bool is widened to int64_t, the type the published flag properties take.
        Set("EnterSecurityPassword", int64_t {c.entered});
        Set("SecurityPasswordLevel", c.level);
        answers_.assign(c.asked, std::string("secret"));
        askedFor_.clear();
        events_ = {};
        Set("_GetCertificates", std::string("1"));
        EXPECT_EQ(events_.error, c.error);
        for (int i = 0; i < 2; ++i) {
            Set("_Sign", std::string("1"));
            EXPECT_EQ(events_.error, c.error);
        }
        EXPECT_EQ(events_.certificateLists, 1);
        EXPECT_EQ(events_.signs, 2);
        EXPECT_EQ(askedFor_.size(), c.asked);
    }

    // With Tipo 1 there is no list to make, so nothing to ask for.
    Set("SoftwareKeyFileName", Path("key.p12"));
    Set("Tipo", int64_t {1});
    askedFor_.clear();
    Set("_GetCertificates", std::string("1"));
    EXPECT_TRUE(askedFor_.empty());
}

// The client's own password form, as the signing component opens it: it says
// nothing about a secure session or a submission, and it hands over the
// password it tried on the key file.
TEST_F(SignTest, SigningAsksThroughThePasswordFormWithoutTheInformationText)
{
    // With answers_ empty, the scripted hook from SetUp would fail the test if it were asked, so
    // here the password has to come from the real form.
    RegisterSignClasses();
    MakeKeyFile();
    // With no password and none entered, signing has to ask.
    Set("SecurityPassword", std::string());
    Set("EnterSecurityPassword", int64_t {0});
    SignInto("abc");

    std::vector<std::string> infos;
    // _Sign does not return until the form is answered, so a 10 ms timer answers from within that
    // wait. It finds the showing TFormPin, records its info label, types secret and presses Enter
    // (key code 13).
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&infos] {
        for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
            if (auto* form = dynamic_cast<client::TFormPin*>(f); form && form->IsShowing()) {
                infos.push_back(form->lblInfo->GetText());
                form->edtPin->SetText("secret");
                uint16_t enter = 13;
                form->FormKeyDown(enter, 0);
                return;
            }
    });
    answering.start();
    Set("_Sign", std::string("1"));
    answering.stop();

    // Exactly one text, so the form was shown once.
    EXPECT_EQ(infos, std::vector<std::string>({"Ready to sign data using your password.\r\n\r\n"}));
    EXPECT_EQ(events_.signs, 1);
    EXPECT_FALSE(events_.error);
    EXPECT_EQ(Text("SecurityPassword"), "secret");
    EXPECT_TRUE(Flag("EnterSecurityPassword"));
}

TEST_F(SignTest, TheSmartCardPathGoesThroughTheChecker)
{
    // The checker is given this list, and the component passes it on unchanged in
    // OnCertificateList.
    const std::string list = "1||192||CN=Holder||CN=Card CA";
    ASSERT_TRUE(StartChecker(list));
    Set("_GetCertificates", std::string("1"));
    EXPECT_EQ(events_.certificateLists, 1);
    EXPECT_FALSE(events_.error);
    EXPECT_EQ(events_.certList, list);

    SignInto("abc", "in.sig");
    // Without a chosen certificate the checker is not asked.
    Set("_Sign", std::string("1"));
    // CertIndex still holds its default of -1 here.
    EXPECT_TRUE(events_.error);
    EXPECT_FALSE(std::filesystem::exists(Path("in.sig")));

    Set("CertIndex", int64_t {1});
    Set("_Sign", std::string("1"));
    EXPECT_FALSE(events_.error);
    // The stand-in writes the SHA-1 of what it signed.
    EXPECT_EQ(ReadWholeFile(Path("in.sig")), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // _TestPassword signs the test file beside itself and is silent on success.
    dir_.write("probe.tmp", "abc");
    // The signature of probe.tmp goes to probe.sgn, the same name with the extension .sgn.
    Set("TempName", Path("probe.tmp"));
    Set("_TestPassword", std::string("1"));
    EXPECT_TRUE(std::filesystem::exists(Path("probe.sgn")));
    EXPECT_TRUE(events_.checkPins.empty());
    // A test file the checker cannot read: OnCheckPin 1001.
    Set("TempName", Path("missing.tmp"));
    Set("_TestPassword", std::string("1"));
    // Only the failure raises OnCheckPin, here with the code 1001.
    EXPECT_EQ(events_.checkPins, std::vector<int32_t>({1001}));
}

TEST_F(SignTest, WithoutACheckerTheListIsAnErrorAndTestPasswordIsSilent)
{
    Set("_GetCertificates", std::string("1"));
    EXPECT_EQ(events_.certificateLists, 1);
    EXPECT_TRUE(events_.error);
    EXPECT_EQ(events_.certList, "");
    Set("_TestPassword", std::string("1"));
    EXPECT_TRUE(events_.checkPins.empty());
}

TEST_F(SignTest, UnconnectedItReachesNoCheckerEvenWhenOneRuns)
{
    ASSERT_TRUE(StartChecker("1||192||CN=Holder||CN=Card CA"));
    // Empty hooks leave the component no route to the checker, so it fails even though one runs:
    // the list is empty and no signature is written.
    SetSignHooks({});
    Set("_GetCertificates", std::string("1"));
    EXPECT_EQ(events_.certificateLists, 1);
    EXPECT_TRUE(events_.error);
    EXPECT_EQ(events_.certList, "");
    SignInto("abc", "in.sig");
    Set("CertIndex", int64_t {1});
    Set("_Sign", std::string("1"));
    EXPECT_TRUE(events_.error);
    EXPECT_FALSE(std::filesystem::exists(Path("in.sig")));
}

TEST(IssuerProhibited, EmptyEntriesNeverMatch)
{
    // Entries are split on ";" and empty ones are skipped, so "" and ";;" never match. A non-empty
    // entry matches when it occurs in the issuer name, ignoring case: "b" is found in "/CN=Bob",
    // and "CN=ANY" in "/cn=any ca".
    EXPECT_FALSE(IssuerProhibited("", "/CN=Any"));
    EXPECT_FALSE(IssuerProhibited(";;", "/CN=Any"));
    EXPECT_FALSE(IssuerProhibited("a;;b", "/CN=Xyz"));
    EXPECT_TRUE(IssuerProhibited("a;;b", "/CN=Bob"));
    EXPECT_TRUE(IssuerProhibited("x;CN=ANY", "/cn=any ca"));
}

} // namespace

namespace {

// The engine binds the component's events to the event list's handlers,
// which must therefore have the very same signatures.
TEST(SignEvents, BindToTheEventListsHandlers)
{
    client::TEventList list(nullptr);
    submission::Te3_Sign sign(nullptr);
    for (const char* name : {"OnCertificateList", "OnSign", "OnCheckPin"}) {
        SCOPED_TRACE(name);
        const fw::TPropInfo* handler = list.ClassType().FindProperty(name);
        const fw::TPropInfo* event = sign.ClassType().FindProperty(name);
        ASSERT_TRUE(handler && event);
        // The handler taken from the event list is stored in the component's event property, as
        // the engine binds it; the handler types are then compared directly.
        EXPECT_NO_THROW(event->set(sign, handler->get(list)));
        EXPECT_EQ(event->eventType->handlerType, handler->eventType->handlerType);
    }
    // OnSign holds a callable after the binding.
    EXPECT_TRUE(static_cast<bool>(sign.OnSign));
    // Published for the engine, never raised: the event list has no handler.
    EXPECT_TRUE(sign.ClassType().FindProperty("OnOpenScard"));
}

} // namespace
