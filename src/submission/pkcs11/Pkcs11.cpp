// Only the private-key entries of an RSA method can put the card into
// OpenSSL's signing code; that interface is deprecated but still the one
// that lets a foreign key take part in a TLS handshake.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "submission/pkcs11/Pkcs11.h"

#include "submission/crypto/Crypto.h"
#include "u3/Logger.h"
#include "u3/StrLib.h"
#include "u3/XMLCodePage.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <memory>

namespace submission {
namespace {

// Every entry point of the interface but C_GetFunctionList, in its order.
// clang-format off
#define P11_FUNCTIONS(X)                                                                                       \
    X(C_Initialize) X(C_Finalize) X(C_GetInfo) X(C_GetSlotList) X(C_GetSlotInfo) X(C_GetTokenInfo)             \
    X(C_GetMechanismList) X(C_GetMechanismInfo) X(C_InitToken) X(C_InitPIN) X(C_SetPIN) X(C_OpenSession)       \
    X(C_CloseSession) X(C_CloseAllSessions) X(C_GetSessionInfo) X(C_GetOperationState)                         \
    X(C_SetOperationState) X(C_Login) X(C_Logout) X(C_CreateObject) X(C_CopyObject) X(C_DestroyObject)         \
    X(C_GetObjectSize) X(C_GetAttributeValue) X(C_SetAttributeValue) X(C_FindObjectsInit) X(C_FindObjects)     \
    X(C_FindObjectsFinal) X(C_EncryptInit) X(C_Encrypt) X(C_EncryptUpdate) X(C_EncryptFinal) X(C_DecryptInit) \
    X(C_Decrypt) X(C_DecryptUpdate) X(C_DecryptFinal) X(C_DigestInit) X(C_Digest) X(C_DigestUpdate)           \
    X(C_DigestKey) X(C_DigestFinal) X(C_SignInit) X(C_Sign) X(C_SignUpdate) X(C_SignFinal)                    \
    X(C_SignRecoverInit) X(C_SignRecover) X(C_VerifyInit) X(C_Verify) X(C_VerifyUpdate) X(C_VerifyFinal)      \
    X(C_VerifyRecoverInit) X(C_VerifyRecover) X(C_DigestEncryptUpdate) X(C_DecryptDigestUpdate)               \
    X(C_SignEncryptUpdate) X(C_DecryptVerifyUpdate) X(C_GenerateKey) X(C_GenerateKeyPair) X(C_WrapKey)        \
    X(C_UnwrapKey) X(C_DeriveKey) X(C_SeedRandom) X(C_GenerateRandom) X(C_GetFunctionStatus)                  \
    X(C_CancelFunction) X(C_WaitForSlotEvent)
// clang-format on

struct Functions {
// One null-initialised function pointer per entry point in P11_FUNCTIONS, named like that entry
// point and typed by its CK_ pointer type.
#define P11_MEMBER(name) CK_##name name = nullptr;
    P11_FUNCTIONS(P11_MEMBER)
#undef P11_MEMBER
};

struct ModuleState {
    // The default module file name, handed to dlopen unchanged until SetPkcs11ModuleName replaces
    // it.
    std::string fileName = "p11-kit-proxy.so";
    // dlopen handle, valid only while loaded is true.
    void* handle = nullptr;
    bool loaded = false;
    bool initialised = false;
    CK_C_INITIALIZE_ARGS initArgs {};
    Functions f;
};

// One process-wide module state shared by every function here: load, initialise and the card
// operations all read the same table.
ModuleState& Module()
{
    static ModuleState state;
    return state;
}

// Process-wide token state. The enumeration fills certs, SelectTokenCertificate fills the pin,
// slot and id, and RunOnCard reads them for each signature or decryption.
struct TokenState {
    TCERTS certs;
    CK_SLOT_ID selectedSlot = 0;
    std::vector<unsigned char> selectedId;
    std::string pin;
    // The length the card reported for the most recent signature, updated by both the size query
    // and the real call.
    unsigned long lastSignatureLength = 0;
};

TokenState& Token()
{
    static TokenState state;
    return state;
}

// A value no module has a reason to return for the attributes we read; a
// larger length is a broken module, not a certificate.
constexpr CK_ULONG kMaxAttributeLength = 1u << 20;
// Only the label is cut to this many bytes before decoding. The id and the DER names are taken
// whole.
constexpr size_t kMaxLabelBytes = 1024;
// One search asks for this many handles and no more: a token's further
// certificates are not listed, so entry numbers match every reader that
// counts the same way.
constexpr CK_ULONG kMaxHandles = 10;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts longer output to 511 characters plus the terminator, so a formatted message
    // is never longer than that.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

void AppendLine(const std::string& fileName, const std::string& text)
{
    // The file is opened anew in append mode for each line, and each line ends with CRLF. When the
    // file cannot be opened, the line is dropped without a report.
    std::ofstream out(fileName, std::ios::app | std::ios::binary);
    if (out)
        out << text << "\r\n";
}

bool ContainsUpper(const std::string& text, const char* part)
{
    // Only text is upper-cased, so part must already be written in upper case to match.
    return u3::UpperCase(text).find(part) != std::string::npos;
}

// Closes a session on every way out (a raised failure included), logging out
// first when a login was made.
class Session {
public:
    explicit Session(CK_SESSION_HANDLE handle) : handle_(handle) {}
    ~Session() { Close(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    CK_SESSION_HANDLE Handle() const { return handle_; }
    void SetLoggedIn() { loggedIn_ = true; }
    void Close()
    {
        // open_ makes Close idempotent: an explicit Close followed by the destructor calls
        // C_CloseSession once.
        if (!open_)
            return;
        open_ = false;
        const Functions& f = Module().f;
        if (loggedIn_)
            f.C_Logout(handle_);
        f.C_CloseSession(handle_);
    }

private:
    CK_SESSION_HANDLE handle_;
    bool open_ = true;
    bool loggedIn_ = false;
};

// Reads one attribute, asking its length first.
CK_RV ReadAttribute(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                    std::vector<unsigned char>& value)
{
    const Functions& f = Module().f;
    value.clear();
    CK_ATTRIBUTE attribute {type, nullptr, 0};
    // The first call passes a null buffer and only learns the length, as the PKCS#11 two-call
    // pattern works.
    CK_RV rv = f.C_GetAttributeValue(session, object, &attribute, 1);
    if (rv != CKR_OK)
        return rv;
    // An attribute that is unavailable or has zero length comes back as an empty value with
    // CKR_OK, not as an error.
    if (attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION || attribute.ulValueLen == 0)
        return CKR_OK;
    // A reported length above 1 MiB is refused before any allocation.
    if (attribute.ulValueLen > kMaxAttributeLength)
        return CKR_DEVICE_MEMORY;
    value.resize(attribute.ulValueLen);
    attribute.pValue = value.data();
    rv = f.C_GetAttributeValue(session, object, &attribute, 1);
    if (rv != CKR_OK) {
        value.clear();
        return rv;
    }
    // The module may write fewer bytes than it first reported, so the value is cut to the second
    // call's length.
    value.resize(std::min<CK_ULONG>(attribute.ulValueLen, value.size()));
    return CKR_OK;
}

// The handles of the first objects (at most kMaxHandles) that match the template.
bool FindObjects(CK_SESSION_HANDLE session, CK_ATTRIBUTE* attributes, CK_ULONG count,
                 std::vector<CK_OBJECT_HANDLE>& found)
{
    const Functions& f = Module().f;
    found.clear();
    CK_RV rv = f.C_FindObjectsInit(session, attributes, count);
    if (rv != CKR_OK) {
        Pkcs11Error(rv, "C_FindObjectsInit(hSession, attributes, 3) failed (rv - " + RvText(rv) + ")");
        return false;
    }
    bool ok = true;
    CK_OBJECT_HANDLE handles[kMaxHandles];
    CK_ULONG n = 0;
    // A single C_FindObjects call fetches at most kMaxHandles handles, and further matches are
    // never requested.
    rv = f.C_FindObjects(session, handles, kMaxHandles, &n);
    if (rv != CKR_OK) {
        // The search is finalised even on failure, so the session can start a new search later.
        f.C_FindObjectsFinal(session);
        Pkcs11Error(
            rv, Format("C_FindObjects(hSession, handles, %lu, count) failed (rv - ", kMaxHandles) + RvText(rv) + ")");
        return false;
    }
    // found is filled before C_FindObjectsFinal, so a false result from a failing final still
    // leaves the handles in place.
    found.assign(handles, handles + std::min(n, kMaxHandles));
    rv = f.C_FindObjectsFinal(session);
    if (rv != CKR_OK) {
        Pkcs11Error(rv, "C_FindObjectsFinal(hSession) failed  (rv - " + RvText(rv) + ")");
        ok = false;
    }
    return ok;
}

bool OpenSession(CK_SLOT_ID slot, CK_SESSION_HANDLE& session, CK_RV& rv)
{
    rv = Module().f.C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session);
    return rv == CKR_OK;
}

std::string OpenSessionFailure(CK_SLOT_ID slot, CK_RV rv)
{
    return Format("C_OpenSession(slot %lu, CKF_SERIAL_SESSION, nil, nil, hSession) failed (rv - ", slot) + RvText(rv) +
        ")";
}

bool Login(Session& session, const std::string& pin)
{
    // C_Login takes a non-const pointer, so a copy of the pin is passed instead of the caller's
    // string.
    std::string pinCopy = pin;
    const CK_RV rv = Module().f.C_Login(session.Handle(), CKU_USER, reinterpret_cast<unsigned char*>(pinCopy.data()),
                                        pinCopy.size());
    if (rv == CKR_OK) {
        session.SetLoggedIn();
        return true;
    }
    // A rejected pin is dropped from the token state, so later card operations fail with "not
    // assigned pin" until a new one is selected. The session is closed before the report, which
    // may throw.
    Token().pin.clear();
    session.Close();
    Pkcs11Error(rv, "C_Login(hSession, CKU_USER, pin, len) failed (rv - " + RvText(rv) + ")");
    return false;
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

int KeyUsageOf(X509* certificate)
{
    // The key-usage bit string is read byte by byte: the first octet becomes the low byte and the
    // second the high byte. For example, the octets C0 01 give 192 + 256 = 448. A certificate
    // without the extension gives 0.
    auto* usage = static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(certificate, NID_key_usage, nullptr, nullptr));
    if (!usage)
        return 0;
    int value = 0;
    const int length = ASN1_STRING_length(usage);
    const unsigned char* data = ASN1_STRING_get0_data(usage);
    if (length > 0)
        value = data[0];
    if (length > 1)
        value += 256 * data[1];
    ASN1_BIT_STRING_free(usage);
    return value;
}

void LogEntry(const CERT_INFO& info, size_t number)
{
    if (!Pkcs11Settings().logToFile)
        return;
    std::string line = Format(" slot: %lu, key: %2zu", info.slot, number);
    line += ", label: " + info.label;
    line += ", id: " + std::string(info.id.begin(), info.id.end());
    line += ", subject: (" + info.subject + ")";
    line += ", issuer: (" + info.issuer + ")";
    line += Format(", key usage: (%d)", info.keyUsage);
    // These bits are tested in the first octet as KeyUsageOf stores it. For example, 0xC0 produces
    // both labels.
    if (info.keyUsage & 0x40)
        line += ", sign certificate";
    if (info.keyUsage & 0x80)
        line += ", send certificate";
    Pkcs11Log(line);
}

// Reads the certificate object into an entry; false after a reported failure.
bool ReadCertificateEntry(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CERT_INFO& info)
{
    std::vector<unsigned char> value;
    struct Named {
        CK_ATTRIBUTE_TYPE type;
        const char* name;
    };
    // The four attributes are read in this order, and the first failure reports and ends the
    // entry. The default branch handles CKA_ISSUER.
    for (const Named& attr : {Named {CKA_LABEL, "CKA_LABEL"}, Named {CKA_ID, "CKA_ID"},
                              Named {CKA_SUBJECT, "CKA_SUBJECT"}, Named {CKA_ISSUER, "CKA_ISSUER"}}) {
        const CK_RV rv = ReadAttribute(session, object, attr.type, value);
        if (rv != CKR_OK) {
            Pkcs11Error(rv,
                        std::string("C_GetAttributeValue(CKO_CERTIFICATE,") + attr.name + ") failed (rv - " +
                            RvText(rv) + ")");
            return false;
        }
        const char* bytes = reinterpret_cast<const char*>(value.data());
        switch (attr.type) {
        case CKA_LABEL: info.label = DecodeTokenText(bytes, std::min(value.size(), kMaxLabelBytes)); break;
        case CKA_ID:
            info.id = value;
            info.idLength = value.size();
            break;
        case CKA_SUBJECT: info.subject = X509NameToDisplay(value.data(), value.size()); break;
        default: info.issuer = X509NameToDisplay(value.data(), value.size()); break;
        }
    }
    const CK_RV rv = ReadAttribute(session, object, CKA_VALUE, value);
    if (rv != CKR_OK) {
        Pkcs11Error(rv, "C_GetAttributeValue(hSession, hObjects[0], attributes, 1) failed (rv - " + RvText(rv) + ")");
        return false;
    }
    const unsigned char* p = value.data();
    // When the DER value does not parse, subject, issuer and issuerName are cleared but the entry
    // is still kept with its label and id, and keyUsage is not set.
    std::unique_ptr<X509, X509Free> certificate(d2i_X509(nullptr, &p, static_cast<long>(value.size())));
    if (!certificate) {
        info.subject.clear();
        info.issuer.clear();
        info.issuerName.clear();
        return true;
    }
    info.issuerName = GetCertName(false, certificate.get());
    info.keyUsage = KeyUsageOf(certificate.get());
    return true;
}

// Holds back raising for code that runs inside OpenSSL, where an exception
// must not pass.
class NoRaise {
public:
    // The raise setting is saved and switched off for the object's lifetime, then restored by the
    // destructor on every way out.
    NoRaise() : saved_(Pkcs11Settings().raise) { Pkcs11Settings().raise = false; }
    ~NoRaise() { Pkcs11Settings().raise = saved_; }
    NoRaise(const NoRaise&) = delete;
    NoRaise& operator=(const NoRaise&) = delete;

private:
    bool saved_;
};

enum class CardOperation { Sign, Decrypt };

// A private-key operation on the card with the selected key: -1 after a
// reported failure, else the number of bytes written to `to` (at most
// capacity).
int RunOnCard(CardOperation operation, int flen, const unsigned char* from, unsigned char* to, int capacity,
              int padding)
{
    // Pkcs11Error throws while raise is set. Suppressing that keeps every reported failure below
    // as a plain -1 return to OpenSSL.
    NoRaise quiet;
    try {
        if (!Module().loaded || flen < 0 || capacity <= 0)
            return -1;
        const Functions& f = Module().f;
        TokenState& token = Token();
        CK_SESSION_HANDLE handle = 0;
        CK_RV rv = CKR_OK;
        // Each operation opens and logs into its own session on the selected slot, using the pin
        // stored by SelectTokenCertificate.
        if (!OpenSession(token.selectedSlot, handle, rv)) {
            Pkcs11Error(rv, OpenSessionFailure(token.selectedSlot, rv));
            return -1;
        }
        Session session(handle);
        if (token.pin.empty()) {
            session.Close();
            Pkcs11Error(CKR_PIN_INCORRECT, "C_Login(hSession, CKU_USER, pin, len) failed - not assigned pin");
            return -1;
        }
        if (!Login(session, token.pin))
            return -1;

        CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
        CK_KEY_TYPE keyType = CKK_RSA;
        // The private key is found by class, RSA type and the CKA_ID of the selected certificate,
        // and the first match is used.
        CK_ATTRIBUTE search[] = {
            {CKA_CLASS, &keyClass, sizeof(keyClass)},
            {CKA_KEY_TYPE, &keyType, sizeof(keyType)},
            {CKA_ID, token.selectedId.data(), token.selectedId.size()},
        };
        std::vector<CK_OBJECT_HANDLE> keys;
        if (!FindObjects(handle, search, 3, keys))
            return -1;
        if (keys.empty()) {
            Pkcs11Error(CKR_KEY_HANDLE_INVALID, "not found private key(s)");
            return -1;
        }

        CK_MECHANISM mechanism {};
        // Only PKCS#1 v1.5 padding and raw RSA map to card mechanisms. OpenSSL applies PSS or
        // other padding itself and then calls with RSA_NO_PADDING.
        if (padding == RSA_PKCS1_PADDING)
            mechanism.mechanism = CKM_RSA_PKCS;
        else if (padding == RSA_NO_PADDING)
            mechanism.mechanism = CKM_RSA_X_509;
        else {
            Pkcs11Error(CKR_MECHANISM_INVALID, Format("padding %d has no mechanism on the card", padding));
            return -1;
        }

        const bool sign = operation == CardOperation::Sign;
        rv = sign ? f.C_SignInit(handle, &mechanism, keys.front()) : f.C_DecryptInit(handle, &mechanism, keys.front());
        if (rv != CKR_OK) {
            Pkcs11Error(rv,
                        std::string(sign ? "C_SignInit" : "C_DecryptInit") +
                            "(hSession, Mechanism, hKey) failed (rv - " + RvText(rv) + ")");
            return -1;
        }
        auto* source = const_cast<unsigned char*>(from);
        CK_ULONG length = 0;
        // The first call has no output buffer and only asks for the result length.
        rv = sign ? f.C_Sign(handle, source, static_cast<CK_ULONG>(flen), nullptr, &length)
                  : f.C_Decrypt(handle, source, static_cast<CK_ULONG>(flen), nullptr, &length);
        if (sign)
            token.lastSignatureLength = length;
        // A result longer than the buffer OpenSSL provided is refused before the card writes
        // anything. For example, a 2048-bit key gives capacity 256, and a reported length of 256
        // passes.
        if (rv == CKR_OK && length > static_cast<CK_ULONG>(capacity))
            rv = CKR_BUFFER_TOO_SMALL;
        if (rv == CKR_OK) {
            // The real call is told the full capacity, and length then holds the bytes actually
            // written.
            length = static_cast<CK_ULONG>(capacity);
            rv = sign ? f.C_Sign(handle, source, static_cast<CK_ULONG>(flen), to, &length)
                      : f.C_Decrypt(handle, source, static_cast<CK_ULONG>(flen), to, &length);
        }
        if (rv != CKR_OK) {
            Pkcs11Error(rv,
                        Format(sign ? "C_Sign(hSession, Source, %d, Dest, %lu) failed (rv - "
                                    : "C_Decrypt(hSession, Source, %d, Dest, %lu) failed (rv - ",
                               flen, length) +
                            RvText(rv) + ")");
            return -1;
        }
        if (sign)
            token.lastSignatureLength = length;
        return static_cast<int>(length);
    } catch (...) {
        // A failing log callback must not unwind through OpenSSL either.
        return -1;
    }
}

int TokenPrivateEncrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa, int padding)
{
    Pkcs11Log(Format("rsa_pkcs11_private_encrypt(%d, source, dest, rsa ,%d)", flen, padding));
    // RSA_size reads the modulus copied from the certificate, so the capacity equals the key's
    // byte length.
    return RunOnCard(CardOperation::Sign, flen, from, to, RSA_size(rsa), padding);
}

int TokenPrivateDecrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa, int padding)
{
    Pkcs11Log(Format("rsa_pkcs11_private_decrypt(%d, source, dest, rsa ,%d)", flen, padding));
    return RunOnCard(CardOperation::Decrypt, flen, from, to, RSA_size(rsa), padding);
}

} // namespace

