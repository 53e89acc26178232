#include "../../TestContainer.h"
#include "support/RecordingFeedback.h"
#include "e3/dates/DateEdit.h"
#include "e3/dates/Calendar.h"
#include "framework/Strings.h"
#include "u3/StrLib.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using e3::Te3_DateEdit;
using e3test::OrdinalByName;
using e3test::TextByName;
using e3test::WriteByName;

using e3test::RecordingFeedback;

// Puts a short date format in the system's place while it lives.
struct InstalledShortFormat {
    explicit InstalledShortFormat(const char* format) { e3::SetDateEditShortFormat(format); }
    ~InstalledShortFormat() { e3::SetDateEditShortFormat({}); }
};

// The edit in a shown, active window beside a field to leave to; today is
// 11 December 2026, and the system writes its short dates "dd/MM/yyyy".
class DateEditTest : public ::testing::Test {
protected:
    DateEditTest()
    {
        e3::SetDateEditClock([] { return u3::EncodeDate(2026, 12, 11); });
        window.resize(300, 100);
        other = new QLineEdit(&window);
        other->move(0, 50);
        edit.SetParent(&host);
        edit.LineEdit()->setParent(&window);
        edit.LineEdit()->show();
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
        edit.OnChange = [this](fw::TObject*) { ++changes; };
    }
    ~DateEditTest() override { e3::SetDateEditClock({}); }

    QLineEdit* Window() { return edit.LineEdit(); }
    QAction* CalendarButton()
    {
        for (QAction* action : Window()->actions())
            if (action->objectName() == QStringLiteral("calendarButton"))
                return action;
        return nullptr;
    }
    std::string Shown() { return Window()->text().toStdString(); }
    // Clicks the day in the open drop-down calendar.
    void ClickPopupDay(const std::string& day)
    {
        e3::TLocCalendar* grid = edit.PopupCalendar()->Calendar();
        for (int row = 1; row <= 6; ++row)
            for (int col = 0; col < 7; ++col)
                if (grid->CellText(col, row) == day)
                    QTest::mouseClick(grid->Widget(), Qt::LeftButton, {}, grid->CellRect(col, row).center());
    }
    void Enter()
    {
        Window()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    void Leave()
    {
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    void Type(const std::string& keys)
    {
        for (char c : keys)
            QTest::keyClick(Window(), c);
    }
    void Dotted(e3::TDateLanguages language)
    {
        WriteByName(edit, "DefaultFormat", std::string("DD.MM.YYYY"));
        WriteByName(edit, "Language", int64_t(language));
    }

    RecordingFeedback feedback;
    InstalledShortFormat shortFormat {"dd/MM/yyyy"};
    QWidget window;
    QLineEdit* other;
    fw::TWinControl host {nullptr};
    Te3_DateEdit edit {nullptr};
    int changes = 0;
};

TEST_F(DateEditTest, PlaceholdersOfTheLanguages)
{
    Dotted(e3::en);
    EXPECT_EQ(Shown(), "dd.mm.aaaa");
    WriteByName(edit, "Language", int64_t(e3::fr));
    EXPECT_EQ(Shown(), "jj.mm.aaaa");
    WriteByName(edit, "Language", int64_t(e3::de));
    EXPECT_EQ(Shown(), "TT.MM.JJJJ");
    EXPECT_EQ(edit.GetDate(), 0);
}

TEST_F(DateEditTest, TypedDateShowsInTheDisplayFormAndBack)
{
    Dotted(e3::de);
    Enter();
    EXPECT_EQ(Shown(), "__.__.____");
    Type("05032024");
    EXPECT_EQ(Shown(), "05.03.2024");
    Leave();
    EXPECT_EQ(Shown(), "5. M\u00e4rz 2024");
    EXPECT_EQ(TextByName(edit, "_Date"), "05.03.2024");
    Enter();
    EXPECT_EQ(Shown(), "05.03.2024");
    EXPECT_GT(changes, 0);
}

TEST_F(DateEditTest, ImpossibleDigitsAreRefused)
{
    Dotted(e3::en);
    Enter();
    Type("4"); // no day starts with 4
    EXPECT_EQ(Shown(), "__.__.____");
    Type("3100"); // 31, a month beginning with 0, then no month 00
    EXPECT_EQ(Shown(), "31.0_.____");
    Type("4"); // April has 30 days
    EXPECT_EQ(Shown(), "30.04.____");
}

// Pasting into the fixed formats, by key or by the Edit menu, takes the
// clipboard's digits one by one under the typing rules; Ctrl+X cuts the
// selection and leaves its places empty.
TEST_F(DateEditTest, PastedDigitsGoThroughTheTypingRules)
{
    Dotted(e3::en);
    const struct {
        const char* clipboard;
        const char* before; // the edit's text, the caret at 0 and nothing selected
        const char* after;
    } cases[] = {
        {"17.05.2024", "__.__.____", "17.05.2024"},
        {"2024-05-17 hello", "__.__.____", "20.05.17__"}, // 2 and 4 start no month
        {"hello", "__.__.____", "__.__.____"},
        {"4", "__.__.____", "__.__.____"}, // no day starts with 4
        {"0903", "__.__.2024", "09.03.2024"},
    };
    const std::function<void()> paths[] = {
        [this] { QTest::keyClick(Window(), Qt::Key_V, Qt::ControlModifier); },
        [this] { QTest::keyClick(Window(), Qt::Key_Insert, Qt::ShiftModifier); },
        [this] { edit.EditPaste(); },
    };
    Enter();
    for (const auto& paste : paths) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.clipboard) + " into " + c.before + " by path " + std::to_string(&paste - paths));
            Window()->setText(c.before);
            Window()->setCursorPosition(0);
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
            paste();
            EXPECT_EQ(Shown(), c.after);
        }
    }
    // Over a selection of several places: they are emptied first.
    Window()->setText("17.05.2024");
    Window()->setSelection(6, 4);
    QGuiApplication::clipboard()->setText(QStringLiteral("1999"));
    QTest::keyClick(Window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Shown(), "17.05.1999");

    Window()->setSelection(0, 5);
    QTest::keyClick(Window(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "17.05");
    EXPECT_EQ(Shown(), "__.__.1999");
    Leave();
}

