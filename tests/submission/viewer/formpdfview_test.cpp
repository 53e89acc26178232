// The viewer form on real files: TIFF pages against ImageMagick's own
// reading, PDF pages through QtPdf, the list modes and the sign question.
#include "client/commands/Client.h"
#include "client/forms/MessageDialog.h"
#include "client/road/Globals.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/display/Label.h"
#include "client/submission/ViewerConnection.h"
#include "platform/GUICOMClient.h"
#include "submission/viewer/FormPDFView.h"
#include "submission/viewer/TifBitmap.h"
#include "support/ChildProcess.h"
#include "support/ProcessHooksGuard.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <QTimer>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

// Runs the command and returns its standard output; a missing process or a nonzero exit is only a
// non-fatal failure, so the caller still gets whatever output was read.
std::string RunTool(const std::vector<std::string>& args)
{
    e3test::ChildProcess child(args);
    EXPECT_GT(child.Pid(), 0) << args[0];
    std::string out = child.ReadToEnd();
    EXPECT_EQ(child.Wait(), 0) << args[0];
    return out;
}

// Three pages of different sizes and colours.
std::string ThreePageTiff(const e3test::TempDir& dir)
{
    const std::string path = dir.str() + "/three.tif";
    // Each -size before a generator makes its own frame, so convert writes a three-page TIFF of
    // 40x30, 50x20 and 33x17. The fixed seed makes the plasma page the same on every run.
    RunTool({"convert", "-size", "40x30", "xc:red", "-size", "50x20", "gradient:blue-yellow", "-seed", "5", "-size",
             "33x17", "plasma:", "-depth", "8", "-compress", "LZW", path});
    return path;
}

std::string ThreePagePdf(const e3test::TempDir& dir)
{
    const std::string path = dir.str() + "/claims.pdf";
    // Ghostscript turns the inline PostScript into a PDF; each showpage ends a page, so the file
    // has three pages reading One, Two and Three.
    RunTool({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOutputFile=" + path, "-c",
             "/Helvetica findfont 20 scalefont setfont 72 700 moveto (One) show showpage 72 700 moveto (Two) show "
             "showpage 72 700 moveto (Three) show showpage"});
    return path;
}

// Runs action once cond holds, polling in the event loop; fails the test
// when it never does.
void WhenReady(std::function<bool()> cond, std::function<void()> action)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The lambda captures poll by value, so the shared pointer and the function it holds keep each
    // other alive; clearing *poll on both exit paths breaks that cycle.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        if (cond()) {
            action();
            *poll = nullptr; // the copy running now keeps what it needs
        } else if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "condition never held";
            // Cancelling the open viewer lets the blocking view call that is spinning the event
            // loop return, so the test finishes instead of hanging.
            if (viewer::CurrentPDFView())
                viewer::CurrentPDFView()->CancelButton()->click();
            *poll = nullptr;
        } else {
            // Schedules a copy of the same function, so polling goes on every 10 ms until the
            // condition holds or the deadline passes.
            QTimer::singleShot(10, *poll);
        }
    };
    // The first poll runs only once an event loop spins. In the tests that loop is the blocking
    // viewer call made right after WhenReady, so the action runs while that call waits.
    QTimer::singleShot(0, *poll);
}

void SpinUntil(const std::function<bool()>& cond)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Keeps delivering events for at most 30 seconds. The assert after the loop fails the test but
    // returns only from this helper.
    while (!cond() && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(cond());
}

// Answers the sign question with a button index (-1: the close box) and counts it.
class Answer final : public client::MessageDialogSeam {
public:
    // The viewer asks through the client's message box once connected to it.
    explicit Answer(int button) : button_(button)
    {
        client::ConnectDocumentViewer();
        // Routes every client message box to Run; the destructor removes the seam so no later
        // dialog reaches a destroyed object.
        client::SetMessageDialogSeam(this);
    }
    ~Answer() override { client::SetMessageDialogSeam(nullptr); }
    void Run(client::TMessageForm& form) override
    {
        ++asked;
        text = form.MessageLabel()->GetText();
        // A non-negative index presses that button; at() throws rather than reading past the
        // form's button list.
        if (button_ >= 0)
            form.Buttons().at(static_cast<size_t>(button_))->Click();
        else
            form.Close();
    }
    // Left empty so the test makes no sound.
    void Beep() override {}
    int asked = 0;
    std::string text;

private:
    int button_;
};

