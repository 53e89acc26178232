#pragma once
#include "u3/Exceptions.h"
// Base64 with the alphabet A-Z a-z 0-9 + / and "=" fill. Encoded text never
// holds a line break.
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace u3 {

// Raised for Base64 text that cannot be decoded: "Uneven size in
// DecodeToStream." when the characters that count are not a multiple of four,
// otherwise a message that names the offending character and its position.
class EBase64Error : public Exception {
public:
    using Exception::Exception;
};

std::string StringToBase64(std::string_view s);
// Empty when the file does not exist; throws std::system_error when it exists
// but cannot be read.
std::string FileToBase64(const std::string& fileName);
// Encodes from the stream's position to its end; the position ends at the end.
std::string StreamToBase64(std::istream& stream);

// Codes below 32 and blanks are skipped (line breaks, tabs). A group may end
// in "=" fill and further groups may follow it. On any error nothing is
// written and the target is left as it was.
std::string Base64ToString(std::string_view text);
// The value of one character of the Base64 alphabet, -1 for any other.
int Base64DigitValue(char c);
void Base64ToStream(std::string_view text, std::ostream& stream);

// The coder objects behind the routines above, for callers that hold one.
class TEncoder3to4 {
public:
    // The count that means "up to the end of the stream".
    static constexpr int32_t AllBytes = INT32_MAX;

    virtual ~TEncoder3to4() = default;
    // Encodes at most bytes bytes from the stream's position (AllBytes: up to
    // its end); the position ends after the bytes taken. Any other count that
    // is no multiple of 3 would end the text with fill inside a longer one:
    // EBase64Error "Uneven size in Encode.", and nothing is read.
    std::string Encode(std::istream& stream, int32_t bytes = AllBytes) const;
    // The 64 characters of the alphabet in their order, and the fill character.
    static std::string_view CodingTable();
    static char FillChar() { return '='; }
};

class TEncoderMIME : public TEncoder3to4 {};

class TDecoder4to3 {
public:
    virtual ~TDecoder4to3() = default;
    // As Base64ToStream.
    void DecodeToStream(std::string_view text, std::ostream& stream) const;
    static char FillChar() { return '='; }
};

class TDecoderMIME : public TDecoder4to3 {};

} // namespace u3
