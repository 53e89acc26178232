#pragma once
// Request and reply text written on one line in a test: the lines joined with
// " | " (so that "||" can stand inside a line) become CR LF text.
#include <string>

namespace e3test {

inline std::string Lines(const std::string& barSeparated)
{
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = barSeparated.find(" | ", start);
        out += barSeparated.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        out += "\r\n";
        if (bar == std::string::npos)
            return out;
        start = bar + 3;
    }
}

} // namespace e3test