// A digit typed over a selection of several places replaces the selection:
// the selected places are emptied first, as Delete would empty them.
TEST_F(DateEditTest, DigitTypedOverASelectionReplacesIt)
{
    Dotted(e3::en);
    WriteByName(edit, "_Date", std::string("25.12.2024"));
    Enter();
    EXPECT_EQ(Shown(), "25.12.2024");
    const struct {
        int start, length;
        char digit;
        const char* shown;
    } cases[] = {
        {0, 10, '3', "3_.__.____"}, // all of it
        {3, 7, '0', "25.0_.____"},  // month and year
        {6, 4, '1', "25.12.1___"},  // the year
        {0, 10, '4', "25.12.2024"}, // refused: no day begins with 4, nothing is emptied
        {3, 2, '1', "25.1_.2024"},  // the month, not just its first digit
    };
    for (const auto& c : cases) {
        Window()->setText("25.12.2024");
        Window()->setSelection(c.start, c.length);
        Type(std::string(1, c.digit));
        EXPECT_EQ(Shown(), c.shown) << c.start << "+" << c.length << " " << c.digit;
    }
    // What is left half typed is no date: without ErrMsg it is dropped.
    Window()->setText("25.12.2024");
    Window()->selectAll();
    Type("1");
    Leave();
    EXPECT_EQ(Shown(), "dd.mm.aaaa");
}

TEST_F(DateEditTest, LanguageChangeKeepsTheDate)
{
    // The display form used to be read back in the new language, which lost
    // the date.
    Dotted(e3::de);
    WriteByName(edit, "_Date", std::string("05.03.2024"));
    EXPECT_EQ(Shown(), "5. M\u00e4rz 2024");
    WriteByName(edit, "Language", int64_t(e3::en));
    EXPECT_EQ(Shown(), "5 March 2024");
    WriteByName(edit, "Language", int64_t(e3::pt));
    EXPECT_EQ(Shown(), "5. Mar 2024");
    EXPECT_EQ(TextByName(edit, "_Date"), "05.03.2024");
}

TEST_F(DateEditTest, ImpossibleDateWithAndWithoutErrMsg)
{
    Dotted(e3::en);
    WriteByName(edit, "ErrMsg", std::string("No such day"));
    Enter();
    Window()->setText("31.02.2024");
    Leave();
    EXPECT_EQ(feedback.boxes, std::vector<std::string>({"Error|No such day"}));
    EXPECT_EQ(Shown(), "31.02.2024");
    EXPECT_TRUE(Window()->hasFocus());
    EXPECT_FALSE(edit.CheckDate(false)); // the client form asks this before a command

    WriteByName(edit, "ErrMsg", std::string());
    Leave();
    EXPECT_EQ(Shown(), "dd.mm.aaaa");
    EXPECT_EQ(edit.GetDate(), 0);
    WriteByName(edit, "DefaultToday", true);
    Enter();
    Window()->setText("31.02.2024");
    Leave();
    EXPECT_EQ(Shown(), "11 December 2026");
}

TEST_F(DateEditTest, IsoFormatCompletesTheDay)
{
    WriteByName(edit, "DefaultFormat", std::string("YYYY-MM-DD"));
    EXPECT_EQ(Shown(), "YYYY-MM-DD");
    Enter();
    EXPECT_EQ(Shown(), "____-__-__");
    Type("202402");
    Leave();
    EXPECT_EQ(Shown(), "2024-02-29");
    WriteByName(edit, "LastDay", true);
    Enter();
    Window()->setText("2024-02-10");
    Leave();
    EXPECT_EQ(Shown(), "2024-02-29");
}

TEST_F(DateEditTest, CalendarHintsStayFour)
{
    WriteByName(edit, "Language", int64_t(e3::de));
    WriteByName(edit, "Language", int64_t(e3::de));
    ASSERT_EQ(edit.CalendarHints().size(), 4u);
    EXPECT_EQ(edit.CalendarHints()[0], "Vorhergehendes Jahr");
}

