/*
 * Reads the pages of a TIFF file into RGBA images through libtiff and writes a bilevel image as a
 * one-page Group 4 TIFF. LoadFromFile keeps one open handle for LoadPage and counts the pages on a
 * second, short-lived handle. LoadPage moves the kept handle to the requested page each time it is
 * called. The resolution values and their write flags start from the screen's density and are
 * replaced by the tags of the last loaded page. SaveToFile writes those values, so loading a page
 * before saving carries its resolution over. Every open goes through OpenQuietly, so libtiff's own
 * messages are dropped and only the user messages here reach the user.
 */
#include "submission/viewer/TifBitmap.h"

#include "u3/UserMessages.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdarg>
#include <cstdio>
#include <tiffio.h>
#include <vector>

namespace viewer {
namespace {

// Error and warning handler that discards libtiff's message; failures still show in the return
// values that the callers check.
int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

TIFF* OpenQuietly(const std::string& fileName, const char* mode = "r")
{
    // Handlers given through the open options apply to this one handle and leave libtiff's global
    // handlers alone.
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
    TIFF* tif = TIFFOpenExt(fileName.c_str(), mode, opts);
    TIFFOpenOptionsFree(opts);
    return tif;
}

} // namespace

TTifBitmap::TTifBitmap()
{
    // Until a page says otherwise, the resolution is the screen's.
    if (const QScreen* screen =
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr) {
        // Dots per inch from the screen are pixels times 25.4 over millimetres: 1920 px across 508
        // mm gives 96. A screen that reports no physical size leaves the zero defaults.
        const QSizeF mm = screen->physicalSize();
        const QSize px = screen->size();
        if (mm.width() > 0 && mm.height() > 0) {
            xres_ = static_cast<float>(px.width() * 25.4 / mm.width());
            yres_ = static_cast<float>(px.height() * 25.4 / mm.height());
        }
    }
}

TTifBitmap::~TTifBitmap()
{
    Close();
}

void TTifBitmap::Close()
{
    // The handle is set to null after closing, so a later Close, from a reload or the destructor,
    // does nothing.
    if (tif_)
        TIFFClose(tif_);
    tif_ = nullptr;
}

bool TTifBitmap::LoadFromFile(const std::string& fileName)
{
    Close();
    // The count is reset first so that a failed open leaves zero pages, and LoadPage then refuses
    // every page.
    pageCount_ = 0;
    tif_ = OpenQuietly(fileName);
    if (!tif_) {
        u3::CurrentUserMessages().ShowMessage("Cannot open file " + fileName);
        return false;
    }
    // Counted on a second handle so that the first stays at page 0.
    if (TIFF* counter = OpenQuietly(fileName)) {
        // The do-while counts the first directory unconditionally, then one more for each further
        // directory read: three pages give 1 + 2 = 3. If the second open fails, the count stays 0.
        do
            ++pageCount_;
        while (TIFFReadDirectory(counter) == 1);
        TIFFClose(counter);
    }
    return true;
}

QImage TTifBitmap::LoadPage(int page)
{
    // TIFFSetDirectory puts the kept handle on the page, counted from 0, before the tags below are
    // read from it.
    if (!tif_ || page < 0 || page >= pageCount_ || !TIFFSetDirectory(tif_, static_cast<tdir_t>(page)))
        return {};
    uint32_t width = 0, length = 0;
    TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &length);
    // Sized in 64 bits: width x length x 4 overflows 32 bits for large pages.
    const uint64_t bytes = static_cast<uint64_t>(width) * length * 4;
    // A page of 40000 x 40000 pixels needs 6.4e9 bytes, far over the 512 MiB cap, and is refused.
    // The width and length limits keep the int casts below, and the image's 4 x width bytes per
    // row, within int.
    if (width == 0 || length == 0 || bytes > kMaxRasterBytes || width > 0x7FFFFFFF / 4 || length > 0x7FFFFFFF) {
        u3::CurrentUserMessages().ShowMessage("No space for raster buffer");
        return {};
    }
    QImage image(static_cast<int>(width), static_cast<int>(length), QImage::Format_RGBA8888);
    if (image.isNull()) {
        u3::CurrentUserMessages().ShowMessage("No space for raster buffer");
        return {};
    }
    // libtiff fills width x length packed 32-bit pixels with row 0 at the top. A 4-byte-per-pixel
    // image has exactly 4 x width bytes per row, so its bits take the raster with no padding. The
    // stop argument 0 asks libtiff not to stop at the first read error.
    if (!TIFFReadRGBAImageOriented(tif_, width, length, reinterpret_cast<uint32_t*>(image.bits()), ORIENTATION_TOPLEFT,
                                   0))
        return {};
    float x = 0, y = 0;
    uint16_t unit = 0;
    // Each flag records whether the page has the tag. A tag the page lacks keeps the previous
    // value but turns its flag off, so SaveToFile then leaves that tag out.
    writeXres_ = TIFFGetField(tif_, TIFFTAG_XRESOLUTION, &x) == 1;
    writeYres_ = TIFFGetField(tif_, TIFFTAG_YRESOLUTION, &y) == 1;
    writeUnit_ = TIFFGetField(tif_, TIFFTAG_RESOLUTIONUNIT, &unit) == 1;
    if (writeXres_)
        xres_ = x;
    if (writeYres_)
        yres_ = y;
    if (writeUnit_)
        unit_ = unit;
    // The defaults of 1 stand if even the defaulted lookup yields nothing. Only products of 8, 24
    // and 32 are reported as they are; any other product, such as 16 from 16-bit grey, is reported
    // as 1.
    uint16_t bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const int product = bits * samples;
    bitsPerPixel_ = product == 8 || product == 24 || product == 32 ? product : 1;
    return image;
}

