/*
 * Lists the applicant's certificates and signs a file, either with a PKCS#12 key file through the
 * crypto layer or with a smart card through program-wide hooks, and reports each outcome through
 * the component's events. The hooks are optional callbacks: language texts, error display, INI
 * file name, the key-file password question, the smart-card list and signing, and the checker
 * restart. An unset hook falls back to a default, such as the default text, an empty list or a
 * failed signing. GetCertificates fills CertList and fires OnCertificateList, and Sign signs
 * InFileName into OutFileName and fires OnSign. Te3Sign publishes the properties and events by
 * name, and Te3_Sign adds actions that run a method whenever any value is written to them.
 */
#include "submission/sign/Sign.h"

#include "framework/MessagePump.h"
#include "submission/crypto/Crypto.h"
#include "submission/pkcs11/Pkcs11.h"
#include "u3/Base64.h"
#include "u3/IniFile.h"
#include "u3/StrLib.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace submission {

// Each event type pairs a published event name with its handler type, for the Event rows of the
// class tables below.
const fw::TEventType OnCertificateListType {"TOnCertificateList", typeid(TOnCertificateList)};
const fw::TEventType OnSignType {"TOnSign", typeid(TOnSign)};
const fw::TEventType OnCheckPinType {"TOnCheckPin", typeid(TOnCheckPin)};
const fw::TEventType OnOpenScardType {"TOnOpenScard", typeid(TOnOpenScard)};

namespace {

// Built on first use and shared by every component; SetSignHooks replaces the whole set, so a hook
// left unset there becomes empty again.
SignHooks& Hooks()
{
    static SignHooks hooks;
    return hooks;
}

std::string LangText(const std::string& key, const std::string& defaultText)
{
    return Hooks().langText ? Hooks().langText(key, defaultText) : defaultText;
}

// With no hook the empty string comes back, which GetCertificates takes as a failure and
// TestPassword as nothing to test.
std::string SmartCardCertList()
{
    return Hooks().getSmartCardCertList ? Hooks().getSmartCardCertList() : std::string();
}

bool SignWithSmartCard(const std::string& inputFile, const std::string& outputFile)
{
    return Hooks().signWithSmartCard && Hooks().signWithSmartCard(inputFile, outputFile);
}

bool FileExists(const std::string& name)
{
    std::error_code ec;
    // An empty name, a path that is not a regular file, or a failed check (reported through ec,
    // never thrown) all count as absent.
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

std::string WithExtension(const std::string& name, const std::string& extension)
{
    return u3::RemoveFileExt(name) + extension;
}

// Any existing file is truncated; a failed open, write or close leaves the stream failed, so the
// result is false.
bool WriteWholeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
}

using KeyRecordPtr = std::unique_ptr<KEY_RECORD, void (*)(KEY_RECORD*)>;

// An action whose written value means nothing: any text is taken.
fw::TRow<TCustomSign> Action(std::string name, void (TCustomSign::*action)())
{
    // The getter always reads back an empty string, and the setter ignores the value it receives
    // and runs the method.
    fw::TPropInfo p;
    p.name = std::move(name);
    p.kind = fw::TypeKind::String;
    p.action = true;
    p.get = [](fw::TObject&) -> fw::PropValue { return std::string(); };
    p.set = [action](fw::TObject& o, const fw::PropValue&) { (static_cast<TCustomSign&>(o).*action)(); };
    return fw::TRow<TCustomSign>(std::move(p));
}

} // namespace

