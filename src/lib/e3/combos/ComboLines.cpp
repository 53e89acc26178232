// The item lists of the combo boxes as views into their text: lines split at
// CR LF, CR or LF, as SplitLines splits them.
#include "e3/combos/ComboBox.h"

#include <string>
#include <string_view>
#include <vector>

namespace e3 {

std::vector<std::string_view> SplitLineViews(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.push_back(text.substr(start, end - start));
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace e3
