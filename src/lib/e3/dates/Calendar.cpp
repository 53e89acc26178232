/*
 * Provides a month calendar control and two windows built on it, a drop-down popup and a modal
 * date dialog. TRxCalendar holds the date and display settings and works out cell texts,
 * rectangles and the selected cell; CalendarGrid, its Qt widget, paints those cells and hands
 * mouse and key input back to it. CalendarTitlePanel carries four navigation buttons and a title
 * label, which ConnectNavigation ties to the calendar's year and month steps, and each window
 * refreshes its title from the calendar's OnChange. SelectDate runs the dialog and writes the date
 * back only on OK.
 */
#include "e3/dates/Calendar.h"

#include "e3/dates/DateEdit.h"
#include "framework/StandardProps.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace e3 {

// Index 0 is Sunday; StartOfWeek takes one of these as an enum and Weekends a set of them, and
// IsWeekendColumn reads bit i of Weekends for the day at index i.
const fw::TEnumType DayOfWeekNameType {"TDayOfWeekName", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}};

namespace {

// Pixel gap between neighbouring cells; seven cells leave six gaps, which CellRect subtracts and
// minimumSizeHint adds.
constexpr int GridLineWidth = 1;

// The short hint of a hint text: what stands before "|".
QString ShortHint(const std::string& hint)
{
    // Without a "|" find gives npos and the whole hint is kept.
    return QString::fromStdString(hint.substr(0, hint.find('|')));
}

// Each default ends in "|", so its tooltip is the whole text; the order previous year, previous
// month, next month, next year matches the glyphs and ConnectNavigation.
const std::array<std::string, 4> DefaultHints {"Previous Year|", "Previous Month|", "Next Month|", "Next Year|"};
const std::array<const char*, 4> ButtonGlyphs {"\u00ab", "\u2039", "\u203a", "\u00bb"};

} // namespace

// "%.4d" pads to at least four digits, so year 987 gives "0987"; the 16-byte buffer holds any int.
std::string CalendarTitle(int month, int year, const std::string& languageCode)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.4d", year);
    return LongMonthName(month, languageCode) + ", " + digits;
}

// ---------------------------------------------------------------------------

class CalendarGrid : public QWidget {
public:
    explicit CalendarGrid(TRxCalendar* owner) : owner_(owner)
    {
        // StrongFocus lets the standalone calendar take keys; MakePopupGrid turns this off for the
        // popup.
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
    }

