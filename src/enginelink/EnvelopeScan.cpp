#include "enginelink/EnvelopeScan.h"

#include "u3/StrLib.h"
#include "u3/XMLCodePage.h"
#include "u3/XMLParser.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace enginelink {
namespace {

// What the XML reader skips between words, and the characters of names this
// reader takes (each of them continues a name for the XML reader too), looked
// up at once.
struct CharClasses {
    enum : unsigned char { kBlank = 1, kName = 2 };
    unsigned char table[256] = {};
    constexpr CharClasses()
    {
        for (const char c : {' ', '\t', '\r', '\n', '\0'})
            table[static_cast<unsigned char>(c)] = kBlank;
        for (int c = 0; c < 256; ++c)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                c == '-' || c == ':')
                table[c] = kName;
    }
};
constexpr CharClasses kClasses;

bool IsBlank(char c)
{
    return kClasses.table[static_cast<unsigned char>(c)] == CharClasses::kBlank;
}

bool IsNameChar(char c)
{
    return kClasses.table[static_cast<unsigned char>(c)] == CharClasses::kName;
}

bool AllBlank(std::string_view text)
{
    for (const char c : text)
        if (!IsBlank(c))
            return false;
    return true;
}

bool Holds(std::string_view text, char c)
{
    return !text.empty() && std::memchr(text.data(), c, text.size()) != nullptr;
}

// Past this many attributes on one element the XML reader's own duplicate
// check, with its index, is left to do the work.
constexpr int kMaxAttributes = 16;

} // namespace

void EnvelopeScan::SkipBlanks()
{
    while (pos_ < text_.size() && IsBlank(text_[pos_]))
        ++pos_;
}

bool EnvelopeScan::ReadName(std::string_view& name, std::string_view& local)
{
    const std::size_t start = pos_;
    std::size_t colon = std::string_view::npos;
#if defined(__SSE2__)
    // Sixteen characters a step while that many are left: letters (either
    // case folded onto the lower), digits and ':', '-' and '.', and '_'.
    const auto between = [](__m128i v, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    while (text_.size() - pos_ >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + pos_));
        __m128i name = between(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        name = _mm_or_si128(name, between(v, '0', ':'));
        name = _mm_or_si128(name, between(v, '-', '.'));
        name = _mm_or_si128(name, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
        const unsigned inName = static_cast<unsigned>(_mm_movemask_epi8(name));
        const unsigned colons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':'))));
        const unsigned length = inName == 0xFFFF ? 16 : static_cast<unsigned>(__builtin_ctz(~inName));
        const unsigned colonsIn = colons & ((1u << length) - 1);
        if (colon == std::string_view::npos && colonsIn != 0)
            colon = pos_ + static_cast<unsigned>(__builtin_ctz(colonsIn)) - start;
        pos_ += length;
        if (length < 16)
            break;
    }
    if (text_.size() - pos_ < 16)
#endif
        while (pos_ < text_.size() && IsNameChar(text_[pos_])) {
            if (text_[pos_] == ':' && colon == std::string_view::npos)
                colon = pos_ - start;
            ++pos_;
        }
    name = text_.substr(start, pos_ - start);
    local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    // An empty prefix is refused by the XML reader.
    return !name.empty() && name.front() != ':';
}

// The attributes after a name up to ">" or "/>" ("?>" for the declaration);
// element is the one that takes them (kNone for the declaration). -1 for
// text this reader does not take, 1 for an element without content, else 0.
int EnvelopeScan::ReadStartTag(bool declaration, int element)
{
    const int first = static_cast<int>(attributes_.size());
    for (;;) {
        SkipBlanks();
        if (pos_ >= text_.size())
            return -1;
        const char c = text_[pos_];
        int state = -2;
        if (!declaration && c == '>') {
            ++pos_;
            state = 0;
        } else if (c == (declaration ? '?' : '/')) {
            if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '>')
                return -1;
            pos_ += 2;
            state = 1;
        }
        if (state >= 0) {
            if (element != kNone) {
                elements_[static_cast<std::size_t>(element)].firstAttribute = first;
                elements_[static_cast<std::size_t>(element)].attributeCount =
                    static_cast<int>(attributes_.size()) - first;
            }
            return state;
        }
        std::string_view name, local;
        if (!ReadName(name, local))
            return -1;
        SkipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != '=')
            return -1;
        ++pos_;
        SkipBlanks();
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
            return -1;
        // A value across lines is joined, one with a double quote re-escaped,
        // and a doubled quote does not end it: such values are not taken.
        const char quote = text_[pos_];
        const std::string_view rest = text_.substr(pos_ + 1);
        const std::size_t length = rest.find(quote);
        if (length == std::string_view::npos || (length + 1 < rest.size() && rest[length + 1] == quote))
            return -1;
        const std::string_view value = rest.substr(0, length);
        if (Holds(value, '\r') || Holds(value, '\n') || (quote != '"' && Holds(value, '"')))
            return -1;
        const std::size_t close = pos_ + 1 + length;
        pos_ = close + 1;
        const int count = static_cast<int>(attributes_.size()) - first;
        if (count >= kMaxAttributes)
            return -1;
        for (int i = first; i < first + count; ++i)
            if (u3::SameText(attributes_[static_cast<std::size_t>(i)].name, local))
                return -1;
        attributes_.push_back({local, value});
    }
}

