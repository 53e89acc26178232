/*
 * Keeps a text as a vector of lines with a cursor, `position_`, and reads and writes values one
 * line each. Every Read and Write method works on the line at the cursor and then moves the cursor
 * on by one. Booleans are stored as "1" or "0" and integers in decimal. In strings, each line
 * break becomes "||", and an empty string becomes "snil". String lists are joined with "||". Begin
 * and end are "{" and "}" lines, but ReadBegin and ReadEnd only skip a line without checking it.
 * SetText splits a whole text into lines and rewinds the cursor, and Text joins the lines back
 * together.
 */
#include "client/MemoryTextStream.h"

#include "u3/Exceptions.h"
#include "u3/StrLib.h"

#include <algorithm>
#include <charconv>

namespace client {
namespace {

// WriteString writes this instead of an empty line, and ReadString turns it back into "". A stored
// string that is literally "snil" therefore also reads back as empty.
const std::string kEmptyText = "snil";
const std::string kLineBreakMark = "||";

// Decimal with an optional sign, or "$" and hexadecimal digits (an unsigned
// hexadecimal number up to 32 bits takes its two's-complement value).
bool ParseInteger(const std::string& text, int32_t& value)
{
    int64_t v = 0;
    if (!u3::TryStrToInt64(text, v))
        return false;
    // The prefix test only covers text starting with "$", "0x" or "0X". Example: "$FFFFFFFF"
    // parses as 4294967295, which is within UINT32_MAX, so it becomes -1. The decimal "4294967295"
    // skips this branch and fails the range check below.
    if (!text.empty() && (text[0] == '$' || text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) && v >= 0 && v <= static_cast<int64_t>(UINT32_MAX)) {
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// As a string list takes a whole text: lines end at CR LF, CR or LF, and a break
// at the very end opens no further line.
std::vector<std::string> SplitLines(const std::string& text)
{
    // Counted first: a description of a large form has tens of thousands of
    // lines, and the list would otherwise move them on every growth.
    size_t breaks = 0;
    // A CR counts as a break only when no LF follows it, so CR LF counts once. Example:
    // "a\r\nb\rc\n" counts 3 breaks and reserves 4, but yields only 3 items because the final LF
    // opens no line.
    for (size_t k = 0; k < text.size(); ++k)
        if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n')))
            ++breaks;
    std::vector<std::string> items;
    items.reserve(breaks + 1);
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            items.push_back(text.substr(i));
            break;
        }
        items.push_back(text.substr(i, end - i));
        // Steps over CR LF as two characters and over any other break as one. Example: for
        // "a\n\nb", the items are "a", "" and "b". An empty text yields no items, and "\n" yields
        // one empty item.
        i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return items;
}

} // namespace

std::string TMemoryTextStream::EscapeLineBreaks(const std::string& text)
{
    // CR LF, then a lone CR, then a lone LF each become the mark; one pass gives
    // the same as replacing the three in turn.
    if (text.find_first_of("\r\n") == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size() + 16);
    // Example: "a\r\nb\rc\nd" becomes "a||b||c||d". The CR branch consumes a following LF, so CR
    // LF gives one mark, not two.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += kLineBreakMark;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += kLineBreakMark;
        } else {
            out += c;
        }
    }
    return out;
}

std::string TMemoryTextStream::UnescapeLineBreaks(const std::string& line)
{
    // Every "||" turns into CR LF, including one that was literally part of the written text. For
    // example, a string "x||y" reads back as "x\r\ny".
    size_t found = line.find(kLineBreakMark);
    if (found == std::string::npos)
        return line;
    std::string out;
    out.reserve(line.size() + 8);
    size_t from = 0;
    while (found != std::string::npos) {
        out.append(line, from, found - from);
        out += "\r\n";
        from = found + kLineBreakMark.size();
        found = line.find(kLineBreakMark, from);
    }
    out.append(line, from, std::string::npos);
    return out;
}

const std::string& TMemoryTextStream::LineAt(int32_t index) const
{
    // Each read, including IsToken and IsEnd, goes through here, so a read at or past the last
    // line throws EListError carrying the index instead of returning a value.
    if (index < 0 || index >= LineCount())
        throw u3::EListError(index);
    return lines_[static_cast<size_t>(index)];
}

void TMemoryTextStream::ReadBegin()
{
    ++position_;
}

void TMemoryTextStream::ReadEnd()
{
    ++position_;
}

