// The token layer against SoftHSM2 behind the call-tracing module.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "SoftHsmFixture.h"

#include "submission/pkcs11/Pkcs11.h"
#include "support/ChildProcess.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <regex>

namespace e3test {
namespace {

using namespace submission;

// Deleters for unique_ptr, so certificates and keys are freed even when an ASSERT returns early.
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// With a null output pointer, i2d_X509 allocates the buffer itself. A negative length on failure
// becomes an empty string through std::max.
std::string Der(X509* certificate)
{
    unsigned char* out = nullptr;
    const int n = i2d_X509(certificate, &out);
    std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(std::max(n, 0)));
    OPENSSL_free(out);
    return der;
}

// The helper uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
// returning void. A failed read comes back as an empty pointer, which the callers assert on.
class TokenTest : public SoftHsmTest {
protected:
    // Enumerates without PIN and selects the client certificate with the PIN.
    X509Ptr SelectClientCertificate(const std::string& pin)
    {
        EXPECT_TRUE(EnumTokenCertificates(""));
        const int n = EntryNumberOfLabel("Client One");
        EXPECT_GT(n, 0);
        EXPECT_TRUE(SelectTokenCertificate(n, pin));
        // Entry n is at index n - 1.
        const CERT_INFO& info = TokenCertificates()[static_cast<size_t>(n) - 1];
        return X509Ptr(ReadTokenCertificate(info.id.data(), info.idLength));
    }
};

TEST_F(TokenTest, EnumeratesBothTokensPastTheBlankSlotInTheDocumentedOrder)
{
    // The mark makes the trace hold only the enumeration's calls.
    Mark();
    ASSERT_TRUE(EnumTokenCertificates(""));

    const TCERTS& certs = TokenCertificates();
    // TokenA's three certificates plus TokenB's two; the blank slot adds none.
    ASSERT_EQ(certs.size(), 5u);
    // The entries of one token, then those of the other (the slot list
    // decides which comes first).
    const size_t firstTokenCount = certs[1].slot == certs[2].slot ? 3 : 2;
    for (size_t i = 1; i < certs.size(); ++i)
        EXPECT_EQ(certs[i].slot == certs[0].slot, i < firstTokenCount) << i;
    // Numbers 1 to 5 are valid; 0 and 6 fall outside the list.
    EXPECT_TRUE(SelectTokenCertificate(5, ""));
    EXPECT_FALSE(SelectTokenCertificate(6, ""));
    EXPECT_FALSE(SelectTokenCertificate(0, ""));

    // The blank slot's session fails and is passed over; each token slot reads
    // its certificates, each of the five attributes asked for its length first.
    const std::string tokenSlot = "C_GetSlotInfo C_OpenSession C_FindObjectsInit C_FindObjects C_FindObjectsFinal "
                                  "((C_GetAttributeValue ){10}){2,3}"
                                  "C_CloseSession ";
    // The blank slot's C_OpenSession fails, so no search follows it.
    const std::string blankSlot = "C_GetSlotInfo C_OpenSession ";
    // The slot list is fetched twice: first its count with no buffer, then the list itself. Each
    // of the three slots matches one alternative, so the order of tokens and blank slot is free.
    // Per certificate, ten C_GetAttributeValue calls means five attributes, each asked twice.
    const std::regex order("C_GetSlotList C_GetSlotList ((" + tokenSlot + ")|(" + blankSlot + ")){3}");
    EXPECT_TRUE(std::regex_match(CallNamesSinceMark(), order)) << CallNamesSinceMark();
    // Exactly one failed session, the blank slot's, is allowed.
    int failedSessions = 0;
    for (const Call& c : CallsSinceMark())
        failedSessions += c.name == "C_OpenSession" && c.rv != CKR_OK;
    EXPECT_EQ(failedSessions, 1);
    // That failure is logged once, not raised, and enumeration carries on.
    const auto entries = log_->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("C_OpenSession(slot "), std::string::npos) << entries[0];
}

