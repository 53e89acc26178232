// Dates typed with real keys through a private X server, as a user types
// them into a field that shows an error text for a day that cannot be: what
// comes after an error, Ctrl+A, a typed separator and a day the year makes
// impossible.
#include "X11Session.h"

#include "../../TestContainer.h"
#include "e3/dates/DateEdit.h"
#include "support/ChildProcess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using e3test::TextByName;
using e3test::WriteByName;

void Xdo(const std::vector<std::string>& args)
{
    std::vector<std::string> command {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(e3test::RunProgram(command).first, 0);
}

// The error comes up as a modal box over the form, which takes the focus
// while it shows, and which the user closes with Enter. There is no window
// manager: the box does what one does for the form when it closes.
class ModalFeedback final : public e3::EditFeedback {
public:
    ModalFeedback() { e3::SetEditFeedback(this); }
    ~ModalFeedback() override { e3::SetEditFeedback(nullptr); }
    void Beep() override {}
    void ShowWarning(const std::string& title, const std::string& text) override
    {
        boxes.push_back(title + "|" + text);
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::Ok);
        QTimer::singleShot(0, &box, [&box] {
            if (!QTest::qWaitFor([&] { return box.isActiveWindow(); }, 30000)) {
                ADD_FAILURE() << "the error box never took the focus";
                box.reject();
                return;
            }
            Xdo({"key", "Return"});
        });
        box.exec();
        // The window manager gives the form back the focus once the box has
        // gone; the program hears of it later, as it does of a real one.
        if (form)
            Xdo({"windowfocus", std::to_string(form->winId())});
    }
    std::vector<std::string> boxes;
    QWidget* form = nullptr;
};

// Counts the key releases the program receives, each once however far it is
// passed up the widgets: the last release of what xdotool sent says that all
// of it has been handled.
class ReleaseCounter final : public QObject {
public:
    ReleaseCounter() { qApp->installEventFilter(this); }
    ~ReleaseCounter() override { qApp->removeEventFilter(this); }
    int releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A release passed up to a parent is the same event again.
            const Seen seen {key, key->timestamp(), key->key()};
            if (!key->isAutoRepeat() && !(seen == last_)) {
                last_ = seen;
                ++releases;
            }
        }
        return false;
    }

private:
    struct Seen {
        const QKeyEvent* event = nullptr;
        quint64 timestamp = 0;
        int key = 0;
        bool operator==(const Seen&) const = default;
    };
    Seen last_;
};

class MouseReleaseCounter final : public QObject {
public:
    MouseReleaseCounter() { qApp->installEventFilter(this); }
    ~MouseReleaseCounter() override { qApp->removeEventFilter(this); }
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType())
            ++releases;
        return false;
    }
};

// The filing date of the demo: DD.MM.YYYY in English with an error text,
// beside a second field that Tab goes to.
class DateKeysX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e3test::X11SkipReason().empty())
            GTEST_SKIP() << "no X server for real key input: " << e3test::X11SkipReason();
        feedback.form = &window;
        window.resize(300, 100);
        other = new QLineEdit(&window);
        other->move(0, 50);
        edit.SetParent(&host);
        edit.LineEdit()->setParent(&window);
        edit.LineEdit()->setGeometry(0, 0, 200, 24);
        edit.LineEdit()->show();
        WriteByName(edit, "DefaultFormat", std::string("DD.MM.YYYY"));
        WriteByName(edit, "Language", int64_t(e3::en));
        WriteByName(edit, "ErrMsg", std::string("Not a valid date"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        Xdo({"windowfocus", "--sync", std::to_string(window.winId())});
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
        // The user clicks into the field, which puts the caret at its start.
        const QPoint at = edit.LineEdit()->mapToGlobal(QPoint(20, edit.LineEdit()->height() / 2));
        // (No --sync: a pointer already there would keep xdotool waiting for a move.)
        Xdo({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
        ASSERT_TRUE(QTest::qWaitFor([this] { return edit.LineEdit()->hasFocus() && clicks.releases > 0; }, 30000));
        QCoreApplication::processEvents();
        ASSERT_EQ(Shown(), "__.__.____");
        ASSERT_EQ(edit.LineEdit()->cursorPosition(), 0);
    }

    // Sends keys and waits until the program has handled the last of the
    // releases they bring.
    void Keys(const std::vector<std::string>& args, int releases)
    {
        const int target = counter.releases + releases;
        Xdo(args);
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter.releases >= target; }, 30000))
            << "the keys did not all arrive";
        QCoreApplication::processEvents();
    }
    void Type(const std::string& text) { Keys({"type", "--delay", "40", text}, static_cast<int>(text.size())); }
    void Tab() { Keys({"key", "Tab"}, 1); }
    std::string Shown() const { return edit.LineEdit()->text().toStdString(); }

    ModalFeedback feedback;
    ReleaseCounter counter;
    MouseReleaseCounter clicks;
    QWidget window;
    QLineEdit* other = nullptr;
    fw::TWinControl host {nullptr};
    e3::Te3_DateEdit edit {nullptr};
};

