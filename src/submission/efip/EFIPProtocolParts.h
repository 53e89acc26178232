#pragma once
// Small helpers the protocol's run and its reply handling share.
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <string>

namespace efip::detail {

// The file's size, or -1 when it cannot be read.
inline int64_t FileSize(const std::string& name)
{
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

inline std::string UpperCase(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace efip::detail