TEST_F(DateEditTest, CalendarHintsAreAListTheCalendarFollows)
{
    e3::TPopupCalendar* popup = edit.PopupCalendar();
    WriteByName(edit, "Language", int64_t(e3::en));
    auto* hints = dynamic_cast<fw::TStrings*>(std::get<fw::TObject*>(e3test::ReadByName(edit, "CalendarHints")));
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->GetText(), "Previous Year\r\nPrevious Month\r\nNext Month\r\nNext Year\r\n");
    // Written through the list: the open calendar takes the new hints at
    // once; an empty entry leaves its button's hint as it was.
    hints->SetText("Back a year\n\nOn a month\nOn a year");
    const std::vector<std::string> expected {"Back a year", "Previous Month", "On a month", "On a year"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(popup->ButtonHint(i), expected[static_cast<std::size_t>(i)]) << i;
    // The system's language leaves the list alone; a named one writes its four.
    WriteByName(edit, "Language", int64_t(e3::sys));
    EXPECT_EQ(edit.CalendarHints().size(), 4u);
    EXPECT_EQ(edit.CalendarHints()[0], "Back a year");
    WriteByName(edit, "Language", int64_t(e3::de));
    EXPECT_EQ(popup->ButtonHint(1), "Vorhergehender Monat");
    EXPECT_EQ(hints->GetCount(), 4);
}

TEST_F(DateEditTest, CalendarButtonAndTheAcceptedDate)
{
    // The date dialog moves one day on and is confirmed, or is cancelled;
    // OnAcceptDate sees the chosen day and may change or refuse it.
    const struct {
        const char* name;
        bool confirm;
        bool handler;
        const char* replyDate; // what the handler makes of the date, or nothing
        bool replyAccept;
        const char* shown;
        const char* log;
    } cases[] = {
        {"no handler", true, false, nullptr, true, "06.03.2024", "button dialog"},
        {"accepted as chosen", true, true, nullptr, true, "06.03.2024", "button dialog accept:06.03.2024"},
        {"changed by the handler", true, true, "01.01.2025", true, "01.01.2025", "button dialog accept:06.03.2024"},
        {"refused", true, true, nullptr, false, "05.03.2024", "button dialog accept:06.03.2024"},
        {"cancelled", false, true, "01.01.2025", true, "05.03.2024", "button dialog"},
    };
    WriteByName(edit, "DefaultFormat", std::string("DD.MM.YYYY"));
    WriteByName(edit, "Language", int64_t(e3::en));
    WriteByName(edit, "CalendarStyle", int64_t(e3::csDialog));
    QAction* button = CalendarButton();
    ASSERT_NE(button, nullptr);

    for (const auto& c : cases) {
        WriteByName(edit, "_Date", std::string("05.03.2024"));
        std::string log;
        edit.OnButtonClick = [&](fw::TObject* sender) {
            EXPECT_EQ(sender, &edit);
            log += "button";
        };
        edit.OnAcceptDate = nullptr;
        if (c.handler)
            edit.OnAcceptDate = [&](fw::TObject* sender, u3::TDateTime& date, bool& accept) {
                EXPECT_EQ(sender, &edit);
                log += " accept:" + u3::DateToDottedText(date);
                if (c.replyDate)
                    date = u3::DottedTextToDate(c.replyDate);
                accept = c.replyAccept;
            };
        QTimer::singleShot(0, [&] {
            for (fw::TCustomForm* form : fw::TCustomForm::AllForms())
                if (auto* dialog = dynamic_cast<e3::TSelectDateDlg*>(form)) {
                    log += " dialog";
                    QTest::keyClick(dialog->Calendar()->Widget(), Qt::Key_Right);
                    if (c.confirm)
                        dialog->OkButton()->click();
                    else
                        dialog->CancelButton()->click();
                }
        });
        button->trigger();
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(TextByName(edit, "_Date"), c.shown) << c.name;
    }

    // A day clicked in the drop-down calendar passes OnAcceptDate too.
    WriteByName(edit, "CalendarStyle", int64_t(e3::csPopup));
    std::string seen;
    bool acceptPopup = true;
    edit.OnButtonClick = nullptr;
    edit.OnAcceptDate = [&](fw::TObject*, u3::TDateTime& date, bool& accept) {
        seen = u3::DateToDottedText(date);
        date += 1;
        accept = acceptPopup;
    };
    for (const bool acceptIt : {true, false}) {
        acceptPopup = acceptIt;
        WriteByName(edit, "_Date", std::string("05.03.2024"));
        button->trigger();
        ASSERT_TRUE(edit.PopupCalendar()->IsOpen());
        ClickPopupDay("20");
        EXPECT_FALSE(edit.PopupCalendar()->IsOpen());
        EXPECT_EQ(seen, "20.03.2024");
        EXPECT_EQ(TextByName(edit, "_Date"), acceptIt ? "21.03.2024" : "05.03.2024");
    }

    // Alt+Down works the button from the keyboard, or the key set in ClickKey;
    // ClickKey 0 leaves the keys to the edit.
    int clicks = 0;
    edit.OnButtonClick = [&](fw::TObject*) { ++clicks; };
    edit.OnAcceptDate = nullptr;
    const auto pressCancelled = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
        QTimer::singleShot(0, [] {
            for (fw::TCustomForm* form : fw::TCustomForm::AllForms())
                if (auto* dialog = dynamic_cast<e3::TSelectDateDlg*>(form))
                    dialog->CancelButton()->click();
        });
        QTest::keyClick(Window(), key, mods);
        // A key that opened no dialog leaves the timer for the next round.
        QCoreApplication::processEvents();
    };
    pressCancelled(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    WriteByName(edit, "ClickKey", int64_t {0x4000 | 0x71}); // Ctrl+F2
    pressCancelled(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    pressCancelled(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);
    WriteByName(edit, "ClickKey", int64_t {0});
    pressCancelled(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);

    WriteByName(edit, "ButtonHint", std::string("Pick a day"));
    EXPECT_EQ(button->toolTip(), "Pick a day");
}

// The engine's glyph replaces the calendar button's arrow: the first of
// NumGlyphs images side by side; an empty glyph brings the arrow back.
TEST_F(DateEditTest, CalendarButtonShowsTheFirstImageOfItsGlyph)
{
    QAction* button = CalendarButton();
    ASSERT_NE(button, nullptr);
    const auto centre = [&] { return button->icon().pixmap(8, 8).toImage().pixelColor(4, 4); };
    const QColor arrow = centre();

    QImage glyph(16, 8, QImage::Format_ARGB32);
    glyph.fill(Qt::blue);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            glyph.setPixelColor(x, y, Qt::red);
    WriteByName(edit, "NumGlyphs", int64_t {2});
    edit.AssignGlyph(glyph);
    EXPECT_EQ(centre(), QColor(Qt::red));
    WriteByName(edit, "NumGlyphs", int64_t {1});
    EXPECT_EQ(button->icon().pixmap(16, 8).toImage().pixelColor(12, 4), QColor(Qt::blue)) << "the whole glyph";
    edit.AssignGlyph(QImage());
    EXPECT_EQ(centre(), arrow);
}

// The drop-down calendar opens under the edit from its left edge, or ending at
// its right edge, in the popup colour.
TEST_F(DateEditTest, DropDownCalendarAlignmentAndColour)
{
    QAction* button = CalendarButton();
    ASSERT_NE(button, nullptr);
    WriteByName(edit, "PopupColor", int64_t {0x00FFFF}); // yellow
    // Shown once first: a window's first showing may still settle its frame.
    button->trigger();
    edit.PopupCalendar()->ClosePopup();
    std::vector<QPoint> opened;
    for (const auto align : {e3::epaRight, e3::epaLeft}) {
        WriteByName(edit, "PopupAlign", int64_t(align));
        button->trigger();
        e3::TPopupCalendar* popup = edit.PopupCalendar();
        ASSERT_TRUE(popup->IsOpen());
        opened.push_back(popup->Widget()->pos());
        EXPECT_EQ(popup->Widget()->palette().color(popup->Widget()->backgroundRole()), QColor(Qt::yellow));
        popup->ClosePopup();
    }
    // Under the edit both times; moved left by what the calendar is wider.
    const int wider = edit.PopupCalendar()->Widget()->width() - Window()->width();
    ASSERT_GT(wider, 0);
    EXPECT_EQ(opened[1], opened[0] - QPoint(wider, 0));
}

} // namespace

