// The XML node classes, value escaping and the indenting writer.
#include "u3/XMLParser.h"

#include "XMLCodePage.h"
#include "u3/StrLib.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace u3 {

// The escapes UnescapeInto recognises by prefix. No row's escape is the start of another row's
// escape, so the order of the rows does not change which one matches. Keep the table in step with
// EscapeOf and IsReserved.
const TXMLReservedSymbolsRec XMLReservedSymbols[7] = {
    {'&', "&amp;"}, {'\'', "&apos;"}, {'>', "&gt;"}, {'<', "&lt;"}, {'"', "&quot;"}, {'\n', "&#xA;"}, {'\r', "&#xD;"},
};

namespace {

// Every line break the writer produces is CR LF. That includes indentation and the separators
// after prolog and epilog items.
constexpr std::string_view kCRLF = "\r\n";

// True when nothing but blanks and control characters is left after trimming.
bool TrimmedEmpty(std::string_view s)
{
    // Bytes are compared as unsigned values. Bytes of multibyte UTF-8 characters (0x80 and above)
    // therefore count as content, while tab, CR, LF and the other control bytes count as blanks.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// The UTF-8 bytes of cp into out (room for four); returns how many.
std::size_t EncodeUtf8(char* out, char32_t cp)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    // Example: for U+00E9, 0xC0 | (0xE9 >> 6) gives 0xC3 and 0x80 | (0xE9 & 0x3F) gives 0xA9,
    // which is two bytes.
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    // This branch is reached for U+10000 up to U+10FFFF. DecodeCharReference never passes a larger
    // value, so cp >> 18 fits the three payload bits of the lead byte.
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Decodes a character reference at the start of text ("&#65;", "&#x41;"):
// the character, and the length of the reference; 0 when there is none there.
// Only the reference itself is looked at, so a long text with many "&#" and no
// ";" stays linear.
char32_t DecodeCharReference(std::string_view text, std::size_t& length)
{
    // Index 2 skips the "&#" that the caller has already matched at text[0] and text[1].
    std::size_t i = 2;
    unsigned base = 10;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    const std::size_t firstDigit = i;
    char32_t cp = 0;
    // The loop stops at the first ';'. A byte that is not a digit of the base ends the attempt
    // with 0, so the scan never runs past the reference.
    for (; i < text.size() && text[i] != ';'; ++i) {
        const char c = text[i];
        const int digit = base == 16 ? HexDigitValue(c) : c >= '0' && c <= '9' ? c - '0' : -1;
        if (digit < 0)
            return 0;
        cp = cp * base + static_cast<unsigned>(digit);
        // This check runs after every digit, so cp stays far inside char32_t: the largest value it
        // ever holds is 0x10FFFF * 16 + 15.
        if (cp > 0x10FFFF)
            return 0;
    }
    // Rejects "&#;" with no digits, a reference cut off by the end of text, NUL, and surrogate
    // code points. Trace of "&#x41;": base 16, the digits at 3 and 4 give 0x41, and i stops at 5
    // on ';', so length is 6 and 'A' comes back.
    if (i == firstDigit || i >= text.size() || cp == 0 || (cp >= 0xD800 && cp < 0xE000))
        return 0;
    length = i + 1;
    return cp;
}

} // namespace

namespace {

// The escape of c when it is one of the reserved characters, else empty.
std::string_view EscapeOf(char c)
{
    // Must cover exactly the characters IsReserved and FindMarked look for. EscapedXMLTextSize and
    // AppendEscapedXMLText replace each marked byte with this result, so a marked character
    // missing here would vanish from the output.
    switch (c) {
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '>': return "&gt;";
    case '<': return "&lt;";
    case '"': return "&quot;";
    case '\n': return "&#xA;";
    case '\r': return "&#xD;";
    default: return {};
    }
}

bool IsReserved(char c)
{
    return c == '&' || c == '\'' || c == '>' || c == '<' || c == '"' || c == '\n' || c == '\r';
}

// The first reserved character at or after p (with outsideAscii, also the
// first byte outside ASCII), or end. Long values such as Base64 text hold
// none, so the scan is what their escaping costs: sixteen bytes a step where
// the processor allows it.
template <bool outsideAscii>
const char* FindMarked(const char* p, const char* end)
{
#if defined(__SSE2__)
    // One comparand per reserved character. Keep this set in step with IsReserved.
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i apos = _mm_set1_epi8('\'');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i quot = _mm_set1_epi8('"');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Each matching byte becomes 0xFF, which sets its high bit. The ORs gather the hits for
        // all seven characters into one vector.
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(block, amp), _mm_cmpeq_epi8(block, apos));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, gt));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, lt));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, quot));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, lf));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, cr));
        if constexpr (outsideAscii)
            hit = _mm_or_si128(hit, block); // the high bit marks the byte
        // movemask takes the high bit of each byte, so bit n of mask is set when byte n of the
        // block is marked, and the lowest set bit is the first marked byte. Example: a '<' at
        // offset 5 with nothing earlier gives ctz 5, so the result is p + 5.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0)
            return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    // Handles the fewer than sixteen bytes left over, or the whole range when SSE2 is absent. It
    // applies the same tests as the vector loop, one byte at a time.
    while (p != end && !IsReserved(*p) && !(outsideAscii && static_cast<unsigned char>(*p) >= 0x80))
        ++p;
    return p;
}