bool TTifBitmap::SaveToFile(const std::string& fileName, const QImage& bitmap)
{
    if (bitmap.isNull())
        return false;
    TIFF* tif = OpenQuietly(fileName, "w");
    if (!tif) {
        u3::CurrentUserMessages().ShowMessage("Error opening TIFF file " + fileName);
        return false;
    }
    // Black and white without dithering, so that a scanned page keeps its
    // strokes and gains no noise.
    const QImage mono = bitmap.format() == QImage::Format_Mono
        ? bitmap
        : bitmap.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    // In the file 0 is white and 1 black; which index of the bitmap's
    // two-colour table is black decides whether its bits are inverted.
    const QList<QRgb> table = mono.colorTable();
    // A table with fewer than two entries is treated as index 0 being black. For the table {black,
    // white}, index 0 is black, so a black pixel's 0 bit is inverted to the 1 that min-is-white
    // uses for black.
    const bool indexZeroIsBlack = table.size() < 2 || qGray(table[0]) < qGray(table[1]);

    const auto width = static_cast<uint32_t>(mono.width());
    const auto length = static_cast<uint32_t>(mono.height());
    // The Software tag gets the output file's name without folder and last suffix: "scan.p1.tif"
    // gives "scan.p1".
    const std::string software = QFileInfo(QString::fromStdString(fileName)).completeBaseName().toStdString();
    // TIFF's DateTime layout puts colons between the parts of the date as well as the time.
    const std::string dateTime =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
    compression_ = COMPRESSION_CCITTFAX4;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression_);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    // The strip byte counts are libtiff's own: it writes what each
    // compressed strip really takes.
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, "TIFF v6.0 with group 4 compression, single strip, intel encoded.");
    TIFFSetField(tif, TIFFTAG_SOFTWARE, software.c_str());
    TIFFSetField(tif, TIFFTAG_DATETIME, dateTime.c_str());
    // Only the resolution tags whose flags are set are written; LoadPage and the setters decide
    // the flags.
    if (writeXres_)
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, xres_);
    if (writeYres_)
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, yres_);
    if (writeUnit_)
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit_);

    // A packed row holds 8 pixels a byte, rounded up: a width of 10 takes 2 bytes.
    const size_t rowBytes = (width + 7) / 8;
    std::vector<unsigned char> row(rowBytes);
    bool ok = true;
    for (uint32_t y = 0; y < length; ++y) {
        const uchar* line = mono.constScanLine(static_cast<int>(y));
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = indexZeroIsBlack ? static_cast<unsigned char>(~line[i]) : line[i];
        if (width % 8) // the bits past the last pixel stay white
            row[rowBytes - 1] &= static_cast<unsigned char>(0xFF << (8 - width % 8));
        // Rows go in order from 0, with one sample plane. A negative return ends the loop, and the
        // file is still closed below.
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
            char text[64];
            std::snprintf(text, sizeof text, "Failed a scanline write %u.", y);
            u3::CurrentUserMessages().ShowMessage(text);
            ok = false;
            break;
        }
    }
    // Pending compressed data is flushed only when every row went in. TIFFClose runs either way.
    if (ok && TIFFFlushData(tif) != 1)
        ok = false;
    TIFFClose(tif);
    return ok;
}

} // namespace viewer
