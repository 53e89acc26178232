/*
 * Drives the calendar widgets through Qt: the TRxCalendar grid, the TPopupCalendar drop-down, and
 * the TSelectDateDlg dialog reached through e3::SelectDate. The fixture pins the date edit clock
 * to 15 March 2024, so today, an empty date and GoToToday all land there. Clicks go to the centres
 * of CellRect, keys go through QTest, and dates are compared as dotted text. SelectDate runs its
 * dialog modally, so those tests queue their keys and clicks on a zero-delay timer that finds the
 * dialog among the open forms.
 */
#include "e3/dates/Calendar.h"
#include "e3/dates/DateEdit.h"
#include "u3/StrLib.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Dates are compared as dd.mm.yyyy text, so a failure prints a readable date.
std::string Dotted(u3::TDateTime date)
{
    return u3::DateToDottedText(date);
}

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        e3::SetDateEditClock([] { return u3::EncodeDate(2024, 3, 15); });
    }
    void TearDown() override { e3::SetDateEditClock(nullptr); }
};

// Row 0 holds the day names, starting at the start-of-week day, so with Wednesday first, column 6
// is Tuesday. CalendarTitle writes the year with four digits, 987 as 0987.
TEST_F(CalendarTest, DayNamesAndTitlesComeFromTheLanguageTables)
{
    e3::TRxCalendar calendar(nullptr);
    EXPECT_EQ(Dotted(calendar.GetCalendarDate()), "15.03.2024") << "starts on today";
    EXPECT_EQ(calendar.GetStartOfWeek(), e3::Mon);
    calendar.SetLang("de");
    calendar.SetStartOfWeek(e3::Sun);
    const std::vector<std::string> german {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."};
    for (int col = 0; col < 7; ++col)
        EXPECT_EQ(calendar.CellText(col, 0), german[static_cast<size_t>(col)]);
    calendar.SetStartOfWeek(e3::Wed);
    EXPECT_EQ(calendar.CellText(0, 0), "Mi.");
    EXPECT_EQ(calendar.CellText(6, 0), "Di.");

    EXPECT_EQ(e3::CalendarTitle(3, 2024, "de"), "M\u00e4rz, 2024");
    EXPECT_EQ(e3::CalendarTitle(3, 2024, "pt"), "Mar\u00e7o, 2024");
    EXPECT_EQ(e3::CalendarTitle(12, 987, "en"), "December, 0987");
}

// CellDay and SelectedCell use columns 0 to 6 and day rows 1 to 6. For 30 September 2024 with
// Monday first, day 1 sits at offset 6 and day 30 at 6 + 29 = 35, which is row 1 + 35 / 7 = 6,
// column 35 % 7 = 0. With Sunday first the offset is 29, giving row 5, column 1.
TEST_F(CalendarTest, GridPlacesDaysAndTheSelection)
{
    e3::TRxCalendar calendar(nullptr);
    // September 2024 begins on a Sunday: with Monday first, day 1 stands in the
    // last column of the first day row.
    calendar.SetCalendarDate(u3::EncodeDate(2024, 9, 1));
    EXPECT_EQ(calendar.CellDay(6, 1), 1);
    EXPECT_EQ(calendar.CellText(0, 1), "");
    EXPECT_EQ(calendar.SelectedCell(), QPoint(6, 1));
    calendar.SetDay(30);
    EXPECT_EQ(calendar.SelectedCell(), QPoint(0, 6));
    EXPECT_EQ(calendar.CellText(0, 6), "30");
    calendar.SetStartOfWeek(e3::Sun);
    EXPECT_EQ(calendar.SelectedCell(), QPoint(1, 5));
    EXPECT_EQ(calendar.CellDay(0, 1), 1);

    // Weekends by weekday, wherever the week starts.
    calendar.SetWeekends(e3::DaySet(e3::Sat) | e3::DaySet(e3::Sun));
    EXPECT_TRUE(calendar.IsWeekendColumn(0));
    EXPECT_TRUE(calendar.IsWeekendColumn(6));
    EXPECT_FALSE(calendar.IsWeekendColumn(1));
    calendar.SetStartOfWeek(e3::Mon);
    EXPECT_TRUE(calendar.IsWeekendColumn(5));
    EXPECT_FALSE(calendar.IsWeekendColumn(0));

    // Cell sizes share the client area less the grid lines.
    calendar.SetBounds(0, 0, 223, 120);
    EXPECT_EQ(calendar.CellRect(0, 0), QRect(0, 0, 31, 16));
    EXPECT_EQ(calendar.CellRect(6, 6), QRect(192, 102, 31, 16));
}

// Out-of-range months, days and years are refused with no change, and day 29 in February 2023 is
// refused rather than cut. Moving the month or year cuts the day to the new month's last day, so
// 31 January 2024 becomes 29 February. OnChange must fire once for each step that moves the date
// and not at all otherwise.
TEST_F(CalendarTest, SettersAndNavigation)
{
    e3::TRxCalendar calendar(nullptr);
    int changes = 0;
    calendar.OnChange = [&](fw::TObject*) { ++changes; };
    const struct {
        const char* from;
        std::function<void(e3::TRxCalendar&)> step;
        const char* to;
    } cases[] = {
        {"15.05.2024", [](auto& c) { c.SetMonth(0); }, "15.05.2024"},
        {"31.05.2024", [](auto& c) { c.SetMonth(13); }, "31.05.2024"},
        {"31.05.2024", [](auto& c) { c.SetMonth(2); }, "29.02.2024"},
        {"10.02.2023", [](auto& c) { c.SetDay(29); }, "10.02.2023"},
        {"10.02.2023", [](auto& c) { c.SetDay(0); }, "10.02.2023"},
        {"10.02.2023", [](auto& c) { c.SetDay(28); }, "28.02.2023"},
        {"10.02.2023", [](auto& c) { c.SetYear(0); }, "10.02.2023"},
        {"29.02.2024", [](auto& c) { c.SetYear(2025); }, "28.02.2025"},
        {"29.02.2024", [](auto& c) { c.PrevYear(); }, "28.02.2023"},
        {"29.02.2024", [](auto& c) { c.NextYear(); }, "28.02.2025"},
        {"31.01.2024", [](auto& c) { c.NextMonth(); }, "29.02.2024"},
        {"31.01.2023", [](auto& c) { c.NextMonth(); }, "28.02.2023"},
        {"31.03.2024", [](auto& c) { c.PrevMonth(); }, "29.02.2024"},
        {"15.12.2024", [](auto& c) { c.NextMonth(); }, "15.01.2025"},
        {"15.01.2024", [](auto& c) { c.PrevMonth(); }, "15.12.2023"},
        {"01.03.2024", [](auto& c) { c.PrevDay(); }, "29.02.2024"},
        {"31.12.2023", [](auto& c) { c.NextDay(); }, "01.01.2024"},
        {"01.01.2000", [](auto& c) { c.GoToToday(); }, "15.03.2024"},
    };
    for (const auto& c : cases) {
        calendar.SetCalendarDate(u3::DottedTextToDate(c.from));
        changes = 0;
        c.step(calendar);
        EXPECT_EQ(Dotted(calendar.GetCalendarDate()), c.to) << c.from;
        EXPECT_EQ(changes, std::string(c.from) == c.to ? 0 : 1) << c.from;
    }
    EXPECT_FALSE(calendar.GetUseCurrentDate());
}

// The grid is shown and exposed first so the clicks reach it. With Monday first, September 2024
// starts at offset 6, so cell (0, 5) holds (5 − 1) × 7 + 0 − 6 + 1 = 23 and cell (1, 2) holds 3.
// Empty cells, the header and a read-only grid leave the date alone. Left, Right and the keypad
// minus and plus move one day across month ends, a plain minus does nothing, and T goes to today.
TEST_F(CalendarTest, MouseAndKeysInTheGrid)
{
    e3::TRxCalendar calendar(nullptr);
    calendar.SetBounds(0, 0, 223, 120);
    calendar.Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar.Widget(), 30000));
    calendar.SetCalendarDate(u3::EncodeDate(2024, 9, 10));
    QWidget* grid = calendar.Widget();
    const auto click = [&](int col, int row) {
        QTest::mouseClick(grid, Qt::LeftButton, {}, calendar.CellRect(col, row).center());
    };
    click(0, 5); // Monday 23 September
    EXPECT_EQ(Dotted(calendar.GetCalendarDate()), "23.09.2024");
    click(0, 1); // empty
    click(3, 0); // the header
    EXPECT_EQ(Dotted(calendar.GetCalendarDate()), "23.09.2024");
    calendar.SetReadOnly(true);
    click(1, 2);
    EXPECT_EQ(Dotted(calendar.GetCalendarDate()), "23.09.2024");
    calendar.SetReadOnly(false);
    click(1, 2);
    EXPECT_EQ(Dotted(calendar.GetCalendarDate()), "03.09.2024");

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* to;
    } keys[] = {
        {Qt::Key_Left, Qt::NoModifier, "02.09.2024"},      {Qt::Key_Left, Qt::NoModifier, "01.09.2024"},
        {Qt::Key_Left, Qt::NoModifier, "31.08.2024"},      {Qt::Key_Right, Qt::NoModifier, "01.09.2024"},
        {Qt::Key_Minus, Qt::KeypadModifier, "31.08.2024"}, {Qt::Key_Plus, Qt::KeypadModifier, "01.09.2024"},
        {Qt::Key_Minus, Qt::NoModifier, "01.09.2024"},     {Qt::Key_T, Qt::NoModifier, "15.03.2024"},
    };
    for (const auto& k : keys) {
        QTest::keyClick(grid, k.key, k.modifiers);
        EXPECT_EQ(Dotted(calendar.GetCalendarDate()), k.to) << k.key;
    }
}

