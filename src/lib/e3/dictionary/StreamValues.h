#pragma once
// Reading values of the component-streaming format (code byte, little-endian
// integers) from bytes that may come from anywhere: every length is checked
// against the bytes left before anything is taken, and nesting is bounded.
// Used by the dictionary file and by the flag pictures stored in it.
#include "e3/dictionary/DictCodePage.h"
#include "u3/Filer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace e3::dictstream {

using namespace u3::filer;

// Any inconsistency in the bytes.
struct FormatFault {};

class ValueReader {
public:
    explicit ValueReader(std::string_view data) : data_(data) {}

    size_t Position() const { return pos_; }
    size_t Left() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }

    unsigned char ReadByte()
    {
        Need(1);
        return static_cast<unsigned char>(data_[pos_++]);
    }
    unsigned char Peek() const
    {
        if (AtEnd())
            throw FormatFault {};
        return static_cast<unsigned char>(data_[pos_]);
    }
    uint32_t ReadLE(int n)
    {
        Need(static_cast<size_t>(n));
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(data_[pos_ + static_cast<size_t>(i)])) << (8 * i);
        pos_ += static_cast<size_t>(n);
        return v;
    }
    std::string_view Take(size_t n)
    {
        Need(n);
        std::string_view s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    void Skip(size_t n) { Take(n); }
    std::string_view Since(size_t start) const { return data_.substr(start, pos_ - start); }

    // A four-byte length that must be neither negative nor past the end when
    // multiplied by the unit size.
    size_t ReadLength(size_t unit)
    {
        const int32_t n = static_cast<int32_t>(ReadLE(4));
        if (n < 0 || static_cast<uint64_t>(n) * unit > Left())
            throw FormatFault {};
        return static_cast<size_t>(n);
    }

    bool EndOfList() const { return Peek() == vaNull; }
    void ReadListBegin()
    {
        if (ReadByte() != vaList)
            throw FormatFault {};
    }
    void ReadListEnd()
    {
        if (ReadByte() != vaNull)
            throw FormatFault {};
    }
    int32_t ReadInteger()
    {
        switch (ReadByte()) {
        case vaInt8: return static_cast<int8_t>(ReadLE(1));
        case vaInt16: return static_cast<int16_t>(ReadLE(2));
        case vaInt32: return static_cast<int32_t>(ReadLE(4));
        default: throw FormatFault {};
        }
    }
    bool ReadBoolean() { return ReadByte() == vaTrue; }

    // A string of any of the string codes, in the dictionary code page.
    std::string ReadString()
    {
        const unsigned char code = ReadByte();
        switch (code) {
        case vaString: return std::string(Take(ReadByte()));
        case vaLString: return std::string(Take(ReadLength(1)));
        case vaUTF8String: return Utf8ToCodePage(Take(ReadLength(1)));
        case vaWString: {
            const size_t units = ReadLength(2);
            std::u16string text(units, u'\0');
            for (size_t i = 0; i < units; ++i)
                text[i] = static_cast<char16_t>(ReadLE(2));
            return Utf16ToCodePage(text);
        }
        default: throw FormatFault {};
        }
    }
    // The same without keeping the text.
    void SkipString()
    {
        switch (ReadByte()) {
        case vaString: Skip(ReadByte()); break;
        case vaLString:
        case vaUTF8String: Skip(ReadLength(1)); break;
        case vaWString: Skip(ReadLength(2) * 2); break;
        default: throw FormatFault {};
        }
    }

    // Skips one value of any code, lists and collections included.
    void SkipValue(int depth = 0)
    {
        if (depth > 32)
            throw FormatFault {};
        switch (ReadByte()) {
        case vaNull:
        case vaFalse:
        case vaTrue:
        case vaNil: break;
        case vaList:
            while (!EndOfList())
                SkipValue(depth + 1);
            ReadListEnd();
            break;
        case vaInt8: Skip(1); break;
        case vaInt16: Skip(2); break;
        case vaInt32:
        case vaSingle: Skip(4); break;
        case vaExtended: Skip(10); break;
        case vaCurrency:
        case vaDate:
        case vaInt64:
        case vaQWord: Skip(8); break;
        case vaString:
        case vaIdent: Skip(ReadByte()); break;
        case vaBinary:
        case vaLString:
        case vaUTF8String: Skip(ReadLength(1)); break;
        case vaWString:
        case vaUString: Skip(ReadLength(2) * 2); break;
        case vaSet:
            for (;;) {
                const unsigned char n = ReadByte();
                if (n == 0)
                    break;
                Skip(n);
            }
            break;
        case vaCollection:
            while (!EndOfList()) {
                const unsigned char c = Peek();
                if (c == vaInt8 || c == vaInt16 || c == vaInt32)
                    ReadInteger();
                ReadListBegin();
                while (!EndOfList()) {
                    Skip(ReadByte()); // property name
                    SkipValue(depth + 1);
                }
                ReadListEnd();
            }
            ReadListEnd();
            break;
        default: throw FormatFault {};
        }
    }

    // Skips one component of a component stream (after its signature).
    void SkipComponent(int depth = 0)
    {
        if (depth > 32)
            throw FormatFault {};
        if ((Peek() & 0xF0) == 0xF0) {
            const unsigned char flags = ReadByte();
            if (flags & 0x02) // position among inherited children
                ReadInteger();
        }
        Skip(ReadByte()); // class name
        Skip(ReadByte()); // component name
        while (!EndOfList()) {
            Skip(ReadByte()); // property name
            SkipValue(depth + 1);
        }
        ReadListEnd();
        while (!EndOfList())
            SkipComponent(depth + 1);
        ReadListEnd();
    }

private:
    void Need(size_t n) const
    {
        if (n > Left())
            throw FormatFault {};
    }

    std::string_view data_;
    size_t pos_ = 0;
};

} // namespace e3::dictstream
