/*
 * Gives a language text from the client object, or the default text when no client exists yet.
 */
#include "client/submission/ClientTexts.h"

#include "client/commands/Client.h"
#include "client/road/Globals.h"

namespace client {

std::string ClientLangText(const std::string& key, const std::string& defaultText)
{
    TClient* c = Client();
    return c ? c->GetLangText(key, defaultText) : defaultText;
}

} // namespace client
