/*
 * Registers the two signing component classes so the engine can create them by name, then hands
 * the signing code its hooks into the client: the client's texts, an error box with a single OK
 * button, the INI file name, the key-file password form for signing, smart-card listing and
 * signing, and a restart of the smart-card checker from the program's folder given by
 * ClientDirectory.
 */
#include "client/submission/SignRegistration.h"

#include "client/forms/ClassRegistry.h"
#include "client/forms/FrmIP.h"
#include "client/forms/FrmPin.h"
#include "client/forms/MessageDialog.h"
#include "client/start/StartUp.h"
#include "client/submission/ClientTexts.h"
#include "platform/SmartCardChecker.h"
#include "submission/sign/Sign.h"

namespace submission {

void RegisterSignClasses()
{
    client::RegisterClass(Te3Sign::StaticClass());
    client::RegisterClass(Te3_Sign::StaticClass());
    SignHooks hooks;
    hooks.langText = client::ClientLangText;
    hooks.showError = [](const std::string& title, const std::string& text) {
        client::MessageDialog(title, text, {"OK"});
    };
    hooks.iniFileName = client::ProgramIniFileName;
    hooks.askKeyFilePassword = client::AskKeyFilePasswordToSign;
    hooks.getSmartCardCertList = platform::GetSmartCardCertList;
    hooks.signWithSmartCard = platform::SignFileWithSmartCard;
    hooks.restartSmartCardChecker = [] { platform::RestartSmartCardChecker(client::ClientDirectory()); };
    SetSignHooks(std::move(hooks));
}

} // namespace submission