TEST(TTifBitmap, LastPageMatchesImageMagick)
{
    e3test::TempDir dir;
    const std::string path = ThreePageTiff(dir);
    viewer::TTifBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromFile(path));
    EXPECT_EQ(bitmap.PageCount(), 3);
    // Pages are zero-based, so index 2 is the 33x17 plasma page.
    const QImage page = bitmap.LoadPage(2);
    ASSERT_EQ(page.size(), QSize(33, 17));
    // "[2]" picks the third frame; raw rgba at depth 8 gives 4 bytes per pixel, 33*17*4 = 2244
    // bytes in all.
    const std::string peer = RunTool({"convert", path + "[2]", "-depth", "8", "rgba:-"});
    ASSERT_EQ(peer.size(), size_t(33 * 17 * 4));
    for (int y = 0; y < 17; ++y)
        ASSERT_EQ(std::memcmp(page.constScanLine(y), peer.data() + y * 33 * 4, 33 * 4), 0) << "row " << y;
    // One past the last page gives a null image, not an error.
    EXPECT_TRUE(bitmap.LoadPage(3).isNull());
}

TEST(TTifBitmap, RefusesOversizedRasterAndUnreadableFiles)
{
    e3test::TempDir dir;
    const std::string path = dir.str() + "/huge.tif";
    {
        // 60000 x 60000 pixels: 14.4 GB as RGBA, beyond 32 bits and the cap.
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 60000u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 60000u);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 60000u);
        // Only one 7500-byte scanline is written; the file needs only a header that declares the
        // huge size.
        std::vector<unsigned char> row(60000 / 8, 0);
        TIFFWriteScanline(tif, row.data(), 0, 0);
        TIFFClose(tif);
    }
    e3test::RecordingUserMessages messages;
    viewer::TTifBitmap bitmap;
    // Opening reads only the header, so it succeeds; the size check happens when the page is
    // loaded.
    ASSERT_TRUE(bitmap.LoadFromFile(path));
    EXPECT_TRUE(bitmap.LoadPage(0).isNull());
    // Exactly one message is recorded, so the refused load must not report anything else.
    EXPECT_EQ(messages.plain, std::vector<std::string> {"No space for raster buffer"});
    EXPECT_FALSE(bitmap.LoadFromFile(dir.write("text.tif", "not a tiff")));
    EXPECT_EQ(messages.plain.back(), "Cannot open file " + dir.str() + "/text.tif");
}

