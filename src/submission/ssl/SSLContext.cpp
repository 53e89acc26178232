/*
 * Keeps one process-wide OpenSSL state behind one recursive lock: whether the libraries are
 * loaded, the global TSSLContext, the settings the server-certificate check reads, the last check
 * outcome and error texts kept for a later report. Each TSSLContext installs VerifyCallback and
 * SecurityCallback. VerifyCallback reads the verify flag, CA folder and server URL and leaves its
 * outcome in lastVerifyError. SecurityCallback lets only the client's own keys fall below the
 * library's level. InitSSLContext or InitDefaultSSLContext must run before GlobalSSLContext
 * returns a context. FreeSSLContext drops the context and the folder and URL but leaves the
 * providers loaded.
 */
#include "submission/ssl/SSLContext.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include "submission/ssl/SSLSocket.h"
#include "u3/StrLib.h"

namespace e3ssl {

namespace {

// The shared state, read and written only under lock. FreeSSLContext clears loaded, but the
// provider handles stay set, so a later LoadLibraries reuses them instead of loading them twice.
struct TLayerState {
    std::recursive_mutex lock;
    bool loaded = false;
    std::unique_ptr<TSSLContext> context;
    bool verify = true;
    std::string caDir;
    std::string serverURL;
    int lastVerifyError = 0;
    std::string keptErrorText;
    OSSL_PROVIDER* defaultProvider = nullptr;
    OSSL_PROVIDER* legacyProvider = nullptr;
};

// A function-local static is built on first use, so callers from other files never see it before
// it is constructed.
TLayerState& Layer()
{
    static TLayerState state;
    return state;
}

// Held for the whole certificate check, as the check reads the settings.
std::recursive_mutex verifyLock;

// Callers hold the layer lock. Only the default provider decides success; a legacy provider that
// fails to load is not counted as a failure.
bool LoadLibraries()
{
    auto& s = Layer();
    if (s.loaded)
        return true;
    if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1)
        return false;
    // Loading one provider by name stops the default one from loading by
    // itself, so both are named; the legacy one reads older key files.
    if (!s.defaultProvider)
        s.defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    if (!s.legacyProvider)
        s.legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
    // A failed provider load queues library errors; clearing them keeps them out of the first
    // session's error report.
    ERR_clear_error();
    s.loaded = s.defaultProvider != nullptr;
    return s.loaded;
}

int VerifyCallback(int /*preverifyOk*/, X509_STORE_CTX* store)
{
    // Lock order is verifyLock, then the layer lock. The setters take only the layer lock, so they
    // cannot wait on this path in the reverse order.
    std::lock_guard guard(verifyLock);
    if (!store)
        return 0;
    auto& s = Layer();
    std::lock_guard settings(s.lock);
    if (!s.verify)
        return 1;
    X509* certificate = X509_STORE_CTX_get0_cert(store);
    if (!certificate) {
        s.lastVerifyError = SSLVerifyErrorUntrusted;
        return 0;
    }
    if (CheckCertValidity(certificate) != 0) {
        s.lastVerifyError = SSLVerifyErrorDates;
        return 0;
    }
    // SSLServerURL and SSLCADir take the layer lock again, which the recursive mutex allows. An
    // empty server URL gives an empty host, and CertMatchesHost refuses every certificate for it.
    if (!CertMatchesHost(certificate, ExtractURLHost(SSLServerURL()))) {
        s.lastVerifyError = SSLVerifyErrorHost;
        return 0;
    }
    if (VerifyCertWithCADir(certificate, SSLCADir()) != 1) {
        s.lastVerifyError = SSLVerifyErrorUntrusted;
        return 0;
    }
    // The library's own error for the current certificate is consulted only after all of these
    // checks passed. Only date and weak-key errors still refuse.
    switch (X509_STORE_CTX_get_error(store)) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD: s.lastVerifyError = SSLVerifyErrorDates; break;
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL:
    case X509_V_ERR_CA_MD_TOO_WEAK:
        // The server's chain stays at the system's security level (only our
        // own certificate may be weaker): a weak chain is not trusted.
        s.lastVerifyError = SSLVerifyErrorUntrusted;
        break;
    default:
        // The chain was judged against the CA folder above; what the library
        // thinks of it without that folder does not count.
        break;
    }
    // lastVerifyError is reset only when a handshake starts. Once any call of this handshake has
    // set it, every later call also returns 0.
    return s.lastVerifyError == 0 ? 1 : 0;
}

// The library's own judgement, for everything but the size of our own key.
using TSecurityCallback = int (*)(const SSL*, const SSL_CTX*, int, int, int, void*, void*);
// Taken from the first context ever created and kept for later ones. The constructor compares
// before replacing, so this callback never ends up wrapping itself.
TSecurityCallback librarySecurity = nullptr;

