/*
 * Runs the client program: loads the PKCS11 module, then either runs one batch request and exits,
 * or makes the client and event list and repeats connect passes while the global Reconnect is set.
 * Each pass makes a SOAP or CORBA transport, lends it to the client, connects, and runs the whole
 * session inside the Client.OnClientInit event, followed by OnClientDone and OnDestroy. The
 * globals Reconnect, Silent and EngineName, the current client and the event list object are
 * shared with the rest of the client. Teardown frees the client, then the event list, then stops
 * the local engine, the smart-card checker and the splash, in that order.
 */
#include "client/start/ClientMain.h"

#include "client/road/BusyCursor.h"
#include "client/commands/Client.h"
#include "client/commands/ClientLink.h"
#include "client/road/ClientSender.h"
#include "client/road/EventList.h"
#include "client/forms/FrmIP.h"
#include "client/road/Globals.h"
#include "client/road/MemoryTextStream.h"
#include "client/start/StartUp.h"
#include "e3/dock/DockTree.h"
#include "framework/ApplicationException.h"
#include "framework/Component.h"
#include "multilang/ClientTranslation.h"
#include "multilang/LanguageTable.h"
#include "u3/Exceptions.h"
#include "u3/IniFile.h"
#include "u3/Logger.h"
#include "u3/ProgramEnd.h"
#include "u3/StrLib.h"
#include "u3/UserMessages.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <exception>
#include <memory>

namespace client {

namespace {

// The client and the event list of a run, freed on every way out of the
// connect loop: the client first, then the event list (the local engine is
// stopped after both).
struct SessionObjects {
    std::unique_ptr<TClient> client;
    std::unique_ptr<TEventList> eventList;

    SessionObjects() = default;
    SessionObjects(const SessionObjects&) = delete;
    SessionObjects& operator=(const SessionObjects&) = delete;
    ~SessionObjects() { Free(); }

