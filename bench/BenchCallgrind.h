#pragma once
// Reading what a benchmark dumped under callgrind.
#include <fstream>
#include <string>

namespace benchcallgrind {

// The instructions of one callgrind dump: its "totals:" line (or "summary:"
// when it has none); -1 when the file cannot be read.
inline long long DumpInstructions(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    long long summary = -1;
    while (std::getline(in, line)) {
        if (line.rfind("totals:", 0) == 0)
            return std::stoll(line.substr(7));
        if (line.rfind("summary:", 0) == 0)
            summary = std::stoll(line.substr(8));
    }
    return summary;
}

} // namespace benchcallgrind
