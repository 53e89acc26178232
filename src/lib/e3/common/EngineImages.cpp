/*
 * Keys a transparent colour out of bitmaps, and keeps one process-wide function that fetches
 * engine pictures by name. Each TBitmap setter reports its change through OnChange. The image
 * source lives in a function-local static that SetEngineImageSource replaces and EngineImage
 * calls.
 */
#include "e3/common/EngineImages.h"

namespace e3 {

namespace {
EngineImageSource& Source()
{
    static EngineImageSource source;
    return source;
}
} // namespace

const fw::TClassInfo& TBitmap::StaticClass()
{
    static const fw::TClassInfo info {"TBitmap", &fw::TPersistent::StaticClass(), {}};
    return info;
}

void TBitmap::Assign(const QImage& image)
{
    image_ = image;
    fixedKey_ = false;
    Changed();
}

void TBitmap::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    Changed();
}

void TBitmap::SetTransparentColor(QRgb color)
{
    fixedKey_ = true;
    // The alpha byte is forced opaque, because DrawnImage compares colours with alpha set.
    key_ = color | 0xFF000000u;
    Changed();
}

QImage TBitmap::DrawnImage() const
{
    if (!transparent_ || image_.isNull() || image_.hasAlphaChannel())
        return image_;
    QImage out = image_.convertToFormat(QImage::Format_ARGB32);
    // Without a fixed key, the bottom-left pixel's colour, made opaque, is keyed out. Matching
    // pixels become 0, which is fully transparent.
    const QRgb key = fixedKey_ ? key_ : out.pixel(0, out.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    return out;
}

void TBitmap::Changed()
{
    if (OnChange)
        OnChange();
}

void SetEngineImageSource(EngineImageSource source)
{
    Source() = std::move(source);
}

EngineImageSource CurrentEngineImageSource()
{
    return Source();
}

QImage EngineImage(const std::string& name)
{
    // Without an installed source the result is a null image.
    return Source() ? Source()(name) : QImage();
}

} // namespace e3