    // Runs twice, once explicitly and again from the destructor; the second time only clears the
    // event list object again, since both pointers are already empty.
    void Free()
    {
        SetEventListObject(nullptr);
        if (client) {
            client.reset();
            SetClient(nullptr);
        }
        if (eventList) {
            eventList.reset();
            // Deletes components released until now, after the event list is gone.
            fw::TComponent::DeleteReleased();
        }
    }
};

// Nothing in the module is called; loading it proves the token layer is
// there before the user starts to work.
class LoadedModule {
public:
    // RTLD_NOW resolves every symbol at load time, so a module with unresolved symbols fails here
    // rather than on a later call; RTLD_LOCAL keeps its symbols out of other modules' lookups.
    explicit LoadedModule(const std::string& name) : handle_(::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedModule()
    {
        if (handle_)
            ::dlclose(handle_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    bool Loaded() const { return handle_ != nullptr; }

private:
    void* handle_;
};

// True only for exactly one parameter, and only when it is "-settings" as SameText compares it.
bool OnlySettingsParameter(const std::vector<std::string>& params)
{
    return params.size() == 1 && u3::SameText(params[0], "-settings");
}

// Modal; its Connect button sets Reconnect.
void ShowServerAddressDialog()
{
    std::unique_ptr<TFormIP> form(multilang::TMLForm::Create<TFormIP>(nullptr));
    form->ShowModal();
}

// The UseCORBA global picks the transport; a missing factory gives nullptr, which RunPass treats
// as a failed connect.
std::shared_ptr<IClientGUIEngine> MakeTransport(const ClientMainServices& services)
{
    if (UseCORBA)
        return services.makeCorbaTransport
            ? services.makeCorbaTransport(EngineName, OrbBindAddr, Silent, ConnectRetries)
            : nullptr;
    return services.makeSoapTransport ? services.makeSoapTransport(ServerHost, ServerPort, Silent, ConnectRetries)
                                      : nullptr;
}

// The user's whole session runs inside the reply to "Client.OnClientInit".
void RunSession(IClientGUIEngine& engine, const std::vector<std::string>& params)
{
    // EAbort ends the session without a message; any other std::exception is logged and shown.
    // Either way the pass returns normally, and the connect loop decides whether to go on. With
    // exactly two parameters, the second goes to the engine as "InitStr" before the init event.
    try {
        if (params.size() == 2)
            engine.CommandGUIEngine(EngineName, params[1], "", "InitStr");

        TClientSender init = TClientSender::CreateForClient("Client.OnClientInit");
        init.ShowBusyCursor = false;
        init.WriteRequest();
        init.WriteEntry("ClientDirectory", ClientDirectory());
        init.WriteEntry("CommandLine", ClientCommandLine(params));
        init.WriteEntry("Language", multilang::LanguageCodeByNumber(multilang::CurrentLanguage));
        init.Execute();

        TClientSender done = TClientSender::CreateForClient("Client.OnClientDone");
        {
            fw::HandlerScope scope;
            std::string reply;
            {
                const EngineCallScope call;
                // OnClientDone goes to the engine directly; the done sender only applies the
                // reply, and only when there is one. The OnDestroy reply below is dropped.
                reply = engine.ExecuteEvent("", "Client", "TClient", "Client.OnClientDone", "");
            }
            if (!reply.empty()) {
                TMemoryTextStream stream(reply);
                done.ApplyReply(stream);
            }
        }
        {
            const EngineCallScope call;
            engine.ExecuteEvent("", "Client", "TClient", "Client.OnDestroy", "");
        }
    } catch (const u3::EAbort&) {
    } catch (const std::exception& e) {
        u3::ApplicationLogger().Log(1, std::string("The session ended with an error: ") + e.what());
        u3::CurrentUserMessages().ShowMessage(e.what());
    }
}

void ConnectFailed(const std::vector<std::string>& params)
{
    // With no parameters, or only "-settings", a failed connect offers the address dialog, whose
    // Connect sets Reconnect so the loop tries again. Otherwise the server-not-found message is
    // shown, unless Silent.
    if (params.empty() || OnlySettingsParameter(params)) {
        ShowServerAddressDialog();
        QCoreApplication::processEvents();
    } else if (!Silent) {
        u3::CurrentUserMessages().ShowMessage(u3::ServerNotFoundText());
    }
}

// One transport for one pass; true when it connected.
bool RunPass(const std::vector<std::string>& params, const ClientMainServices& services)
{
    // Cleared first, so the loop in ClientMain ends after this pass unless something during it
    // sets Reconnect again.
    Reconnect = false;
    std::shared_ptr<IClientGUIEngine> engine;
    bool connected = false;
    try {
        // A transport that cannot be made or that throws while connecting
        // found no engine, like one that reports so.
        try {
            engine = MakeTransport(services);
            if (engine) {
                // The client only borrows the transport, which this function owns; it is taken
                // back at the end on every way out, before the shared pointer is dropped.
                Client()->SetEngine(engine.get());
                connected = engine->Connect();
            }
        } catch (...) {
            StartUpLog("Connect failed: " + ErrorText(std::current_exception()));
            connected = false;
        }
        if (connected)
            RunSession(*engine, params);
        else
            ConnectFailed(params);
    } catch (...) {
        // Anything thrown by the session or by ConnectFailed is logged here; connected keeps the
        // value the connect gave.
        StartUpLog("Connect pass ended: " + ErrorText(std::current_exception()));
    }
    Client()->SetEngine(nullptr);
    return connected;
}

std::unique_ptr<platform::IGUICOMClient> MakeCOMClient(const ClientMainServices& services)
{
    // With no factory, or one that throws, the client runs with no link between clients.
    if (!services.makeCOMClient)
        return nullptr;
    try {
        return services.makeCOMClient();
    } catch (...) {
        StartUpLog("No link between clients: " + ErrorText(std::current_exception()));
        return nullptr;
    }
}

// A client that cannot register works on without the link's messages.
void RegisterAtLink(TClient& client, const std::shared_ptr<TGUIClientAdvise>& sink)
{
    if (!client.COMClient() || !sink)
        return;
    try {
        client.SetCookie(client.COMClient()->RegisterClient(client.EngineName(), "", sink));
    } catch (...) {
        StartUpLog("The link between clients refused the registration: " + ErrorText(std::current_exception()));
    }
}

// For the run of the client: failures that reach the event loop are shown,
// and engine calls show the hourglass.
class SessionHandlers {
public:
    // Saves the handler in place and restores it in the destructor, after the busy cursor is
    // removed (the reverse of setup).
    SessionHandlers() : previous_(fw::ApplicationExceptionHandler)
    {
        fw::ApplicationExceptionHandler = ShowApplicationException;
        InstallScreenBusyCursor();
    }
    ~SessionHandlers()
    {
        RemoveScreenBusyCursor();
        fw::ApplicationExceptionHandler = previous_;
    }
    SessionHandlers(const SessionHandlers&) = delete;
    SessionHandlers& operator=(const SessionHandlers&) = delete;

private:
    fw::TExceptionHandler previous_;
};

} // namespace

std::string ApplicationExceptionText(const std::string& message)
{
    // Adds a period only when the last byte is above '.' in value. "Disk full" becomes "Disk
    // full."; "Done.", "Failed!" ('!' is below '.') and "x (y)" stay as they are; an empty message
    // stays empty.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void ShowApplicationException(const std::exception& error)
{
    u3::CurrentUserMessages().ShowError(ApplicationExceptionText(error.what()));
}

std::string PKCS11ModuleName()
{
    // Read from the Common section of the program's ini file, with p11-kit-proxy.so when the key
    // is absent.
    return u3::IniFile(ProgramIniFileName()).ReadString("Common", "PKCS11Module", "p11-kit-proxy.so");
}

int ClientMain(const std::vector<std::string>& params, const ClientMainServices& services)
{
    u3::SetProgramArguments(params);

    const std::string moduleName = PKCS11ModuleName();
    const LoadedModule pkcs11(moduleName);
    // A batch request needs a non-empty first parameter, both PMS services, and isPMSCommand
    // accepting that parameter.
    const bool batchRequest = !params.empty() && !params[0].empty() && services.isPMSCommand &&
        services.runPMSRequest && services.isPMSCommand(params[0]);
    if (!pkcs11.Loaded()) {
        u3::CurrentUserMessages().ShowMessage("PKCS11 library " + moduleName + " initialisation failed.");
        // A batch request's caller looks for a response file when the code
        // is 1; none was written, which its own code 2 says.
        return batchRequest ? 2 : 1;
    }

    UseLocaleNumberFormat();
    LoadLanguageSettings();
    // Every dock site arranges its docked forms side by side under caption bars.
    fw::SetDefaultDockManagerClass([](fw::TWinControl& site) -> std::unique_ptr<fw::IDockManager> {
        return std::make_unique<e3::Tg3DockTree>(site);
    });
    // Reconnect is cleared so that only the address dialog's Connect can set it before the check
    // below; it is then forced on so the loop runs at least one pass.
    Reconnect = false;
    const SessionHandlers handlers;

    if (batchRequest) {
        ReadEngineName(params);
        ReadConnectionSettings(params, services.serviceManager);
        // A negative index means no end step was added; the step is removed before the engine is
        // stopped here. If runPMSRequest throws, the exit code stays 2.
        const int serverStep = AddLocalEngineEndStep(services.serviceManager);
        int exitCode = 2;
        try {
            exitCode = services.runPMSRequest(params);
        } catch (...) {
            StartUpLog("PMS request failed: " + ErrorText(std::current_exception()));
        }
        if (serverStep >= 0)
            u3::RemoveProgramEndStep(serverStep);
        StopLocalEngine(services.serviceManager);
        multilang::DoneMultiLanguage();
        return exitCode;
    }

    // "-settings" alone shows the address dialog first; closing it without Connect exits with code
    // 0 without ever connecting.
    if (OnlySettingsParameter(params)) {
        ShowServerAddressDialog();
        if (!Reconnect) {
            multilang::DoneMultiLanguage();
            return 0;
        }
    }
    Reconnect = true;

    int checkerStep = -1;
    // The checker's close is registered as a program end step and also called directly at the end,
    // after the step is removed.
    if (services.startSmartCardChecker)
        services.startSmartCardChecker(ClientDirectory());
    if (services.closeSmartCardChecker)
        checkerStep = u3::AddProgramEndStep("close the smart-card checker", services.closeSmartCardChecker);

    ReadEngineName(params);
    Silent = SilentParameters(params);

    fw::Guard<TFormSplash> splash;
    // The splash appears only for the default engine name and not when Silent; processEvents lets
    // it be drawn before the connect starts.
    if (u3::SameText(EngineName, kDefaultEngineName) && !Silent) {
        splash = new TFormSplash(nullptr);
        splash->ShowPictureFor(multilang::CurrentLanguage);
        splash->Show();
        QCoreApplication::processEvents();
    }

    ReadConnectionSettings(params, services.serviceManager);
    const int serverStep = AddLocalEngineEndStep(services.serviceManager);

    SessionObjects session;
    // The client becomes the current client before the COM link, the splash entry, the event list
    // and the link registration are added, in that order.
    session.client = std::make_unique<TClient>(EngineName);
    session.client->SetDocumentViewer(services.documentViewer);
    SetClient(session.client.get());
    session.client->SetCOMClient(MakeCOMClient(services));
    // The engine reaches the splash by its name among the forms, to free it
    // when its first form shows.
    if (TFormSplash* form = splash.get())
        session.client->AddForm(form->GetName(), form);
    session.eventList = std::make_unique<TEventList>(nullptr);
    SetEventListObject(session.eventList.get());
    std::shared_ptr<TGUIClientAdvise> adviseSink = std::make_shared<TGUIClientAdvise>();
    RegisterAtLink(*session.client, adviseSink);

    bool connected = false;
    // connected ends up reporting only the last pass.
    while (Reconnect)
        connected = RunPass(params, services);

    // The sink is released before the client is freed; plugins are killed only when a service or
    // program was started and the run is not Silent.
    adviseSink.reset();
    if ((ServiceStarted || ProgramStarted) && !Silent)
        session.client->KillPlugins();
    session.Free();

    if (serverStep >= 0)
        u3::RemoveProgramEndStep(serverStep);
    StopLocalEngine(services.serviceManager);
    if (checkerStep >= 0)
        u3::RemoveProgramEndStep(checkerStep);
    if (services.closeSmartCardChecker)
        services.closeSmartCardChecker();

    // The splash is freed last, after the client that listed it among its forms is gone.
    delete splash.get();
    multilang::DoneMultiLanguage();
    // Exit code 0 when the last pass connected, otherwise 1.
    return connected ? 0 : 1;
}

} // namespace client