    // Seven columns as wide as the widest day name or day number and seven
    // rows of the font's height, with the lines between them.
    QSize minimumSizeHint() const override
    {
        const QFontMetrics metrics(font());
        int widest = 0;
        // Only two-digit day numbers are measured; one-digit days are not.
        for (int day = 10; day <= 31; ++day)
            widest = std::max(widest, metrics.horizontalAdvance(QString::number(day)));
        // Row 0 holds the day names, so their widths count too.
        for (int col = 0; col < 7; ++col)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(owner_->CellText(col, 0))));
        constexpr int padding = 4;
        // Example: widest 20 and font height 16 give 7 * 24 + 6 = 174 by 7 * 18 + 6 = 132 pixels.
        return {7 * (widest + padding) + 6 * GridLineWidth, 7 * (metrics.height() + 2) + 6 * GridLineWidth};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

    QPoint CellAt(const QPoint& pos) const
    {
        // Checks all 49 rectangles; a point on a grid line or in the unused margin at the right or
        // bottom matches none and gives (-1, -1), which callers reject with their y > 0 test along
        // with the header row.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 7; ++col)
                if (owner_->CellRect(col, row).contains(pos))
                    return {col, row};
        return {-1, -1};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette& pal = palette();
        // The popup draws on the window colour with no header fill and no inner lines but frames
        // today's cell; the standalone grid fills the header with the button colour and draws
        // every line.
        const bool popup = owner_->IsPopupGrid();
        painter.fillRect(rect(), popup ? pal.color(QPalette::Window) : pal.color(QPalette::Base));
        const QPoint selected = owner_->SelectedCell();
        int ty = 0, tm = 0, td = 0;
        // Today is decoded once per paint, not per cell.
        u3::DecodeDate(DateEditToday(), ty, tm, td);
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 7; ++col) {
                const QRect cell = owner_->CellRect(col, row);
                // The header row is never drawn as selected, whatever SelectedCell returns.
                const bool isSelected = row > 0 && QPoint(col, row) == selected;
                if (row == 0 && !popup)
                    painter.fillRect(cell, pal.color(QPalette::Button));
                QColor ink = pal.color(QPalette::Text);
                if (isSelected) {
                    painter.fillRect(cell, pal.color(QPalette::Highlight));
                    ink = pal.color(QPalette::HighlightedText);
                } else if (owner_->IsWeekendColumn(col)) {
                    ink = fw::ToQColor(owner_->GetWeekendColor());
                }
                painter.setPen(ink);
                painter.drawText(cell, Qt::AlignCenter, QString::fromStdString(owner_->CellText(col, row)));
                const int day = owner_->CellDay(col, row);
                // Cells with day 0 are skipped, and the frame also needs the shown month and year
                // to be today's.
                if (popup && day != 0 && day == td && owner_->GetMonth() == tm && owner_->GetYear() == ty) {
                    // Shrunk by one so the right and bottom lines fall inside the cell; dark top
                    // and left with light bottom and right give a sunken look.
                    const QRect frame = cell.adjusted(0, 0, -1, -1);
                    painter.setPen(pal.color(QPalette::Dark));
                    painter.drawLine(frame.topLeft(), frame.topRight());
                    painter.drawLine(frame.topLeft(), frame.bottomLeft());
                    painter.setPen(pal.color(QPalette::Light));
                    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
                    painter.drawLine(frame.topRight(), frame.bottomRight());
                }
            }
        }
        painter.setPen(pal.color(QPalette::Mid));
        const QRect header = owner_->CellRect(0, 0);
        // The line under the header is drawn in both modes, in the gap pixel just below row 0.
        painter.drawLine(0, header.bottom() + 1, width(), header.bottom() + 1);
        if (!popup) {
            for (int col = 1; col < 7; ++col) {
                // left - 1 is the gap column between col - 1 and col.
                const int x = owner_->CellRect(col, 0).left() - 1;
                painter.drawLine(x, 0, x, height());
            }
            for (int row = 2; row < 7; ++row) {
                const int y = owner_->CellRect(0, row).top() - 1;
                painter.drawLine(0, y, width(), y);
            }
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Selection follows the press; SelectCell itself ignores blank cells and a read-only
        // calendar.
        const QPoint cell = CellAt(event->position().toPoint());
        if (cell.y() > 0)
            owner_->SelectCell(cell.x(), cell.y());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Release only reports the cell; the popup uses it to choose a date and close.
        if (event->button() != Qt::LeftButton || !owner_->OnCellReleased)
            return;
        const QPoint cell = CellAt(event->position().toPoint());
        if (cell.y() > 0)
            owner_->OnCellReleased(cell.x(), cell.y());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // A double click anywhere on the grid, header included, fires the handler.
        if (event->button() == Qt::LeftButton && owner_->OnGridDoubleClick)
            owner_->OnGridDoubleClick();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys that GridKey does not take go to the base handler, so they can reach the parent.
        if (!owner_->GridKey(event->key(), event->modifiers()))
            QWidget::keyPressEvent(event);
    }

private:
    TRxCalendar* owner_;
};

// ---------------------------------------------------------------------------

const fw::TClassInfo& TRxCalendar::StaticClass()
{
    using C = TRxCalendar;
    namespace sp = fw::std_props;
    // The property table pairs each published name with its getter and setter; StartOfWeek and
    // Weekends share DayOfWeekNameType.
    static const fw::TClassInfo info {
        "TRxCalendar",
        &fw::TWinControl::StaticClass(),
        fw::TRows<TRxCalendar> {
            fw::prop::Float("CalendarDate", &C::GetCalendarDate, &C::SetCalendarDate),
            fw::prop::Integer("Day", &C::GetDay, &C::SetDay),
            fw::prop::Integer("Month", &C::GetMonth, &C::SetMonth),
            fw::prop::Integer("Year", &C::GetYear, &C::SetYear),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
            fw::prop::Enum("StartOfWeek", DayOfWeekNameType, &C::GetStartOfWeek, &C::SetStartOfWeek),
            fw::prop::Boolean("UseCurrentDate", &C::GetUseCurrentDate, &C::SetUseCurrentDate),
            fw::prop::Integer("WeekendColor", &C::GetWeekendColor, &C::SetWeekendColor),
            fw::prop::Set("Weekends", DayOfWeekNameType, &C::GetWeekends, &C::SetWeekends),
            fw::prop::String("Lang", &C::GetLang, &C::SetLang),
            fw::prop::Event("OnChange", fw::NotifyEventType, &C::OnChange),
        },
    };
    return info;
}

