/*
 * Tests the client's message dialog: its result index, its keyboard and mouse handling, the copy
 * to the clipboard, and the layout function behind it. Answerer registers itself as the dialog
 * seam, so a run shows the form and hands it to a scripted answer instead of waiting for a person.
 * Its destructor clears the seam again. The layout tests give LayoutMessageForm fixed metrics, 7
 * pixels per character and 13 per line on a 640x480 screen, so the sizes can be checked by hand.
 * Other tests build the real form with CreateMessageForm and look up its engine controls by name.
 */
#include "client/forms/MessageDialog.h"
#include "e3/buttons/CheckBox.h"
#include "e3/buttons/SpeedButton.h"
#include "e3/containers/ScrollBox.h"
#include "e3/display/Label.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using client::TMessageForm;

// Answers the dialog the way the test says, instead of a person.
class Answerer : public client::MessageDialogSeam {
public:
    // Registers on construction and sets the seam to null on destruction, whatever is registered
    // then, so only one Answerer should live at a time.
    explicit Answerer(std::function<void(TMessageForm&)> answer) : answer_(std::move(answer))
    {
        client::SetMessageDialogSeam(this);
    }
    ~Answerer() override { client::SetMessageDialogSeam(nullptr); }
    // Shows the form, then lets the scripted answer click, type or close it in place of a person.
    void Run(TMessageForm& form) override
    {
        form.Show();
        answer_(form);
    }
    // Counts beeps instead of sounding them, so the Ctrl+C test can check that exactly one
    // happened.
    void Beep() override { ++beeps; }
    int beeps = 0;

private:
    std::function<void(TMessageForm&)> answer_;
};

// Sends the close event a window manager would send, dismissing the dialog without any button; the
// cases expect -1 after it.
void CloseByWindowManager(TMessageForm& form)
{
    QCloseEvent close;
    QApplication::sendEvent(form.Widget(), &close);
}

TEST(MessageDialog, ResultIsTheButtonIndexOrMinusOne)
{
    const std::vector<std::string> okCancel {"OK", "&Cancel"};
    struct Case {
        const char* what;
        std::vector<std::string> buttons;
        std::function<void(TMessageForm&)> answer;
        int expected;
    } cases[] = {
        {"click OK", okCancel, [](TMessageForm& f) { QTest::mouseClick(f.Buttons()[0]->Widget(), Qt::LeftButton); }, 0},
        {"click Cancel", okCancel, [](TMessageForm& f) { QTest::mouseClick(f.Buttons()[1]->Widget(), Qt::LeftButton); },
         1},
        {"Escape", okCancel, [](TMessageForm& f) { QTest::keyClick(f.Widget(), Qt::Key_Escape); }, 1},
        {"Shift+Escape", okCancel,
         [](TMessageForm& f) {
             // Shift+Escape does not end the dialog as Escape does. Only the close that follows
             // ends it, with -1.
             QTest::keyClick(f.Widget(), Qt::Key_Escape, Qt::ShiftModifier);
             CloseByWindowManager(f);
         },
         -1},
        {"closed by the window manager", okCancel, CloseByWindowManager, -1},
        {"Escape without a cancel button",
         {"Yes", "No", "Cancel"},
         [](TMessageForm& f) {
             // Here "Cancel" has no "&" and counts as no cancel button. Escape leaves the dialog
             // visible, so the dialog is closed to end it with -1.
             QTest::keyClick(f.Widget(), Qt::Key_Escape);
             EXPECT_TRUE(f.Widget()->isVisible());
             CloseByWindowManager(f);
         },
         -1},
        {"no buttons", {}, CloseByWindowManager, -1},
    };
    // Each case builds its own Answerer inside the loop, so exactly one seam is set while its
    // MessageDialog runs.
    for (const Case& c : cases) {
        Answerer answerer(c.answer);
        EXPECT_EQ(client::MessageDialog("Title", "Text", c.buttons), c.expected) << c.what;
    }
}

TEST(MessageDialog, ModalRunEndsWithTheClickedButton)
{
    // No Answerer is set here, so the dialog runs modally. The zero-delay timer fires from that
    // run's event loop, finds the visible form holding a Button2 and clicks it, which must end the
    // run with index 2.
    QTimer::singleShot(0, [] {
        for (fw::TCustomForm* f : fw::TCustomForm::AllForms())
            if (auto* b = dynamic_cast<e3::Te3_SpeedButton*>(f->FindComponent("Button2"));
                b && f->Widget()->isVisible())
                QTest::mouseClick(b->Widget(), Qt::LeftButton);
    });
    EXPECT_EQ(client::MessageDialog("Title", "Text", {"A", "B", "C"}), 2);
}

