#pragma once
// The flag picture of a dictionary column as a picture control the program
// can show, and back. The dictionary keeps the control as its stored stream
// (TLanguage::Picture); the picture inside is a bitmap.
#include "e3/dictionary/ItemSession.h"
#include "e3/display/Image.h"

#include <QImage>

#include <memory>
#include <string>
#include <string_view>

namespace e3 {

// The column's picture control, not transparent: the size and the picture
// stored for it. A column without a stored control, or whose stored stream
// is damaged, gets a 32 by 32 control with an empty picture; a picture that
// cannot be decoded (a graphic class other than a bitmap, or bad bitmap
// bytes) leaves the picture empty and keeps the stored size.
std::unique_ptr<Te3Image> GetImage(const TLanguage& lang, fw::TComponent* owner = nullptr);
// Copies picture into the column's picture control, cuts the control's width
// and height to at most 32 and stores the control as the column's picture.
// A picture beyond MaxFlagPictureSide or MaxFlagPicturePixels raises
// ELangException and changes nothing: it could not be read back.
void SetImage(TLanguage& lang, const TPicture& picture);

// The bounds of a stored bitmap; a larger one is not decoded.
inline constexpr int MaxFlagPictureSide = 4096;
inline constexpr int64_t MaxFlagPicturePixels = int64_t {1} << 22;

// The picture property's data for image: the class name "TBitmap" as a short
// string, the size of the bitmap file as four bytes, then a bitmap file (24
// bits per pixel, or 32 with an alpha mask when image has transparent pixels).
std::string EncodeBitmapPictureData(const QImage& image);
// The image of such data; a null image for any other graphic class, a bitmap
// out of bounds, or bytes that are not a whole bitmap file.
QImage DecodeBitmapPictureData(std::string_view data);

} // namespace e3