TEST(TTifBitmap, SavesGroup4BilevelFilesThatLibtiffsToolsRead)
{
    e3test::TempDir dir;
    // 37 pixels wide: the last byte of each row is partly padding.
    QImage picture(37, 5, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((x + y) % 3 == 0)
                picture.setPixel(x, y, qRgb(20, 20, 20));
    const struct {
        bool resolution;
        const char* name;
    } cases[] = {{true, "scan page.tif"}, {false, "plain.tif"}};
    for (const auto& c : cases) {
        viewer::TTifBitmap bitmap;
        // The second argument decides whether the tag is written; the check on the resolution line
        // below expects it only in the first case. Unit 2 is inches in TIFF.
        bitmap.SetXResolution(300, c.resolution);
        bitmap.SetYResolution(200, c.resolution);
        bitmap.SetResolutionUnit(2, c.resolution);
        // The space in "scan page.tif" checks that a path with a blank in it is saved correctly.
        const std::string path = dir.str() + "/" + c.name;
        ASSERT_TRUE(bitmap.SaveToFile(path, picture));

        const std::string info = RunTool({"tiffinfo", path});
        for (const char* line :
             {"Image Width: 37 Image Length: 5", "Bits/Sample: 1", "Compression Scheme: CCITT Group 4",
              "Photometric Interpretation: min-is-white", "Orientation: row 0 top, col 0 lhs", "Samples/Pixel: 1",
              "Rows/Strip: 1", "Planar Configuration: single image plane",
              "ImageDescription: TIFF v6.0 with group 4 compression, single strip, intel encoded."})
            EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
        // The Software tag must equal the file name without its four-character ".tif" ending, so
        // "scan page" and "plain".
        const std::string software = std::string("Software: ") + std::string(c.name).substr(0, std::strlen(c.name) - 4);
        EXPECT_NE(info.find(software), std::string::npos) << info;
        // The TIFF DateTime form is YYYY:MM:DD HH:MM:SS, and this checks only that layout, not the
        // value.
        EXPECT_TRUE(std::regex_search(info, std::regex(R"(DateTime: \d{4}:\d\d:\d\d \d\d:\d\d:\d\d)"))) << info;
        EXPECT_EQ(info.find("Resolution: 300, 200 pixels/inch") != std::string::npos, c.resolution) << info;

        // Read back through libtiff: black stays black, white stays white.
        viewer::TTifBitmap reader;
        ASSERT_TRUE(reader.LoadFromFile(path));
        const QImage page = reader.LoadPage(0);
        ASSERT_EQ(page.size(), picture.size());
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                ASSERT_EQ(qGray(page.pixel(x, y)) < 128, (x + y) % 3 == 0) << x << "," << y;
    }

    e3test::RecordingUserMessages messages;
    viewer::TTifBitmap bitmap;
    // The directory does not exist, so opening the TIFF for writing fails.
    const std::string nowhere = dir.str() + "/missing/page.tif";
    EXPECT_FALSE(bitmap.SaveToFile(nowhere, picture));
    EXPECT_EQ(messages.plain, std::vector<std::string> {"Error opening TIFF file " + nowhere});
}

TEST(TFormPDFView, TiffPagesAndButtons)
{
    e3test::TempDir dir;
    const std::string tif = ThreePageTiff(dir);
    // The upper-case extension must still get TIFF handling, which the page count and page buttons
    // below confirm.
    std::filesystem::rename(tif, dir.str() + "/three.TIF");
    ASSERT_TRUE(viewer::ViewFile(dir.str() + "/three.TIF", 10, 10, 600, 500));
    viewer::TFormPDFView* view = viewer::CurrentPDFView();
    ASSERT_NE(view, nullptr);
    // The page count is set only after events are handled, so the checks wait for it.
    SpinUntil([&] { return view->TifPageCount() == 3; });
    EXPECT_FALSE(view->OkButton()->isVisible());
    EXPECT_FALSE(view->ListBox()->isVisible());
    EXPECT_TRUE(view->PageButtonPanel()->isVisible());
    // On the first page buttons 0 and 1 are off and 2 is on; button 3 goes from page 0 straight to
    // the last page, and button 1 then steps back one.
    EXPECT_FALSE(view->PageButton(0)->isEnabled());
    EXPECT_FALSE(view->PageButton(1)->isEnabled());
    EXPECT_TRUE(view->PageButton(2)->isEnabled());
    view->PageButton(3)->click();
    EXPECT_EQ(view->TifPage(), 2);
    EXPECT_EQ(view->Image()->pixmap().size(), QSize(33, 17));
    EXPECT_FALSE(view->PageButton(2)->isEnabled());
    EXPECT_FALSE(view->PageButton(3)->isEnabled());
    view->PageButton(1)->click();
    EXPECT_EQ(view->TifPage(), 1);
    viewer::ClosePDFView();
    EXPECT_EQ(viewer::CurrentPDFView(), nullptr);
}

TEST(TFormPDFView, OtherKindsAndFilesLeftAsTheyWere)
{
    e3test::TempDir dir;
    // A .doc shows nothing.
    ASSERT_TRUE(viewer::ViewFile(dir.write("letter.doc", "x"), 10, 10, 600, 500));
    QApplication::processEvents();
    EXPECT_EQ(viewer::CurrentPDFView()->Editor(), nullptr);
    EXPECT_EQ(viewer::CurrentPDFView()->PdfView(), nullptr);

    // A UTF-16 text is shown decoded and never written back.
    const std::string utf16("\xFF\xFE"
                            "h\0\xE9\0l\0l\0o\0",
                            12);
    const std::string text = dir.write("note.txt", utf16);
    // The second run replaces the first view, and the file must stay byte-for-byte as written
    // after each run.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(viewer::ViewFile(text, 10, 10, 600, 500));
        viewer::TFormPDFView* view = viewer::CurrentPDFView();
        SpinUntil([&] { return view->Editor() != nullptr; });
        EXPECT_EQ(view->Editor()->toPlainText().toStdString(), "h\xC3\xA9llo");
        EXPECT_EQ(e3test::ReadWholeFile(text), utf16);
    }

    const std::string xml = dir.write("data.xml", "<?xml version=\"1.0\"?>\n<a>\n <b>1</b>\n</a>");
    ASSERT_TRUE(viewer::ViewFile(xml, 10, 10, 600, 500));
    viewer::TFormPDFView* view = viewer::CurrentPDFView();
    SpinUntil([&] { return view->Editor() != nullptr; });
    // The XML is shown re-indented at two spaces, so " <b>" comes back as "  <b>".
    EXPECT_NE(view->Editor()->toPlainText().toStdString().find("<a>\n  <b>1</b>\n</a>"), std::string::npos);
    EXPECT_NE(view->Editor()->document()->findChild<QSyntaxHighlighter*>(), nullptr);
    EXPECT_TRUE(view->Editor()->isReadOnly());
    viewer::ClosePDFView();
}

