// An engine text far longer than anybody types, set into an edit by a reply:
// the edit keeps and reads back all of it, and the client's memory grows by a
// few times the text, not by the size of a laid-out line of glyphs.
#include "ClientFixture.h"

#include "client/forms/FormReader.h"
#include "client/road/MemoryTextStream.h"
#include "e3/edits/Edit.h"

#include <QTest>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

using namespace e3test;

#if defined(__SANITIZE_ADDRESS__)
#define BIGTEXT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BIGTEXT_UNDER_ASAN 1
#endif
#endif

namespace {

long PeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class BigTextTest : public ClientFixture {};

TEST_F(BigTextTest, AHugeTextIsKeptWholeAndCostsAFewTimesItsSize)
{
    auto* form = dynamic_cast<client::Te3_ClientForm*>(
        LoadLines("desc | [ | 0 | Te3_ClientForm | Parent | NIL | NAME | FormMain | ] | "
                  "[ | 1 | Te3_Edit | Parent | FormMain | NAME | Edit1 | ] | } | x | { | } | x | { | }"));
    ASSERT_NE(form, nullptr);
    std::unique_ptr<client::Te3_ClientForm> owned(form);
    theClient->SetCurrentForm(form);
    auto* edit = dynamic_cast<e3::Te3_Edit*>(form->FindComponent("Edit1"));
    ASSERT_NE(edit, nullptr);

    constexpr size_t size = 20 * 1024 * 1024;
    std::string value(size, 'x');
    for (size_t i = 0; i < size; i += 4096)
        value[i] = static_cast<char>('a' + i / 4096 % 26);
    std::string reply = "{\r\n;\r\nEdit1.Text\r\n" + value + "\r\n;\r\n}\r\n";
    const long before = PeakKiB();
    const auto start = std::chrono::steady_clock::now();
    {
        auto sender = client::TClientSender::CreateForClient("Test");
        client::TMemoryTextStream stream(reply);
        reply.clear();
        reply.shrink_to_fit();
        sender.ApplyReply(stream);
    }
    const std::string back = edit->GetText();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long grownMiB = (PeakKiB() - before) / 1024;
    std::printf("20 MiB into Edit1.Text: %.2f s, peak memory grew by %ld MiB\n", seconds, grownMiB);
    EXPECT_EQ(back.size(), size);
    EXPECT_TRUE(back == value);
    // Laid out whole, the text took over forty times its size. The address
    // sanitizer keeps freed memory in quarantine and pads every block, so its
    // figure says nothing about the program's.
#if !defined(BIGTEXT_UNDER_ASAN)
    EXPECT_LT(grownMiB, 8 * static_cast<long>(size >> 20));
#endif
    theClient->SetCurrentForm(nullptr);
}

TEST_F(BigTextTest, WhoeverEditsALongTextEditsAllOfIt)
{
    client::Te3_ClientForm form(nullptr);
    form.SetBounds(0, 0, 300, 100);
    auto* edit = new e3::Te3_Edit(&form);
    edit->SetParent(&form);
    auto* other = new e3::Te3_Edit(&form);
    other->SetParent(&form);
    other->SetTop(40);
    // Characters of one, two, three and four bytes, so that the widget's
    // part ends between whole characters.
    std::string value;
    while (value.size() < 200000)
        value += "aÃ©â¬ð";
    std::vector<std::string> changes;
    edit->OnChange = [&](fw::TObject*) { changes.push_back(edit->GetText()); };

    edit->SetText(value);
    EXPECT_EQ(edit->GetText(), value);
    EXPECT_LE(edit->LineEdit()->text().size(), 32767);
    EXPECT_EQ(changes.size(), 1u);
    edit->SetText(value);
    EXPECT_EQ(changes.size(), 1u) << "the same text again is no change";

    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget(), 30000));
    edit->LineEdit()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->LineEdit()->hasFocus(); }, 30000));
    EXPECT_EQ(edit->LineEdit()->text().toStdString(), value) << "the widget holds the whole text";
    EXPECT_EQ(edit->GetText(), value);
    EXPECT_EQ(changes.size(), 1u);

    // Set while nobody is in it, the text is kept in part again; a short text
    // leaves nothing of the long one behind.
    other->LineEdit()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->LineEdit()->hasFocus(); }, 30000));
    edit->SetText(value + "z");
    EXPECT_EQ(edit->GetText(), value + "z");
    EXPECT_LE(edit->LineEdit()->text().size(), 32767);
    edit->SetText("short");
    EXPECT_EQ(edit->GetText(), "short");
    EXPECT_EQ(changes.size(), 3u);
}

} // namespace
