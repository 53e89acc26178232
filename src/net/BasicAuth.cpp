/*
 * Base64-encodes the user and password joined by a colon, after the word Basic and a blank.
 */
#include "net/BasicAuth.h"

#include "u3/Base64.h"

namespace e3net {

std::string BasicCredentials(const std::string& user, const std::string& password)
{
    return "Basic " + u3::StringToBase64(user + ":" + password);
}

} // namespace e3net
