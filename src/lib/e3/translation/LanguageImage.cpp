/*
 * Stores a language's flag picture as a length-prefixed class name followed by a bitmap file, and
 * reads it back. EncodeBitmapPictureData writes 24 bits per pixel with the plain header, or 32
 * bits with a version 4 header when any pixel is not fully opaque. DecodeBitmapPictureData checks
 * the prefix, the declared size and the bitmap header before handing the bytes to Qt's BMP reader,
 * and returns a null image on any failure. GetImage and SetImage move that data in and out of the
 * language's picture stream, keep its other settings and limit a picture's side and pixel count.
 */
#include "e3/translation/LanguageImage.h"

#include "e3/dictionary/FlagPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace e3 {
namespace {

constexpr std::string_view BitmapClass = "TBitmap";
constexpr size_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t V4HeaderSize = 108;
constexpr uint32_t V5HeaderSize = 124;
enum Compression : uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3 };

void AppendLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The caller must make sure bytes holds n bytes from at; no check is made here.
uint32_t LE(std::string_view bytes, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
}

// Works in 64 bits so that width * height of two large sides cannot overflow before the pixel
// limit is checked; zero or negative sizes fail.
bool WithinBounds(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= MaxFlagPictureSide && height <= MaxFlagPictureSide &&
        width * height <= MaxFlagPicturePixels;
}

