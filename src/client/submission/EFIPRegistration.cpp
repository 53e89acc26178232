#include "client/submission/EFIPRegistration.h"

#include "submission/efip/EFIPEnvironment.h"
#include "submission/efip/EFIPProtocol.h"
#include "submission/efipclient/TokenCertificate.h"
#include "submission/efiphttps/EFIPHttpsConnection.h"
#include "submission/ssl/SSLContext.h"

#include "client/forms/CertificateList.h"
#include "client/forms/ClassRegistry.h"
#include "client/commands/Client.h"
#include "client/forms/FormReader.h"
#include "client/forms/FrmPin.h"
#include "client/road/Globals.h"
#include "client/forms/MessageDialog.h"
#include "client/submission/ClientTexts.h"
#include "platform/SmartCardChecker.h"
#include "u3/PrivateFolder.h"

#include <filesystem>

namespace efip {

void RegisterEFIPClasses()
{
    client::RegisterClass(Te3EFIPProtocol::StaticClass());
    client::RegisterClass(Te3_EFIPProtocol::StaticClass());
    UseHttpsConnections();
    SetLangTextSource(client::ClientLangText);
    SetTempFolderSource([]() -> std::string {
        client::TClient* c = client::Client();
        if (!c || c->TempFolder().empty())
            return {};
        // Made here when the client did not make it at start (another
        // engine's), private as the client makes it.
        if (!u3::PrivateFolder::EnsurePrivateDirectory(c->TempFolder()))
            return {};
        return c->TempFolder();
    });
    SetFreeHandler([](fw::TComponent* component) { client::FreeEngineComponent(component); });

    // The client certificate comes from a key file or, chosen by the user,
    // from a smart card; the dialogs are the client's.
    ClientCertificateHooks certificates;
    certificates.initSSL = [] { return e3ssl::InitDefaultSSLContext(); };
    certificates.getSmartCardCertList = [] { return platform::GetSmartCardCertList(); };
    certificates.chooseCertificate = client::ChooseCertificate;
    certificates.askTokenPin = client::AskTokenPin;
    certificates.askKeyFilePassword = client::AskKeyFilePassword;
    certificates.useTokenCertificate = UseTokenCertificate;
    certificates.showError = [](const std::string& title, const std::string& text) {
        client::MessageDialog(title, text, {"OK"});
    };
    SetClientCertificateHooks(std::move(certificates));
}

} // namespace efip