namespace {

TEST_F(DateEditTest, WithoutDirectInputOnlyTheCalendarSetsTheDate)
{
    Dotted(e3::en);
    WriteByName(edit, "_Date", std::string("05.03.2024"));
    WriteByName(edit, "DirectInput", false);
    Enter();
    ASSERT_EQ(Shown(), "05.03.2024");
    QGuiApplication::clipboard()->setText(QStringLiteral("11.11.2011"));
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {
        {"a digit", Qt::Key_1, {}},
        {"Backspace", Qt::Key_Backspace, {}},
        {"Delete", Qt::Key_Delete, {}},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        Window()->setCursorPosition(1);
        Window()->selectAll();
        QTest::keyClick(Window(), c.key, c.mods);
        EXPECT_EQ(Shown(), "05.03.2024") << c.what;
    }
    // Moving and copying still work; the Edit menu sees a read-only edit and
    // its changing commands do nothing.
    Window()->setCursorPosition(0);
    QTest::keyClick(Window(), Qt::Key_End);
    EXPECT_EQ(Window()->cursorPosition(), 10);
    QTest::keyClick(Window(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(Window(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "05.03.2024");
    QGuiApplication::clipboard()->setText(QStringLiteral("11.11.2011"));
    EXPECT_TRUE(edit.GetEditState().readOnly);
    EXPECT_FALSE(edit.GetReadOnly());
    edit.EditPaste();
    edit.EditCut();
    edit.EditClear();
    EXPECT_EQ(Shown(), "05.03.2024");

    // The calendar button still brings a date.
    WriteByName(edit, "CalendarStyle", int64_t(e3::csPopup));
    CalendarButton()->trigger();
    ASSERT_TRUE(edit.PopupCalendar()->IsOpen());
    ClickPopupDay("20");
    EXPECT_EQ(TextByName(edit, "_Date"), "20.03.2024");

    // With direct input back, typing works again.
    WriteByName(edit, "DirectInput", true);
    EXPECT_FALSE(edit.GetEditState().readOnly);
    Window()->setCursorPosition(0);
    Type("1");
    EXPECT_EQ(Shown(), "10.03.2024");
}

} // namespace

namespace {

// Every format but the two fixed ones edits digits in the system's order and
// separator; the system's short format here is one the test installs.
TEST_F(DateEditTest, SystemFormatsGiveTheEditFormatAndMask)
{
    EXPECT_EQ(edit.GetDefaultFormat(), "dd.mm.aaaa");
    const struct {
        const char* shortFormat;
        const char* editFormat;
        const char* mask;
        const char* empty;
        const char* march5;
    } cases[] = {
        {"dd/MM/yyyy", "DD/MM/YYYY", "!99/99/9999;1; ", "  /  /    ", "05/03/2024"},
        {"M/d/yy", "MM/DD/YY", "!99/99/99;1; ", "  /  /  ", "03/05/24"},
        {"d MMM yyyy", "DD/MM/YYYY", "!99/99/9999;1; ", "  /  /    ", "05/03/2024"},
        {"yyyy. MM. dd.", "YYYY.MM.DD", "!9999.99.99;1; ", "    .  .  ", "2024.03.05"},
        // The fixed formats' texts, reached from the system: none of their
        // placeholders, display forms or completions.
        {"dd.MM.yyyy", "DD.MM.YYYY", "!99.99.9999;1; ", "  .  .    ", "05.03.2024"},
        {"yyyy-MM-dd", "YYYY-MM-DD", "!9999-99-99;1; ", "    -  -  ", "2024-03-05"},
    };
    for (const auto& c : cases) {
        WriteByName(edit, "_Date", std::string());
        e3::SetDateEditShortFormat(c.shortFormat);
        edit.ApplyFormat();
        EXPECT_EQ(edit.DateFormat(), c.editFormat) << c.shortFormat;
        EXPECT_EQ(TextByName(edit, "EditMask"), c.mask) << c.shortFormat;
        EXPECT_EQ(Shown(), c.empty) << c.shortFormat;
        Enter();
        Leave();
        EXPECT_EQ(Shown(), c.empty) << c.shortFormat;
        EXPECT_EQ(edit.GetDate(), 0) << c.shortFormat;

        WriteByName(edit, "_Date", std::string("05.03.2024"));
        EXPECT_EQ(Shown(), c.march5) << c.shortFormat;
        Enter();
        Leave();
        EXPECT_EQ(Shown(), c.march5) << c.shortFormat;
        EXPECT_EQ(TextByName(edit, "_Date"), "05.03.2024") << c.shortFormat;
    }

    // A fixed format drops the mask for its own; back in the system's format
    // the date comes along.
    e3::SetDateEditShortFormat("dd/MM/yyyy");
    Dotted(e3::en);
    EXPECT_EQ(TextByName(edit, "EditMask"), "");
    EXPECT_EQ(Shown(), "5 March 2024");
    WriteByName(edit, "DefaultFormat", std::string("dd.mm.aaaa"));
    EXPECT_EQ(TextByName(edit, "EditMask"), "!99/99/9999;1; ");
    EXPECT_EQ(Shown(), "05/03/2024");
}

TEST_F(DateEditTest, BlanksCharFillsTheEmptyPlaces)
{
    EXPECT_EQ(OrdinalByName(edit, "BlanksChar"), ' ');
    EXPECT_EQ(Shown(), "  /  /    ");
    WriteByName(edit, "BlanksChar", int64_t {'_'});
    EXPECT_EQ(Shown(), "__/__/____");
    EXPECT_EQ(TextByName(edit, "EditMask"), "!99/99/9999;1;_");

    // Changing it keeps the date and whether it was modified.
    WriteByName(edit, "_Date", std::string("05.03.2024"));
    edit.SetModified(true);
    changes = 0;
    WriteByName(edit, "BlanksChar", int64_t {'*'});
    EXPECT_EQ(Shown(), "05/03/2024");
    EXPECT_TRUE(edit.GetModified());
    EXPECT_EQ(changes, 0);
    Enter();
    QTest::keyClick(Window(), Qt::Key_End);
    QTest::keyClick(Window(), Qt::Key_Backspace);
    EXPECT_EQ(Shown(), "05/03/202*");
    EXPECT_EQ(edit.GetDate(), 0) << "a half typed date is no date";
    WriteByName(edit, "_Date", std::string());
    EXPECT_EQ(Shown(), "**/**/****");

    const struct {
        int64_t code;
        int64_t taken;
        const char* empty;
    } cases[] = {
        {0, ' ', "  /  /    "}, // below a blank: a blank
        {9, ' ', "  /  /    "},
        {'#', '#', "##/##/####"},
        {0x80, 0x80, "\u20ac\u20ac/\u20ac\u20ac/\u20ac\u20ac\u20ac\u20ac"},   // Windows-1252
        {0x1234, 0x80, "\u20ac\u20ac/\u20ac\u20ac/\u20ac\u20ac\u20ac\u20ac"}, // no character: ignored
    };
    for (const auto& c : cases) {
        WriteByName(edit, "BlanksChar", c.code);
        EXPECT_EQ(OrdinalByName(edit, "BlanksChar"), c.taken) << c.code;
        EXPECT_EQ(Shown(), c.empty) << c.code;
        EXPECT_EQ(edit.GetDate(), 0) << c.code;
    }

    // The fixed formats have their own blanks: a date half typed there stays.
    Leave();
    Dotted(e3::en);
    Enter();
    Type("12");
    WriteByName(edit, "BlanksChar", int64_t {'#'});
    EXPECT_EQ(Shown(), "12.__.____");
    EXPECT_EQ(TextByName(edit, "EditMask"), "");
}

TEST_F(DateEditTest, DigitsTypedIntoTheSystemFormat)
{
    WriteByName(edit, "BlanksChar", int64_t {'_'});
    std::vector<char32_t> heard;
    edit.OnKeyPress = [&](fw::TObject*, char32_t& key) {
        heard.push_back(key);
        if (key == '7')
            key = 0;
        if (key == '8')
            key = '1';
    };
    Enter();
    Type("x3");   // letters have no place; no day or month rule applies
    Type("9/07"); // the separator typed along; 7 is dropped by the handler
    EXPECT_EQ(Shown(), "39/0_/____");
    EXPECT_EQ(edit.GetDate(), 0);
    EXPECT_EQ(heard, (std::vector<char32_t> {'x', '3', '9', '/', '0', '7'}));
    WriteByName(edit, "DefaultToday", true);
    EXPECT_EQ(TextByName(edit, "_Date"), "11.12.2026") << "no date reads as today";

    WriteByName(edit, "DefaultToday", false);
    WriteByName(edit, "_Date", std::string());
    Window()->setCursorPosition(0);
    Type("0503208"); // the handler turns the 8 into a 1
    EXPECT_EQ(Shown(), "05/03/201_");
    Type("9");
    EXPECT_EQ(Shown(), "05/03/2019");
    EXPECT_EQ(TextByName(edit, "_Date"), "05.03.2019");
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(edit.GetModified());
}

TEST_F(DateEditTest, YearDigitsWidenOrNarrowTheSystemsYear)
{
    WriteByName(edit, "_Date", std::string("05.03.2024"));
    const struct {
        const char* shortFormat;
        e3::TYearDigits digits;
        const char* editFormat;
        const char* mask;
        const char* shown;
    } cases[] = {
        {"dd/MM/yyyy", e3::dyTwo, "DD/MM/YY", "!99/99/99;1; ", "05/03/24"},
        {"dd/MM/yyyy", e3::dyFour, "DD/MM/YYYY", "!99/99/9999;1; ", "05/03/2024"},
        {"dd/MM/yyyy", e3::dyDefault, "DD/MM/YYYY", "!99/99/9999;1; ", "05/03/2024"},
        {"M/d/yy", e3::dyDefault, "MM/DD/YY", "!99/99/99;1; ", "03/05/24"},
        {"M/d/yy", e3::dyFour, "MM/DD/YYYY", "!99/99/9999;1; ", "03/05/2024"},
        {"yyyy-MM-dd", e3::dyTwo, "YY-MM-DD", "!99-99-99;1; ", "24-03-05"},
    };
    for (const auto& c : cases) {
        e3::SetDateEditShortFormat(c.shortFormat);
        WriteByName(edit, "YearDigits", int64_t(c.digits));
        edit.ApplyFormat();
        EXPECT_EQ(edit.DateFormat(), c.editFormat) << c.shortFormat << " " << c.digits;
        EXPECT_EQ(TextByName(edit, "EditMask"), c.mask) << c.shortFormat << " " << c.digits;
        EXPECT_EQ(Shown(), c.shown) << c.shortFormat << " " << c.digits;
        // The date stays, also read back from a two-digit year.
        EXPECT_EQ(TextByName(edit, "_Date"), "05.03.2024") << c.shortFormat << " " << c.digits;
    }
    // A two-digit year falls in the century window around today (2026).
    e3::SetDateEditShortFormat("dd/MM/yyyy");
    WriteByName(edit, "YearDigits", int64_t(e3::dyTwo));
    edit.ApplyFormat();
    for (const auto& [typed, date] : {std::pair {"05/03/99", "05.03.1999"},
                                      {"05/03/76", "05.03.1976"},
                                      {"05/03/75", "05.03.2075"},
                                      {"05/03/25", "05.03.2025"}}) {
        WriteByName(edit, "EditText", std::string(typed));
        EXPECT_EQ(TextByName(edit, "_Date"), date) << typed;
    }
    // The fixed formats keep their four digits.
    WriteByName(edit, "DefaultFormat", std::string("YYYY-MM-DD"));
    EXPECT_EQ(edit.DateFormat(), "YYYY-MM-DD");
}

TEST_F(DateEditTest, CheckOnExitRefusesATextThatIsNoDate)
{
    const struct {
        bool check;
        const char* typed;
        bool refused;
        const char* shownAfter;
    } cases[] = {
        {true, "99999999", true, "99/99/9999"},  {true, "31022024", true, "31/02/2024"},
        {true, "0503", true, "05/03/    "}, // half a date is no date either
        {true, "05032024", false, "05/03/2024"}, {true, "", false, "  /  /    "},
        {false, "0503", false, "05/03/    "},
    };
    for (const auto& c : cases) {
        WriteByName(edit, "CheckOnExit", c.check);
        WriteByName(edit, "_Date", std::string());
        feedback.boxes.clear();
        Enter();
        Type(c.typed);
        Leave();
        EXPECT_EQ(feedback.boxes.size(), c.refused ? 1u : 0u) << c.typed;
        if (c.refused) {
            ASSERT_FALSE(feedback.boxes.empty());
            EXPECT_EQ(feedback.boxes[0], std::string("Error|'") + c.shownAfter + "' is not a valid date");
        }
        EXPECT_EQ(Window()->hasFocus(), c.refused) << c.typed;
        EXPECT_EQ(Shown(), c.shownAfter) << c.typed;
        // Emptied, the edit lets the focus go.
        WriteByName(edit, "_Date", std::string());
        Leave();
        EXPECT_FALSE(Window()->hasFocus()) << c.typed;
    }
    // The fixed formats keep their own check on leaving.
    WriteByName(edit, "CheckOnExit", true);
    Dotted(e3::en);
    feedback.boxes.clear();
    Enter();
    Type("0503");
    Leave();
    EXPECT_TRUE(feedback.boxes.empty());
}

} // namespace

namespace {

TEST_F(DateEditTest, GlyphKindChoosesTheButtonsPicture)
{
    QAction* button = CalendarButton();
    ASSERT_NE(button, nullptr);
    const auto picture = [&] { return button->icon().pixmap(12, 12).toImage(); };
    EXPECT_EQ(OrdinalByName(edit, "GlyphKind"), e3::gkDefault);
    const QImage calendar = picture();
    const QImage arrow = Window()->style()->standardIcon(QStyle::SP_ArrowDown).pixmap(12, 12).toImage();

    struct Case {
        e3::TGlyphKind kind;
        bool isCalendar;
        bool isArrow;
    };
    const Case cases[] = {
        {e3::gkDropDown, false, true},
        {e3::gkEllipsis, false, false},
        {e3::gkDefault, true, false},
        {e3::gkCustom, true, false}, // no Glyph: the small calendar
    };
    for (const Case& c : cases) {
        WriteByName(edit, "GlyphKind", int64_t(c.kind));
        EXPECT_EQ(picture() == calendar, c.isCalendar) << c.kind;
        EXPECT_EQ(picture() == arrow, c.isArrow) << c.kind;
    }

    // A Glyph makes the kind custom; another kind drops the Glyph.
    QImage glyph(12, 12, QImage::Format_ARGB32);
    glyph.fill(Qt::red);
    edit.AssignGlyph(glyph);
    EXPECT_EQ(OrdinalByName(edit, "GlyphKind"), e3::gkCustom);
    EXPECT_EQ(picture().pixelColor(6, 6), QColor(Qt::red));
    WriteByName(edit, "GlyphKind", int64_t(e3::gkEllipsis));
    EXPECT_TRUE(edit.GetGlyph()->Empty());
    EXPECT_NE(picture().pixelColor(6, 6), QColor(Qt::red));
    EXPECT_FALSE(picture() == calendar);
}

} // namespace

namespace {

TEST_F(DateEditTest, ButtonWidthSizesTheCalendarButtonAtTheRightEnd)
{
    QToolButton* button = Window()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(OrdinalByName(edit, "ButtonWidth"), 21);
    int clicks = 0;
    edit.OnButtonClick = [&](fw::TObject*) { ++clicks; };
    WriteByName(edit, "CalendarStyle", int64_t(e3::csPopup));
    for (const int width : {21, 40, 7}) {
        WriteByName(edit, "ButtonWidth", int64_t {width});
        for (const int editWidth : {150, 220}) {
            Window()->resize(editWidth, 30);
            EXPECT_EQ(button->width(), width) << width << " " << editWidth;
            EXPECT_LE(button->geometry().right(), editWidth - 1);
            EXPECT_GE(button->geometry().right(), editWidth - 4) << "at the right end";
            EXPECT_EQ(Window()->textMargins().right(), width);
        }
        const int before = clicks;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(clicks, before + 1) << width;
        edit.PopupCalendar()->ClosePopup();
    }
    // No width: no button, and the text runs to the end.
    WriteByName(edit, "ButtonWidth", int64_t {0});
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(Window()->textMargins().right(), 0);
}

// The mandatory marker stands left of the calendar button, which is as wide
// as the edit is high.
TEST_F(DateEditTest, MarkerStandsLeftOfTheCalendarButton)
{
    WriteByName(edit, "MnShow", true);
    const struct {
        bool ctl3D;
        int width, height;
        std::array<QPoint, 3> corners;
    } cases[] = {
        {true, 121, 21, {QPoint(91, 0), QPoint(96, 0), QPoint(96, 5)}},
        {false, 121, 21, {QPoint(93, 1), QPoint(98, 1), QPoint(98, 6)}},
        {true, 200, 30, {QPoint(161, 0), QPoint(166, 0), QPoint(166, 5)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.ctl3D ? " 3D" : " flat"));
        WriteByName(edit, "Ctl3D", c.ctl3D);
        Window()->resize(c.width, c.height);
        EXPECT_EQ(edit.Marker().Corners(), c.corners);
    }
}

// A selection left behind when the window loses the activation is drawn in
// the selection colour only with HideSelection off; a colour set later keeps
// the choice.
TEST_F(DateEditTest, HideSelectionWhenTheWindowIsNotActive)
{
    Enter();
    Type("11122026");
    Window()->selectAll();
    const QColor selection = Window()->palette().color(QPalette::Active, QPalette::Highlight);
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, 30000));
    ASSERT_TRUE(Window()->hasSelectedText());
    const auto selectionPixels = [&] {
        const QImage image = Window()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)) == selection;
        return count;
    };
    EXPECT_EQ(OrdinalByName(edit, "HideSelection"), 1);
    EXPECT_EQ(selectionPixels(), 0);
    WriteByName(edit, "HideSelection", int64_t {0});
    EXPECT_GT(selectionPixels(), 20);
    WriteByName(edit, "Color", int64_t {0x00FFFF});
    EXPECT_GT(selectionPixels(), 20);
    WriteByName(edit, "HideSelection", int64_t {1});
    EXPECT_EQ(selectionPixels(), 0);
}