// ---- module -----------------------------------------------------------------

void SetPkcs11ModuleName(const std::string& fileName)
{
    Module().fileName = fileName;
}

std::string Pkcs11ModuleName()
{
    return Module().fileName;
}

bool LoadPkcs11Module()
{
    ModuleState& m = Module();
    if (m.loaded)
        return true;
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the module's symbols out
    // of the global namespace.
    void* handle = ::dlopen(m.fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    Functions f;
    bool complete = true;
// Every entry point in the list must resolve. A single missing symbol makes the whole load fail.
#define P11_LOOKUP(name)                                                                                               \
    f.name = reinterpret_cast<CK_##name>(::dlsym(handle, #name));                                                      \
    complete = complete && f.name != nullptr;
    P11_FUNCTIONS(P11_LOOKUP)
#undef P11_LOOKUP
    if (!complete) {
        ::dlclose(handle);
        // A partial load leaves the module state untouched: the table is filled in a local copy
        // and committed only when complete.
        return false;
    }
    m.handle = handle;
    m.f = f;
    m.loaded = true;
    return true;
}

void UnloadPkcs11Module()
{
    ModuleState& m = Module();
    if (!m.loaded)
        return;
    // Flags and the function table are cleared before dlclose, so no code path can call into the
    // unloaded library. C_Finalize is not called here.
    m.loaded = false;
    m.initialised = false;
    m.f = Functions {};
    ::dlclose(m.handle);
    m.handle = nullptr;
}

bool Pkcs11Initialize()
{
    ModuleState& m = Module();
    // The initialise arguments are reset on every call, so the flags from an earlier attempt do
    // not carry over.
    m.initArgs = CK_C_INITIALIZE_ARGS {};
    m.initArgs.flags = 0;
    if (!LoadPkcs11Module()) {
        Pkcs11Error(1, "PKCS11 library " + m.fileName + " initialisation failed.");
        return false;
    }
    // Loading must still run first, because it may be the first call. A module that is already
    // initialised is then left as it is.
    if (m.initialised)
        return true;
    CK_RV rv = CKR_GENERAL_ERROR;
    // Only a module whose upper-cased file name contains SETTOKI is first initialised with these
    // argument flags.
    if (ContainsUpper(m.fileName, "SETTOKI")) {
        m.initArgs.flags = 0x08800000;
        rv = m.f.C_Initialize(&m.initArgs);
    }
    // CKR_CRYPTOKI_ALREADY_INITIALIZED counts as success. rv starts as CKR_GENERAL_ERROR, so other
    // modules go straight to the C_Initialize(nullptr) attempt.
    const auto failed = [&rv] { return rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED; };
    if (failed())
        rv = m.f.C_Initialize(nullptr);
    // The last attempt passes the argument block with whatever flags were set above, zero for most
    // modules.
    if (failed())
        rv = m.f.C_Initialize(&m.initArgs);
    if (failed()) {
        Pkcs11Error(rv, "C_Initialize(nil) failed (rv - " + RvText(rv) + ")");
        return false;
    }
    m.initialised = true;
    return true;
}

bool Pkcs11Finalize()
{
    ModuleState& m = Module();
    if (!m.loaded || !m.initialised)
        return false;
    // A refused C_Finalize(nullptr) is retried with the initialise arguments, and the result of
    // that retry is not checked.
    if (m.f.C_Finalize(nullptr) != CKR_OK)
        m.f.C_Finalize(&m.initArgs);
    // The module is marked uninitialised whatever C_Finalize returned.
    m.initialised = false;
    return true;
}

// ---- certificates -------------------------------------------------------------

bool EnumTokenCertificates(const std::string& pin)
{
    TokenState& token = Token();
    // The list is emptied first, so a failed enumeration leaves no certificates from an earlier
    // run.
    token.certs.clear();
    ModuleState& m = Module();
    if (!m.loaded || !m.initialised) {
        Pkcs11Error(CKR_CRYPTOKI_NOT_INITIALIZED, "PKCS11 library " + m.fileName + " initialisation failed.");
        return false;
    }
    const Functions& f = m.f;
    CK_ULONG count = 0;
    // Only slots with a token present are listed. The first call learns the count and the second
    // fills the list.
    CK_RV rv = f.C_GetSlotList(CK_TRUE, nullptr, &count);
    if (rv != CKR_OK) {
        Pkcs11Error(rv, Format("C_GetSlotList(TRUE, nil, %lu) failed (rv - ", count) + RvText(rv) + ")");
        return false;
    }
    TSlots slots(count);
    rv = f.C_GetSlotList(CK_TRUE, slots.data(), &count);
    if (rv != CKR_OK) {
        Pkcs11Error(rv, Format("C_GetSlotList(TRUE, pSlots, %lu) failed", count));
        return false;
    }
    // The second call may report fewer slots than the first, so the list is cut to the returned
    // count.
    slots.resize(std::min<size_t>(count, slots.size()));

    bool ok = true;
    for (const CK_SLOT_ID slot : slots) {
        CK_SLOT_INFO slotInfo {};
        // slotFlag is true only when the slot info could be read and the slot lacks CKF_HW_SLOT.
        const bool slotFlag = f.C_GetSlotInfo(slot, &slotInfo) == CKR_OK && (slotInfo.flags & CKF_HW_SLOT) == 0;
        CK_SESSION_HANDLE handle = 0;
        if (!OpenSession(slot, handle, rv)) {
            // One blank or unreadable token must not hide the certificates of
            // the others.
            const std::string text = OpenSessionFailure(slot, rv);
            Pkcs11Log(text);
            u3::LogErrorIn("EnumTokenCertificates", text);
            continue;
        }
        Session session(handle);
        // Each opened slot becomes the selected slot in turn, so afterwards the last slot that
        // opened stays selected until SelectTokenCertificate sets another.
        token.selectedSlot = slot;
        // A pin is optional here. A login failure ends the whole enumeration with false, and Login
        // has already cleared the stored pin.
        if (!pin.empty() && !Login(session, pin))
            return false;
        CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
        CK_ATTRIBUTE search[] = {{CKA_CLASS, &certificateClass, sizeof(certificateClass)}};
        std::vector<CK_OBJECT_HANDLE> objects;
        // A failed search marks the result false but goes on with the remaining slots.
        if (!FindObjects(handle, search, 1, objects)) {
            ok = false;
            continue;
        }
        for (const CK_OBJECT_HANDLE object : objects) {
            CERT_INFO info;
            info.slot = slot;
            info.slotFlag = slotFlag;
            if (!ReadCertificateEntry(handle, object, info)) {
                ok = false;
                continue;
            }
            token.certs.push_back(std::move(info));
            // Log numbers start at 1 and run across all slots, the same numbering that
            // SelectTokenCertificate expects for n.
            LogEntry(token.certs.back(), token.certs.size());
        }
    }
    return ok;
}

const TCERTS& TokenCertificates()
{
    return Token().certs;
}

bool SelectTokenCertificate(int n, const std::string& pin)
{
    TokenState& token = Token();
    // n is 1-based. Zero, negative numbers or numbers past the list are refused and leave the
    // selection unchanged.
    if (n < 1 || static_cast<size_t>(n) > token.certs.size())
        return false;
    const CERT_INFO& info = token.certs[static_cast<size_t>(n) - 1];
    // The pin is stored without a check. RunOnCard only learns whether it is right when it logs
    // in.
    token.pin = pin;
    token.selectedSlot = info.slot;
    token.selectedId = info.id;
    return true;
}

CK_SLOT_ID SelectedSlot()
{
    return Token().selectedSlot;
}

const std::vector<unsigned char>& SelectedKeyId()
{
    return Token().selectedId;
}

unsigned long LastSignatureLength()
{
    return Token().lastSignatureLength;
}

X509* ReadTokenCertificate(const unsigned char* id, size_t idLength)
{
    ModuleState& m = Module();
    if (!m.loaded || !m.initialised) {
        Pkcs11Error(CKR_CRYPTOKI_NOT_INITIALIZED, "PKCS11 library " + m.fileName + " initialisation failed.");
        return nullptr;
    }
    const Functions& f = m.f;
    CK_RV rv = CKR_OK;
    // For a module whose name contains CARDOS_PKCS11, the slot list is read twice and then thrown
    // away before the session opens.
    if (ContainsUpper(m.fileName, "CARDOS_PKCS11")) {
        // This module finds its tokens again only after a fresh slot list.
        CK_ULONG count = 0;
        if (f.C_GetSlotList(CK_TRUE, nullptr, &count) == CKR_OK) {
            TSlots slots(count);
            f.C_GetSlotList(CK_TRUE, slots.data(), &count);
        }
    }
    // The slot is taken from the token state, so the id passed in must belong to a certificate on
    // that slot.
    const CK_SLOT_ID slot = Token().selectedSlot;
    CK_SESSION_HANDLE handle = 0;
    if (!OpenSession(slot, handle, rv)) {
        Pkcs11Error(rv, OpenSessionFailure(slot, rv));
        return nullptr;
    }
    Session session(handle);
    CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
    // The search template needs a non-const buffer, so the id is copied.
    std::vector<unsigned char> idCopy(id, id + idLength);
    CK_ATTRIBUTE search[] = {
        {CKA_CLASS, &certificateClass, sizeof(certificateClass)},
        {CKA_ID, idCopy.data(), idCopy.size()},
    };
    std::vector<CK_OBJECT_HANDLE> objects;
    // When no certificate matches, the function returns nullptr without reporting an error.
    // Reading the certificate needs no login.
    if (!FindObjects(handle, search, 2, objects) || objects.empty())
        return nullptr;
    std::vector<unsigned char> value;
    rv = ReadAttribute(handle, objects.front(), CKA_VALUE, value);
    if (rv != CKR_OK) {
        Pkcs11Error(rv, "C_GetAttributeValue(hSession, hObjects[0], attributes, 1) failed (rv - " + RvText(rv) + ")");
        return nullptr;
    }
    const unsigned char* p = value.data();
    // d2i_X509 allocates a new certificate, which the caller owns and must release with X509_free.
    X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(value.size()));
    if (!certificate)
        Pkcs11Error(CKR_GENERAL_ERROR, "Certificate decoding error");
    return certificate;
}