// Setup takes five button hints; an empty one keeps the default, which ends in "|" while the
// tooltip shows only the text before it. Opening with date 0 shows today. PageDown moves a month
// forward, Ctrl+PageUp a year back and button 3 a year forward, and other keys reach the grid.
// With Sunday first, April 2024 starts at offset 1: the empty cell (0, 1) keeps the popup open,
// while cell (3, 2), day 7 + 3 − 1 + 1 = 10, closes it and reports the date.
TEST_F(CalendarTest, PopupTitleHintsKeysAndChoice)
{
    e3::TPopupCalendar popup(nullptr);
    EXPECT_GE(popup.GetWidth(), 180);
    EXPECT_GE(popup.GetHeight(), 120);
    EXPECT_FALSE(popup.Calendar()->Widget()->focusPolicy() & Qt::TabFocus);
    popup.Setup(e3::Sun, fw::clBlue, e3::DaySet(e3::Sat), "de", {"Voriges Jahr", "", "N\u00e4chster Monat", "X", "Y"});
    EXPECT_EQ(popup.ButtonHint(0), "Voriges Jahr");
    EXPECT_EQ(popup.ButtonHint(1), "Previous Month|") << "an empty hint keeps the default";
    EXPECT_EQ(popup.ButtonHint(3), "X");
    EXPECT_EQ(popup.Button(1)->toolTip().toStdString(), "Previous Month");
    EXPECT_EQ(popup.Calendar()->GetLang(), "de");
    EXPECT_EQ(popup.Calendar()->GetStartOfWeek(), e3::Sun);

    popup.Popup(QPoint(10, 10), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.Widget(), 30000));
    EXPECT_EQ(popup.Title(), "M\u00e4rz, 2024") << "opens on today";
    QTest::keyClick(popup.Widget(), Qt::Key_PageDown);
    EXPECT_EQ(popup.Title(), "April, 2024");
    QTest::keyClick(popup.Widget(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(popup.Title(), "April, 2023");
    QTest::keyClick(popup.Widget(), Qt::Key_Left);
    EXPECT_EQ(Dotted(popup.Calendar()->GetCalendarDate()), "14.04.2023") << "other keys reach the grid";
    popup.Button(3)->click();
    EXPECT_EQ(popup.Title(), "April, 2024");

    u3::TDateTime chosen = 0;
    popup.OnDateChosen = [&](u3::TDateTime date) { chosen = date; };
    e3::TLocCalendar* grid = popup.Calendar();
    QTest::mouseClick(grid->Widget(), Qt::LeftButton, {}, grid->CellRect(0, 1).center()); // empty cell
    EXPECT_TRUE(popup.IsOpen());
    EXPECT_EQ(chosen, 0);
    QTest::mouseClick(grid->Widget(), Qt::LeftButton, {}, grid->CellRect(3, 2).center());
    EXPECT_FALSE(popup.IsOpen());
    EXPECT_EQ(Dotted(chosen), "10.04.2024");
}

// Both calendar windows take the system's message font, whatever the
// application's font; the dialog's buttons are 112 and 111 wide side by side.
TEST_F(CalendarTest, WindowsTakeTheMessageFontAndTheDialogItsButtons)
{
    // The message font is grown by 5 points and restored at the end, and the inner block destroys
    // both windows before that. Cancel's right edge at 221 is the last pixel of the 222-wide
    // client area, and its top is the 154 client height less 21.
    const QFont before = QApplication::font("QMessageBox");
    QFont message = QApplication::font();
    message.setPointSize(QApplication::font().pointSize() + 5);
    QApplication::setFont(message, "QMessageBox");
    {
        e3::TSelectDateDlg dialog(nullptr);
        e3::TPopupCalendar popup(nullptr);
        for (fw::TControl* window : {static_cast<fw::TControl*>(&dialog), static_cast<fw::TControl*>(&popup)}) {
            EXPECT_EQ(window->GetFont()->GetSize(), message.pointSize());
            EXPECT_EQ(window->GetFont()->GetName(), message.family().toStdString());
        }
        const QFont shown = dialog.GetFont()->ToQFont();
        for (QWidget* w :
             {dialog.Widget(), static_cast<QWidget*>(dialog.OkButton()), static_cast<QWidget*>(dialog.CancelButton()),
              dialog.Calendar()->Widget(), popup.Widget(), popup.Calendar()->Widget()}) {
            SCOPED_TRACE(w->metaObject()->className());
            EXPECT_EQ(w->font().pixelSize(), shown.pixelSize());
            EXPECT_EQ(w->font().family(), shown.family());
        }
        EXPECT_EQ(dialog.OkButton()->width(), 112);
        EXPECT_EQ(dialog.CancelButton()->width(), 111);
        EXPECT_EQ(dialog.CancelButton()->geometry().right(), 221) << "ends at the dialog's edge";
        EXPECT_EQ(dialog.CancelButton()->y(), 154 - 21);
    }
    QApplication::setFont(before, "QMessageBox");
}

// In the dialog, Tab moves a month forward, Shift+Tab and Shift+Backtab move a month back,
// Ctrl+PageDown moves a year forward and PageUp a month back. Starting on 31 January, the first
// step cuts the day to 29, and later steps keep 29 even in months with more days.
TEST_F(CalendarTest, DateDialogKeysAndResult)
{
    // Keys the dialog sees before its controls.
    {
        e3::TSelectDateDlg dialog(nullptr);
        EXPECT_EQ(dialog.GetText(), "Select a Date");
        EXPECT_EQ(dialog.ClientWidth(), 222);
        EXPECT_EQ(dialog.ClientHeight(), 154);
        dialog.Calendar()->SetCalendarDate(u3::EncodeDate(2024, 1, 31));
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* to;
        } keys[] = {
            {Qt::Key_Tab, Qt::NoModifier, "29.02.2024"},        {Qt::Key_Tab, Qt::ShiftModifier, "29.01.2024"},
            {Qt::Key_Backtab, Qt::ShiftModifier, "29.12.2023"}, {Qt::Key_PageDown, Qt::ControlModifier, "29.12.2024"},
            {Qt::Key_PageUp, Qt::NoModifier, "29.11.2024"},
        };
        for (const auto& k : keys) {
            QTest::keyClick(dialog.Calendar()->Widget(), k.key, k.modifiers);
            EXPECT_EQ(Dotted(dialog.Calendar()->GetCalendarDate()), k.to) << k.key;
        }
        EXPECT_EQ(dialog.Title(), "November, 2024");
    }

    // The modal run: the dialog is found among the forms once it shows.
    const auto whenShown = [](std::function<void(e3::TSelectDateDlg&)> act) {
        QTimer::singleShot(0, [act] {
            for (fw::TCustomForm* form : fw::TCustomForm::AllForms())
                if (auto* dialog = dynamic_cast<e3::TSelectDateDlg*>(form))
                    act(*dialog);
        });
    };
    u3::TDateTime date = u3::EncodeDate(2024, 5, 20);
    // From 20 May 2024, with Sunday first and German names, Right moves to 21 May and Return
    // confirms, so SelectDate returns true and writes that date back.
    whenShown([](e3::TSelectDateDlg& dialog) {
        EXPECT_EQ(dialog.GetText(), "Pick");
        EXPECT_EQ(dialog.Title(), "Mai, 2024");
        EXPECT_EQ(dialog.Calendar()->CellText(0, 0), "So.");
        QTest::keyClick(dialog.Calendar()->Widget(), Qt::Key_Right);
        QTest::keyClick(dialog.Calendar()->Widget(), Qt::Key_Return);
    });
    EXPECT_TRUE(e3::SelectDate(date, "Pick", e3::Sun, "de", {}, fw::clRed, e3::DaySet(e3::Sun)));
    EXPECT_EQ(Dotted(date), "21.05.2024");

    // Cancelling after a move makes SelectDate return false and leaves the date as it was.
    whenShown([](e3::TSelectDateDlg& dialog) {
        QTest::keyClick(dialog.Calendar()->Widget(), Qt::Key_Right);
        dialog.CancelButton()->click();
    });
    EXPECT_FALSE(e3::SelectDate(date, "", e3::Mon, "", {}, fw::clRed, 0));
    EXPECT_EQ(Dotted(date), "21.05.2024");

    date = 0;
    whenShown([](e3::TSelectDateDlg& dialog) {
        EXPECT_EQ(dialog.GetText(), "Select a Date");
        dialog.OkButton()->click();
    });
    EXPECT_TRUE(e3::SelectDate(date, "", e3::Mon, "en", {}, fw::clRed, 0));
    EXPECT_EQ(Dotted(date), "15.03.2024") << "an empty date opens on today";
}

} // namespace

