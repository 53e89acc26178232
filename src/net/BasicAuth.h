#pragma once
// The credentials of HTTP's Basic scheme, as they follow "Authorization: " or
// "Proxy-Authorization: " in a request head.
#include <string>

namespace e3net {

// "Basic " and the Base64 of "user:password".
std::string BasicCredentials(const std::string& user, const std::string& password);

} // namespace e3net