TRxCalendar::TRxCalendar(fw::TComponent* owner) : fw::TWinControl(owner), grid_(new CalendarGrid(this))
{
    // The grid becomes this control's widget; the date starts at today with a 192 by 115 default
    // size.
    SetWidget(grid_);
    SetTabStop(true);
    SetBounds(0, 0, 192, 115);
    u3::DecodeDate(DateEditToday(), year_, month_, day_);
}

void TRxCalendar::MakePopupGrid()
{
    popupGrid_ = true;
    // The popup grid never takes focus: its keys come through the popup frame's keyPressEvent,
    // which forwards them to GridKey.
    grid_->setFocusPolicy(Qt::NoFocus);
    SetTabStop(false);
    SetParentColor(true);
}

u3::TDateTime TRxCalendar::GetCalendarDate() const
{
    return u3::EncodeDate(year_, month_, day_);
}

void TRxCalendar::SetCalendarDate(u3::TDateTime value)
{
    // Non-finite values and values outside -693593 up to but not including 2958466 are ignored.
    // floor drops the time part, rounding toward the earlier day, so -1.25 gives the day of -2.
    if (!std::isfinite(value) || value < -693593 || value >= 2958466)
        return;
    int y = 0, m = 0, d = 0;
    u3::DecodeDate(std::floor(value), y, m, d);
    SetDate(y, m, d);
}

void TRxCalendar::SetDate(int year, int month, int day)
{
    // Every call ends UseCurrentDate, even when the date does not change. No range is checked
    // here: each setter clamps or rejects first.
    useCurrentDate_ = false;
    // The same date only repaints and does not fire OnChange.
    if (year == year_ && month == month_ && day == day_) {
        grid_->update();
        return;
    }
    year_ = year;
    month_ = month;
    day_ = day;
    Changed();
}

void TRxCalendar::Changed()
{
    // Repaints before OnChange; in both windows OnChange refreshes the title text.
    grid_->update();
    if (OnChange)
        OnChange(this);
}

void TRxCalendar::SetDay(int32_t value)
{
    // Checked against the current month: 31 is refused while the month is April.
    if (value < 1 || value > DaysInMonth(year_, month_))
        return;
    SetDate(year_, month_, value);
}

void TRxCalendar::SetMonth(int32_t value)
{
    // A month outside 1..12 has no length: the day stays as it is.
    if (value < 1 || value > 12)
        return;
    // The day is clamped to the new month's length: 31 January with SetMonth(2) in 2023 gives 28
    // February.
    SetDate(year_, value, std::min(day_, DaysInMonth(year_, value)));
}

void TRxCalendar::SetYear(int32_t value)
{
    if (value < 1 || value > 9999)
        return;
    // Clamped likewise: 29 February 2024 with SetYear(2023) gives the 28th.
    SetDate(value, month_, std::min(day_, DaysInMonth(value, month_)));
}

void TRxCalendar::SetStartOfWeek(TDayOfWeekName value)
{
    if (value < Sun || value > Sat)
        return;
    startOfWeek_ = value;
    grid_->update();
}

void TRxCalendar::SetUseCurrentDate(bool value)
{
    // SetDate clears useCurrentDate_, so the flag is assigned after it; the other order would
    // leave it false. Setting false keeps the date.
    if (value) {
        int y = 0, m = 0, d = 0;
        u3::DecodeDate(DateEditToday(), y, m, d);
        SetDate(y, m, d);
    }
    useCurrentDate_ = value;
}

void TRxCalendar::SetWeekendColor(fw::TColor value)
{
    weekendColor_ = value;
    grid_->update();
}