TEST(MessageDialog, CheckBoxStartsUncheckedAndReportsItsState)
{
    // Runs once without and once with a click on the box. The in/out flag starts true, so a false
    // result shows the dialog wrote the box's state back.
    for (bool click : {false, true}) {
        Answerer answerer([click](TMessageForm& f) {
            ASSERT_NE(f.CheckBox(), nullptr);
            EXPECT_FALSE(f.CheckBox()->GetChecked());
            if (click)
                QTest::mouseClick(f.CheckBox()->Widget(), Qt::LeftButton, {}, QPoint(5, f.CheckBox()->GetHeight() / 2));
            QTest::mouseClick(f.Buttons()[0]->Widget(), Qt::LeftButton);
        });
        bool checked = true;
        EXPECT_EQ(client::MessageDialogCheck("T", "Text", "Do not ask again", checked, {"OK"}), 0);
        EXPECT_EQ(checked, click);
    }
}

TEST(MessageDialog, CtrlCCopiesTheFramedMessageAndBeeps)
{
    Answerer answerer([](TMessageForm& f) {
        QTest::keyClick(f.Widget(), Qt::Key_C, Qt::ControlModifier);
        CloseByWindowManager(f);
    });
    QGuiApplication::clipboard()->clear();
    client::MessageDialog("Saving", "Save the changes?", {"&Yes", "&No", "&Cancel"});
    // The expected copy is the title, the text and the captions, each framed by dashed lines with
    // CRLF endings. The captions lose their "&" and each is followed by three spaces.
    const std::string d = "---------------------------\r\n";
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              d + "Saving\r\n" + d + "Save the changes?\r\n" + d + "Yes   No   Cancel   \r\n" + d);
    EXPECT_EQ(answerer.beeps, 1);
}

TEST(MessageDialog, SurfaceDragMovesTheForm)
{
    Answerer answerer([](TMessageForm& f) {
        const QPoint before(f.GetLeft(), f.GetTop());
        QWidget* w = f.Widget();
        const QPoint at(2, 2); // a margin, covered by no child
        ASSERT_EQ(w->childAt(at), nullptr);
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        // The move is built by hand so that it carries the held left button and a global position
        // from mapToGlobal. The form must then move by the same 30 by 20.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 20)), w->mapToGlobal(QPointF(at + QPoint(30, 20))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QTest::mouseRelease(w, Qt::LeftButton, {}, at + QPoint(30, 20));
        EXPECT_EQ(QPoint(f.GetLeft(), f.GetTop()), before + QPoint(30, 20));
        CloseByWindowManager(f);
    });
    client::MessageDialog("T", "Text", {"OK"});
}

// ---------------------------------------------------------------------------

TEST(FitTextToWidth, LongestPrefixThatFitsDownToOneCharacter)
{
    // The fake measure gives 10 pixels per code point, counted in UTF-32, so "äöü" counts as three
    // characters. For example, "abcdef" in 25 gives "ab", because three characters need 30, and
    // "abc" in 9 gives "" because not even one fits.
    const auto tenPerChar = [](const QString& s) { return 10 * static_cast<int>(s.toStdU32String().size()); };
    struct Case {
        const char* text;
        int maxWidth;
        const char* expected;
    } cases[] = {
        {"abc", 10, "a"},     {"abcdef", 10, "a"},    {"abc", 9, ""}, {"abc", 30, "abc"}, {"abc", 100, "abc"},
        {"abcdef", 25, "ab"}, {"abcdef", 40, "abcd"}, {"", 5, ""},    {"x", 10, "x"},     {"äöü", 20, "äö"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client::FitTextToWidth(QString::fromUtf8(c.text), c.maxWidth, tenPerChar).toStdString(), c.expected)
            << c.text << " in " << c.maxWidth;
}

// Fixed metrics: an average character of 6 by 13, a 640x480 screen and a 6 by 25 frame. textWidth
// charges 7 per QChar. wrappedSize fits width/7 characters per line, at least one, and returns the
// text width capped at the given width by 13 per line. For example, 20 characters in width 70 give
// 10 per line, 2 lines, QSize(70, 26).
client::MessageLayoutInput FakeMetrics(std::vector<std::string> captions, std::string text = "Message text")
{
    client::MessageLayoutInput in;
    in.text = std::move(text);
    in.captions = std::move(captions);
    in.avgCharWidth = 6;
    in.charHeight = 13;
    in.screenWidth = 640;
    in.screenHeight = 480;
    in.frameWidth = 6;
    in.frameHeight = 25;
    in.textWidth = [](const QString& s) { return 7 * static_cast<int>(s.size()); };
    in.wrappedSize = [](const QString& s, int width) {
        const int perLine = std::max(1, width / 7);
        const int lines = std::max(1, (static_cast<int>(s.size()) + perLine - 1) / perLine);
        return QSize(std::min(width, 7 * static_cast<int>(s.size())), 13 * lines);
    };
    return in;
}

// Checks every button against the client rectangle, but checks overlap only between neighbours in
// order.
void ExpectButtonsInside(const client::MessageLayout& l, const std::string& what)
{
    const QRect client(0, 0, l.clientWidth, l.clientHeight);
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        EXPECT_TRUE(client.contains(l.buttons[i].rect)) << what << " button " << i;
        if (i > 0) {
            EXPECT_FALSE(l.buttons[i].rect.intersects(l.buttons[i - 1].rect)) << what << " button " << i;
        }
    }
}