// Whatever the library accepts passes. Beyond that, only the own chain's key operations get the
// lower floor. For example, a 1024-bit RSA client key has 80 security bits and passes, while any
// server key below the library's level is refused.
int SecurityCallback(const SSL* ssl, const SSL_CTX* ctx, int op, int bits, int nid, void* other, void* ex)
{
    if (librarySecurity && librarySecurity(ssl, ctx, op, bits, nid, other, ex))
        return 1;
    // The keys of the own chain come without the peer flag; the server's
    // chain is judged by the library alone.
    if (op == SSL_SECOP_EE_KEY || op == SSL_SECOP_CA_KEY)
        return bits >= kMinOwnKeySecurityBits ? 1 : 0;
    return 0;
}

// An unreadable or missing file gives an empty string.
std::string ReadBinaryFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// False when the bytes are not one DER certificate or it lies outside its validity. The store
// takes its own reference, so the local one is freed in every case.
bool AddCertFileToStore(X509_STORE* store, const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()));
    if (!certificate)
        return false;
    const bool added = CheckCertValidity(certificate) == 0 && X509_STORE_add_cert(store, certificate) == 1;
    X509_free(certificate);
    return added;
}

// Only signed and signed-and-enveloped bundles give certificates; any other type adds nothing, and
// members outside their validity are skipped. The store keeps its own references, so freeing the
// bundle leaves them in place.
void AddPKCS7FileToStore(X509_STORE* store, const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    PKCS7* pkcs7 = d2i_PKCS7(nullptr, &p, static_cast<long>(bytes.size()));
    if (!pkcs7)
        return;
    STACK_OF(X509)* certificates = nullptr;
    const int type = OBJ_obj2nid(pkcs7->type);
    if (type == NID_pkcs7_signed && pkcs7->d.sign)
        certificates = pkcs7->d.sign->cert;
    else if (type == NID_pkcs7_signedAndEnveloped && pkcs7->d.signed_and_enveloped)
        certificates = pkcs7->d.signed_and_enveloped->cert;
    for (int i = 0; certificates && i < sk_X509_num(certificates); ++i) {
        X509* certificate = sk_X509_value(certificates, i);
        if (CheckCertValidity(certificate) == 0)
            X509_STORE_add_cert(store, certificate);
    }
    PKCS7_free(pkcs7);
}

} // namespace

bool IsIPAddress(const std::string& host)
{
    ASN1_OCTET_STRING* ip = a2i_IPADDRESS(host.c_str());
    if (!ip)
        return false;
    ASN1_OCTET_STRING_free(ip);
    return true;
}

// Labels outside 0..3 fall back to sslVersionSSLv2. The label never reaches the library; the
// protocol floor is set to TLS 1.2 below.
TSSLContext::TSSLContext(int version)
    : version_(version >= 0 && version <= 3 ? static_cast<TSSLVersion>(version) : sslVersionSSLv2)
{
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_)
        throw std::runtime_error("SSL_CTX_new failed");
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // Partial writes let SSL_write report only part of a buffer as written. The moving-buffer mode
    // lets a write retried after a want come from another buffer address.
    SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_info_callback(ctx_, SSLInfoCallback);
    // Peer verification is on, and VerifyCallback's answer decides it.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, VerifyCallback);
    if (SSL_CTX_get_security_callback(ctx_) != SecurityCallback) {
        if (!librarySecurity)
            librarySecurity = SSL_CTX_get_security_callback(ctx_);
        SSL_CTX_set_security_callback(ctx_, SecurityCallback);
    }
}

TSSLContext::~TSSLContext()
{
    SSL_CTX_free(ctx_);
}

// Sets the certificate, then the key, then checks that they match, stopping at the first failure.
// The context takes its own references, so the caller still owns and frees its pointers.
bool TSSLContext::UseCertificate(X509* certificate, EVP_PKEY* privateKey)
{
    return SSL_CTX_use_certificate(ctx_, certificate) == 1 && SSL_CTX_use_PrivateKey(ctx_, privateKey) == 1 &&
        SSL_CTX_check_private_key(ctx_) == 1;
}

// Judged in security bits but reported in key bits. A null certificate or one without a readable
// public key gives an empty text.
std::string OwnKeySizeRefusal(X509* certificate)
{
    EVP_PKEY* key = certificate ? X509_get0_pubkey(certificate) : nullptr;
    if (!key || EVP_PKEY_get_security_bits(key) >= kMinOwnKeySecurityBits)
        return {};
    return "The key of the client certificate is too small: " + std::to_string(EVP_PKEY_get_bits(key)) +
        " bits, at least 1024 are needed.";
}

