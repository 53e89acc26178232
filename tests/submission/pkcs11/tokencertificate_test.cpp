// The card's certificate put into the program-wide SSL context for the
// submission run, with its key on the card.
#include "SoftHsmFixture.h"

#include "submission/efipclient/TokenCertificate.h"
#include "submission/pkcs11/Pkcs11.h"
#include "submission/ssl/HttpSCli.h"
#include "submission/ssl/SSLContext.h"
#include "support/ChildProcess.h"
#include "support/LoopbackSocket.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <thread>

namespace e3test {
namespace {

class TokenCertificateTest : public SoftHsmTest {};

// A failed encoding gives a negative length, which becomes an empty string.
std::string Der(X509* certificate)
{
    unsigned char* bytes = nullptr;
    const int length = i2d_X509(certificate, &bytes);
    std::string der(reinterpret_cast<const char*>(bytes), length > 0 ? static_cast<size_t>(length) : 0);
    OPENSSL_free(bytes);
    return der;
}

TEST_F(TokenCertificateTest, TheChosenCertificateGoesIntoTheContextWithItsKeyOnTheCard)
{
    // The test follows this order: global SSL context, module initialisation, enumeration.
    // UseTokenCertificate then takes an entry number from that enumeration.
    ASSERT_TRUE(e3ssl::InitDefaultSSLContext());
    ASSERT_TRUE(submission::Pkcs11Initialize());
    ASSERT_TRUE(submission::EnumTokenCertificates(""));
    const int one = EntryNumberOfLabel("Client One");
    ASSERT_GT(one, 0);

    Mark();
    const efip::TokenCertificateResult used = efip::UseTokenCertificate(one, kTokenPin);
    // InPlace means the certificate was installed. The subject and issuer texts of the chosen
    // entry come back with it.
    EXPECT_EQ(used.outcome, efip::TokenCertificateResult::InPlace);
    EXPECT_NE(used.subject.find("Client One"), std::string::npos) << used.subject;
    EXPECT_FALSE(used.issuer.empty());
    // The context holds the card's certificate: its public key matches.
    SSL_CTX* ctx = e3ssl::GlobalSSLContext()->Context();
    ASSERT_NE(ctx, nullptr);
    X509* inContext = SSL_CTX_get0_certificate(ctx);
    ASSERT_NE(inContext, nullptr);
    // Comparing the DER with c1.der shows the context holds the token's certificate, not some
    // other one.
    EXPECT_EQ(Der(inContext), ReadWholeFile(Path("c1.der")));
}

TEST_F(TokenCertificateTest, ACardKeyOf1024BitsSignsTheHandshake)
{
    // A 1024-bit key and its certificate from the servers' CA on TokenB.
    MustRun({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out", Path("small.key")});
    // A certificate request for the small key, signed next by the servers' CA with serial 7.
    MustRun(
        {"openssl", "req", "-new", "-key", Path("small.key"), "-subj", "/CN=Client Small", "-out", Path("small.csr")});
    MustRun({"openssl", "x509", "-req", "-in", Path("small.csr"), "-CA", Path("ca.pem"), "-CAkey", Path("ca.key"),
             "-set_serial", "7", "-days", "30", "-out", Path("small.pem")});
    // The certificate is stored on TokenB under id 0a.
    MustRun({"p11tool", "--provider", "/usr/lib/softhsm/libsofthsm2.so", "--login", "--write", "--load-certificate",
             Path("small.pem"), "--label", "Client Small", "--id", "0a", "pkcs11:token=TokenB"});
    // The key is imported under the same id 0a as the certificate.
    MustRun({"softhsm2-util", "--import", Path("small.key"), "--token", "TokenB", "--label", "Small key", "--id", "0a",
             "--pin", kTokenPin});

    // InitSSLContext("SSLv23") is used here instead of the default setup.
    ASSERT_TRUE(e3ssl::InitSSLContext("SSLv23"));
    ASSERT_TRUE(submission::EnumTokenCertificates(""));
    const int small = EntryNumberOfLabel("Client Small");
    ASSERT_GT(small, 0);
    const efip::TokenCertificateResult used = efip::UseTokenCertificate(small, kTokenPin);
    ASSERT_EQ(used.outcome, efip::TokenCertificateResult::InPlace);

    // A server that takes 1024-bit client keys and insists on one from its CA.
    const int port = FreeLoopbackPort();
    // DEFAULT@SECLEVEL=1 lowers OpenSSL's security level so that a 1024-bit client key is
    // accepted. -www answers a GET with a status page.
    ChildProcess server({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                         Path("server.pem"), "-key", Path("server.key"), "-CAfile", Path("ca.pem"), "-Verify", "1",
                         "-cipher", "DEFAULT@SECLEVEL=1", "-www", "-quiet"},
                        SIGTERM);
    ASSERT_GT(server.Pid(), 0);
    // Verification is switched back on before any assertion can end the test early.
    e3ssl::SetSSLVerify(false); // the server's certificate is not what this test is about
    e3ssl::THttpSCli client;
    bool done = false;
    int error = -1;
    // The callback only records completion and the error code. The loop below reads both.
    client.OnRequestDone = [&](e3net::THttpCli&, e3net::THttpRequest, int e) {
        done = true;
        error = e;
    };
    client.URL = "https://127.0.0.1:" + std::to_string(port) + "/";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Asked again until the server listens.
    while (std::chrono::steady_clock::now() < deadline) {
        done = false;
        // A request made before the server listens fails with a non-zero error, and the outer loop
        // sends it again. error starts at -1, so a timeout also fails.
        client.GetASync();
        while (!done && std::chrono::steady_clock::now() < deadline)
            e3net::WSocketProcessMessages(20);
        if (error == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    e3ssl::SetSSLVerify(true);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(client.StatusCode, 200);
    // s_server's status page names the client's certificate.
    EXPECT_NE(client.RcvdStream.find("Client Small"), std::string::npos) << client.RcvdStream.substr(0, 400);
    // The global context is freed only when every assertion above has passed.
    e3ssl::FreeSSLContext();
}

} // namespace
} // namespace e3test