const char* FindReserved(const char* p, const char* end)
{
    return FindMarked<false>(p, end);
}

// Decodes text into out, which may be text's own first byte: no escape or
// reference is shorter than what it decodes to, so the writing never
// overtakes the reading. Returns the decoded length.
std::size_t UnescapeInto(char* out, std::string_view text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    char* w = out;
    const char* done = begin;
    for (;;) {
        // The bytes up to the next '&' need no decoding and are moved as one run.
        const char* amp = static_cast<const char*>(std::memchr(done, '&', static_cast<std::size_t>(end - done)));
        if (!amp)
            break;
        const std::size_t run = static_cast<std::size_t>(amp - done);
        // Until something has been shortened, w equals done and the run is already in place. After
        // that, source and destination may overlap, hence memmove rather than memcpy.
        if (w != done && run != 0)
            std::memmove(w, done, run);
        w += run;
        const std::string_view rest(amp, static_cast<std::size_t>(end - amp));
        std::size_t used = 0;
        // Named escapes and "&#xA;"/"&#xD;" are matched literally first, so the four bytes of
        // "&lt;" become one '<'.
        for (const auto& row : XMLReservedSymbols) {
            if (rest.starts_with(row.Escape)) {
                *w++ = row.Character;
                used = row.Escape.size();
                break;
            }
        }
        // Any other "&#" is tried as a numeric reference. Every reference is longer than its UTF-8
        // form: "&#9;" is four bytes for one, and "&#x80;" is six bytes for two. So w stays behind
        // the read point.
        if (used == 0 && rest.size() > 1 && rest[1] == '#') {
            std::size_t length = 0;
            if (const char32_t cp = DecodeCharReference(rest, length)) {
                char encoded[4];
                const std::size_t n = EncodeUtf8(encoded, cp);
                std::memcpy(w, encoded, n);
                w += n;
                used = length;
            }
        }
        // An '&' that starts no known escape, such as in "&foo;", is kept as a single byte. The
        // scan resumes right after it, so "foo;" is copied unchanged.
        if (used == 0) {
            *w++ = '&';
            used = 1;
        }
        done = amp + used;
    }
    // The text after the last '&' is moved the same way. The result length is how far w has
    // advanced from out.
    const std::size_t tail = static_cast<std::size_t>(end - done);
    if (w != done && tail != 0)
        std::memmove(w, done, tail);
    w += tail;
    return static_cast<std::size_t>(w - out);
}

} // namespace

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// This only states that AVX2 code can be compiled. IsPlainRun still asks the processor at run time
// before calling it.
#define U3_XML_HAVE_AVX2 1

// Thirty-two bytes of IsPlainXMLText's test: each byte's class comes from two
// table lookups, one by its low and one by its high four bits, and the byte
// is marked when the two have a bit in common. Bit 0: '"', '&' or '\'' (high
// half 2); bit 1: LF or CR (high half 0); bit 2: '<' or '>' (high half 3);
// bit 3: any byte outside ASCII (high half 8 to 15).
__attribute__((target("avx2"))) inline __m256i NotPlainMarks(const char* at)
{
    const __m256i byLow = _mm256_setr_epi8(8, 8, 9, 8, 8, 8, 9, 9, 8, 8, 10, 8, 12, 10, 12, 8, //
                                           8, 8, 9, 8, 8, 8, 9, 9, 8, 8, 10, 8, 12, 10, 12, 8);
    const __m256i byHigh = _mm256_setr_epi8(2, 0, 1, 4, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, //
                                            2, 0, 1, 4, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    // The byte shuffle picks, within each 128-bit lane, the table byte indexed by the low four
    // bits of each index byte. That is why both tables repeat their sixteen entries in the two
    // lanes.
    const __m256i low = _mm256_shuffle_epi8(byLow, _mm256_and_si256(block, nibble));
    // There is no 8-bit shift, so the 16-bit shift carries bits of the neighbouring byte into the
    // top. The mask keeps only the byte's own high four bits.
    const __m256i high = _mm256_shuffle_epi8(byHigh, _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble));
    // A byte whose two lookups share no bit comes out zero. Any nonzero byte in the result
    // therefore marks a byte that needs escaping or lies outside ASCII.
    return _mm256_and_si256(low, high);
}

__attribute__((target("avx2"))) bool IsPlainXMLTextAvx2(const char* p, const char* end)
{
    // Two 32-byte blocks are tested per step. testz is true when their OR has no bit set, so the
    // loop leaves at the first 64-byte span that holds a mark.
    for (; end - p >= 64; p += 64) {
        const __m256i hit = _mm256_or_si256(NotPlainMarks(p), NotPlainMarks(p + 32));
        if (!_mm256_testz_si256(hit, hit))
            return false;
    }
    // The fewer than 64 bytes left go through the sixteen-byte or scalar scan, where bytes outside
    // ASCII also count as marks.
    return FindMarked<true>(p, end) == end;
}
#endif

} // namespace