// The match is a case-insensitive substring test: with prohibited "root ca;demo" and issuer "Demo
// Root", "DEMO ROOT" contains "DEMO", so the result is true.
bool IssuerProhibited(const std::string& prohibited, const std::string& issuer)
{
    const std::string upperIssuer = u3::UpperCase(issuer);
    for (const std::string& text : u3::SplitTokens(prohibited, ";")) {
        // "a;;b" or a trailing ";" would otherwise match every issuer.
        if (!text.empty() && upperIssuer.find(u3::UpperCase(text)) != std::string::npos)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& TCustomSign::StaticClass()
{
    static const fw::TClassInfo info {"TCustomSign", &fw::TComponent::StaticClass(), {}};
    return info;
}

// Both the password level and the PIN level start at 1 for this component.
TCustomSign::TCustomSign(fw::TComponent* owner) : fw::TComponent(owner), TSecuritySettings(1) {}

void TCustomSign::SetCertIndex(int32_t v)
{
    certIndex_ = v;
    // The text form follows every write of the index, so 3 gives "3" and -1 gives "-1", which Sign
    // reads as no card certificate chosen.
    securityPKCS11Index_ = std::to_string(v);
}

bool TCustomSign::AskKeyFilePassword()
{
    // No question is asked when no key file is named, or when the password was entered and level 0
    // says never ask again; without a hook the password counts as given.
    if (u3::Trim(softwareKeyFileName_).empty() || (enterSecurityPassword_ && securityPasswordLevel_ == 0))
        return true;
    const SignHooks& hooks = Hooks();
    return !hooks.askKeyFilePassword ||
        hooks.askKeyFilePassword(softwareKeyFileName_, securityPassword_, enterSecurityPassword_);
}

std::string TCustomSign::ReadKeyFileCertificate()
{
    // FreeKeyRecord releases the record on every return path.
    KeyRecordPtr record(ReadPKCS12File(softwareKeyFileName_, securityPassword_), FreeKeyRecord);
    std::string list;
    if (!record->cert) {
        error_ = true;
    } else {
        const std::string issuer = GetCertName(false, record->cert);
        // The list is a single entry of the form "1||0||" followed by the two names from
        // GetCertName, with the issuer name written twice.
        list = "1||0||" + GetCertName(true, record->cert) + "||" + issuer + "||" + issuer;
        const std::string iniName = Hooks().iniFileName ? Hooks().iniFileName() : std::string();
        // The prohibited list is read only when the hook names an INI file; otherwise it is empty
        // and nothing is prohibited.
        const std::string prohibited =
            iniName.empty() ? std::string() : u3::IniFile(iniName).ReadString("Common", "CertProib", "");
        if (IssuerProhibited(prohibited, issuer)) {
            // A prohibited issuer replaces the list with "CHANCELA" and sets the error flag, so
            // the handler receives both.
            error_ = true;
            list = "CHANCELA";
        }
    }
    return list;
}

void TCustomSign::GetCertificates()
{
    // The message queue is drained before and after the work, so pending messages are handled
    // around a long operation.
    fw::DrainMessageQueue();
    std::string list;
    if (!LoadCryptoProviders()) {
        if (!hidden_ && Hooks().showError) {
            // Each text may be one engine call: the title is asked first.
            const std::string title = LangText("g3Sign.pas.Message.3", "Error");
            const std::string text = LangText("g3Sign.pas.Message.5", "OpenSSL library initialisation failed.");
            Hooks().showError(title, text);
        }
        error_ = true;
    } else {
        // The flags and the list are reset only once the crypto providers have loaded.
        Pkcs11Settings().errorFlag = false;
        error_ = false;
        certList_.clear();
        if (softwareSecurity_) {
            // Tipo 1 with a key file stops here: CertList stays empty, Error stays false and
            // OnCertificateList is not fired.
            if (tipo_ == 1)
                return;
            if (AskKeyFilePassword())
                list = ReadKeyFileCertificate();
            else
                error_ = true;
        } else {
            list = SmartCardCertList();
        }
    }
    // An empty list from any path counts as a failure.
    if (!list.empty())
        certList_ = list;
    else
        error_ = true;
    fw::DrainMessageQueue();
    // The event is copied and tested in one step; an empty handler is skipped.
    if (TOnCertificateList handler = OnCertificateList)
        handler(this, error_, certList_);
}

void TCustomSign::Sign()
{
    Pkcs11Settings().errorFlag = false;
    error_ = false;
    // A missing input file fails at once, with no drain before signing and no signing attempt.
    if (!FileExists(inFileName_)) {
        error_ = true;
    } else {
        fw::DrainMessageQueue();
        if (softwareSecurity_) {
            if (!AskKeyFilePassword()) {
                error_ = true;
                // A cancelled question is no crypto failure: an earlier
                // failure's text would tell the user something untrue.
                errorMessage_.clear();
            } else {
                try {
                    error_ = !SignFilePKCS7(softwareKeyFileName_, securityPassword_, inFileName_, outFileName_);
                } catch (const ECryptoError&) {
                    // Raised or not, a failed signature is this action's outcome
                    // and the engine hears of it through OnSign.
                    error_ = true;
                }
                if (error_)
                    errorMessage_ = CryptoSettings().lastError;
            }
        } else if (securityPKCS11Index_ == "-1") {
            error_ = true;
        } else if (!SignWithSmartCard(inFileName_, outFileName_)) {
            error_ = true;
        }
        // A Base64 copy that could not be written is a failed signing for
        // whoever reads that copy.
        if (!error_ && base64_ && !WriteWholeFile(base64FileName_, u3::FileToBase64(outFileName_)))
            error_ = true;
    }
    fw::DrainMessageQueue();
    if (TOnSign handler = OnSign)
        handler(this, error_);
}

void TCustomSign::CheckPin()
{
    fw::DrainMessageQueue();
    // Code 0 is always passed; nothing here tests the PIN.
    if (TOnCheckPin handler = OnCheckPin)
        handler(this, 0);
}

void TCustomSign::TestPassword()
{
    // Without any card certificates there is nothing to test and no event is fired.
    if (SmartCardCertList().empty())
        return;
    // The signed copy goes beside TempName with the ".sgn" extension, so "x.xml" gives "x.sgn";
    // only a failure fires OnCheckPin, with code 1001.
    if (!SignWithSmartCard(tempName_, WithExtension(tempName_, ".sgn"))) {
        if (TOnCheckPin handler = OnCheckPin)
            handler(this, 1001);
    }
}

void TCustomSign::OpenScard()
{
    // OnOpenScard is not fired here; only the hook runs.
    if (Hooks().restartSmartCardChecker)
        Hooks().restartSmartCardChecker();
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3Sign::StaticClass()
{
    using T = TCustomSign;
    namespace prop = fw::prop;
    // The rows bind TCustomSign's accessors, and the security settings rows sit between
    // SecurityPKCS11Index and Tipo.
    static const fw::TClassInfo info {
        "Te3Sign",
        &TCustomSign::StaticClass(),
        fw::TRows<Te3Sign> {
            prop::String("InFileName", &T::GetInFileName, &T::SetInFileName),
            prop::String("OutFileName", &T::GetOutFileName, &T::SetOutFileName),
            prop::String("TempName", &T::GetTempName, &T::SetTempName),
            prop::String("Base64FileName", &T::GetBase64FileName, &T::SetBase64FileName),
            prop::Boolean("Base64", &T::GetBase64, &T::SetBase64),
            prop::Boolean("Error", &T::GetError, &T::SetError),
            prop::String("ErrorMessage", &T::GetErrorMessage, &T::SetErrorMessage),
            prop::String("CertList", &T::GetCertList, &T::SetCertList),
            prop::Integer("CertIndex", &T::GetCertIndex, &T::SetCertIndex),
            prop::String("SecurityPKCS11Index", &T::GetSecurityPKCS11Index, &T::SetSecurityPKCS11Index),
            SecuritySettingsRows<T>(),
            prop::Integer("Tipo", &T::GetTipo, &T::SetTipo),
            prop::Boolean("AtivaScard", &T::GetAtivaScard, &T::SetAtivaScard),
            prop::Integer("CertType", &T::GetCertType, &T::SetCertType),
            prop::Boolean("Hidden", &T::GetHidden, &T::SetHidden),
            prop::Event("OnCertificateList", OnCertificateListType, &T::OnCertificateList),
            prop::Event("OnSign", OnSignType, &T::OnSign),
            prop::Event("OnCheckPin", OnCheckPinType, &T::OnCheckPin),
            prop::Event("OnOpenScard", OnOpenScardType, &T::OnOpenScard),
        },
    };
    return info;
}

const fw::TClassInfo& Te3_Sign::StaticClass()
{
    using T = TCustomSign;
    namespace prop = fw::prop;
    // The table inherits Te3Sign's rows, adds the actions and a second CertList row, and of the
    // two tables only this one is given a factory.
    static const fw::TClassInfo info {
        "Te3_Sign",
        &Te3Sign::StaticClass(),
        fw::TRows<Te3_Sign> {
            Action("_GetCertificates", &T::GetCertificates),
            Action("_Sign", &T::Sign),
            Action("_CheckPin", &T::CheckPin),
            Action("_TestPassword", &T::TestPassword),
            Action("_OpenScard", &T::OpenScard),
            Action("_CloseSession", &T::CloseSession),
            prop::String("CertList", &T::GetCertList, &T::SetCertList),
        },
        fw::MakeFactory<Te3_Sign>(),
    };
    return info;
}

void SetSignHooks(SignHooks hooks)
{
    // Every hook is replaced together, and the change takes effect for every component at once.
    Hooks() = std::move(hooks);
}

const SignHooks& CurrentSignHooks()
{
    return Hooks();
}

} // namespace submission