void TRxCalendar::SetWeekends(TDaysOfWeek value)
{
    // Only seven bits are kept, one per day from Sunday.
    weekends_ = value & 0x7F;
    grid_->update();
}

void TRxCalendar::SetLang(const std::string& value)
{
    lang_ = value;
    grid_->update();
}

void TRxCalendar::PrevDay()
{
    // Stepping the serial date by one crosses month and year ends; a result outside
    // SetCalendarDate's range is ignored.
    SetCalendarDate(GetCalendarDate() - 1);
}

void TRxCalendar::NextDay()
{
    SetCalendarDate(GetCalendarDate() + 1);
}

void TRxCalendar::PrevMonth()
{
    // January steps to December of the previous year, and the day is clamped: 31 March gives 28 or
    // 29 February. Nothing happens before year 1.
    const int year = month_ == 1 ? year_ - 1 : year_;
    const int month = month_ == 1 ? 12 : month_ - 1;
    if (year >= 1)
        SetDate(year, month, std::min(day_, DaysInMonth(year, month)));
}

void TRxCalendar::NextMonth()
{
    const int year = month_ == 12 ? year_ + 1 : year_;
    const int month = month_ == 12 ? 1 : month_ + 1;
    // Mirror of PrevMonth; nothing happens past 9999.
    if (year <= 9999)
        SetDate(year, month, std::min(day_, DaysInMonth(year, month)));
}

void TRxCalendar::PrevYear()
{
    // 29 February becomes 28 because a year next to a leap year is never one.
    if (year_ > 1)
        SetDate(year_ - 1, month_, month_ == 2 && day_ == 29 ? 28 : day_);
}

void TRxCalendar::NextYear()
{
    if (year_ < 9999)
        SetDate(year_ + 1, month_, month_ == 2 && day_ == 29 ? 28 : day_);
}

void TRxCalendar::GoToToday()
{
    SetCalendarDate(DateEditToday());
}

bool TRxCalendar::GridKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Minus and plus count only from the keypad; from the main keyboard they return false and pass
    // on. T goes to today whatever the modifiers.
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Left: PrevDay(); return true;
    case Qt::Key_Right: NextDay(); return true;
    case Qt::Key_Minus:
        if (!keypad)
            return false;
        PrevDay();
        return true;
    case Qt::Key_Plus:
        if (!keypad)
            return false;
        NextDay();
        return true;
    case Qt::Key_T: GoToToday(); return true;
    default: return false;
    }
}

std::string TRxCalendar::CellText(int col, int row) const
{
    if (col < 0 || col > 6 || row < 0 || row > 6)
        return {};
    // The header names day (col + startOfWeek_) % 7 + 1: with StartOfWeek Mon, column 0 asks
    // DayName for 2.
    if (row == 0)
        return DayName((col + startOfWeek_) % 7 + 1, lang_);
    const int day = CellDay(col, row);
    // A day of 0 shows as empty text.
    return day ? std::to_string(day) : std::string();
}

int TRxCalendar::CellDay(int col, int row) const
{
    if (col < 0 || col > 6 || row < 1 || row > 6)
        return 0;
    return CalendarCellDay(year_, month_, startOfWeek_, col, row);
}

QPoint TRxCalendar::SelectedCell() const
{
    // Subtracts the CalendarOffset and splits the rest into a column and a row below the header:
    // day 10 with an offset of 3 gives 7, that is column 0, row 2.
    const int shifted = day_ - CalendarOffset(year_, month_, startOfWeek_);
    return {shifted % 7, shifted / 7 + 1};
}

bool TRxCalendar::IsWeekendColumn(int col) const
{
    // Bit (col + startOfWeek_) % 7 of weekends_: with StartOfWeek Mon, column 5 tests bit 6.
    return (weekends_ >> ((col + startOfWeek_) % 7)) & 1u;
}

QRect TRxCalendar::CellRect(int col, int row) const
{
    // Cells split the client area equally after the six lines, and the remainder stays unused at
    // the right and bottom: a width of 192 gives (192 - 6) / 7 = 26, so columns start at 0, 27 ...
    // 162 and end at 188.
    const int cellWidth = std::max(0, (ClientWidth() - 6 * GridLineWidth) / 7);
    const int cellHeight = std::max(0, (ClientHeight() - 6 * GridLineWidth) / 7);
    return {col * (cellWidth + GridLineWidth), row * (cellHeight + GridLineWidth), cellWidth, cellHeight};
}