// A half-typed date brings the error and keeps the user in the field; the
// date typed next is kept when Tab leaves, in the display form.
TEST_F(DateKeysX11, AValidDateTypedAfterTheErrorIsKept)
{
    Type("1205202");
    Tab();
    EXPECT_EQ(feedback.boxes, std::vector<std::string>({"Error|Not a valid date"}));
    EXPECT_TRUE(edit.LineEdit()->hasFocus());
    EXPECT_EQ(Shown(), "12.05.202_");
    Type("17052024");
    EXPECT_EQ(Shown(), "17.05.2024");
    Tab();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(Shown(), "17 May 2024");
    EXPECT_EQ(TextByName(edit, "_Date"), "17.05.2024");
    EXPECT_EQ(feedback.boxes.size(), 1u);
}

// Ctrl+A after the error selects the masked text; the mask stays and the
// digits typed over it make the date.
TEST_F(DateKeysX11, CtrlAAfterTheErrorKeepsTheMask)
{
    Type("1205202");
    Tab();
    ASSERT_EQ(feedback.boxes.size(), 1u);
    Keys({"key", "ctrl+a"}, 2);
    EXPECT_EQ(Shown(), "12.05.202_");
    EXPECT_EQ(edit.LineEdit()->selectedText().toStdString(), "12.05.202_");
    Type("15032024");
    EXPECT_EQ(Shown(), "15.03.2024");
    Tab();
    EXPECT_EQ(Shown(), "15 March 2024");
    EXPECT_EQ(TextByName(edit, "_Date"), "15.03.2024");
}

// Typed with its dots, a month that cannot be loses only its refused digit:
// the dot then goes on to the year, whose digits all stay in it.
TEST_F(DateKeysX11, TypedSeparatorsMoveOnAndNoDigitChangesField)
{
    Type("31.13.2024");
    EXPECT_EQ(Shown(), "31.1_.2024");
    Tab();
    EXPECT_EQ(feedback.boxes, std::vector<std::string>({"Error|Not a valid date"}));
    EXPECT_TRUE(edit.LineEdit()->hasFocus());
    EXPECT_EQ(Shown(), "31.1_.2024");
    // The same with a month that can be.
    Keys({"key", "ctrl+a"}, 2);
    Type("05.12.2024");
    EXPECT_EQ(Shown(), "05.12.2024");
    Tab();
    EXPECT_EQ(TextByName(edit, "_Date"), "05.12.2024");
}

// A day its month cannot hold is never changed into another date behind the
// user's back: the digits stay as typed, the field's own error text comes up
// when Tab leaves, the user stays in the field, and the engine never hears of
// a date the user did not type. The date typed over it is then kept.
class ImpossibleDays : public DateKeysX11, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImpossibleDays, StayAsTypedWithTheErrorText)
{
    std::vector<std::string> heard;
    edit.OnChange = [&](fw::TObject*) { heard.push_back(TextByName(edit, "_Date")); };
    const std::string typed = GetParam();
    Type(typed);
    const std::string shown = typed.substr(0, 2) + "." + typed.substr(2, 2) + "." + typed.substr(4);
    EXPECT_EQ(Shown(), shown);
    Tab();
    EXPECT_EQ(feedback.boxes, std::vector<std::string>({"Error|Not a valid date"}));
    EXPECT_TRUE(edit.LineEdit()->hasFocus());
    EXPECT_EQ(Shown(), shown);
    // While the text was no whole date the engine read no date from it.
    ASSERT_FALSE(heard.empty());
    for (const std::string& date : heard)
        EXPECT_EQ(date, "30.12.1899") << "the engine heard a date while " << shown << " was typed";

    Keys({"key", "ctrl+a"}, 2);
    Type("28022024");
    Tab();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(Shown(), "28 February 2024");
    EXPECT_EQ(TextByName(edit, "_Date"), "28.02.2024");
    EXPECT_EQ(feedback.boxes.size(), 1u);
}

// 31 February in a common and in a leap year (once turned into 29.02.2024, a
// real date, without a word), 31 April, 30 February.
INSTANTIATE_TEST_SUITE_P(DateKeysX11, ImpossibleDays,
                         ::testing::Values("31022023", "31022024", "31042024", "30022024"));

// Typing a day over a date whose month cannot hold it keeps that month: the
// check reports the date instead.
TEST_F(DateKeysX11, ADayTypedOverAMonthKeepsTheMonth)
{
    Type("15022024");
    Keys({"key", "Home"}, 1);
    Type("31");
    EXPECT_EQ(Shown(), "31.02.2024");
    Tab();
    EXPECT_EQ(feedback.boxes, std::vector<std::string>({"Error|Not a valid date"}));
    EXPECT_EQ(Shown(), "31.02.2024");
}

} // namespace