namespace {

// A file's Base64 text is checked whole before any of it goes out. Beyond the
// processor's caches one thread reads memory at a fraction of the pace two
// reach, so a text this long is checked in two halves at once.
constexpr std::size_t kSplitCheckSize = std::size_t(8) << 20;
// How much one half checks before it looks whether the other found a mark.
constexpr std::size_t kCheckBlock = std::size_t(1) << 20;

bool IsPlainRun(const char* p, const char* end)
{
#if defined(U3_XML_HAVE_AVX2)
    // The processor is asked once, on the first call. A static local is initialised thread-safely,
    // which matters because IsPlainXMLText may run this from two threads at once.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return IsPlainXMLTextAvx2(p, end);
#endif
    // Without AVX2, the sixteen-byte or scalar scan gives the same answer.
    return FindMarked<true>(p, end) == end;
}

// Sets marked when [p, end) is not plain; stops early once it is set.
void CheckHalf(const char* p, const char* end, std::atomic<bool>& marked)
{
    // Relaxed ordering is enough because the flag only shortens work. The join in IsPlainXMLText
    // orders the helper's store before the final load.
    while (p != end && !marked.load(std::memory_order_relaxed)) {
        // Blocks of kCheckBlock bytes bound how long one half keeps going after the other has
        // found a mark. Example: a 10 MiB text gives two 5 MiB halves, each checked in five
        // blocks.
        const char* const blockEnd = static_cast<std::size_t>(end - p) > kCheckBlock ? p + kCheckBlock : end;
        if (!IsPlainRun(p, blockEnd))
            marked.store(true, std::memory_order_relaxed);
        p = blockEnd;
    }
}

} // namespace

bool IsPlainXMLText(std::string_view text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // hardware_concurrency reports 0 when the count is unknown, which counts as one core here. The
    // answer is cached after the first call.
    static const bool severalCores = std::thread::hardware_concurrency() > 1;
    // Short texts, and any text on a single core, are checked in one pass on this thread.
    if (text.size() < kSplitCheckSize || !severalCores)
        return IsPlainRun(begin, end);
    const char* const middle = begin + text.size() / 2;
    std::atomic<bool> marked {false};
    std::thread helper;
    try {
        // The lambda captures middle, end and marked by reference. The helper is joined before
        // this function returns, so they outlive it.
        helper = std::thread([&] { CheckHalf(middle, end, marked); });
    } catch (const std::system_error&) {
        // When no thread can be started, the whole text is checked on this thread instead.
        return IsPlainRun(begin, end);
    }
    CheckHalf(begin, middle, marked);
    helper.join();
    // The join synchronises with the end of the helper, so its store to marked is visible to this
    // relaxed load.
    return !marked.load(std::memory_order_relaxed);
}

std::size_t EscapedXMLTextSize(std::string_view text)
{
    std::size_t size = text.size();
    const char* const end = text.data() + text.size();
    // Each reserved byte adds its escape length less the one byte it replaces. Example: "a<b"
    // gives 3 + (4 - 1) = 6, the size of "a&lt;b".
    for (const char* p = FindReserved(text.data(), end); p != end; p = FindReserved(p + 1, end))
        size += EscapeOf(*p).size() - 1;
    return size;
}

void AppendEscapedXMLText(std::string& out, std::string_view text)
{
    const char* const end = text.data() + text.size();
    const char* done = text.data();
    // Bytes between reserved characters are appended in runs. done always points just past the
    // last byte handled.
    for (const char* p = FindReserved(done, end); p != end; p = FindReserved(done, end)) {
        out.append(done, static_cast<std::size_t>(p - done));
        out += EscapeOf(*p);
        done = p + 1;
    }
    out.append(done, static_cast<std::size_t>(end - done));
}

std::string EscapeXMLText(std::string_view text)
{
    std::string out;
    // Reserving the exact size first means the appends never reallocate, at the cost of a second
    // scan of the text.
    out.reserve(EscapedXMLTextSize(text));
    AppendEscapedXMLText(out, text);
    return out;
}

std::string UnescapeXMLText(std::string_view text)
{
    std::string out(text);
    UnescapeXMLTextInPlace(out);
    return out;
}

void UnescapeXMLTextInPlace(std::string& text)
{
    // Text with no '&' is already its own unescaped form and is left untouched.
    if (text.find('&') == std::string::npos)
        return;
    // Decodes within the string's own buffer and then shrinks it. Nothing decodes to more bytes
    // than it takes, so the buffer is always large enough.
    text.resize(UnescapeInto(text.data(), text));
}

// ---- TXMLBaseTag ----------------------------------------------------------------

TXMLBaseTag::TXMLBaseTag(TXMLSimpleDocument& document, TXMLBaseTag* parent, std::string_view qualifiedName)
    : parent_(parent)
    , document_(&document)
{
    // The name is split at the first colon only: "a:b:c" gives prefix "a" and name "b:c". A name
    // without a colon has an empty prefix.
    const std::size_t colon = qualifiedName.find(':');
    if (colon == std::string_view::npos) {
        name_ = qualifiedName;
    } else {
        prefix_ = qualifiedName.substr(0, colon);
        name_ = qualifiedName.substr(colon + 1);
    }
}