bool TRxCalendar::SelectCell(int col, int row)
{
    // Returns false, changing nothing, for a read-only calendar and for any cell with day 0,
    // header cells included.
    const int day = CellDay(col, row);
    if (readOnly_ || day == 0)
        return false;
    SetDate(year_, month_, day);
    return true;
}

const fw::TClassInfo& TLocCalendar::StaticClass()
{
    static const fw::TClassInfo info {"TLocCalendar", &TRxCalendar::StaticClass(), {}};
    return info;
}

TLocCalendar::TLocCalendar(fw::TComponent* owner) : TRxCalendar(owner)
{
    // This calendar is always the popup style.
    MakePopupGrid();
}

// ---------------------------------------------------------------------------

class CalendarTitlePanel : public QWidget {
public:
    CalendarTitlePanel(QWidget* parent, int buttonSize)
        : QWidget(parent)
        , buttonSize_(buttonSize)
        , label_(new TitleLabel(this))
    {
        // Auto-repeat lets a held button keep stepping; NoFocus keeps keys with the window.
        // buttons_[i] must be set before SetHint, which sets its tooltip.
        for (size_t i = 0; i < buttons_.size(); ++i) {
            auto* button = new QToolButton(this);
            button->setText(QString::fromUtf8(ButtonGlyphs[i]));
            button->setAutoRepeat(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoRaise(true);
            buttons_[i] = button;
            SetHint(static_cast<int>(i), DefaultHints[i]);
        }
        label_->setAlignment(Qt::AlignCenter);
    }

    QToolButton* Button(int index) const
    {
        // Out-of-range indexes give nullptr here and an empty hint in Hint.
        return index >= 0 && index < 4 ? buttons_[static_cast<size_t>(index)] : nullptr;
    }
    std::string Hint(int index) const { return index >= 0 && index < 4 ? hints_[static_cast<size_t>(index)] : ""; }
    void SetHint(int index, const std::string& hint)
    {
        // No bound check: index must be 0 to 3, as ApplyHints and the constructor keep it.
        hints_[static_cast<size_t>(index)] = hint;
        buttons_[static_cast<size_t>(index)]->setToolTip(ShortHint(hint));
    }
    QLabel* Label() const { return label_; }
    void SetButtonSize(int size) { buttonSize_ = size; }
    // Buttons at the given x positions, the title between the inner two.
    void Place(const std::array<int, 4>& xs)
    {
        // Buttons are centred vertically; the label spans from the right edge of button 1 to the
        // left edge of button 2. The dialog's {3, 18, 188, 203} with 16-pixel buttons gives a
        // label from 34, 154 wide.
        const int top = std::max(0, (height() - buttonSize_) / 2);
        for (size_t i = 0; i < buttons_.size(); ++i)
            buttons_[i]->setGeometry(xs[i], top, buttonSize_, buttonSize_);
        const int left = xs[1] + buttonSize_;
        label_->setGeometry(left, 0, std::max(0, xs[2] - left), height());
    }

    std::function<void()> OnTitleDoubleClick;

private:
    class TitleLabel : public QLabel {
    public:
        explicit TitleLabel(CalendarTitlePanel* panel) : QLabel(panel), panel_(panel) {}

    protected:
        void mouseDoubleClickEvent(QMouseEvent* event) override
        {
            if (event->button() == Qt::LeftButton && panel_->OnTitleDoubleClick)
                panel_->OnTitleDoubleClick();
        }

    private:
        CalendarTitlePanel* panel_;
    };

    int buttonSize_;
    QLabel* label_;
    std::array<QToolButton*, 4> buttons_ {};
    std::array<std::string, 4> hints_;
};

namespace {

// The system's message font, which both calendar windows take.
void TakeMessageFont(fw::TControl& window)
{
    // The font Qt uses for QMessageBox; its size is taken only when positive, as a pixel-sized
    // font reports -1 points.
    const QFont message = QApplication::font("QMessageBox");
    window.GetFont()->SetName(message.family().toStdString());
    if (message.pointSize() > 0)
        window.GetFont()->SetSize(message.pointSize());
}

void ConnectNavigation(CalendarTitlePanel* title, TRxCalendar* calendar)
{
    // The title panel is the connection context, so Qt drops these connections when it is
    // destroyed.
    QObject::connect(title->Button(0), &QToolButton::clicked, title, [calendar] { calendar->PrevYear(); });
    QObject::connect(title->Button(1), &QToolButton::clicked, title, [calendar] { calendar->PrevMonth(); });
    QObject::connect(title->Button(2), &QToolButton::clicked, title, [calendar] { calendar->NextMonth(); });
    QObject::connect(title->Button(3), &QToolButton::clicked, title, [calendar] { calendar->NextYear(); });
    // Double-clicking the title goes to today.
    title->OnTitleDoubleClick = [calendar] { calendar->GoToToday(); };
}

void ApplyHints(CalendarTitlePanel* title, const std::vector<std::string>& hints)
{
    // Empty entries keep the default hint, and entries past the fourth are ignored.
    for (size_t i = 0; i < hints.size() && i < 4; ++i)
        if (!hints[i].empty())
            title->SetHint(static_cast<int>(i), hints[i]);
}

bool PageKey(TRxCalendar* calendar, int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    // PageUp and PageDown step a month, with Ctrl a year; other keys return false.
    if (key == Qt::Key_PageUp) {
        ctrl ? calendar->PrevYear() : calendar->PrevMonth();
        return true;
    }
    if (key == Qt::Key_PageDown) {
        ctrl ? calendar->NextYear() : calendar->NextMonth();
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------

class TPopupCalendar::Frame : public QFrame {
public:
    // A Qt::Popup top-level window with no Qt parent; Qt hides it on a click outside.
    explicit Frame(TPopupCalendar* owner) : QFrame(nullptr, Qt::Popup), owner_(owner)
    {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setAutoFillBackground(true);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Page keys come first, then Escape closes; only the rest reach GridKey.
        if (owner_->NavigationKey(event->key(), event->modifiers()))
            return;
        if (event->key() == Qt::Key_Escape) {
            owner_->ClosePopup();
            return;
        }
        // Other keys go to the grid, which never has the focus itself.
        if (!owner_->Calendar()->GridKey(event->key(), event->modifiers()))
            QFrame::keyPressEvent(event);
    }

private:
    TPopupCalendar* owner_;
};

const fw::TClassInfo& TPopupCalendar::StaticClass()
{
    static const fw::TClassInfo info {"TPopupCalendar", &fw::TWinControl::StaticClass(), {}};
    return info;
}

TPopupCalendar::TPopupCalendar(fw::TComponent* owner) : fw::TWinControl(owner)
{
    auto* frame = new Frame(this);
    SetWidget(frame);
    SetColor(fw::clBtnFace);
    TakeMessageFont(*this);
    // The button size 14 is replaced by FitContents below.
    title_ = new CalendarTitlePanel(frame, 14);
    calendar_ = new TLocCalendar(this);
    calendar_->SetParent(this);
    ConnectNavigation(title_, calendar_);
    // Each date change refreshes the title.
    calendar_->OnChange = [this](fw::TObject*) { UpdateTitle(); };
    calendar_->OnCellReleased = [this](int col, int row) {
        // Blank cells neither choose nor close.
        if (calendar_->CellDay(col, row) == 0)
            return;
        calendar_->SelectCell(col, row);
        // The date is read before ClosePopup, and OnDateChosen runs only when self still tests
        // true after it.
        const u3::TDateTime chosen = calendar_->GetCalendarDate();
        fw::Guard<TPopupCalendar> self(this);
        ClosePopup();
        if (self && OnDateChosen)
            OnDateChosen(chosen);
    };
    FitContents();
    UpdateTitle();
}

void TPopupCalendar::FitContents()
{
    // At least 180 by 120; a larger font or longer names widen the window so
    // that the whole month and its title show.
    const QFontMetrics metrics(Widget()->font());
    // Title height is at least 18, or the font height plus 4, and buttons are 4 less; titles are
    // measured for all twelve months of year 2000. Font height 16 gives 20 and 16-pixel buttons,
    // and a widest title of 100 needs 100 + 64 + 12 = 176, so 180 wins unless the grid is wider.
    const int titleHeight = std::max(18, metrics.height() + 4);
    const int button = titleHeight - 4;
    int widestTitle = 0;
    for (int month = 1; month <= 12; ++month)
        widestTitle =
            std::max(widestTitle, metrics.horizontalAdvance(QString::fromStdString(CalendarTitle(month, 2000, lang_))));
    const QSize grid = calendar_->Widget()->minimumSizeHint();
    const int width = std::max({180, grid.width(), widestTitle + 4 * button + 12});
    const int height = std::max(120, titleHeight + grid.height());
    SetBounds(GetLeft(), GetTop(), width, height);
    title_->setGeometry(0, 0, width, titleHeight);
    title_->SetButtonSize(button);
    // Two buttons at each end with a 2-pixel margin: width 180 and 14-pixel buttons give {2, 16,
    // 150, 164}.
    title_->Place({2, 2 + button, width - 2 - 2 * button, width - 2 - button});
    calendar_->SetBounds(0, titleHeight, width, height - titleHeight);
}

std::string TPopupCalendar::Title() const
{
    return title_->Label()->text().toStdString();
}

std::string TPopupCalendar::ButtonHint(int index) const
{
    return title_->Hint(index);
}

QToolButton* TPopupCalendar::Button(int index) const
{
    return title_->Button(index);
}

void TPopupCalendar::Setup(TDayOfWeekName startOfWeek, fw::TColor weekendColor, TDaysOfWeek weekends,
                           const std::string& languageCode, const std::vector<std::string>& hints)
{
    // The new language's widths take effect on the next Popup, which calls FitContents; Setup only
    // refreshes the title.
    calendar_->SetStartOfWeek(startOfWeek);
    calendar_->SetWeekendColor(weekendColor);
    calendar_->SetWeekends(weekends);
    lang_ = languageCode;
    calendar_->SetLang(languageCode);
    ApplyHints(title_, hints);
    UpdateTitle();
}

void TPopupCalendar::UpdateTitle()
{
    title_->Label()->setText(QString::fromStdString(CalendarTitle(calendar_->GetMonth(), calendar_->GetYear(), lang_)));
}

void TPopupCalendar::Popup(QPoint screenAt, u3::TDateTime date)
{
    // A date of 0 means today; the window is refitted before it is moved and shown.
    calendar_->SetCalendarDate(date != 0 ? date : DateEditToday());
    UpdateTitle();
    FitContents();
    Widget()->move(screenAt);
    Widget()->show();
}

void TPopupCalendar::ClosePopup()
{
    Widget()->hide();
}

bool TPopupCalendar::IsOpen() const
{
    return Widget()->isVisible();
}

bool TPopupCalendar::NavigationKey(int key, Qt::KeyboardModifiers modifiers)
{
    return PageKey(calendar_, key, modifiers);
}

// ---------------------------------------------------------------------------

class TSelectDateDlg::KeyFilter : public QObject {
public:
    explicit KeyFilter(TSelectDateDlg* owner) : owner_(owner) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning DialogKey's result swallows a handled key, so the watched widget never sees
        // it.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        return owner_->DialogKey(key->key(), key->modifiers());
    }

private:
    TSelectDateDlg* owner_;
};

const fw::TClassInfo& TSelectDateDlg::StaticClass()
{
    static const fw::TClassInfo info {"TSelectDateDlg", &fw::TCustomForm::StaticClass(), {}};
    return info;
}

TSelectDateDlg::TSelectDateDlg(fw::TComponent* owner) : fw::TCustomForm(owner)
{
    SetBorderStyle(fw::bsDialog);
    SetPosition(fw::poScreenCenter);
    SetStaysOverWorkingForm(true);
    SetText("Select a Date");
    TakeMessageFont(*this);
    SetClientWidth(222);
    SetClientHeight(154);
    QWidget* client = ClientWidget();
    // The 154-pixel client holds a 22-pixel title, 21-pixel buttons and 111 pixels of calendar
    // between them.
    const int titleHeight = 22, buttonPanel = 21;
    title_ = new CalendarTitlePanel(client, 16);
    title_->setGeometry(0, 0, 222, titleHeight);
    title_->Place({3, 18, 188, 203});
    QFont bold = title_->Label()->font();
    bold.setBold(true);
    title_->Label()->setFont(bold);
    QPalette blue = title_->Label()->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    title_->Label()->setPalette(blue);

    calendar_ = new TRxCalendar(this);
    calendar_->SetParent(this);
    calendar_->SetBounds(0, titleHeight, 222, 154 - titleHeight - buttonPanel);
    ConnectNavigation(title_, calendar_);
    calendar_->OnChange = [this](fw::TObject*) { UpdateTitle(); };
    // A double click on the grid accepts like OK.
    calendar_->OnGridDoubleClick = [this] { SetModalResult(fw::mrOk); };

    ok_ = new QPushButton(QStringLiteral("OK"), client);
    ok_->setGeometry(0, 154 - buttonPanel, 112, buttonPanel);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), client);
    // 112 and 111 wide: Cancel covers OK's last column and ends at the edge.
    cancel_->setGeometry(222 - 111, 154 - buttonPanel, 111, buttonPanel);
    QObject::connect(ok_, &QPushButton::clicked, client, [this] { SetModalResult(fw::mrOk); });
    QObject::connect(cancel_, &QPushButton::clicked, client, [this] { SetModalResult(fw::mrCancel); });