TEST(TFormPDFView, ListWithCaptionsOpensTheFirstPreviewAtItsPage)
{
    e3test::TempDir dir;
    const std::string pdf = ThreePagePdf(dir);
    const std::string other = dir.write("other.txt", "plain");
    std::vector<std::string> fetched;
    // Records each reference it is asked to fetch and gives it back unchanged as the local path.
    auto fetch = [&](const std::string& ref, std::string& local) {
        fetched.push_back(ref);
        local = ref;
        return true;
    };
    std::vector<std::string> lines;
    int shownPage = -1;
    WhenReady(
        [] {
            auto* v = viewer::CurrentPDFView();
            return v && v->isVisible() && v->PdfView() && v->PdfView()->document() &&
                v->PdfView()->document()->pageCount() == 3;
        },
        [&] {
            auto* v = viewer::CurrentPDFView();
            lines = v->EntryLines(v->ListBox()->currentRow());
            shownPage = v->PdfView()->pageNavigator()->currentPage();
            v->CancelButton()->click();
        });
    Answer answer(0);
    // Entries are split on CRLF and fields on ">|<". The plain path is never fetched, "Claims"
    // names the PDF with page 3, and "FirstPreview" picks it by a name that differs only in case.
    const int result = viewer::ViewFileListExt(other + "\r\nClaims>|<" + pdf + ">|<3\r\nFirstPreview>|<CLAIMS.PDF", 10,
                                               10, 700, 500, fetch);
    // Leaving through Cancel returns at once; the answer object stays unasked.
    EXPECT_EQ(result, viewer::kResultCancel);
    EXPECT_EQ(answer.asked, 0);
    // A captioned entry takes two list lines: the caption, then the file name indented three
    // spaces in brackets.
    EXPECT_EQ(lines, (std::vector<std::string> {"Claims", "   (claims.pdf)"}));
    // Page 3 in the list is one-based, so the navigator shows index 2.
    EXPECT_EQ(shownPage, 2);
    EXPECT_EQ(fetched, std::vector<std::string> {pdf});
    viewer::ClosePDFView();
}

TEST(TFormPDFView, CloseBoxAsksWhetherToSign)
{
    e3test::TempDir dir;
    const std::string pdf = ThreePagePdf(dir);
    auto fetch = [](const std::string& ref, std::string& local) {
        local = ref;
        return true;
    };
    struct Case {
        int button;
        int result;
    } const cases[] = {{0, viewer::kResultOk}, {1, viewer::kResultCancel}, {-1, viewer::kResultCancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Answer answer(c.button);
        std::string okCaption;
        WhenReady([] { return viewer::CurrentPDFView() && viewer::CurrentPDFView()->isVisible(); },
                  [&] {
                      okCaption = viewer::CurrentPDFView()->OkButton()->text().toStdString();
                      // close() sends a close event, and handling it is what asks the question.
                      viewer::CurrentPDFView()->close();
                  });
        EXPECT_EQ(viewer::ViewFileList(pdf, 10, 10, 700, 500, fetch), c.result);
        EXPECT_EQ(answer.asked, 1);
        EXPECT_EQ(answer.text, "Would you like to sign this application now ?");
        EXPECT_EQ(okCaption, "Sign Now");
    }
    // Escape leaves the window as its close box does: the review still
    // asks, and the engine gets OK or Cancel, never a result of neither.
    for (const Case& c : cases) {
        SCOPED_TRACE("Escape, answer " + std::to_string(c.button));
        Answer answer(c.button);
        WhenReady([] { return viewer::CurrentPDFView() && viewer::CurrentPDFView()->isVisible(); },
                  [] {
                      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                      // sendEvent delivers the key press straight to the form, before WhenReady's
                      // poll returns.
                      QApplication::sendEvent(viewer::CurrentPDFView(), &escape);
                  });
        EXPECT_EQ(viewer::ViewFileList(pdf, 10, 10, 700, 500, fetch), c.result);
        EXPECT_EQ(answer.asked, 1);
    }
    // A viewer the program never connected asks no one and takes it as a no.
    Answer unasked(0);
    // Clearing the hooks undoes the connection made in the Answer constructor, so the close box
    // has no one to ask.
    viewer::SetViewerHooks({});
    WhenReady([] { return viewer::CurrentPDFView() && viewer::CurrentPDFView()->isVisible(); },
              [] { viewer::CurrentPDFView()->close(); });
    EXPECT_EQ(viewer::ViewFileList(pdf, 10, 10, 700, 500, fetch), viewer::kResultCancel);
    EXPECT_EQ(unasked.asked, 0);
    viewer::ClosePDFView();
}

} // namespace