namespace {

// The drop-down calendar shows the whole month as it opens, whatever its font
// and language: the grid gets at least the size it asks for, every day name
// and day number fits its cell, the month title fits between the buttons, and
// nothing lies outside the window.
TEST_F(CalendarTest, ThePopupShowsTheWholeMonthInAnyFontAndLanguage)
{
    // Each language is shown on the month with its longest title, and the font grows by up to 12
    // points, so the layout must grow with it.
    const struct {
        int growFont;
        const char* lang;
        double date; // the longest month title of the language
    } cases[] = {
        {0, "", u3::EncodeDate(2024, 9, 15)},
        {0, "de", u3::EncodeDate(2024, 2, 15)},
        {6, "fr", u3::EncodeDate(2024, 2, 15)},
        {12, "es", u3::EncodeDate(2024, 9, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("lang \"") + c.lang + "\", font +" + std::to_string(c.growFont));
        e3::TPopupCalendar popup(nullptr);
        // The font is grown before Setup and Popup so the window is laid out for it.
        popup.GetFont()->SetSize(popup.GetFont()->GetSize() + c.growFont);
        popup.Setup(e3::Mon, fw::clRed, e3::DaySet(e3::Sun), c.lang, {});
        popup.Popup(QPoint(10, 10), c.date);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.Widget()));
        QWidget* frame = popup.Widget();
        e3::TLocCalendar* calendar = popup.Calendar();
        QWidget* grid = calendar->Widget();
        EXPECT_GE(grid->width(), grid->minimumSizeHint().width());
        EXPECT_GE(grid->height(), grid->minimumSizeHint().height());
        EXPECT_GE(grid->width(), grid->sizeHint().width());
        EXPECT_GE(grid->height(), grid->sizeHint().height());
        EXPECT_TRUE(frame->rect().contains(grid->geometry())) << "the grid runs out of the window";
        const QFontMetrics metrics(grid->font());
        // Row 0 is the day-name header and rows 1 to 6 hold the days, so all 49 cells are checked
        // for clipping.
        for (int col = 0; col < 7; ++col)
            for (int row = 0; row < 7; ++row) {
                const QString text = QString::fromStdString(calendar->CellText(col, row));
                const QRect cell = calendar->CellRect(col, row);
                EXPECT_LE(metrics.horizontalAdvance(text), cell.width()) << text.toStdString() << " is clipped";
                EXPECT_LE(metrics.height(), cell.height()) << "row " << row << " is clipped";
                EXPECT_TRUE(grid->rect().contains(cell)) << "cell " << col << "," << row;
            }
        // The title between the month buttons, which stay inside the window.
        const QToolButton* previous = popup.Button(1);
        const QToolButton* next = popup.Button(2);
        const QString title = QString::fromStdString(popup.Title());
        const QFontMetrics titleMetrics(previous->parentWidget()->font());
        // The gap between the previous-month button's right edge and the next-month button's left
        // edge must hold the whole title.
        EXPECT_LE(titleMetrics.horizontalAdvance(title), next->x() - (previous->x() + previous->width()))
            << title.toStdString() << " is clipped";
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(frame->rect().contains(popup.Button(i)->geometry())) << "button " << i;
        popup.ClosePopup();
    }
}

} // namespace
