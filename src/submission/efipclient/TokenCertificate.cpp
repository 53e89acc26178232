/*
 * Puts a certificate from a PKCS#11 token in place as the client certificate of the global SSL
 * context. It initializes the token library, lists the certificates, selects one by index and PIN,
 * and reads it by its key id. It then checks its validity, creates a private key bound to the
 * certificate, and hands both to the context. No tokens, no certificate (reported with the key id
 * in hex) and an expired certificate are returned as outcomes; failure to create the key or to
 * install the certificate throws.
 */
#include "submission/efipclient/TokenCertificate.h"

#include "submission/crypto/Crypto.h"
#include "submission/pkcs11/Pkcs11.h"
#include "submission/ssl/SSLContext.h"
#include "u3/Exceptions.h"

#include <memory>

namespace efip {

namespace {

// Two upper-case hex digits per byte, so {0x0A, 0xFF} gives "0AFF"; an empty id gives an empty
// string.
std::string HexText(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

} // namespace

TokenCertificateResult UseTokenCertificate(int index, const std::string& pin)
{
    TokenCertificateResult result;
    if (!submission::Pkcs11Initialize() || !submission::EnumTokenCertificates("")) {
        result.outcome = TokenCertificateResult::NoTokens;
        return result;
    }
    submission::SelectTokenCertificate(index, pin);
    const std::vector<unsigned char>& id = submission::SelectedKeyId();
    // FreeKeyRecord runs on every exit from this function, including the throws.
    std::unique_ptr<submission::KEY_RECORD, void (*)(submission::KEY_RECORD*)> record(submission::NewKeyRecord(),
                                                                                      submission::FreeKeyRecord);
    record->cert = id.empty() ? nullptr : submission::ReadTokenCertificate(id.data(), id.size());
    if (!record->cert) {
        result.outcome = TokenCertificateResult::NotFound;
        result.keyId = HexText(id);
        return result;
    }
    // Any nonzero validity result is reported as Expired.
    if (e3ssl::CheckCertValidity(record->cert) != 0) {
        result.outcome = TokenCertificateResult::Expired;
        return result;
    }
    record->publicKey = X509_get_pubkey(record->cert);
    record->privateKey = submission::CreateTokenPrivateKey(record->cert);
    if (!record->privateKey)
        throw u3::Exception("error assigning private key");
    e3ssl::TSSLContext* context = e3ssl::GlobalSSLContext();
    if (!context || !context->UseCertificate(record->cert, record->privateKey)) {
        // A refusal based on key size takes precedence; otherwise the OpenSSL error text is
        // attached.
        const std::string refusal = e3ssl::OwnKeySizeRefusal(record->cert);
        throw u3::Exception(refusal.empty() ? "The card's certificate could not be used for the secure session: " +
                                    submission::GetOpenSSLErrorText()
                                            : refusal);
    }
    result.outcome = TokenCertificateResult::InPlace;
    result.subject = submission::GetCertName(true, record->cert);
    result.issuer = submission::GetCertName(false, record->cert);
    return result;
}

} // namespace efip
