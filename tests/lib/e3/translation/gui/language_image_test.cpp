// A dictionary column's flag picture: set from a picture, stored in the
// dictionary file, shown again as a picture control, and never trusted when
// it comes from a file.
#include "e3/translation/LanguageImage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace e3;

namespace {

// ---- hand-made streams ------------------------------------------------------------

std::string Short(std::string_view text)
{
    // Writes one length byte and then the text, the form names take in the stream: Short("TImage")
    // is the byte 6 followed by the six letters.
    return static_cast<char>(text.size()) + std::string(text);
}

// Little-endian, lowest byte first: 40 becomes 28 00 00 00 in hex.
std::string U32(uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// Little-endian like U32: 24 becomes 18 00.
std::string U16(uint16_t v)
{
    return std::string {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Value code 2 and one signed byte, so the value must lie in -128..127; Size(64, 10) and Size(20,
// 100) both fit.
std::string Int8(int v)
{
    return std::string {'\x02', static_cast<char>(v)};
}

std::string Int32(int32_t v)
{
    // Value code 4 and four little-endian bytes, for values beyond a byte such as 40000.
    return '\x04' + U32(static_cast<uint32_t>(v));
}

std::string Binary(const std::string& bytes)
{
    // Value code 0x0a, a four-byte length, and then the bytes; some cases below write lengths that
    // do not match what follows.
    return '\x0a' + U32(static_cast<uint32_t>(bytes.size())) + bytes;
}

// A picture control stream around the given properties.
std::string Control(const std::string& properties)
{
    // The TPF0 signature, the class name TImage, an empty object name and the properties, then two
    // zero bytes that end the property list and the component.
    return "TPF0" + Short("TImage") + Short("") + properties + std::string(2, '\0');
}

std::string Size(int width, int height)
{
    // Width and then Height, each as a one-byte integer value.
    return Short("Width") + Int8(width) + Short("Height") + Int8(height);
}

// The defaults make a well-formed 2 by 2, 24-bit, uncompressed file with a 40-byte info header;
// each damaged case overrides one or two fields through designated initializers.
struct BitmapHeader {
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    const char* signature = "BM";
    int64_t offset = -1; // -1: right behind the header
};

// A bitmap file with the given header and pixel bytes as they come.
std::string Bitmap(const BitmapHeader& h, const std::string& pixels)
{
    // Info header fields in their file order: header size, width, height, one plane, bits per
    // pixel, compression, size of the pixel data, then four zero fields.
    std::string info = U32(h.headerSize) + U32(static_cast<uint32_t>(h.width)) + U32(static_cast<uint32_t>(h.height)) +
        U16(1) + U16(h.bits) + U32(h.compression) + U32(static_cast<uint32_t>(pixels.size())) + U32(0) + U32(0) +
        U32(0) + U32(0);
    // Pads the header with zeros or cuts it to headerSize, so 124 gives a longer header and 30 a
    // shorter one than the 40 bytes written above.
    info.resize(h.headerSize, '\0');
    // The pixel rows start after the 14-byte file header and the info header: 14 + 40 = 54 with
    // the defaults.
    const uint32_t offset = h.offset >= 0 ? static_cast<uint32_t>(h.offset) : 14 + h.headerSize;
    // File header: signature, whole file size, a zero reserved field and the pixel offset. With
    // the defaults and two eight-byte rows, the size is 14 + 40 + 16 = 70.
    return std::string(h.signature) + U32(static_cast<uint32_t>(14 + info.size() + pixels.size())) + U32(0) +
        U32(offset) + info + pixels;
}

// The picture property's data of a graphic of class className.
std::string Graphic(const std::string& file, const std::string& className = "TBitmap")
{
    // A short-string class name, the four-byte length of the file, and then the file.
    return Short(className) + U32(static_cast<uint32_t>(file.size())) + file;
}

std::string PictureProperty(const std::string& data)
{
    // The Picture.Data property, with the graphic as its binary value.
    return Short("Picture.Data") + Binary(data);
}

// 2 by 2 pixels, 24 bits, rows padded to four bytes.
std::string TwoByTwoPixels()
{
    // Each row is 2 pixels of 3 bytes, 6 bytes in all, padded with two zeros to 8.
    return std::string("\x00\x00\xff\x00\xff\x00\0\0", 8) + std::string("\xff\x00\x00\xff\xff\xff\0\0", 8);
}

// ---- pictures ---------------------------------------------------------------------------

QImage Patterned(int width, int height, QImage::Format format, bool withAlpha)
{
    // Built as ARGB32 and only then converted, so every format starts from the same pixels. With
    // withAlpha, (x + y) % 3 gives alpha 0, 127 or 254 + 1 = 255, covering fully transparent, half
    // and opaque pixels.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgba((x * 37 + y * 11) & 0xFF, (x * 5 + y * 71) & 0xFF, (x * y * 13 + 7) & 0xFF,
                                 withAlpha ? ((x + y) % 3) * 127 + ((x + y) % 3 == 2 ? 1 : 0) : 255));
    return image.convertToFormat(format);
}

// Every pixel as unpremultiplied ARGB; pixels that are fully transparent
// compare by their alpha alone.
std::vector<QRgb> Pixels(const QImage& image)
{
    // Converting puts every format into one layout so the vectors compare. Premultiplied formats
    // do not keep the colour of a pixel with alpha 0, so such pixels are reduced to 0.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> out;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            out.push_back(qAlpha(p) == 0 ? 0 : p);
        }
    return out;
}

// What a column's picture control shows: its size, its picture and whether it is transparent.
struct Shown {
    int width, height;
    QImage picture;
    bool transparent;
};

Shown Show(const TLanguage& lang)
{
    // GetImage builds a new control for the column, and the unique_ptr frees it when Show returns.
    const std::unique_ptr<Te3Image> control = GetImage(lang);
    return {control->GetWidth(), control->GetHeight(), control->GetPicture()->Image(), control->GetTransparent()};
}

// A German column whose Picture holds the given stored control bytes; an empty string means none.
TLanguage Column(const std::string& storedPicture = {})
{
    TLanguage lang;
    lang.Name = lang.Caption = "German:";
    lang.Prefix = "DE";
    lang.Picture = storedPicture;
    return lang;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes, opened in binary mode so no line endings are changed.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(LanguageImage, AColumnWithoutAPictureShowsAnEmpty32By32Control)
{
    // Nothing stored and a stored empty 32 by 32 control must look the same.
    for (const std::string& stored : {std::string(), Control(Size(32, 32))}) {
        const Shown shown = Show(Column(stored));
        EXPECT_EQ(shown.width, 32);
        EXPECT_EQ(shown.height, 32);
        EXPECT_TRUE(shown.picture.isNull());
        EXPECT_FALSE(shown.transparent);
    }
    // An empty picture set is stored as the empty control the dictionary
    // writes for a column without one.
    TLanguage lang = Column();
    // The empty picture produces exactly the bytes of the second stored form above.
    SetImage(lang, TPicture());
    EXPECT_EQ(lang.Picture, Control(Size(32, 32)));
}

TEST(LanguageImage, SetThenGetGivesTheSamePixelsAndTheDictionaryKeepsThemByteForByte)
{
    struct Case {
        const char* name;
        QImage picture;
        std::string storedBefore;
        int width, height; // of the control afterwards
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"odd width, rows padded",     Patterned(5, 3, QImage::Format_RGB32, false),                   "",                          32, 32},
        {"wider than the control",     Patterned(40, 20, QImage::Format_RGB888, false),                "",                          32, 32},
        {"semi-transparent",           Patterned(7, 4, QImage::Format_ARGB32, true),                   "",                          32, 32},
        {"premultiplied, transparent", Patterned(3, 3, QImage::Format_ARGB32_Premultiplied, true),     "",                          32, 32},
        {"alpha channel, all opaque",  Patterned(6, 2, QImage::Format_ARGB32, false),                  "",                          32, 32},
        {"indexed colours",            Patterned(4, 4, QImage::Format_RGB32, false).convertToFormat(QImage::Format_Indexed8), "", 32, 32},
        {"stored control too wide",    Patterned(2, 2, QImage::Format_RGB32, false),                   Control(Size(64, 10)),       32, 10},
        {"stored control too tall",    Patterned(2, 2, QImage::Format_RGB32, false),                   Control(Size(20, 100)),      20, 32},
        {"stored picture replaced",    Patterned(1, 1, QImage::Format_RGB32, false),
         Control(Size(16, 16) + PictureProperty(Graphic(Bitmap({}, TwoByTwoPixels())))),                                          16, 16},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The control keeps the stored size only up to 32 per side: 64 by 10 becomes 32 by 10, 20
        // by 100 becomes 20 by 32, and 16 by 16 stays. With no stored control the size is 32 by
        // 32, and a larger picture such as 40 by 20 still keeps all its pixels.
        TLanguage lang = Column(c.storedBefore);
        TPicture picture;
        picture.SetImage(c.picture);
        SetImage(lang, picture);

        const Shown shown = Show(lang);
        EXPECT_EQ(shown.width, c.width);
        EXPECT_EQ(shown.height, c.height);
        // The picture keeps its own size, whatever the size of the control.
        ASSERT_EQ(shown.picture.size(), c.picture.size());
        EXPECT_EQ(Pixels(shown.picture), Pixels(c.picture));
        EXPECT_FALSE(shown.transparent);

        // The column is written into a dictionary stream and read back, to check that the Picture
        // bytes come through unchanged.
        TItemSession written;
        auto column = std::make_unique<TLanguage>(lang);
        written.AddLanguage(column);
        std::string bytes;
        written.SaveToStream(bytes);
        TItemSession read;
        read.LoadFromStreamFull(bytes);
        ASSERT_EQ(read.GetLanguages().Count(), 1);
        EXPECT_EQ(read.GetLanguages()[0]->Picture, lang.Picture);
        std::string again;
        // Writing the read dictionary again must give the same bytes, so nothing is rewritten on
        // the way.
        read.SaveToStream(again);
        EXPECT_EQ(again, bytes);
        EXPECT_EQ(Pixels(Show(*read.GetLanguages()[0]).picture), Pixels(c.picture));
    }
}

TEST(LanguageImage, APictureTooLargeToReadBackIsRefused)
{
    // Both are refused before anything is stored: a picture one pixel wider than
    // MaxFlagPictureSide, and one of 2100 by 2100.
    for (const QSize size : {QSize(MaxFlagPictureSide + 1, 1), QSize(2100, 2100)}) {
        TLanguage lang = Column(Control(Size(16, 16)));
        TPicture picture;
        picture.SetImage(QImage(size, QImage::Format_RGB32));
        // The throw leaves the stored control as it was, which the next line checks.
        EXPECT_THROW(SetImage(lang, picture), ELangException);
        EXPECT_EQ(lang.Picture, Control(Size(16, 16)));
    }
}

// A dictionary file written elsewhere: a 4-bit bitmap with a palette of 16,
// 3 by 2 pixels, in a 16 by 11 control that also carries Left, Top, Stretch
// and Hint.
TEST(LanguageImage, ReadsAFlagStoredByAnotherWriter)
{
    // E3_TEST_DATA_DIR is given at build time and names the directory of the test data.
    const std::string file = std::string(E3_TEST_DATA_DIR) + "/flag_4bit.lgf";
    TItemSession dictionary;
    ASSERT_TRUE(dictionary.LoadFromFileFull(file));
    ASSERT_EQ(dictionary.GetLanguages().Count(), 1);
    const Shown shown = Show(*dictionary.GetLanguages()[0]);
    EXPECT_EQ(shown.width, 16);
    EXPECT_EQ(shown.height, 11);
    ASSERT_EQ(shown.picture.size(), QSize(3, 2));
    // Expected pixels, row by row from the top-left corner.
    const std::vector<QRgb> expected = {qRgb(255, 0, 0),     qRgb(0, 255, 0), qRgb(0, 0, 255),
                                        qRgb(255, 255, 255), qRgb(0, 0, 0),   qRgb(255, 0, 0)};
    EXPECT_EQ(Pixels(shown.picture), expected);
    std::string saved;
    dictionary.SaveToStream(saved);
    EXPECT_EQ(saved, Slurp(file)) << "a picture that is only read is written back as it came";
}

TEST(LanguageImage, DamagedOrHostileStreamsNeverCrashAndShowWhatTheyCan)
{
    // Each damaged case below is built from this sound stream by changing one part.
    const std::string goodPicture = PictureProperty(Graphic(Bitmap({}, TwoByTwoPixels())));
    const std::string good = Control(Size(16, 16) + goodPicture);
    {
        const Shown shown = Show(Column(good));
        // If the base failed to decode, the null pictures below would prove nothing.
        ASSERT_EQ(shown.picture.size(), QSize(2, 2)) << "the base of the cases below must decode";
        EXPECT_EQ(shown.picture.pixel(0, 0), qRgb(0, 0, 255));
    }
    // Every cut of a sound stream is no stream: the column shows the empty control.
    for (size_t n = 0; n < good.size(); ++n) {
        const Shown shown = Show(Column(good.substr(0, n)));
        EXPECT_EQ(shown.width, 32) << "cut at " << n;
        EXPECT_TRUE(shown.picture.isNull()) << "cut at " << n;
    }

    auto withBitmap = [](const std::string& file) { return Control(Size(16, 16) + PictureProperty(Graphic(file))); };
    // "Tag" followed by forty bytes of value code 1, which the case below treats as opening nested
    // lists, then zero bytes to close them.
    std::string deep = Short("Tag");
    for (int i = 0; i < 40; ++i)
        deep += '\x01';
    deep += std::string(41, '\0');

    struct Case {
        const char* name;
        std::string stream;
        bool controlKept; // else the stream is refused: 32 by 32, no picture
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"bytes behind the stream",         good + "x",                                                               false},
        {"binary length past the end",      Control(Size(16, 16) + Short("Picture.Data") + '\x0a' + U32(0x7fffffff)), false},
        {"binary length negative",          Control(Size(16, 16) + Short("Picture.Data") + '\x0a' + U32(0xffffffff)), false},
        {"picture not binary",              Control(Size(16, 16) + Short("Picture.Data") + Int8(1)),                  false},
        {"negative width",                  Control(Short("Width") + Int8(-1)),                                       false},
        {"width beyond any control",        Control(Short("Width") + Int32(40000)),                                   false},
        {"unknown value code",              Control(Short("Tag") + '\x7f'),                                           false},
        {"lists nested past the bound",     Control(deep),                                                            false},
        {"no signature",                    "TPF1" + good.substr(4),                                                  false},
        {"graphic of another class",        Control(Size(16, 16) + PictureProperty(Graphic(Bitmap({}, TwoByTwoPixels()), "TIcon"))), true},
        {"graphic size past its data",      Control(Size(16, 16) + PictureProperty(Short("TBitmap") + U32(4000) + Bitmap({}, TwoByTwoPixels()))), true},
        {"class name longer than the data", Control(Size(16, 16) + PictureProperty(std::string("\x07TBit", 5))),       true},
        {"rows missing",                    withBitmap(Bitmap({}, TwoByTwoPixels().substr(0, 12))),                   true},
        {"huge size, no rows",              withBitmap(Bitmap({.width = 100000, .height = 100000}, "")),              true},
        {"side over the bound",             withBitmap(Bitmap({.width = MaxFlagPictureSide + 1, .height = 1},
                                                              std::string((MaxFlagPictureSide + 1) * 3 + 1, '\x40'))), true},
        {"too many pixels, packed rows",    withBitmap(Bitmap({.width = 4000, .height = 4000, .bits = 8, .compression = 1}, std::string(2, '\0'))), true},
        {"packed rows top down",            withBitmap(Bitmap({.height = -2, .bits = 8, .compression = 1}, std::string(8, '\0'))), true},
        {"height of the most negative",     withBitmap(Bitmap({.height = INT32_MIN}, TwoByTwoPixels())),              true},
        {"zero width",                      withBitmap(Bitmap({.width = 0}, TwoByTwoPixels())),                       true},
        {"7 bits per pixel",                withBitmap(Bitmap({.bits = 7}, TwoByTwoPixels())),                        true},
        {"unknown compression",             withBitmap(Bitmap({.compression = 9}, TwoByTwoPixels())),                 true},
        {"header size unknown",             withBitmap(Bitmap({.headerSize = 30}, TwoByTwoPixels())),                 true},
        {"header longer than the file",     withBitmap(Bitmap({.headerSize = 124}, "").substr(0, 60)),                true},
        {"rows begin past the end",         withBitmap(Bitmap({.offset = 5000}, TwoByTwoPixels())),                   true},
        {"rows begin inside the header",    withBitmap(Bitmap({.offset = 20}, TwoByTwoPixels())),                     true},
        {"not a bitmap file",               withBitmap(Bitmap({.signature = "PK"}, TwoByTwoPixels())),                true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = Show(Column(c.stream));
        // A stream refused as a whole gives the 32 by 32 empty control; a stream whose control
        // parts read but whose graphic is refused keeps the 16 by 16 size with no picture.
        EXPECT_EQ(shown.width, c.controlKept ? 16 : 32);
        EXPECT_EQ(shown.height, c.controlKept ? 16 : 32);
        EXPECT_TRUE(shown.picture.isNull());

        // Written into a dictionary, such a picture never costs the
        // dictionary, and the column shows what the reader kept of it.
        TItemSession written;
        // The same stream is stored in a dictionary. Saving it and loading it back must not throw,
        // and showing the read column must not crash; what it shows is not compared.
        auto column = std::make_unique<TLanguage>(Column(c.stream));
        written.AddLanguage(column);
        std::string bytes;
        written.SaveToStream(bytes);
        TItemSession read;
        ASSERT_NO_THROW(read.LoadFromStreamFull(bytes));
        ASSERT_EQ(read.GetLanguages().Count(), 1);
        Show(*read.GetLanguages()[0]);
    }
}