// AutoSize makes the edit one line of its font high, and keeps it so when the
// font grows; without it the height is the one set.
TEST_F(DateEditTest, AutoSizeFollowsTheFont)
{
    edit.SetBounds(0, 0, 150, 60);
    EXPECT_EQ(edit.GetHeight(), 60);
    WriteByName(edit, "AutoSize", int64_t {1});
    const int oneLine = edit.GetHeight();
    EXPECT_EQ(oneLine, Window()->sizeHint().height());
    EXPECT_LT(oneLine, 60);
    EXPECT_EQ(edit.GetWidth(), 150);
    edit.GetFont()->SetSize(28);
    EXPECT_GT(edit.GetHeight(), oneLine);
    WriteByName(edit, "AutoSize", int64_t {0});
    edit.SetBounds(0, 0, 150, 60);
    edit.GetFont()->SetSize(8);
    EXPECT_EQ(edit.GetHeight(), 60);
}

} // namespace

namespace {

// A DefaultFormat that is a piece of the fixed formats made of whole fields is
// the edit's format: shown, typed and read in it, a lacking day read as the
// first and a lacking year as this one. Pieces that cut a field, and formats
// that are no piece, leave the system's format.
TEST_F(DateEditTest, DefaultFormatOfWholeFieldsIsTheEditFormat)
{
    const struct {
        const char* defaultFormat;
        const char* editFormat;
        const char* mask;
        const char* march5;
        const char* readBack;
        const char* typed;
        const char* typedDate;
    } cases[] = {
        {"MM.YYYY", "MM.YYYY", "!99.9999;1; ", "03.2024", "01.03.2024", "112025", "01.11.2025"},
        {"dd.mm", "DD.MM", "!99.99;1; ", "05.03", "05.03.2026", "2902",
         "30.12.1899"}, // 2026 has no 29 February: no date
        {"YYYY-MM", "YYYY-MM", "!9999-99;1; ", "2024-03", "01.03.2024", "199912", "01.12.1999"},
        {"MM-DD", "MM-DD", "!99-99;1; ", "03-05", "05.03.2026", "1231", "31.12.2026"},
        {"YYYY", "YYYY", "!9999;1; ", "2024", "01.01.2024", "1970", "01.01.1970"},
        {"MM.YY", "MM.YY", "!99.99;1; ", "03.24", "01.03.2024", "0799", "01.07.1999"},
        // Cut fields, or no piece of the fixed formats: the system's format.
        {"D.MM", "DD/MM/YYYY", "!99/99/9999;1; ", "05/03/2024", "05.03.2024", "", ""},
        {"MM/YYYY", "DD/MM/YYYY", "!99/99/9999;1; ", "05/03/2024", "05.03.2024", "", ""},
        {"YYYY YYYY", "DD/MM/YYYY", "!99/99/9999;1; ", "05/03/2024", "05.03.2024", "", ""},
    };
    for (const auto& c : cases) {
        WriteByName(edit, "DefaultFormat", std::string(c.defaultFormat));
        EXPECT_EQ(edit.DateFormat(), c.editFormat) << c.defaultFormat;
        EXPECT_EQ(TextByName(edit, "EditMask"), c.mask) << c.defaultFormat;
        WriteByName(edit, "_Date", std::string("05.03.2024"));
        EXPECT_EQ(Shown(), c.march5) << c.defaultFormat;
        EXPECT_EQ(TextByName(edit, "_Date"), c.readBack) << c.defaultFormat;
        Enter();
        Leave();
        EXPECT_EQ(Shown(), c.march5) << c.defaultFormat;
        if (*c.typed) {
            WriteByName(edit, "_Date", std::string());
            Enter();
            Window()->setCursorPosition(0);
            Type(c.typed);
            EXPECT_EQ(TextByName(edit, "_Date"), c.typedDate) << c.defaultFormat;
            Leave();
        }
        WriteByName(edit, "_Date", std::string());
    }

    // From one piece to another of the same mask the date is written anew.
    WriteByName(edit, "DefaultFormat", std::string("DD.MM"));
    WriteByName(edit, "_Date", std::string("25.12.2026"));
    WriteByName(edit, "DefaultFormat", std::string("MM.YY"));
    EXPECT_EQ(edit.DateFormat(), "MM.YY");
    EXPECT_EQ(Shown(), "12.26");
    EXPECT_EQ(TextByName(edit, "_Date"), "01.12.2026");
    // The system's year digits leave a piece's year alone.
    WriteByName(edit, "DefaultFormat", std::string("MM.YYYY"));
    WriteByName(edit, "YearDigits", int64_t(e3::dyTwo));
    EXPECT_EQ(edit.DateFormat(), "MM.YYYY");
}

} // namespace
