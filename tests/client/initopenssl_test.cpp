// The SSL preparation the engine asks for before a submission, and the folder
// of trusted certificates it sets.
#include "ClientFixture.h"

#include "client/forms/MessageDialog.h"
#include "e3/buttons/CheckBox.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/display/Label.h"
#include "submission/crypto/Crypto.h"
#include "submission/ssl/SSLContext.h"
#include "support/RecordingUserMessages.h"

#include <QToolButton>
#include <QLabel>

using namespace e3test;

namespace {

// While it exists, this object replaces the client's message dialogs. Run records
// "caption|message" and every button caption, then clicks the first button, so no dialog waits for
// a user. Beep does nothing.
class RecordingDialogs final : public client::MessageDialogSeam {
public:
    RecordingDialogs() { client::SetMessageDialogSeam(this); }
    ~RecordingDialogs() override { client::SetMessageDialogSeam(nullptr); }
    void Run(client::TMessageForm& form) override
    {
        shown.push_back(form.GetCaption() + "|" + form.MessageLabel()->GetText());
        for (auto* b : form.Buttons())
            captions.push_back(b->GetText());
        form.Buttons().at(0)->Click();
    }
    void Beep() override {}
    std::vector<std::string> shown, captions;
};

class InitOpenSSLTest : public ClientFixture {
protected:
    // Each test starts with no global SSL context and verification on, and the crypto reporting
    // settings are saved. TearDown puts those back and also clears the CA folder.
    void SetUp() override
    {
        ClientFixture::SetUp();
        e3ssl::FreeSSLContext();
        e3ssl::SetSSLVerify(true);
        saved_ = submission::CryptoSettings();
    }
    void TearDown() override
    {
        e3ssl::FreeSSLContext();
        e3ssl::SetSSLVerify(true);
        e3ssl::SetSSLCADir("");
        submission::CryptoSettings() = saved_;
        ClientFixture::TearDown();
    }
    // Writes a client property by name through its property info, so the test runs the same setter
    // a reply would reach. A missing property fails the test.
    void Set(const std::string& property, const std::string& value)
    {
        const fw::TPropInfo* p = theClient->ClassType().FindProperty(property);
        ASSERT_NE(p, nullptr) << property;
        p->set(*theClient, value);
    }

private:
    submission::CryptoReporting saved_;
};

TEST_F(InitOpenSSLTest, VerificationFollowsTheIniAndAnOffSwitchIsShown)
{
    struct Case {
        const char* ini; // nullptr: no INI file
        bool verify;
        bool warned;
    };
    const Case cases[] = {
        {nullptr, true, false},
        {"[Common]\nSSLVerify=1\n", true, false},
        {"[Common]\nSSLVerify=0\n", false, true},
        {"[Common]\nSSLVerify=no\n", true, false}, // not a number: the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no INI");
        // The INI left by the previous case is removed, and the context is freed, so each case
        // reads only its own file and builds a fresh context.
        std::remove((dir.str() + "/front.ini").c_str());
        if (c.ini)
            dir.write("front.ini", c.ini);
        e3ssl::FreeSSLContext();
        RecordingDialogs dialogs;
        Set("_InitOpenSSL", "");
        EXPECT_EQ(e3ssl::SSLVerify(), c.verify);
        if (c.warned) {
            EXPECT_EQ(dialogs.shown, std::vector<std::string> {"Warning|SSLVerify"});
            EXPECT_EQ(dialogs.captions, std::vector<std::string> {"&OK"});
            // The engine is asked for the caption, the text and the button, in that order.
            std::vector<std::string> asked;
            for (const auto& call : engine->CallsOf("ExecuteEvent")) {
                const std::string& request = call.args.at(4);
                // The dictionary key is the text after "Unilang\r\n", which is 9 characters, up to
                // the next CR LF.
                const auto at = request.find("Unilang\r\n");
                if (call.args.at(3) == "Client.OnDictionaryWord" && at != std::string::npos)
                    asked.push_back(request.substr(at + 9, request.find("\r\n", at + 9) - (at + 9)));
            }
            EXPECT_EQ(asked,
                      (std::vector<std::string> {"g3Client.pas.Message.5", "g3Client.pas.Message.6",
                                                 "g3Client.pas.Message.4"}));
            // The recorded calls are cleared so later cases start without this case's dictionary
            // requests.
            engine->calls.clear();
        } else {
            EXPECT_TRUE(dialogs.shown.empty());
        }
        ASSERT_NE(e3ssl::GlobalSSLContext(), nullptr);
        // With an empty method name, every case ends with an SSLv3 context.
        EXPECT_EQ(e3ssl::GlobalSSLContext()->Version(), e3ssl::sslVersionSSLv3);
    }
}

TEST_F(InitOpenSSLTest, TheMethodNamePicksTheContextAndCryptoErrorsStopRaising)
{
    Set("_InitOpenSSL", "SSLv23");
    ASSERT_NE(e3ssl::GlobalSSLContext(), nullptr);
    EXPECT_EQ(e3ssl::GlobalSSLContext()->Version(), e3ssl::sslVersionSSLv23);
    // Preparing SSL also switches crypto errors from raising to not raising and turns file logging
    // off.
    EXPECT_FALSE(submission::CryptoSettings().raise);
    EXPECT_FALSE(submission::CryptoSettings().logToFile);
}

TEST_F(InitOpenSSLTest, CADirGoesToTheSSLLayer)
{
    Set("CADir", dir.str() + "/ca");
    EXPECT_EQ(e3ssl::SSLCADir(), dir.str() + "/ca");
}

} // namespace
