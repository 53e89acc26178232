#pragma once
// A column's flag picture is kept as a component stream of its picture
// control: the signature "TPF0", the class name and the empty component name
// as short strings, the control's properties (name as a short string, then
// the value), the end of the properties and the end of the (empty) child list.
// The stream is taken apart here without looking into the picture itself; the
// picture's bytes are the graphic's class name as a short string followed by
// the graphic's own data, and the control layer turns them into an image.
#include <string>
#include <string_view>

namespace e3 {

// What a column's picture control holds.
struct TFlagPictureControl {
    // The control of a new column is this size, and a stored control that
    // names no size keeps it.
    static constexpr int DefaultSize = 32;

    int Width = DefaultSize;
    int Height = DefaultSize;
    // The picture property's data; empty for an empty picture.
    std::string PictureData;
};

// The largest width or height a stored control may have; anything beyond is
// taken for a damaged stream.
inline constexpr int MaxFlagControlSize = 32767;

// The stream of a control of the flag picture class ("TImage").
std::string WriteFlagPictureStream(const TFlagPictureControl& control);
// Reads a stream of any control class. Properties other than the size and
// the picture are passed over. False, with control left as it was given,
// when the bytes are no complete stream, hold a size out of 0 to
// MaxFlagControlSize, or leave bytes behind the stream.
bool ReadFlagPictureStream(std::string_view stream, TFlagPictureControl& control);

} // namespace e3