bool EnvelopeScan::Read(std::string_view text)
{
    text_ = text;
    pos_ = 0;
    elements_.clear();
    attributes_.clear();
    // Enough for a reply of a call's few values at once.
    elements_.reserve(16);
    attributes_.reserve(16);

    // The declaration, which must name UTF-8 as the XML reader reads it.
    SkipBlanks();
    if (!text_.substr(pos_).starts_with("<?xml"))
        return false;
    pos_ += 5;
    if (pos_ >= text_.size() || !(IsBlank(text_[pos_]) || text_[pos_] == '?'))
        return false;
    if (ReadStartTag(true, kNone) != 1)
        return false;
    std::string encoding;
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        if (u3::SameText(attributes_[i].name, "encoding")) {
            encoding = AttributeValue(static_cast<int>(i));
            break;
        }
    }
    if (u3::XMLCodePageOf(encoding) != u3::XMLCodePage::kUtf8)
        return false;
    attributes_.clear();

    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != '<')
        return false;
    ++pos_;
    // Elements in document order; open holds those whose end is to come.
    std::vector<int>& open = open_;
    open.clear();
    for (int parent = kNone;;) {
        const int element = static_cast<int>(elements_.size());
        elements_.emplace_back();
        if (parent != kNone) {
            Element& p = elements_[static_cast<std::size_t>(parent)];
            if (p.lastChild == kNone)
                p.firstChild = element;
            else
                elements_[static_cast<std::size_t>(p.lastChild)].nextSibling = element;
            p.lastChild = element;
        }
        std::string_view name, local;
        if (!ReadName(name, local))
            return false;
        elements_.back().qualifiedName = name;
        elements_.back().name = local;
        const int state = ReadStartTag(false, element);
        if (state < 0)
            return false;
        if (state == 0)
            open.push_back(element);
        // Text and end tags up to the next start tag, or the root's end.
        for (;;) {
            if (open.empty())
                return true; // what follows the root is not read
            Element& current = elements_[static_cast<std::size_t>(open.back())];
            const std::size_t lt = text_.find('<', pos_);
            if (lt == std::string_view::npos)
                return false;
            const std::string_view run = text_.substr(pos_, lt - pos_);
            // The first text run is the value, and later ones may only be blank.
            if (!run.empty()) {
                if (!current.hasValue) {
                    current.rawValue = run;
                    current.hasValue = true;
                } else if (!AllBlank(run)) {
                    return false;
                }
            }
            pos_ = lt + 1;
            if (pos_ >= text_.size() || text_[pos_] != '/')
                break;
            ++pos_;
            if (!ReadName(name, local) || (name != current.qualifiedName && !u3::SameText(name, current.qualifiedName)))
                return false;
            SkipBlanks();
            if (pos_ >= text_.size() || text_[pos_] != '>')
                return false;
            ++pos_;
            open.pop_back();
        }
        parent = open.back();
    }
}

std::string EnvelopeScan::Value(int element) const
{
    const Element& e = elements_[static_cast<std::size_t>(element)];
    if (!e.hasValue)
        return {};
    // Each line break reads as CR LF, or as LF right after an escaped CR.
    // The next CR and the next LF are each looked for again only once passed,
    // so that a long value (a file's text) is scanned at memchr's pace, once.
    std::string value;
    value.reserve(e.rawValue.size());
    const std::string_view raw = e.rawValue;
    const auto next = [&raw](char c, std::size_t from) {
        const void* hit = from < raw.size() ? std::memchr(raw.data() + from, c, raw.size() - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - raw.data()) : raw.size();
    };
    std::size_t cr = next('\r', 0), lf = next('\n', 0), done = 0;
    while (std::min(cr, lf) < raw.size()) {
        const std::size_t brk = std::min(cr, lf);
        value.append(raw.substr(done, brk - done));
        value += u3::EndsWithEscapedCR(value) ? "\n" : "\r\n";
        done = brk + (brk == cr && lf == brk + 1 && lf < raw.size() ? 2 : 1);
        if (cr < done)
            cr = next('\r', done);
        if (lf < done)
            lf = next('\n', done);
    }
    value.append(raw.substr(done));
    u3::UnescapeXMLTextInPlace(value);
    return value;
}

std::string EnvelopeScan::TakeValue(int element)
{
    std::string value = Value(element);
    elements_[static_cast<std::size_t>(element)].hasValue = false;
    return value;
}

std::string EnvelopeScan::AttributeValue(int attribute) const
{
    return u3::UnescapeXMLText(attributes_[static_cast<std::size_t>(attribute)].rawValue);
}

} // namespace enginelink