std::string TXMLBaseTag::GetQualifiedName() const
{
    if (prefix_.empty())
        return name_;
    std::string result;
    result.reserve(prefix_.size() + 1 + name_.size());
    result += prefix_;
    result += ':';
    result += name_;
    return result;
}

std::string TXMLBaseTag::GetValue() const
{
    // value_ is kept in escaped form. Readers get the decoded text, and SetValue stores the
    // escaped one.
    return UnescapeXMLText(value_);
}

std::string TXMLBaseTag::TakeValue()
{
    std::string text = std::move(value_);
    // A moved-from string is only valid, not necessarily empty, so clearing leaves value_ empty.
    value_.clear();
    UnescapeXMLTextInPlace(text);
    return text;
}

void TXMLBaseTag::SetValue(std::string_view text)
{
    value_ = EscapeXMLText(text);
}

void TXMLBaseTag::CopyValueTo(TXMLBaseTag& target) const
{
    // The escaped form is copied as it is, so nothing is decoded and encoded again.
    target.value_ = value_;
}

// ---- leaves ---------------------------------------------------------------------

void TXMLAttribute::SaveToString(std::string& out) const
{
    // The value is written as stored, in escaped form, between double quotes. The leading space
    // separates it from the element name or the previous attribute.
    out += ' ';
    if (!Prefix().empty()) {
        out += Prefix();
        out += ':';
    }
    out += Name();
    out += "=\"";
    out += RawValue();
    out += '"';
}

void TXMLCommentTag::SaveToString(std::string& out) const
{
    out += Document().Indentation();
    out += "<!--";
    // Comment text goes out verbatim, without escaping.
    out += text_;
    out += "-->";
}

void TXMLCommentTag::CopyValueTo(TXMLBaseTag& target) const
{
    TXMLBaseTag::CopyValueTo(target);
    // target must really be a TXMLCommentTag; the static_cast does not check this.
    static_cast<TXMLCommentTag&>(target).text_ = text_;
}

void TXMLInstructionTag::SaveToString(std::string& out) const
{
    out += Document().Indentation();
    out += "<?";
    out += text_;
    out += "?>";
}

void TXMLInstructionTag::CopyValueTo(TXMLBaseTag& target) const
{
    TXMLBaseTag::CopyValueTo(target);
    // target must really be a TXMLInstructionTag; the static_cast does not check this.
    static_cast<TXMLInstructionTag&>(target).text_ = text_;
}

namespace {
// True when id reads back unchanged from between two of quote: the reader
// keeps a doubled quote character in the text and ends at a single one, so
// every run of that character in id must be of even length.
bool ReadsBackBetween(const std::string& id, char quote)
{
    // run counts the quote characters seen in a row.
    std::size_t run = 0;
    for (const char c : id) {
        if (c == quote) {
            ++run;
        } else if (run % 2 != 0) {
            return false;
        } else {
            run = 0;
        }
    }
    // A run at the very end of id has to be even as well.
    return run % 2 == 0;
}

// Identifiers cannot be escaped. One read from apostrophes may hold a double
// quote, which only apostrophes keep; one read from double quotes holds them
// only doubled, beside any apostrophe, which only double quotes keep.
void AppendIdentifier(std::string& out, const std::string& id)
{
    // Double quotes are used unless id holds a double quote and can also be read back between
    // apostrophes. Example: an id holding "x" and no apostrophe goes between apostrophes. An id
    // holding both a double quote and a single apostrophe stays between double quotes.
    const char quote = id.find('"') == std::string::npos || !ReadsBackBetween(id, '\'') ? '"' : '\'';
    out += ' ';
    out += quote;
    out += id;
    out += quote;
}
} // namespace

void TXMLDoctypeTag::SaveToString(std::string& out) const
{
    out += Document().Indentation();
    out += "<!DOCTYPE ";
    out += GetQualifiedName();
    // A PUBLIC declaration names the public identifier and then the system identifier. A SYSTEM
    // declaration names only the system identifier.
    out += form_ == kPublic ? " PUBLIC" : " SYSTEM";
    if (form_ == kPublic)
        AppendIdentifier(out, publicId_);
    AppendIdentifier(out, systemId_);
    out += '>';
}

void TXMLDoctypeTag::CopyValueTo(TXMLBaseTag& target) const
{
    TXMLBaseTag::CopyValueTo(target);
    auto& doctype = static_cast<TXMLDoctypeTag&>(target);
    doctype.form_ = form_;
    doctype.publicId_ = publicId_;
    doctype.systemId_ = systemId_;
}

void TXMLDescriptionTag::SaveToString(std::string& out) const
{
    out += Document().Indentation();
    out += "<?xml";
    // The declaration's attributes, such as version and encoding, each bring their own leading
    // space.
    SaveAttributes(out);
    out += "?>";
}

// ---- TXMLBaseAttrTag ------------------------------------------------------------

namespace {
// Below this many attributes a scan is cheaper than keeping an index.
constexpr std::size_t kIndexedAttributes = 16;
} // namespace

TXMLBaseAttrTag::~TXMLBaseAttrTag() = default;