// Qt's PDF view makes a kinetic scroller for its viewport and a page renderer
// with a thread of its own that Qt never frees; that is not ours to mend, so
// the leak checker is told to pass over them.
extern "C" const char* __lsan_default_suppressions()
{
    // Newline-separated patterns: a leak whose stack shows either name is ignored.
    return "leak:QScroller::grabGesture\nleak:libQt6Pdf.so\n";
}

// Qt is built without frame pointers: only the slow unwinder finds the PDF
// library's frames for the suppression above.
extern "C" const char* __asan_default_options()
{
    // ASan reads these options at start-up, before main runs.
    return "fast_unwind_on_malloc=0";
}

namespace {

// Records the broadcasts of the link between clients.
class RecordingLink final : public platform::IGUICOMClient {
public:
    // Keeps only a reference, so the log must outlive the link.
    explicit RecordingLink(std::vector<std::string>& log) : log_(log) {}
    int32_t RegisterClient(const std::string&, const std::string&, std::shared_ptr<platform::IGUIClientAdvise>) override
    {
        // Gives every registration the same fixed id.
        return 17;
    }
    void BroadcastMessage(const std::string& nameEngine, const std::string& uid, int32_t localID,
                          const std::string& mid, const std::string& mString, const std::string& mType) override
    {
        // Joins the six fields with '|' so a test can compare each broadcast as one string.
        log_.push_back(nameEngine + "|" + uid + "|" + std::to_string(localID) + "|" + mid + "|" + mString + "|" +
                       mType);
    }
    void UnregisterClient(int32_t) override {}

private:
    std::vector<std::string>& log_;
};

TEST(TFormPDFView, TakingThePdfReaderTellsTheOtherClients)
{
    // Puts back the process hooks this test changes once it ends.
    const e3test::ProcessHooksGuard hooks;
    e3test::TempDir dir;
    const std::string pdf = ThreePagePdf(dir);
    const std::string tif = ThreePageTiff(dir);
    std::vector<std::string> broadcasts;
    client::ConnectDocumentViewer();
    client::TClient theClient("Test");
    client::SetClient(&theClient);
    // From here on, every broadcast of the client goes into the local log.
    theClient.SetCOMClient(std::make_unique<RecordingLink>(broadcasts));

    // Other kinds leave the reader alone.
    ASSERT_TRUE(viewer::ViewFile(tif, 10, 10, 600, 500));
    SpinUntil([] { return viewer::CurrentPDFView()->TifPageCount() == 3; });
    // A TIFF view sends nothing to the other clients.
    EXPECT_TRUE(broadcasts.empty());

    ASSERT_TRUE(viewer::ViewFile(pdf, 10, 10, 600, 500));
    SpinUntil([] { return viewer::CurrentPDFView()->PdfView() != nullptr; });
    // Exactly one broadcast: engine name, uid and mid empty, the client's cookie as local id,
    // "Close_PDF_Preview" as text and "0" as type.
    EXPECT_EQ(broadcasts,
              (std::vector<std::string> {"||" + std::to_string(theClient.Cookie()) + "||Close_PDF_Preview|0"}));
    viewer::ClosePDFView();
}

} // namespace
