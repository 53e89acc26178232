#pragma once
// The signing component the engine creates by class name: it lists the
// certificates of a key file or of the smart-card checker and signs files,
// with a key file itself (PKCS#7) or through the checker, and reports each
// outcome through an event.
#include "framework/Component.h"
#include "framework/Rtti.h"
#include "submission/security/SecuritySettings.h"

#include <functional>
#include <string>

namespace submission {

using TOnCertificateList = std::function<void(fw::TObject* sender, bool error, const std::string& certList)>;
using TOnSign = std::function<void(fw::TObject* sender, bool error)>;
using TOnCheckPin = std::function<void(fw::TObject* sender, int32_t error)>;
using TOnOpenScard = std::function<void(fw::TObject* sender, int32_t error)>;

extern const fw::TEventType OnCertificateListType;
extern const fw::TEventType OnSignType;
extern const fw::TEventType OnCheckPinType;
extern const fw::TEventType OnOpenScardType;

class TCustomSign : public fw::TComponent, public TSecuritySettings {
    FW_CLASS()
public:
    explicit TCustomSign(fw::TComponent* owner);

    void GetCertificates();
    void Sign();
    void CheckPin();
    void TestPassword();
    void OpenScard();
    void CloseSession() {}

    std::string GetInFileName() const { return inFileName_; }
    void SetInFileName(const std::string& v) { inFileName_ = v; }
    std::string GetOutFileName() const { return outFileName_; }
    void SetOutFileName(const std::string& v) { outFileName_ = v; }
    std::string GetTempName() const { return tempName_; }
    void SetTempName(const std::string& v) { tempName_ = v; }
    std::string GetBase64FileName() const { return base64FileName_; }
    void SetBase64FileName(const std::string& v) { base64FileName_ = v; }
    bool GetBase64() const { return base64_; }
    void SetBase64(bool v) { base64_ = v; }
    bool GetError() const { return error_; }
    void SetError(bool v) { error_ = v; }
    std::string GetErrorMessage() const { return errorMessage_; }
    void SetErrorMessage(const std::string& v) { errorMessage_ = v; }
    std::string GetCertList() const { return certList_; }
    void SetCertList(const std::string& v) { certList_ = v; }
    int32_t GetCertIndex() const { return certIndex_; }
    // Also sets SecurityPKCS11Index to the index as text.
    void SetCertIndex(int32_t v);
    std::string GetSecurityPKCS11Index() const { return securityPKCS11Index_; }
    void SetSecurityPKCS11Index(const std::string& v) { securityPKCS11Index_ = v; }
    int32_t GetTipo() const { return tipo_; }
    void SetTipo(int32_t v) { tipo_ = v; }
    bool GetAtivaScard() const { return ativaScard_; }
    void SetAtivaScard(bool v) { ativaScard_ = v; }
    int32_t GetCertType() const { return certType_; }
    void SetCertType(int32_t v) { certType_ = v; }
    bool GetHidden() const { return hidden_; }
    void SetHidden(bool v) { hidden_ = v; }

    TOnCertificateList OnCertificateList;
    TOnSign OnSign;
    TOnCheckPin OnCheckPin;
    TOnOpenScard OnOpenScard;

private:
    // Asks for the key file's password unless it was entered once and need
    // not be asked again; a blank key file name has no password to ask for.
    // False when the user cancelled.
    bool AskKeyFilePassword();
    // The list text of the key file's certificate; sets Error when there is none.
    std::string ReadKeyFileCertificate();

    std::string inFileName_, outFileName_, tempName_, base64FileName_;
    bool base64_ = false;
    bool error_ = false;
    std::string errorMessage_, certList_;
    int32_t certIndex_ = -1;
    std::string securityPKCS11Index_ = "-1";
    int32_t tipo_ = 1;
    bool ativaScard_ = true;
    int32_t certType_ = 0;
    bool hidden_ = false;
};

class Te3Sign : public TCustomSign {
    FW_CLASS()
public:
    using TCustomSign::TCustomSign;
};

class Te3_Sign : public Te3Sign {
    FW_CLASS()
public:
    using Te3Sign::Te3Sign;
};

// Whether one of the ";"-separated texts of prohibited occurs in issuer,
// letter case ignored; empty texts match nothing.
bool IssuerProhibited(const std::string& prohibited, const std::string& issuer);

// What the signing component needs from the program around it: its message
// texts, its error box, its settings file, the key file's password form and
// the smart-card checker. The program fills them in at start; a hook left
// empty gives the default text, no box, no settings, no question (the
// password the engine set is used), no smart-card certificate and no
// smart-card signature.
struct SignHooks {
    std::function<std::string(const std::string& key, const std::string& defaultText)> langText;
    std::function<void(const std::string& title, const std::string& text)> showError;
    std::function<std::string()> iniFileName;
    // The key file's password form: true (the typed password stored and
    // entered set) when OK was pressed; entered is cleared otherwise.
    std::function<bool(const std::string& keyFile, std::string& password, bool& entered)> askKeyFilePassword;
    std::function<std::string()> getSmartCardCertList;
    std::function<bool(const std::string& inputFile, const std::string& outputFile)> signWithSmartCard;
    std::function<void()> restartSmartCardChecker;
};
void SetSignHooks(SignHooks hooks);
const SignHooks& CurrentSignHooks();

} // namespace submission