bool TXMLBaseAttrTag::HasLocalName(std::string_view name) const
{
    // With the index, the lookup is one hash probe on the lowercased name. Without it,
    // FindAttribute scans the list.
    if (nameCounts_)
        return nameCounts_->count(LowerCase(name)) != 0;
    return FindAttribute(name) != nullptr;
}

TXMLAttribute& TXMLBaseAttrTag::AppendAttribute(std::string_view qualifiedName, std::string escapedValue)
{
    // There is no duplicate check here. AddAttributeRaw does that check, while SetAttribute and
    // CopyAttributesTo look the name up first.
    auto attribute = std::make_unique<TXMLAttribute>(Document(), this, qualifiedName);
    attribute->SetRawValue(std::move(escapedValue));
    TXMLAttribute& result = *attribute;
    attributes_.push_back(std::move(attribute));
    // Once built, the index is updated on every append. It is never dropped, even when deletions
    // bring the count back below the threshold.
    if (nameCounts_) {
        ++(*nameCounts_)[LowerCase(result.Name())];
    } else if (attributes_.size() > kIndexedAttributes) {
        nameCounts_ = std::make_unique<std::unordered_map<std::string, int>>();
        for (const auto& a : attributes_)
            ++(*nameCounts_)[LowerCase(a->Name())];
    }
    return result;
}

TXMLAttribute& TXMLBaseAttrTag::AddAttributeRaw(std::string_view qualifiedName, std::string escapedValue)
{
    // Throws before anything is created, so a duplicate leaves the element unchanged.
    if (HasLocalName(qualifiedName))
        throw EXMLSimpleException("The attribute with name " + std::string(qualifiedName) + " already exists!");
    return AppendAttribute(qualifiedName, std::move(escapedValue));
}

TXMLAttribute& TXMLBaseAttrTag::AddAttribute(std::string_view name, std::string_view value)
{
    return AddAttributeRaw(name, EscapeXMLText(value));
}

void TXMLBaseAttrTag::CopyAttributesTo(TXMLBaseAttrTag& target) const
{
    for (const auto& a : attributes_) {
        // Attributes already on the target are overwritten by local name. The rest are appended
        // with their prefix. Both keep the escaped form.
        if (TXMLAttribute* existing = target.FindAttribute(a->Name()))
            existing->SetRawValue(a->RawValue());
        else
            target.AppendAttribute(a->GetQualifiedName(), a->RawValue());
    }
}

TXMLAttribute* TXMLBaseAttrTag::FindAttribute(std::string_view name, bool mustExist) const
{
    // The first match wins. When a name occurs twice, only the first is seen here and by
    // SetAttribute, GetAttribute and DeleteAttribute.
    for (const auto& a : attributes_) {
        if (SameText(a->Name(), name))
            return a.get();
    }
    if (mustExist)
        throw EXMLSimpleException("Attribute with name " + std::string(name) + " not found");
    return nullptr;
}

std::string TXMLBaseAttrTag::GetAttribute(std::string_view name, std::string_view defaultValue) const
{
    const TXMLAttribute* a = FindAttribute(name);
    // The stored escaped value is decoded. A missing attribute gives defaultValue exactly as
    // passed.
    return a ? a->GetValue() : std::string(defaultValue);
}

void TXMLBaseAttrTag::SetAttribute(std::string_view name, std::string_view value)
{
    if (TXMLAttribute* a = FindAttribute(name))
        a->SetValue(value);
    else
        AppendAttribute(name, EscapeXMLText(value));
}

void TXMLBaseAttrTag::DeleteAttribute(std::string_view name)
{
    for (auto it = attributes_.begin(); it != attributes_.end(); ++it) {
        if (SameText((*it)->Name(), name)) {
            if (nameCounts_) {
                // Keeps the index in step with the list. A count that reaches zero removes the
                // key, so HasLocalName stops reporting the name.
                auto count = nameCounts_->find(LowerCase((*it)->Name()));
                if (--count->second == 0)
                    nameCounts_->erase(count);
            }
            // Only the first attribute with that name is removed. A name that is absent is
            // ignored.
            attributes_.erase(it);
            return;
        }
    }
}

TXMLAttribute& TXMLBaseAttrTag::Attribute(int index) const
{
    // An index outside [0, count) throws EListError instead of reading past the list.
    if (index < 0 || static_cast<std::size_t>(index) >= attributes_.size())
        throw EListError(index);
    return *attributes_[static_cast<std::size_t>(index)];
}

void TXMLBaseAttrTag::SaveAttributes(std::string& out) const
{
    for (const auto& a : attributes_)
        a->SaveToString(out);
}

// ---- TXMLTag ---------------------------------------------------------------------

TXMLTag::~TXMLTag()
{
    // Freeing goes through FreeNodes, so a deeply nested tree does not put one destructor call per
    // level on the stack.
    FreeNodes(children_);
}

void TXMLTag::FreeNodes(std::vector<std::unique_ptr<TXMLBaseTag>>& nodes)
{
    // Each element is emptied before it dies, so freeing never recurses on depth.
    std::vector<std::unique_ptr<TXMLBaseTag>> work = std::move(nodes);
    // The moved-from vector is emptied explicitly, since a move leaves it valid but unspecified.
    nodes.clear();
    while (!work.empty()) {
        std::unique_ptr<TXMLBaseTag> node = std::move(work.back());
        work.pop_back();
        // An element's children move onto the work list before the element is destroyed at the end
        // of this iteration. Its own destructor then finds no children and returns at once.
        if (node->GetTagType() == kTag) {
            auto& children = static_cast<TXMLTag&>(*node).children_;
            for (auto& child : children)
                work.push_back(std::move(child));
            children.clear();
        }
    }
}