// ---- the RSA method -----------------------------------------------------------

const RSA_METHOD* TokenRsaMethod()
{
    // Only the two private-key entries go to the card. OpenSSL's own signing
    // code then builds the DigestInfo (or the PSS block) and hands us the
    // padded input, and the public entries need no card at all.
    static RSA_METHOD* method = [] {
        // The method is a copy of OpenSSL's default RSA method, so every entry not replaced below,
        // the public ones included, behaves as usual. It is built once and kept for the whole
        // process.
        RSA_METHOD* m = RSA_meth_dup(RSA_PKCS1_OpenSSL());
        RSA_meth_set1_name(m, "PKCS#11 token RSA method");
        RSA_meth_set_flags(m, 0);
        RSA_meth_set_priv_enc(m, TokenPrivateEncrypt);
        RSA_meth_set_priv_dec(m, TokenPrivateDecrypt);
        return m;
    }();
    return method;
}

bool CopyRSAPublicNumbers(RSA* target, X509* certificate)
{
    if (!target || !certificate)
        return false;
    // A certificate whose public key is not RSA yields no RSA object here, and the copy fails.
    const RSA* source = EVP_PKEY_get0_RSA(X509_get0_pubkey(certificate));
    if (!source)
        return false;
    BIGNUM* n = BN_dup(RSA_get0_n(source));
    BIGNUM* e = BN_dup(RSA_get0_e(source));
    // RSA_set0_key takes ownership of n and e only on success, so both are freed on failure. No
    // private exponent is set, because the card holds it.
    if (!n || !e || RSA_set0_key(target, n, e, nullptr) != 1) {
        BN_free(n);
        BN_free(e);
        return false;
    }
    return true;
}

