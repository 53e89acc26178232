#include "enginelink/WireText.h"

#include "u3/XMLCodePage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace enginelink {

bool IsPlainAscii(std::string_view text)
{
    // Every Base64 file passes through here: eight bytes at a time, and
    // eight words before each verdict, so that the compiler can widen the
    // loop. A word is plain when no byte has its high bit and none is zero.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    constexpr std::size_t kBlock = 64;
    const char* p = text.data();
    std::size_t left = text.size();
    for (; left >= kBlock; p += kBlock, left -= kBlock) {
        std::uint64_t bad = 0;
        for (std::size_t i = 0; i < kBlock; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            bad |= (word | ((word - kOnes) & ~word)) & kHigh;
        }
        if (bad)
            return false;
    }
    return std::all_of(p, p + left, [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
}

std::string Utf8ToWire(std::string_view utf8, bool& lost)
{
    if (IsPlainAscii(utf8))
        return std::string(utf8);
    std::string out = u3::Utf8ToCodePage(utf8, u3::XMLCodePage::kCp1252, u3::Unmappable::kQuestionMark, &lost);
    // NUL would end the string on the wire. A NUL byte here can only be a NUL
    // of the input: the decoder refuses overlong forms.
    for (char& c : out) {
        if (c == '\0') {
            c = '?';
            lost = true;
        }
    }
    return out;
}

std::string WireToUtf8(std::string_view bytes)
{
    if (IsPlainAscii(bytes))
        return std::string(bytes);
    return u3::XMLCodePageToUtf8(bytes, u3::XMLCodePage::kCp1252);
}

} // namespace enginelink