TXMLTag& TXMLTag::AppendChild(std::string_view qualifiedName)
{
    auto child = std::make_unique<TXMLTag>(Document(), this, qualifiedName);
    TXMLTag& result = *child;
    children_.push_back(std::move(child));
    return result;
}

TXMLTag& TXMLTag::AddChild(std::string_view name, std::string_view text)
{
    // Pending inner XML is parsed first, so its children come before the one added here.
    ParsePendingInnerXML();
    TXMLTag& child = AppendChild(name);
    child.SetValue(text);
    return child;
}

TXMLCommentTag& TXMLTag::AddComment(std::string text)
{
    ParsePendingInnerXML();
    auto comment = std::make_unique<TXMLCommentTag>(Document(), this, std::move(text));
    TXMLCommentTag& result = *comment;
    children_.push_back(std::move(comment));
    return result;
}

TXMLInstructionTag& TXMLTag::AddInstruction(std::string text)
{
    ParsePendingInnerXML();
    auto instruction = std::make_unique<TXMLInstructionTag>(Document(), this, std::move(text));
    TXMLInstructionTag& result = *instruction;
    children_.push_back(std::move(instruction));
    return result;
}

void TXMLTag::SetInnerXML(std::string text, bool clearFirst)
{
    if (clearFirst) {
        // With clearFirst the text is only stored, to be parsed on the next access that needs the
        // children. The element's value is kept.
        FreeNodes(children_);
        pendingInnerXML_ = std::move(text);
        return;
    }
    // Otherwise the new text belongs after the existing children, so it is parsed now. If it
    // stayed pending, SaveToString would write it before those children and GetInnerXML would
    // return it alone.
    ParsePendingInnerXML();
    pendingInnerXML_ = std::move(text);
    ParsePendingInnerXML();
}

void TXMLTag::ParsePendingInnerXML()
{
    if (pendingInnerXML_.empty())
        return;
    // A text that cannot be read leaves the element as it was, text included,
    // so that every later access reports the same error.
    const std::size_t childCount = children_.size();
    // The child count and the escaped value before the parse are the state the element returns to
    // on failure.
    const std::string value = RawValue();
    std::string pending = std::move(pendingInnerXML_);
    // The element holds no pending text while the parser fills it.
    pendingInnerXML_.clear();
    TXMLParser parser(pending);
    try {
        parser.ParseTags(*this);
    } catch (...) {
        // Children that the failed parse added are cut off and freed through FreeNodes. Children
        // from before the parse stay.
        std::vector<std::unique_ptr<TXMLBaseTag>> added;
        for (std::size_t i = childCount; i < children_.size(); ++i)
            added.push_back(std::move(children_[i]));
        children_.resize(childCount);
        FreeNodes(added);
        SetRawValue(value);
        // Restoring the text means the next access parses it again and throws the same error.
        pendingInnerXML_ = std::move(pending);
        throw;
    }
}

std::string TXMLTag::GetInnerXML()
{
    // Unparsed text is returned exactly as it was given.
    if (!pendingInnerXML_.empty())
        return pendingInnerXML_;
    TXMLSimpleDocument& document = Document();
    // Indentation and depth are reset, so the first child starts without a line break. Nested
    // elements still indent from depth 0 as IndentStep changes it, and the document's state is put
    // back afterwards.
    const std::string savedIndentation = std::move(document.indentation_);
    const int savedDepth = document.depth_;
    document.indentation_.clear();
    document.depth_ = 0;
    std::string out;
    for (const auto& child : children_)
        child->SaveToString(out);
    document.indentation_ = savedIndentation;
    document.depth_ = savedDepth;
    return out;
}

TXMLTag* TXMLTag::FindChild(std::string_view name)
{
    ParsePendingInnerXML();
    for (const auto& child : children_) {
        // Only element children are compared, by local name. Comments and instructions are
        // skipped.
        if (child->GetTagType() == kTag && SameText(child->Name(), name))
            return static_cast<TXMLTag*>(child.get());
    }
    return nullptr;
}

std::string TXMLTag::ChildValue(std::string_view name, std::string_view defaultValue)
{
    const TXMLTag* child = FindChild(name);
    // A missing child yields defaultValue; a found one yields its decoded value.
    return child ? child->GetValue() : std::string(defaultValue);
}

TXMLBaseTag& TXMLTag::Child(int index)
{
    ParsePendingInnerXML();
    if (index < 0 || static_cast<std::size_t>(index) >= children_.size())
        throw EListError(index);
    return *children_[static_cast<std::size_t>(index)];
}

int TXMLTag::ChildCount()
{
    // The count includes comments and instructions as well as elements.
    ParsePendingInnerXML();
    return static_cast<int>(children_.size());
}