bool TMemoryTextStream::IsEnd() const
{
    return IsToken("}");
}

bool TMemoryTextStream::IsToken(const std::string& text) const
{
    return u3::Trim(LineAt(position_)) == text;
}

bool TMemoryTextStream::ReadBoolean()
{
    const bool value = u3::Trim(LineAt(position_)) == "1";
    ++position_;
    return value;
}

int32_t TMemoryTextStream::ReadInteger()
{
    const std::string text = u3::Trim(LineAt(position_));
    int32_t value = 0;
    if (!ParseInteger(text, value))
        throw u3::EConvertError("'" + text + "' is not a valid integer value");
    ++position_;
    return value;
}

std::string TMemoryTextStream::ReadString()
{
    std::string text = UnescapeLineBreaks(LineAt(position_));
    ++position_;
    if (text == kEmptyText)
        text.clear();
    return text;
}

std::vector<std::string> TMemoryTextStream::ReadStrings()
{
    // The raw line is compared with "snil" before unescaping, so an empty list reads back as no
    // items. Example: the line "a||b" becomes "a\r\nb" and splits into {"a","b"}.
    std::string text = LineAt(position_);
    ++position_;
    if (text == kEmptyText)
        text.clear();
    text = UnescapeLineBreaks(text);
    return SplitLines(text);
}

void TMemoryTextStream::WriteBoolean(bool value)
{
    WriteLine(value ? "1" : "0");
}

void TMemoryTextStream::WriteInteger(int32_t value)
{
    WriteLine(std::to_string(value));
}

void TMemoryTextStream::WriteString(const std::string& text)
{
    WriteLine(text.empty() ? kEmptyText : text);
}

void TMemoryTextStream::WriteStrings(const std::vector<std::string>& items)
{
    // A list of one empty item joins to "" and is written as an empty line, which reads back as an
    // empty list.
    if (items.empty()) {
        WriteLine(kEmptyText);
        return;
    }
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            joined += kLineBreakMark;
        joined += items[i];
    }
    WriteLine(joined);
}

void TMemoryTextStream::WriteBegin()
{
    WriteLine("{");
}

void TMemoryTextStream::WriteEnd()
{
    WriteLine("}");
}

void TMemoryTextStream::WriteLine(const std::string& text)
{
    std::string line = EscapeLineBreaks(text);
    if (position_ >= LineCount())
        lines_.push_back(std::move(line));
    else
        lines_[static_cast<size_t>(std::max(position_, 0))] = std::move(line);
    ++position_;
}

int32_t TMemoryTextStream::CopyFrom(TVirtualStream& source, int32_t count)
{
    // Appends count strings from source after the last line, whatever the cursor is. It leaves the
    // cursor unchanged and returns it.
    for (int32_t i = 0; i < count; ++i)
        lines_.push_back(source.ReadString());
    return position_;
}

int32_t TMemoryTextStream::Seek(int32_t offset, int origin)
{
    const int32_t count = LineCount();
    // Origin 0 counts from the start, 1 from the cursor, and 2 back from the end. Example with 10
    // lines: Seek(3, 2) gives 7, and Seek(15, 0) gives 10, where the next write appends. Any other
    // origin leaves the cursor as it is.
    switch (origin) {
    case 0:
        position_ = std::min(offset, count);
        break;
    case 1:
        position_ = std::min(position_ + offset, count);
        break;
    case 2:
        position_ = std::max(count - offset, 0);
        break;
    default:
        break;
    }
    return position_;
}

const std::string& TMemoryTextStream::CurrentLine() const
{
    return LineAt(position_);
}

void TMemoryTextStream::ReplaceCurrentLine(const std::string& line)
{
    // Called only for its range check, so an out-of-range cursor throws before indexing. Unlike
    // WriteLine, the new line is neither escaped nor followed by a cursor move.
    LineAt(position_);
    lines_[static_cast<size_t>(position_)] = line;
}

std::string TMemoryTextStream::Text() const
{
    // The size is summed first so that the text is allocated once. Every line, the last included,
    // gets CR LF. Because SplitLines opens no line after a trailing break, SetText(Text()) gives
    // back the same lines.
    size_t size = 0;
    for (const auto& line : lines_)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TMemoryTextStream::SetText(const std::string& text)
{
    lines_ = SplitLines(text);
    position_ = 0;
}

} // namespace client