TEST(MessageLayout, EveryButtonInsideTheFormWhateverTheCount)
{
    for (const char* caption : {"OK", "&Cancel", "Save all changes", "A caption far too long for any button here"})
        for (size_t n : {1, 2, 3, 4, 5, 6, 7, 30, 60, 120}) {
            const client::MessageLayout l =
                client::LayoutMessageForm(FakeMetrics(std::vector<std::string>(n, caption)));
            ExpectButtonsInside(l, std::string(caption) + " x" + std::to_string(n));
            // Client width plus the 6-pixel frame stays within 320, half the 640 screen, even with
            // 120 buttons.
            EXPECT_LE(l.clientWidth + 6, 320);
        }
}

TEST(MessageLayout, TwoShortCaptionsAre75WideAndCentred)
{
    const client::MessageLayout l = client::LayoutMessageForm(FakeMetrics({"OK", "&Cancel"}));
    ASSERT_EQ(l.buttons.size(), 2u);
    EXPECT_EQ(l.buttons[0].rect.width(), 75);
    EXPECT_EQ(l.buttons[1].rect.width(), 75);
    // QRect::right() is left + width - 1, hence the -1. Equal gaps on both sides mean the pair is
    // centred.
    EXPECT_EQ(l.buttons[0].rect.left(), l.clientWidth - 1 - l.buttons[1].rect.right());
    EXPECT_EQ(l.buttons[0].caption, "OK");
    EXPECT_TRUE(l.buttons[0].hint.empty());
    // With the frame included, the form is at least 200 wide even for two short captions.
    EXPECT_GE(l.clientWidth + 6, 200);
}

TEST(MessageLayout, CutCaptionsEndInDotsAndKeepTheirTextAsHint)
{
    const std::string longCaption = "A caption far too long for any button here";
    const client::MessageLayout l = client::LayoutMessageForm(FakeMetrics(std::vector<std::string>(3, longCaption)));
    for (const auto& b : l.buttons) {
        EXPECT_EQ(b.hint, longCaption);
        ASSERT_GE(b.caption.size(), 4u);
        EXPECT_EQ(b.caption.substr(b.caption.size() - 3), "...");
        // The cut caption, dots included, fits the button at the fake 7 pixels per character.
        EXPECT_LE(7 * static_cast<int>(b.caption.size()), b.rect.width());
    }
}

TEST(MessageLayout, TallTextScrollsAndTheButtonsStayBelowIt)
{
    // At 7 pixels per character, 4000 characters in a width capped near half the screen wrap into
    // far more lines than fit, so the text must scroll. The 200-character check caption is too
    // wide as well.
    client::MessageLayoutInput in = FakeMetrics({"OK"}, std::string(4000, 'x'));
    in.checkCaption = std::string(200, 'c');
    const client::MessageLayout l = client::LayoutMessageForm(in);
    ASSERT_TRUE(l.scrolls);
    // Client height plus the 25-pixel frame stays within 240, half the 480 screen.
    EXPECT_LE(l.clientHeight + 25, 240);
    EXPECT_LT(l.scrollBox.bottom(), l.checkBox.top());
    EXPECT_LT(l.checkBox.bottom(), l.buttons[0].rect.top());
    ExpectButtonsInside(l, "tall");
    EXPECT_EQ(l.label.topLeft(), QPoint(0, 0));
    EXPECT_EQ(l.checkHint, in.checkCaption); // wider than half the screen: cut, shown as hint
}