TEST_F(TokenTest, OneSearchOfAtMostTenHandlesPerToken)
{
    // TokenB grows to eleven certificates; the numbering counts its first ten.
    for (int i = 0; i < 9; ++i)
        MustRun({"p11tool", "--provider", "/usr/lib/softhsm/libsofthsm2.so", "--login", "--write", "--load-certificate",
                 Path("c4.pem"), "--label", "Extra " + std::to_string(i), "--id", "1" + std::to_string(i),
                 "pkcs11:token=TokenB"});
    // The mark comes after p11tool has finished loading the extra certificates.
    Mark();
    ASSERT_TRUE(EnumTokenCertificates(""));
    // TokenB now holds eleven certificates, but only ten are counted: three from TokenA plus ten
    // from TokenB.
    EXPECT_EQ(TokenCertificates().size(), 3u + 10u);
    // A single C_FindObjects per token caps the handles at ten.
    EXPECT_EQ(CountSinceMark("C_FindObjects"), 2); // one per token, none for the blank slot
    // 13 is the last valid entry number.
    EXPECT_TRUE(SelectTokenCertificate(13, ""));
    EXPECT_FALSE(SelectTokenCertificate(14, ""));
}

TEST_F(TokenTest, EntriesCarryTheCertificateFields)
{
    ASSERT_TRUE(EnumTokenCertificates(""));
    const int one = EntryNumberOfLabel("Client One");
    ASSERT_GT(one, 0);
    const CERT_INFO& info = TokenCertificates()[static_cast<size_t>(one) - 1];
    // The subject is shown as country, locality, organisation, common name. The issuer is shown as
    // plain text, while issuerName uses the slash form.
    EXPECT_EQ(info.subject, "DE, Berlin, Firma, Client One");
    EXPECT_EQ(info.issuer, "Token Test CA");
    EXPECT_EQ(info.issuerName, "/CN=Token Test CA");
    EXPECT_EQ(info.keyUsage, 0xC0);
    EXPECT_EQ(info.id, std::vector<unsigned char>({0x01}));
    // idLength matches the size of id.
    EXPECT_EQ(info.idLength, 1u);
    EXPECT_TRUE(info.slotFlag);

    // A UTF-8 label is read as it is.
    EXPECT_GT(EntryNumberOfLabel("M\xC3\xBCller"), 0);

    // Certificate five is larger than 8 KB and still arrives whole.
    const int five = EntryNumberOfLabel("Client Five");
    ASSERT_GT(five, 0);
    const CERT_INFO& big = TokenCertificates()[static_cast<size_t>(five) - 1];
    // Its issuer name is its own common name.
    EXPECT_EQ(big.issuerName, "/CN=Client Five");
    // Selecting with an empty PIN is enough for reading the certificate.
    ASSERT_TRUE(SelectTokenCertificate(five, ""));
    X509Ptr read(ReadTokenCertificate(big.id.data(), big.idLength));
    ASSERT_TRUE(read);
    const std::string expected = ReadWholeFile(Path("c5.der"));
    // A size above 8192 makes sure the certificate could not have fit into an 8 KB buffer.
    EXPECT_GT(expected.size(), 8192u);
    EXPECT_EQ(Der(read.get()), expected);
}

