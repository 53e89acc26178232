/*
 * Holds the program-wide hooks the submission component takes from its client: language texts, the
 * temporary folder, freeing a component, the HTTPS client factory and the SSL context hooks. Each
 * lives in a function-local static, created on first use, with a setter and a getter that returns
 * a copy. Without a hook set, each user falls back to a plain default.
 */
#include "submission/efip/EFIPConnection.h"
#include "submission/efip/EFIPEnvironment.h"

#include "framework/Component.h"

namespace efip {

namespace {

LangTextSource& LangSource()
{
    static LangTextSource source;
    return source;
}

std::function<std::string()>& TempSource()
{
    static std::function<std::string()> source;
    return source;
}

std::function<void(fw::TComponent*)>& FreeHandler()
{
    static std::function<void(fw::TComponent*)> handler;
    return handler;
}

ConnectionFactory& Factory()
{
    static ConnectionFactory factory;
    return factory;
}

SSLContextHooks& Hooks()
{
    static SSLContextHooks hooks;
    return hooks;
}

} // namespace

void SetSSLContextHooks(SSLContextHooks hooks)
{
    Hooks() = std::move(hooks);
}

const SSLContextHooks& CurrentSSLContextHooks()
{
    return Hooks();
}

void SetLangTextSource(LangTextSource source)
{
    LangSource() = std::move(source);
}

LangTextSource CurrentLangTextSource()
{
    return LangSource();
}

std::string MessageText(int number, const std::string& defaultText)
{
    // For number 5 the key is "g3EFIP.pas.Message.5"; without a source the default text is
    // returned.
    const std::string key = "g3EFIP.pas.Message." + std::to_string(number);
    return LangSource() ? LangSource()(key, defaultText) : defaultText;
}

void SetTempFolderSource(std::function<std::string()> source)
{
    TempSource() = std::move(source);
}

std::function<std::string()> CurrentTempFolderSource()
{
    return TempSource();
}

std::string TempFolder()
{
    return TempSource() ? TempSource()() : std::string();
}

void SetFreeHandler(std::function<void(fw::TComponent*)> handler)
{
    FreeHandler() = std::move(handler);
}

std::function<void(fw::TComponent*)> CurrentFreeHandler()
{
    return FreeHandler();
}

void FreeComponent(fw::TComponent* component)
{
    // Without a handler the component releases itself.
    if (FreeHandler())
        FreeHandler()(component);
    else
        component->Release();
}

void SetConnectionFactory(ConnectionFactory factory)
{
    Factory() = std::move(factory);
}

ConnectionFactory CurrentConnectionFactory()
{
    return Factory();
}

std::unique_ptr<EFIPConnection> MakeConnection()
{
    // Without a factory there is no client, and the caller gets nullptr.
    return Factory() ? Factory()() : nullptr;
}

} // namespace efip