    keys_ = new KeyFilter(this);
    keys_->setParent(client);
    // Installed on the grid, both buttons and the form, so Tab, Enter, Escape and page keys are
    // taken before any of them acts; Tab therefore changes the month, not the focus.
    for (QWidget* w : {calendar_->Widget(), static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_), Widget()})
        w->installEventFilter(keys_);
    UpdateTitle();
}

std::string TSelectDateDlg::Title() const
{
    return title_->Label()->text().toStdString();
}

QToolButton* TSelectDateDlg::Button(int index) const
{
    return title_->Button(index);
}

void TSelectDateDlg::SetLanguageCode(const std::string& code)
{
    lang_ = code;
    calendar_->SetLang(code);
    UpdateTitle();
}

void TSelectDateDlg::SetHints(const std::vector<std::string>& hints)
{
    ApplyHints(title_, hints);
}

void TSelectDateDlg::UpdateTitle()
{
    title_->Label()->setText(QString::fromStdString(CalendarTitle(calendar_->GetMonth(), calendar_->GetYear(), lang_)));
}

bool TSelectDateDlg::DialogKey(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    // Shift+Tab can arrive as Key_Backtab, so both forms step back a month.
    case Qt::Key_Tab: (modifiers & Qt::ShiftModifier) ? calendar_->PrevMonth() : calendar_->NextMonth(); return true;
    case Qt::Key_Backtab: calendar_->PrevMonth(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: SetModalResult(fw::mrOk); return true;
    case Qt::Key_Escape: SetModalResult(fw::mrCancel); return true;
    default: return PageKey(calendar_, key, modifiers);
    }
}

bool SelectDate(u3::TDateTime& date, const std::string& title, TDayOfWeekName startOfWeek,
                const std::string& languageCode, const std::vector<std::string>& hints, fw::TColor weekendColor,
                TDaysOfWeek weekends)
{
    // The dialog has no owner and is destroyed on return; date is written only on OK.
    auto dialog = std::make_unique<TSelectDateDlg>(nullptr);
    if (!title.empty())
        dialog->SetText(title);
    // 0 means today. The language is set after the date, so SetLanguageCode's UpdateTitle shows
    // the title in that language.
    dialog->Calendar()->SetCalendarDate(date != 0 ? date : DateEditToday());
    dialog->Calendar()->SetStartOfWeek(startOfWeek);
    dialog->Calendar()->SetWeekends(weekends);
    dialog->Calendar()->SetWeekendColor(weekendColor);
    dialog->SetLanguageCode(languageCode);
    dialog->SetHints(hints);
    if (dialog->ShowModal() != fw::mrOk)
        return false;
    date = dialog->Calendar()->GetCalendarDate();
    return true;
}

} // namespace e3