TEST(MessageDialog, TextsKeepTheMessageFontWhateverTheMainFormUses)
{
    // A main form with font size 31 is set only while the dialog is created and is restored right
    // after. The dialog must not take that size, and its label, check box and first button must
    // share the dialog's own font.
    fw::TCustomForm main(nullptr);
    main.GetFont()->SetSize(31);
    fw::TCustomForm* before = fw::TCustomForm::MainForm();
    fw::TCustomForm::SetMainForm(&main);
    std::unique_ptr<TMessageForm> f(client::CreateMessageForm("Text", {"OK"}, "Again"));
    fw::TCustomForm::SetMainForm(before);
    EXPECT_NE(f->GetFont()->GetSize(), 31);
    const QFont font = f->GetFont()->ToQFont();
    EXPECT_TRUE(f->MessageLabel()->GetFont()->ToQFont() == font);
    EXPECT_TRUE(f->CheckBox()->GetFont()->ToQFont() == font);
    EXPECT_TRUE(f->Buttons()[0]->GetFont()->ToQFont() == font);
}

TEST(MessageDialog, BuiltFormKeepsItsButtonsInsideForOneToSevenCaptions)
{
    // Real forms with one to seven long captions. Each button's bounds must lie inside the client
    // area, and buttons are named from Button0.
    for (size_t n = 1; n <= 7; ++n) {
        std::unique_ptr<TMessageForm> f(
            client::CreateMessageForm("Text", std::vector<std::string>(n, "Retry the transfer"), ""));
        ASSERT_EQ(f->Buttons().size(), n);
        const QRect client(0, 0, f->ClientWidth(), f->ClientHeight());
        for (e3::Te3_SpeedButton* b : f->Buttons())
            EXPECT_TRUE(client.contains(QRect(b->GetLeft(), b->GetTop(), b->GetWidth(), b->GetHeight())))
                << n << " " << b->GetName();
        EXPECT_EQ(f->Buttons()[0]->GetName(), "Button0");
    }
}

} // namespace

namespace {

// The dialog is made of the engine's own controls, named as the engine's forms
// would name them: the label "Message" (in a borderless, flat scroll box when
// the text is too tall), the check box, and one speed button "Button<i>" with
// Tag i per caption, the cut ones with their full caption as hint.
TEST(MessageDialog, IsBuiltFromTheEngineControls)
{
    // Three hundred lines make the text too tall, so the label goes into a scroll box. The
    // trailing "Tom & Jerry" checks that "&" is shown literally.
    std::string tall;
    for (int i = 0; i < 300; ++i)
        tall += "Line " + std::to_string(i) + "\n";
    tall += "Tom & Jerry";
    const std::string longCaption = "A caption far too long for any button of this dialog at all";
    std::unique_ptr<TMessageForm> f(client::CreateMessageForm(tall, {"OK", "&Cancel", longCaption}, "Again"));
    auto* label = dynamic_cast<e3::Te3_Label*>(f->FindComponent("Message"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label, f->MessageLabel());
    EXPECT_EQ(label->ShownText(), tall) << "the text shows as it is, \"&\" included";
    auto* scroll = dynamic_cast<e3::Te3_ScrollBox*>(label->Parent());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetBorderStyle(), e3::bsNone);
    EXPECT_FALSE(scroll->GetCtl3D());
    EXPECT_EQ(scroll->Parent(), f.get());

    auto* check = dynamic_cast<e3::Te3_CheckBox*>(f->FindComponent("CheckBox"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetText(), "Again");
    EXPECT_FALSE(check->GetChecked());

    ASSERT_EQ(f->Buttons().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto* button = dynamic_cast<e3::Te3_SpeedButton*>(f->FindComponent("Button" + std::to_string(i)));
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->GetTag(), i);
        EXPECT_EQ(button->Parent(), f.get());
    }
    // The "&Cancel" caption at index 1 makes Button1 the cancel button.
    EXPECT_EQ(f->CancelButton(), f->FindComponent("Button1"));
    const e3::Te3_SpeedButton* cut = f->Buttons()[2];
    EXPECT_EQ(cut->GetHint(), longCaption);
    EXPECT_TRUE(cut->GetShowHint());
    EXPECT_EQ(cut->GetText().substr(cut->GetText().size() - 3), "...");

    // Any other sender of a click gives -1.
    f->ButtonClick(f->Buttons()[2]);
    EXPECT_EQ(f->ResultIndex(), 2);
    // A click reported with the check box as sender resets the earlier result of 2 to -1.
    f->ButtonClick(check);
    EXPECT_EQ(f->ResultIndex(), -1);
}

} // namespace