// The version text matters only when no context exists yet. An existing context is kept whatever
// label is asked for.
bool InitSSLContext(const std::string& version)
{
    auto& s = Layer();
    std::lock_guard guard(s.lock);
    if (!LoadLibraries())
        return false;
    if (!s.context) {
        const std::string upper = u3::UpperCase(version);
        // Searched in "SSLV2 SSLV23 SSLV3": "SSLV2" is found at 0 (SSLv2), "SSLV23" at 6 (SSLv23),
        // "SSLV3" at 13. A text found nowhere, such as "TLSV1", or an empty text gives SSLv3. Any
        // prefix such as "SSLV" is also found at 0.
        const size_t pos = upper.empty() ? std::string::npos : std::string("SSLV2 SSLV23 SSLV3").find(upper);
        const int v = pos == 0 ? sslVersionSSLv2 : pos == 6 ? sslVersionSSLv23 : sslVersionSSLv3;
        s.context = std::make_unique<TSSLContext>(v);
    }
    return true;
}

bool InitDefaultSSLContext()
{
    auto& s = Layer();
    std::lock_guard guard(s.lock);
    if (s.loaded)
        return true;
    if (!LoadLibraries())
        return false;
    if (!s.context)
        s.context = std::make_unique<TSSLContext>(sslVersionSSLv3);
    return true;
}

// Does nothing unless the libraries are loaded. The verify flag, the last verify error and the
// kept texts survive, and the providers stay loaded.
void FreeSSLContext()
{
    auto& s = Layer();
    std::lock_guard guard(s.lock);
    if (!s.loaded)
        return;
    s.loaded = false;
    s.context.reset();
    s.caDir.clear();
    s.serverURL.clear();
}

TSSLContext* GlobalSSLContext()
{
    auto& s = Layer();
    std::lock_guard guard(s.lock);
    return s.context.get();
}

// The old context is freed before the new one is made. Sessions made earlier hold their own
// reference to the old SSL_CTX.
void RecreateSSLContext(TSSLVersion version)
{
    auto& s = Layer();
    std::lock_guard guard(s.lock);
    if (!s.context)
        return;
    s.context.reset();
    s.context = std::make_unique<TSSLContext>(version);
}

void SetSSLVerify(bool on)
{
    std::lock_guard guard(Layer().lock);
    Layer().verify = on;
}

bool SSLVerify()
{
    std::lock_guard guard(Layer().lock);
    return Layer().verify;
}

void SetSSLCADir(const std::string& folder)
{
    std::lock_guard guard(Layer().lock);
    Layer().caDir = folder;
}

std::string SSLCADir()
{
    std::lock_guard guard(Layer().lock);
    return Layer().caDir;
}

void SetSSLServerURL(const std::string& url)
{
    std::lock_guard guard(Layer().lock);
    Layer().serverURL = url;
}

std::string SSLServerURL()
{
    std::lock_guard guard(Layer().lock);
    return Layer().serverURL;
}

int SSLLastVerifyError()
{
    std::lock_guard guard(Layer().lock);
    return Layer().lastVerifyError;
}

void ResetSSLLastVerifyError()
{
    std::lock_guard guard(Layer().lock);
    Layer().lastVerifyError = 0;
}

std::string ExtractURLHost(const std::string& url)
{
    std::string host = url;
    const size_t scheme = host.find("//");
    if (scheme != std::string::npos)
        host.erase(0, scheme + 2);
    host = host.substr(0, host.find_first_of("/?#"));
    const size_t at = host.rfind('@');
    if (at != std::string::npos)
        host.erase(0, at + 1);
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        return close == std::string::npos ? host.substr(1) : host.substr(1, close - 1);
    }
    return host.substr(0, host.find(':'));
}

// The ASN1_TIME_to_tm calls only confirm that each field parses; the comparisons themselves use
// the current time.
int CheckCertValidity(const X509* certificate)
{
    const ASN1_TIME* notBefore = X509_get0_notBefore(certificate);
    const ASN1_TIME* notAfter = X509_get0_notAfter(certificate);
    std::tm tm {};
    if (!notBefore || ASN1_TIME_to_tm(notBefore, &tm) != 1)
        return X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD;
    if (!notAfter || ASN1_TIME_to_tm(notAfter, &tm) != 1)
        return X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD;
    const time_t now = std::time(nullptr);
    if (ASN1_TIME_cmp_time_t(notBefore, now) > 0)
        return X509_V_ERR_CERT_NOT_YET_VALID;
    if (ASN1_TIME_cmp_time_t(notAfter, now) < 0)
        return X509_V_ERR_CERT_HAS_EXPIRED;
    return 0;
}

