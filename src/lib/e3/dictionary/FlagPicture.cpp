/*
 * Builds and parses the stream that stores a column's flag picture control. WriteFlagPictureStream
 * puts the signature, the class name and an empty component name first, then the Width and Height
 * properties, then the picture as a binary value when there is one, and then two list ends.
 * ReadFlagPictureStream works through the same layout into a local copy. Any FormatFault, wrong
 * signature, non-binary picture value or trailing byte makes it return false. The caller's control
 * is assigned only after the whole stream has been read.
 */
#include "e3/dictionary/FlagPicture.h"

#include "e3/dictionary/StreamValues.h"

namespace e3 {
namespace {

using namespace u3::filer;
using dictstream::FormatFault;
using dictstream::ValueReader;

constexpr std::string_view Signature = "TPF0";
constexpr std::string_view ControlClass = "TImage";
constexpr std::string_view PictureProperty = "Picture.Data";

// A single length byte and then the bytes themselves; it is used here for the fixed class and
// property names.
void AppendShortString(std::string& out, std::string_view text)
{
    out += static_cast<char>(text.size());
    out += text;
}

int ReadSize(ValueReader& r)
{
    const int32_t value = r.ReadInteger();
    if (value < 0 || value > MaxFlagControlSize)
        throw FormatFault {};
    return value;
}

} // namespace

std::string WriteFlagPictureStream(const TFlagPictureControl& control)
{
    std::string out(Signature);
    AppendShortString(out, ControlClass);
    AppendShortString(out, "");
    u3::TFilerWriter values(out);
    AppendShortString(out, "Width");
    values.WriteInteger(control.Width);
    AppendShortString(out, "Height");
    values.WriteInteger(control.Height);
    if (!control.PictureData.empty()) {
        AppendShortString(out, PictureProperty);
        out += static_cast<char>(vaBinary);
        // The picture length is written as four bytes, least significant first: 300 bytes of data
        // give 2C 01 00 00.
        const auto size = static_cast<uint32_t>(control.PictureData.size());
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((size >> (8 * i)) & 0xFF);
        out += control.PictureData;
    }
    values.WriteListEnd(); // properties
    values.WriteListEnd(); // children
    return out;
}

bool ReadFlagPictureStream(std::string_view stream, TFlagPictureControl& control)
{
    TFlagPictureControl read;
    try {
        ValueReader r(stream);
        if (r.Take(Signature.size()) != Signature)
            return false;
        // A first byte whose high nibble is F is a flags byte. Bit 0x02 means an integer position
        // follows, which is read and then dropped.
        if ((r.Peek() & 0xF0) == 0xF0) {
            const unsigned char flags = r.ReadByte();
            if (flags & 0x02) // position among inherited children
                r.ReadInteger();
        }
        r.Skip(r.ReadByte()); // class name
        r.Skip(r.ReadByte()); // component name
        // Any property other than the size and the picture is passed over with SkipValue, so
        // controls of other classes can still be read.
        while (!r.EndOfList()) {
            const std::string_view name = r.Take(r.ReadByte());
            if (name == "Width") {
                read.Width = ReadSize(r);
            } else if (name == "Height") {
                read.Height = ReadSize(r);
            } else if (name == PictureProperty) {
                if (r.ReadByte() != vaBinary)
                    return false;
                read.PictureData = std::string(r.Take(r.ReadLength(1)));
            } else {
                r.SkipValue();
            }
        }
        r.ReadListEnd();
        // Any child components are read and skipped, even though the writer never produces any.
        while (!r.EndOfList())
            r.SkipComponent();
        r.ReadListEnd();
        if (!r.AtEnd())
            return false;
    } catch (const FormatFault&) {
        return false;
    }
    // This is reached only when every step has succeeded, so a failed read never changes control.
    control = std::move(read);
    return true;
}

} // namespace e3