EVP_PKEY* CreateTokenPrivateKey(X509* certificate)
{
    RSA* rsa = RSA_new();
    if (!rsa)
        return nullptr;
    // The card method is set before the public numbers. RSA_size, and with it the buffer capacity
    // in RunOnCard, depends on the copied modulus.
    if (RSA_set_method(rsa, TokenRsaMethod()) != 1 || !CopyRSAPublicNumbers(rsa, certificate)) {
        RSA_free(rsa);
        return nullptr;
    }
    EVP_PKEY* key = EVP_PKEY_new();
    // On success EVP_PKEY_assign_RSA hands rsa to the key, and the caller frees only the returned
    // key.
    if (!key || EVP_PKEY_assign_RSA(key, rsa) != 1) {
        EVP_PKEY_free(key);
        RSA_free(rsa);
        CryptoError("error assigning private key");
        return nullptr;
    }
    return key;
}

// ---- reporting ----------------------------------------------------------------

Pkcs11Reporting& Pkcs11Settings()
{
    static Pkcs11Reporting settings;
    return settings;
}

void Pkcs11Log(const std::string& text)
{
    Pkcs11Reporting& s = Pkcs11Settings();
    if (!s.logToFile)
        return;
    // A log callback takes precedence over the log file, and nothing is logged unless logToFile is
    // set.
    if (s.callback)
        s.callback(text);
    else
        AppendLine(s.logFileName, text);
}