TEST_F(TokenTest, AWrongPinLogsInOnceAndEndsTheEnumeration)
{
    Mark();
    try {
        EnumTokenCertificates("9999");
        ADD_FAILURE() << "no failure raised";
    } catch (const EPkcs11Error& e) {
        // The return value appears in lower-case hex with a trailing "h".
        EXPECT_STREQ(e.what(), "C_Login(hSession, CKU_USER, pin, len) failed (rv - a0h)");
    }
    // After the first failed login the enumeration stops, so the second token is never tried and
    // no search starts.
    EXPECT_EQ(CountSinceMark("C_Login"), 1);
    EXPECT_EQ(CountSinceMark("C_FindObjectsInit"), 0);
    int opened = 0;
    for (const Call& c : CallsSinceMark())
        opened += c.name == "C_OpenSession" && c.rv == CKR_OK;
    // Every session that was opened is closed, even when the login fails.
    EXPECT_EQ(opened, CountSinceMark("C_CloseSession"));

    // Reported without raising, the same call says false.
    Pkcs11Settings().raise = false;
    Mark();
    // With raising off, the failure shows as false, and the return value is kept in lastRv.
    EXPECT_FALSE(EnumTokenCertificates("9999"));
    EXPECT_EQ(CountSinceMark("C_Login"), 1);
    EXPECT_EQ(Pkcs11Settings().lastRv, CKR_PIN_INCORRECT);

    // The right PIN logs in and out of each token.
    Mark();
    EXPECT_TRUE(EnumTokenCertificates(kTokenPin));
    // One login and one logout per token; the blank slot has neither.
    EXPECT_EQ(CountSinceMark("C_Login"), 2);
    EXPECT_EQ(CountSinceMark("C_Logout"), 2);
    EXPECT_EQ(TokenCertificates().size(), 5u);
}

TEST_F(TokenTest, ReadsTheSelectedCertificate)
{
    X509Ptr certificate = SelectClientCertificate(kTokenPin);
    ASSERT_TRUE(certificate);
    EXPECT_EQ(Der(certificate.get()), ReadWholeFile(Path("c1.der")));

    const unsigned char missing[] = {0x7f};
    // No certificate has id 0x7f, so the read gives null.
    EXPECT_EQ(ReadTokenCertificate(missing, 1), nullptr);
}

TEST_F(TokenTest, TheCardSignsByteForByteAsOpenSslWithTheSameKey)
{
    X509Ptr certificate = SelectClientCertificate(kTokenPin);
    ASSERT_TRUE(certificate);
    PkeyPtr key(CreateTokenPrivateKey(certificate.get()));
    ASSERT_TRUE(key);

    // Raw PKCS #1 signing of a given block, as "pkeyutl -sign" does it.
    const std::string block = "a block of thirty-five bytes......";
    dir_.write("block.bin", block);
    // pkeyutl -sign applies PKCS #1 v1.5 padding to the raw block. This padding is deterministic,
    // so the token's output can be compared byte for byte.
    const std::string expected =
        MustRun({"openssl", "pkeyutl", "-sign", "-inkey", Path("client.key"), "-in", Path("block.bin")});
    // RSA_private_encrypt takes a non-const RSA*, hence the const_cast on the key's RSA part.
    RSA* rsa = const_cast<RSA*>(EVP_PKEY_get0_RSA(key.get()));
    std::string signature(static_cast<size_t>(RSA_size(rsa)), '\0');
    Mark();
    const int n =
        RSA_private_encrypt(static_cast<int>(block.size()), reinterpret_cast<const unsigned char*>(block.data()),
                            reinterpret_cast<unsigned char*>(signature.data()), rsa, RSA_PKCS1_PADDING);
    // 256 bytes means a 2048-bit modulus.
    ASSERT_EQ(n, 256);
    EXPECT_EQ(signature, expected);
    // The test pins two C_Sign calls for this one signature, and LastSignatureLength records its
    // 256 bytes.
    EXPECT_EQ(CountSinceMark("C_Sign"), 2);
    EXPECT_EQ(LastSignatureLength(), 256u);

    // A digest signature goes through OpenSSL's own DigestInfo encoding.
    const std::string message = "message to be signed\n";
    dir_.write("message.txt", message);
    const std::string expectedDigest =
        MustRun({"openssl", "dgst", "-sha256", "-sign", Path("client.key"), Path("message.txt")});
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = 0;
    // OpenSSL hashes the message with SHA-256 and builds the DigestInfo itself; only the final
    // private-key step goes to the token.
    ASSERT_EQ(EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key.get()), 1);
    ASSERT_EQ(EVP_DigestSignUpdate(ctx, message.data(), message.size()), 1);
    // The first call with a null buffer gives the maximum length. The second call writes the
    // signature and stores its real length, which the resize keeps.
    ASSERT_EQ(EVP_DigestSignFinal(ctx, nullptr, &length), 1);
    std::string digestSignature(length, '\0');
    ASSERT_EQ(EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(digestSignature.data()), &length), 1);
    EVP_MD_CTX_free(ctx);
    digestSignature.resize(length);
    EXPECT_EQ(digestSignature, expectedDigest);
}