void TXMLTag::AssignTo(TXMLTag& target)
{
    ParsePendingInnerXML();
    // The subtree is listed before anything is added, so that a target inside
    // this element's own subtree does not see its own copies.
    struct Item {
        TXMLBaseTag* source;
        std::size_t parentItem; // index into items; the target for the top level
    };
    constexpr std::size_t kTop = static_cast<std::size_t>(-1);
    std::vector<Item> items;
    // Each entry pairs an element whose children are still to be listed with the item index of its
    // copy's parent. The top element's children go under target.
    std::vector<std::pair<TXMLTag*, std::size_t>> walk {{this, kTop}};
    while (!walk.empty()) {
        auto [tag, itemIndex] = walk.back();
        walk.pop_back();
        // Every element of the subtree has its pending inner XML parsed, so its children are in
        // children_ before they are listed.
        tag->ParsePendingInnerXML();
        // Reversed onto the walk stack so that children are listed in order.
        const std::size_t first = items.size();
        for (const auto& child : tag->children_) {
            const int kind = child->GetTagType();
            // Only elements and comments are copied. Instructions and any other kind of child are
            // left out.
            if (kind == kTag || kind == kComment)
                items.push_back({child.get(), itemIndex});
        }
        // Counts down from the last item listed to first, so the first child element ends up on
        // top of the walk stack.
        for (std::size_t i = items.size(); i-- > first;) {
            if (items[i].source->GetTagType() == kTag)
                walk.emplace_back(static_cast<TXMLTag*>(items[i].source), i);
        }
    }

    // The target keeps its own children. This element's value and attributes are merged in, and
    // the copies are appended after whatever the target already holds.
    CopyValueTo(target);
    CopyAttributesTo(target);
    std::vector<TXMLTag*> copies(items.size(), nullptr);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items are listed parent before child, so copies[parentItem] is already set when a child
        // needs it.
        TXMLTag& parent = items[i].parentItem == kTop ? target : *copies[items[i].parentItem];
        if (items[i].source->GetTagType() == kComment) {
            // A comment is rebuilt from its text alone.
            parent.AddComment(static_cast<TXMLCommentTag*>(items[i].source)->Text());
            continue;
        }
        auto* source = static_cast<TXMLTag*>(items[i].source);
        TXMLTag& copy = parent.AppendChild(source->GetQualifiedName());
        source->CopyValueTo(copy);
        source->CopyAttributesTo(copy);
        copies[i] = &copy;
    }
}

void TXMLTag::SaveToString(std::string& out) const
{
    const TXMLSimpleDocument& document = Document();
    struct Frame {
        const TXMLTag* tag;
        std::size_t next;
    };
    std::vector<Frame> stack;

    // Writes the start of an element; true when its end tag has to wait for children.
    auto open = [&](const TXMLTag& tag) {
        // Each start tag goes at the current indentation. The depth then grows by one for whatever
        // is inside.
        out += document.Indentation();
        out += '<';
        out += tag.GetQualifiedName();
        tag.SaveAttributes(out);
        out += '>';
        document.IndentStep(1);
        // An element with neither children nor pending text is written on one line with its stored
        // value, and its end tag follows at once.
        if (tag.children_.empty() && tag.pendingInnerXML_.empty()) {
            // Written exactly as stored: leading blanks and an all-blank value
            // are part of the value.
            out += tag.RawValue();
            out += "</";
            out += tag.GetQualifiedName();
            out += '>';
            document.IndentStep(-1);
            return false;
        }
        // With children, a value that is not all blanks gets its own indented line before them.
        if (!TrimmedEmpty(tag.RawValue())) {
            out += document.Indentation();
            out += tag.RawValue();
        }
        // Pending inner XML is written verbatim, before any parsed children.
        out += tag.pendingInnerXML_;
        return true;
    };

    // Example: a root r with a child element c valued x yields "<r>", then "\r\n    <c>x</c>",
    // then "\r\n</r>". Depth 1 gives CR LF plus four spaces, and the final step back to depth 0
    // gives CR LF alone.
    if (open(*this))
        stack.push_back({this, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // frame is a reference into stack. It must not be used after push_back, which may
        // reallocate the vector.
        if (frame.next < frame.tag->children_.size()) {
            const TXMLBaseTag& child = *frame.tag->children_[frame.next++];
            if (child.GetTagType() == kTag) {
                const auto& element = static_cast<const TXMLTag&>(child);
                if (open(element))
                    stack.push_back({&element, 0});
            } else {
                // Comments and instructions write themselves at the current indentation.
                child.SaveToString(out);
            }
            continue;
        }
        // Steps back out before the end tag, so it lines up with its start tag.
        document.IndentStep(-1);
        out += document.Indentation();
        out += "</";
        out += frame.tag->GetQualifiedName();
        out += '>';
        stack.pop_back();
    }
}

// ---- TXMLSimpleDocument ------------------------------------------------------------

TXMLSimpleDocument::TXMLSimpleDocument() = default;
TXMLSimpleDocument::~TXMLSimpleDocument() = default;

TXMLTag& TXMLSimpleDocument::CreateRoot(std::string_view name, std::string_view text)
{
    // A document has one root. A second CreateRoot throws and leaves the first root in place.
    if (root_)
        throw EXMLSimpleException("Root tag already exists");
    root_ = std::make_unique<TXMLTag>(*this, nullptr, name);
    // The text is stored escaped, like any other value.
    root_->SetValue(text);
    return *root_;
}

TXMLDescriptionTag& TXMLSimpleDocument::AddDescription()
{
    auto description = std::make_unique<TXMLDescriptionTag>(*this);
    TXMLDescriptionTag& result = *description;
    prolog_.push_back(std::move(description));
    return result;
}

TXMLDoctypeTag& TXMLSimpleDocument::AddDoctype(std::string_view name)
{
    auto doctype = std::make_unique<TXMLDoctypeTag>(*this, name);
    TXMLDoctypeTag& result = *doctype;
    prolog_.push_back(std::move(doctype));
    return result;
}

TXMLCommentTag& TXMLSimpleDocument::AddComment(std::string text, bool inProlog)
{
    // Top-level comments have no parent. inProlog decides whether they are written before or after
    // the root.
    auto comment = std::make_unique<TXMLCommentTag>(*this, nullptr, std::move(text));
    TXMLCommentTag& result = *comment;
    (inProlog ? prolog_ : epilog_).push_back(std::move(comment));
    return result;
}

TXMLDescriptionTag* TXMLSimpleDocument::FirstDescription() const
{
    for (const auto& item : prolog_) {
        // Only the first description in the prolog counts, both for SetUTF8 and for the encoding
        // used when saving.
        if (item->GetTagType() == TXMLBaseTag::kDescription)
            return static_cast<TXMLDescriptionTag*>(item.get());
    }
    return nullptr;
}

void TXMLSimpleDocument::SetUTF8(bool on)
{
    // The declaration is touched only when the flag actually changes.
    if (utf8_ == on)
        return;
    utf8_ = on;
    TXMLDescriptionTag* description = FirstDescription();
    if (!description) {
        // Turning UTF-8 off when there is no declaration needs no declaration.
        if (!on)
            return;
        description = &AddDescription();
        // A new declaration gets version before encoding, so the attributes are written in that
        // order.
        description->AddAttribute("version", "1.0");
    }
    // Switching off deletes the encoding attribute. When saving, XMLCodePageOf reads the missing
    // encoding as UTF-8.
    if (on)
        description->SetAttribute("encoding", "UTF-8");
    else
        description->DeleteAttribute("encoding");
}

TXMLBaseTag& TXMLSimpleDocument::PrologItem(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= prolog_.size())
        throw EListError(index);
    return *prolog_[static_cast<std::size_t>(index)];
}