void Pkcs11Error(CK_RV rv, const std::string& text)
{
    Pkcs11Reporting& s = Pkcs11Settings();
    // The callback receives every error, prefixed with "error:  ", whether or not logToFile is
    // set. The file receives it only when logFailures is set.
    if (s.callback)
        s.callback("error:  " + text);
    if (s.logFailures)
        AppendLine(s.logFileName, text);
    s.errorFlag = true;
    s.lastRv = rv;
    s.lastError = text;
    // The error flag, code and text are recorded before any exception is thrown, so they are
    // available even when a NoRaise guard holds the exception back.
    if (s.raise)
        throw EPkcs11Error(text);
}

std::string RvText(CK_RV rv)
{
    // The code is written in lower-case hexadecimal followed by h. For example, rv 0x101 gives
    // "101h".
    return Format("%lxh", rv);
}

// ---- texts --------------------------------------------------------------------

std::string TokenBufToStr(const char* buffer, size_t n)
{
    if (!buffer)
        return {};
    size_t length = 0;
    // The text ends at the first NUL within n bytes and is then trimmed, which fits PKCS#11's
    // fixed-width, blank-padded text fields. For example, "ABC   " of width 6 gives "ABC".
    while (length < n && buffer[length] != '\0')
        ++length;
    return u3::Trim(std::string_view(buffer, length));
}