// An address is matched against the certificate's IP entries, a name against its DNS names, both
// with default flags.
bool CertMatchesHost(X509* certificate, const std::string& host)
{
    if (host.empty() || !certificate)
        return false;
    if (IsIPAddress(host))
        return X509_check_ip_asc(certificate, host.c_str(), 0) == 1;
    return X509_check_host(certificate, host.data(), host.size(), 0, nullptr) == 1;
}

// Only the folder's certificates are trusted. No untrusted chain is passed, so intermediates the
// server sent are not used, and every link up to the root must be in the folder. An unreadable or
// empty folder gives an empty store, so verification fails.
int VerifyCertWithCADir(X509* certificate, const std::string& folder)
{
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    if (!store)
        return 0;
    std::error_code ec;
    if (!folder.empty()) {
        // Iteration stops at the first directory error and keeps the certificates read so far.
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const auto& path = it->path();
            if (u3::LowerCase(path.extension().string()) != ".der")
                continue;
            std::error_code typeError;
            if (!std::filesystem::is_regular_file(path, typeError))
                continue;
            const std::string bytes = ReadBinaryFile(path);
            // A file that is not a single certificate is tried as a PKCS#7 bundle.
            if (!AddCertFileToStore(store.get(), bytes))
                AddPKCS7FileToStore(store.get(), bytes);
        }
    }
    // Failed parses of the folder's files queue errors. Clearing the queue before and after the
    // check keeps them out of the session's error report.
    ERR_clear_error();
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), certificate, nullptr) != 1)
        return 0;
    const int result = X509_verify_cert(ctx.get());
    ERR_clear_error();
    return result;
}

// The moved-from object is left empty, so its destructor frees nothing.
TKeyFileCredentials::TKeyFileCredentials(TKeyFileCredentials&& other) noexcept
    : certificate(std::exchange(other.certificate, nullptr))
    , privateKey(std::exchange(other.privateKey, nullptr))
{
}

// A self-move is skipped. Otherwise the pair held now is freed before the other's pair is taken
// over.
TKeyFileCredentials& TKeyFileCredentials::operator=(TKeyFileCredentials&& other) noexcept
{
    if (this != &other) {
        X509_free(certificate);
        EVP_PKEY_free(privateKey);
        certificate = std::exchange(other.certificate, nullptr);
        privateKey = std::exchange(other.privateKey, nullptr);
    }
    return *this;
}

TKeyFileCredentials::~TKeyFileCredentials()
{
    X509_free(certificate);
    EVP_PKEY_free(privateKey);
}

// The layer lock is held only while the libraries load; reading and parsing the file run without
// it. The extra certificates of the file are discarded, and only the main certificate and key are
// kept.
TKeyFileCredentials ReadPKCS12KeyFile(const std::string& fileName, const std::string& password)
{
    TKeyFileCredentials result;
    {
        std::lock_guard guard(Layer().lock);
        if (!LoadLibraries())
            return result;
    }
    const std::string bytes = ReadBinaryFile(fileName);
    if (bytes.empty())
        return result;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size()));
    if (!p12) {
        ERR_clear_error();
        return result;
    }
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* others = nullptr;
    if (PKCS12_parse(p12, password.c_str(), &key, &certificate, &others) == 1) {
        result.certificate = certificate;
        result.privateKey = key;
    }
    sk_X509_pop_free(others, X509_free);
    PKCS12_free(p12);
    ERR_clear_error();
    // When only one of the two was found, the partial result is dropped (its destructor frees that
    // one) and an empty pair is returned.
    if (!result) {
        TKeyFileCredentials empty;
        return empty;
    }
    return result;
}

namespace {

// Pops every queued code and joins their texts with CRLF; each text is cut to at most 255
// characters.
std::string DrainErrorQueue()
{
    std::string text;
    unsigned long code;
    while ((code = ERR_get_error()) != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty())
            text += "\r\n";
        text += buffer;
    }
    return text;
}

} // namespace

// The queue is drained before the lock is taken. The kept texts come first, then the queued ones.
std::string TakeOpenSSLErrorText()
{
    std::string queued = DrainErrorQueue();
    std::lock_guard guard(Layer().lock);
    std::string kept = std::exchange(Layer().keptErrorText, std::string());
    if (kept.empty())
        return queued;
    if (!queued.empty())
        kept += "\r\n" + queued;
    return kept;
}

// An empty queue leaves earlier kept texts in place, so a later quiet close does not erase the
// reason of a failure.
void KeepOpenSSLErrorText()
{
    std::string queued = DrainErrorQueue();
    if (queued.empty())
        return;
    std::lock_guard guard(Layer().lock);
    Layer().keptErrorText = std::move(queued);
}

void ForgetOpenSSLErrorText()
{
    std::lock_guard guard(Layer().lock);
    Layer().keptErrorText.clear();
}

} // namespace e3ssl
