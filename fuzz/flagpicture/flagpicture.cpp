// A column's flag picture comes from a dictionary file: its control stream and
// the bitmap inside must end in a control and a picture within bounds, or in
// none, never in a crash or a runaway allocation. A picture that decodes must
// come back pixel for pixel when it is stored again.
#include "e3/dictionary/FlagPicture.h"
#include "e3/translation/LanguageImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    e3::TFlagPictureControl control;
    if (!e3::ReadFlagPictureStream(bytes, control)) {
        // The same bytes taken as the picture property's data alone.
        control.PictureData = std::string(bytes);
    }
    if (control.Width < 0 || control.Width > e3::MaxFlagControlSize || control.Height < 0 ||
        control.Height > e3::MaxFlagControlSize)
        std::abort();
    const QImage image = e3::DecodeBitmapPictureData(control.PictureData);
    if (image.isNull())
        return 0;
    if (image.width() > e3::MaxFlagPictureSide || image.height() > e3::MaxFlagPictureSide ||
        int64_t {image.width()} * image.height() > e3::MaxFlagPicturePixels)
        std::abort();
    const QImage again = e3::DecodeBitmapPictureData(e3::EncodeBitmapPictureData(image));
    if (again.size() != image.size())
        std::abort();
    const QImage a = image.convertToFormat(QImage::Format_ARGB32);
    const QImage b = again.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(a.pixel(x, y)) != 0 && a.pixel(x, y) != b.pixel(x, y))
                std::abort();
    return 0;
}