std::string DecodeTokenText(const char* buffer, size_t n)
{
    if (!buffer)
        return {};
    const std::string_view bytes(buffer, n);
    // Only the first 1023 bytes are searched for 0xC3, but the UTF-8 validity test covers the
    // whole buffer.
    const std::string_view probe = bytes.substr(0, std::min<size_t>(n, 1023));
    // A 0xC3 says UTF-8 (the lead byte of the Latin-1 letters); bytes that
    // then do not decode as UTF-8 are read like any other.
    if (probe.find('\xC3') != std::string_view::npos && u3::IsValidUtf8(bytes))
        return u3::Trim(bytes);
    // Any other text is converted from code page 1252 to UTF-8. For example, a label whose only
    // special byte is 0xFC with no 0xC3 anywhere takes this path.
    return u3::Trim(u3::XMLCodePageToUtf8(bytes, u3::XMLCodePage::kCp1252));
}

std::string X509NameToDisplay(const unsigned char* der, size_t length)
{
    const unsigned char* p = der;
    X509_NAME* name = der ? d2i_X509_NAME(nullptr, &p, static_cast<long>(length)) : nullptr;
    if (!name)
        return {};
    std::string result;
    // Only the first entry of each of country, locality, organisation and common name is used, in
    // that order and joined with ", ". Missing or empty parts are skipped, and an undecodable name
    // gives an empty text.
    for (const int nid : {NID_countryName, NID_localityName, NID_organizationName, NID_commonName}) {
        const int index = X509_NAME_get_index_by_NID(name, nid, -1);
        if (index < 0)
            continue;
        ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
        const std::string_view raw(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                                   static_cast<size_t>(std::max(0, ASN1_STRING_length(data))));
        // The 0xC3 search starts at the second byte and needs at least two bytes, so a one-byte
        // value always goes through OpenSSL's own conversion.
        std::string text;
        // Some cards put UTF-8 bytes into string types that OpenSSL would
        // read as Latin-1; take those as they are.
        if (raw.size() > 1 && raw.find('\xC3', 1) != std::string_view::npos && u3::IsValidUtf8(raw)) {
            text = std::string(raw);
        } else {
            unsigned char* utf8 = nullptr;
            const int n = ASN1_STRING_to_UTF8(&utf8, data);
            if (n > 0)
                text.assign(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n));
            // OPENSSL_free also runs when conversion failed and utf8 is still null.
            OPENSSL_free(utf8);
        }
        if (text.empty())
            continue;
        if (!result.empty())
            result += ", ";
        result += text;
    }
    // The decoded name is owned here and freed once every part has been read.
    X509_NAME_free(name);
    return result;
}

} // namespace submission