TEST_F(TokenTest, PrivateDecryptDecryptsAndFailuresStayInsideOpenSsl)
{
    X509Ptr certificate = SelectClientCertificate(kTokenPin);
    ASSERT_TRUE(certificate);
    PkeyPtr key(CreateTokenPrivateKey(certificate.get()));
    ASSERT_TRUE(key);
    RSA* rsa = const_cast<RSA*>(EVP_PKEY_get0_RSA(key.get()));

    const std::string secret = "session secret";
    std::string encrypted(static_cast<size_t>(RSA_size(rsa)), '\0');
    // PKCS #1 encryption is randomised, so the check is that decryption gives back the 14-byte
    // secret, not a fixed ciphertext.
    ASSERT_EQ(RSA_public_encrypt(static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(secret.data()),
                                 reinterpret_cast<unsigned char*>(encrypted.data()), rsa, RSA_PKCS1_PADDING),
              256);
    std::string decrypted(encrypted.size(), '\0');
    Mark();
    const int n = RSA_private_decrypt(256, reinterpret_cast<const unsigned char*>(encrypted.data()),
                                      reinterpret_cast<unsigned char*>(decrypted.data()), rsa, RSA_PKCS1_PADDING);
    ASSERT_EQ(n, static_cast<int>(secret.size()));
    EXPECT_EQ(decrypted.substr(0, secret.size()), secret);
    EXPECT_EQ(CountSinceMark("C_Sign"), 0);
    // Decryption reaches the token as two C_Decrypt calls and no C_Sign.
    EXPECT_EQ(CountSinceMark("C_Decrypt"), 2);

    // Failures on the card end the operation with -1 and raise nothing
    // through OpenSSL, whatever the raising switch says.
    struct Case {
        const char* what;
        std::string pin;
        int padding;
        const char* error;
    };
    for (const Case& c :
         {Case {"no mechanism", kTokenPin, RSA_PKCS1_OAEP_PADDING, "padding 4 has no mechanism"},
          Case {"wrong PIN", "9999", RSA_PKCS1_PADDING, "C_Login(hSession, CKU_USER, pin, len) failed (rv - a0h)"},
          Case {"no PIN", "", RSA_PKCS1_PADDING, "failed - not assigned pin"}}) {
        SCOPED_TRACE(c.what);
        // Selection succeeds even with a wrong or empty PIN. The failure only shows once the
        // private-key operation runs.
        ASSERT_TRUE(SelectTokenCertificate(EntryNumberOfLabel("Client One"), c.pin));
        // Raising is switched on on purpose: the failure must still come back as -1, with its text
        // only in lastError.
        Pkcs11Settings().raise = true;
        std::string out(256, '\0');
        // The input bytes do not matter, because each case fails before anything is signed.
        EXPECT_EQ(RSA_private_encrypt(32, reinterpret_cast<const unsigned char*>(encrypted.data()),
                                      reinterpret_cast<unsigned char*>(out.data()), rsa, c.padding),
                  -1);
        EXPECT_TRUE(Pkcs11Settings().raise);
        EXPECT_NE(Pkcs11Settings().lastError.find(c.error), std::string::npos) << Pkcs11Settings().lastError;
    }
}

} // namespace
} // namespace e3test