TXMLBaseTag& TXMLSimpleDocument::EpilogItem(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= epilog_.size())
        throw EListError(index);
    return *epilog_[static_cast<std::size_t>(index)];
}

void TXMLSimpleDocument::IndentStep(int step) const
{
    if (step == 0)
        return;
    // Depth never goes below 0. Each level is four spaces after a CR LF, so depth 2 gives "\r\n"
    // plus eight spaces.
    depth_ = std::max(0, depth_ + step);
    indentation_.assign(kCRLF);
    indentation_.append(static_cast<std::size_t>(depth_) * 4, ' ');
}

std::string TXMLSimpleDocument::SaveToString() const
{
    // Starting from empty indentation, the first item of the output has no leading line break.
    indentation_.clear();
    depth_ = 0;
    std::string out;
    for (const auto& item : prolog_) {
        item->SaveToString(out);
        // Each prolog item and each epilog item is followed by CR LF.
        out += kCRLF;
    }
    if (root_)
        root_->SaveToString(out);
    for (const auto& item : epilog_) {
        item->SaveToString(out);
        out += kCRLF;
    }
    // Reset again, so GetInnerXML or a later save starts from the same state.
    indentation_.clear();
    depth_ = 0;
    if (!utf8_) {
        if (const TXMLDescriptionTag* description = FirstDescription()) {
            // A missing encoding attribute reads as empty, which XMLCodePageOf takes as UTF-8.
            // Example: encoding="KOI8-R" gives kKoi8r, and any name other than UTF-8 or KOI8-R
            // gives Windows-1252.
            const XMLCodePage page = XMLCodePageOf(description->GetAttribute("encoding", {}));
            if (page != XMLCodePage::kUtf8)
                return Utf8ToXMLCodePage(out, page);
        }
    }
    return out;
}

void TXMLSimpleDocument::SaveToFile(const std::string& fileName) const
{
    std::string text = SaveToString();
    // The file ends with one more CR LF after the document.
    text += kCRLF;
    // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link. O_TRUNC
    // discards the content of an existing file.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw EXMLSimpleException("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    std::size_t written = 0;
    // write may take fewer bytes than asked for, so the loop repeats until all are written.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            // An interrupted write is retried.
            if (errno == EINTR)
                continue;
            // errno is saved first, since close may change it.
            const int error = errno;
            ::close(fd);
            throw EXMLSimpleException("Cannot write file \"" + fileName + "\". " + std::strerror(error));
        }
        written += static_cast<std::size_t>(n);
    }
    // Errors that surface only at close are reported as write failures too.
    if (::close(fd) != 0)
        throw EXMLSimpleException("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

} // namespace u3