bool HasTransparentPixels(const QImage& argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

// A bitmap file, rows bottom up: 24 bits per pixel with the plain header, or
// 32 bits with the version 4 header, whose masks give the alpha byte.
std::string BitmapFile(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = HasTransparentPixels(argb);
    const uint32_t width = static_cast<uint32_t>(argb.width());
    const uint32_t height = static_cast<uint32_t>(argb.height());
    const uint32_t bits = alpha ? 32 : 24;
    // Rows are padded to a multiple of 4 bytes. For example, 3 pixels at 24 bits take (72 + 31) /
    // 32 * 4 = 12 bytes, 9 of colour and 3 of padding, while at 32 bits no padding is needed.
    const uint32_t stride = (width * bits + 31) / 32 * 4;
    const uint32_t headerSize = alpha ? V4HeaderSize : InfoHeaderSize;
    const uint32_t offset = static_cast<uint32_t>(FileHeaderSize) + headerSize;
    const uint32_t pixelBytes = stride * height;

    std::string out;
    out.reserve(offset + pixelBytes);
    out += "BM";
    // File size, then the offset where pixels begin: 14 + 40 = 54 for the plain header, 14 + 108 =
    // 122 with alpha.
    AppendLE(out, offset + pixelBytes, 4);
    AppendLE(out, 0, 4); // reserved
    AppendLE(out, offset, 4);
    AppendLE(out, headerSize, 4);
    AppendLE(out, width, 4);
    // A positive height marks the rows as stored bottom up, which is the order the loop below
    // writes.
    AppendLE(out, height, 4);
    AppendLE(out, 1, 2); // planes
    AppendLE(out, bits, 2);
    AppendLE(out, alpha ? BiBitfields : BiRgb, 4);
    AppendLE(out, pixelBytes, 4);
    AppendLE(out, 0, 4); // pixels per metre, across
    AppendLE(out, 0, 4); // and down
    AppendLE(out, 0, 4); // colours used
    AppendLE(out, 0, 4); // colours important
    // The masks name the byte of each pixel that holds red, green, blue and alpha, matching the
    // blue, green, red, alpha order written below. With the colour space tag and 48 zero bytes the
    // header reaches 40 + 16 + 4 + 48 = 108 bytes.
    if (alpha) {
        AppendLE(out, 0x00FF0000, 4);
        AppendLE(out, 0x0000FF00, 4);
        AppendLE(out, 0x000000FF, 4);
        AppendLE(out, 0xFF000000, 4);
        AppendLE(out, 0x73524742, 4); // colour space "sRGB"
        out.append(36 + 12, '\0');    // end points and gamma, unused with sRGB
    }
    for (int y = static_cast<int>(height) - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        const size_t rowStart = out.size();
        for (uint32_t x = 0; x < width; ++x) {
            const QRgb p = line[x];
            out += static_cast<char>(qBlue(p));
            out += static_cast<char>(qGreen(p));
            out += static_cast<char>(qRed(p));
            if (alpha)
                out += static_cast<char>(qAlpha(p));
        }
        // Pads the row out to stride.
        out.append(stride - (out.size() - rowStart), '\0');
    }
    return out;
}

// Checks what the image reader would be trusted with: a known header, a size
// within bounds, and, for rows stored plain, every row present in the bytes.
bool BitmapFileIsSound(std::string_view file, int& width, int& height)
{
    // Needs at least the file header and the smallest info header, 26 bytes, and the "BM"
    // signature.
    if (file.size() < FileHeaderSize + CoreHeaderSize || file.substr(0, 2) != "BM")
        return false;
    const uint32_t offset = LE(file, 10, 4);
    const uint32_t headerSize = LE(file, FileHeaderSize, 4);
    int64_t w = 0, h = 0;
    uint32_t bits = 0, compression = BiRgb;
    // The 12-byte header holds 16-bit unsigned sizes. The larger headers hold 32-bit signed sizes
    // and a compression field, and must be present in full.
    if (headerSize == CoreHeaderSize) {
        w = LE(file, 18, 2);
        h = LE(file, 20, 2);
        bits = LE(file, 24, 2);
    } else if (headerSize >= InfoHeaderSize && headerSize <= V5HeaderSize &&
               file.size() >= FileHeaderSize + headerSize) {
        w = static_cast<int32_t>(LE(file, 18, 4));
        h = static_cast<int32_t>(LE(file, 22, 4));
        bits = LE(file, 28, 2);
        compression = LE(file, 30, 4);
    } else {
        return false;
    }
    // A negative height means rows stored top down, so the row count is its absolute value.
    const int64_t rows = std::abs(h);
    // offset must fall after the headers and inside the file, which also keeps file.size() -
    // offset below from wrapping.
    if (!WithinBounds(w, rows) || offset < FileHeaderSize + headerSize || offset > file.size())
        return false;
    switch (compression) {
    case BiRgb:
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        break;
    case BiBitfields:
        if (bits != 16 && bits != 32)
            return false;
        break;
    case BiRle8:
    case BiRle4:
        // Packed rows are bottom up, and their bytes say nothing of the size.
        if (h < 0 || bits != (compression == BiRle8 ? 8u : 4u))
            return false;
        break;
    default: return false;
    }
    if (compression == BiRgb || compression == BiBitfields) {
        // Same rounding as BitmapFile: a width of 3 at 24 bits needs 12 bytes a row, so 2 rows
        // need 24 bytes after offset.
        const int64_t stride = (w * bits + 31) / 32 * 4;
        if (stride * rows > static_cast<int64_t>(file.size() - offset))
            return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(rows);
    return true;
}

} // namespace

std::string EncodeBitmapPictureData(const QImage& image)
{
    const std::string file = BitmapFile(image);
    std::string out;
    // One length byte, the class name, a 4-byte little-endian file size, then the file; a 1 by 1
    // opaque image gives 1 + 7 + 4 + 58 = 70 bytes.
    out += static_cast<char>(BitmapClass.size());
    out += BitmapClass;
    AppendLE(out, static_cast<uint32_t>(file.size()), 4);
    out += file;
    return out;
}

QImage DecodeBitmapPictureData(std::string_view data)
{
    // substr cannot throw here since data is not empty; a shorter tail simply fails the
    // comparison.
    if (data.empty() || static_cast<unsigned char>(data[0]) != BitmapClass.size() ||
        data.substr(1, BitmapClass.size()) != BitmapClass)
        return QImage();
    data.remove_prefix(1 + BitmapClass.size());
    if (data.size() < 4)
        return QImage();
    const uint32_t size = LE(data, 0, 4);
    data.remove_prefix(4);
    // Bytes after the declared file are ignored.
    if (size > data.size())
        return QImage();
    const std::string_view file = data.substr(0, size);
    int width = 0, height = 0;
    if (!BitmapFileIsSound(file, width, height))
        return QImage();
    // fromRawData does not copy, so the caller's bytes must outlive the buffer and reader, which
    // end with this function.
    QByteArray bytes = QByteArray::fromRawData(file.data(), static_cast<qsizetype>(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // No transform from image metadata is applied to what is read.
    reader.setAutoTransform(false);
    QImage image;
    // The decoded size must match the checked header, with height taken as the row count.
    if (!reader.read(&image) || image.width() != width || image.height() != height)
        return QImage();
    return image;
}

std::unique_ptr<Te3Image> GetImage(const TLanguage& lang, fw::TComponent* owner)
{
    // Without a stored stream the control keeps TFlagPictureControl's default size and no data.
    TFlagPictureControl stored;
    if (!lang.Picture.empty())
        ReadFlagPictureStream(lang.Picture, stored);
    auto control = std::make_unique<Te3Image>(owner);
    control->SetBounds(0, 0, stored.Width, stored.Height);
    // Data that fails to decode still assigns an image, a null one.
    if (!stored.PictureData.empty())
        control->AssignImage(DecodeBitmapPictureData(stored.PictureData));
    return control;
}

void SetImage(TLanguage& lang, const TPicture& picture)
{
    const QImage& image = picture.Image();
    // A null picture skips the size check and clears the stored data below.
    if (!image.isNull() && !WithinBounds(image.width(), image.height()))
        throw ELangException("A picture of " + std::to_string(image.width()) + " by " + std::to_string(image.height()) +
                             " pixels is too large for a language's flag.");
    TFlagPictureControl control;
    // An existing stream is read first, so only the picture data and the size limit change.
    if (!lang.Picture.empty())
        ReadFlagPictureStream(lang.Picture, control);
    control.PictureData = image.isNull() ? std::string() : EncodeBitmapPictureData(image);
    // A stored size larger than DefaultSize is lowered to it.
    control.Width = std::min(control.Width, TFlagPictureControl::DefaultSize);
    control.Height = std::min(control.Height, TFlagPictureControl::DefaultSize);
    lang.Picture = WriteFlagPictureStream(control);
}

} // namespace e3
