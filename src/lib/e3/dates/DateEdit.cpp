/*
 * Turns a text edit into a date edit: the shown text is read back as a u3::TDateTime by GetDate
 * and written from one by SetDate, in one of three formats (the two fixed ones chosen by
 * DefaultFormat, or the system's numeric format behind an edit mask). ApplyFormat picks the
 * format; the constructor runs it, and Loaded runs it again once a stream has set the properties,
 * because SetDefaultFormat waits while loading. A calendar button drawn inside the line edit opens
 * either a lazily built TPopupCalendar or the modal SelectDate dialog, and both hand their date to
 * AcceptChosenDate. Tag 1 marks text that failed CheckDate and is being corrected. The class
 * tables at the end publish the properties and events for streaming.
 */
#include "e3/dates/DateEdit.h"

#include "e3/common/EditCommands.h"
#include "e3/dates/DateEditParts.h"
#include "e3/edits/EditEvents.h"
#include "framework/KeyCodes.h"
#include "framework/InputBridge.h"
#include "framework/StandardProps.h"
#include "u3/StrLib.h"
#include "u3/XMLCodePage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace e3 {

using namespace date_edit;

// The enum and event types that the property rows of Te3DateEdit and Te3_DateEdit below use for
// Language, CalendarStyle, PopupAlign, GlyphKind, YearDigits and OnAcceptDate.
const fw::TEnumType DateLanguagesType {"TDateLanguages", {"en", "fr", "de", "es", "pt", "ru", "sys"}};
const fw::TEnumType CalendarStyleType {"TCalendarStyle", {"csPopup", "csDialog"}};
const fw::TEnumType PopupAlignType {"TPopupAlign", {"epaRight", "epaLeft"}};
const fw::TEnumType GlyphKindType {"TGlyphKind", {"gkCustom", "gkDefault", "gkDropDown", "gkEllipsis"}};
const fw::TEnumType YearDigitsType {"TYearDigits", {"dyDefault", "dyFour", "dyTwo"}};
const fw::TEventType ExecDateDialogEventType {"TExecDateDialog", typeid(TExecDateDialog)};

namespace {

// Empty until SetDateEditClock installs a clock; while it is empty, DateEditToday falls back to
// u3::Now.
std::function<u3::TDateTime()> installedClock;

// Dates this edit can show: years 1 to 9999, whole days.
bool IsValidDate(u3::TDateTime value)
{
    // NaN and the infinities fail isfinite before the range test; the upper bound itself is
    // excluded.
    return std::isfinite(value) && value >= -693593 && value < 2958466;
}

// An empty string means no override, so SystemShortFormat asks the system locale instead.
std::string installedShortFormat;

// The system's short date format gives every other DefaultFormat its order
// and separator.
std::string SystemShortFormat()
{
    // Because of this test an override can't make the format empty: setting "" restores the
    // locale's short format.
    if (!installedShortFormat.empty())
        return installedShortFormat;
    return QLocale::system().dateFormat(QLocale::ShortFormat).toStdString();
}

// The character of a BlanksChar code: codes above 127 are Windows-1252.
std::string BlankOfCode(int32_t code)
{
    // Codes below 128 are used as the byte itself, so 32 gives a single space; a code above 127
    // becomes one byte and is converted to UTF-8. SetBlanksChar never passes a value below a
    // space.
    const char byte = static_cast<char>(code);
    return code < 128 ? std::string(1, byte)
                      : u3::XMLCodePageToUtf8(std::string_view(&byte, 1), u3::XMLCodePage::kCp1252);
}

// Watches the edit window: keeps its own context menu, with its clipboard
// entries, shut while the edit takes no direct input, and places the
// calendar button when the window's size changes.
class EditWindowFilter final : public QObject {
public:
    // directInput_ is a reference to the edit's own flag, so a later change of DirectInput takes
    // effect without installing the filter again; the edit owns the filter through a unique_ptr,
    // which keeps the flag alive for as long as the filter.
    EditWindowFilter(const bool& directInput, std::function<void()> resized)
        : directInput_(directInput)
        , resized_(std::move(resized))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A resize is only observed and passed on. The filter swallows only context-menu events,
        // and only while direct input is off.
        if (e->type() == QEvent::Resize)
            resized_();
        return e->type() == QEvent::ContextMenu && !directInput_;
    }

private:
    const bool& directInput_;
    std::function<void()> resized_;
};

} // namespace

// An empty function restores the system clock.
void SetDateEditClock(std::function<u3::TDateTime()> clock)
{
    installedClock = std::move(clock);
}

std::function<u3::TDateTime()> DateEditClock()
{
    return installedClock;
}

// std::trunc drops the time of day, so a clock returning 45000.75 gives 45000.
u3::TDateTime DateEditToday()
{
    return std::trunc(installedClock ? installedClock() : u3::Now());
}

// The next ApplySystemFormat picks up the new format; an empty one goes back to the locale's.
void SetDateEditShortFormat(std::string format)
{
    installedShortFormat = std::move(format);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& TCustomLangDateEdit::StaticClass()
{
    // No property rows of its own: it only chains to Te3CustomEdit's class info.
    static const fw::TClassInfo info {"TCustomLangDateEdit", &Te3CustomEdit::StaticClass(), {}};
    return info;
}

TCustomLangDateEdit::TCustomLangDateEdit(fw::TComponent* owner) : Te3CustomEdit(owner) {}

// The language tables are looked up under Te3DateEdit's class, not under the class of this object.
const fw::TClassInfo& TCustomLangDateEdit::GetLanguageClass() const
{
    return Te3DateEdit::StaticClass();
}

const fw::TClassInfo& TLangDateEdit::StaticClass()
{
    static const fw::TClassInfo info {"TLangDateEdit", &TCustomLangDateEdit::StaticClass(), {}};
    return info;
}

namespace {

// The pictures of the calendar button's kinds. The style draws its standard
// icons anew on every call, which a form of many date edits would pay for
// each of them: each picture is drawn once (the arrow once per style) and
// kept until the application goes.
QPixmap DrawnKindPicture(TGlyphKind kind)
{
    // A 12 by 12 transparent pixmap painted in the palette's button-text colour at the time of the
    // first call.
    QPixmap picture(12, 12);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QColor ink = QApplication::palette().color(QPalette::ButtonText);
    if (kind == gkEllipsis) {
        // Three 2 by 2 dots on rows 8 and 9, starting at x 1, 5 and 9.
        for (int x : {1, 5, 9})
            painter.fillRect(x, 8, 2, 2, ink);
        return picture;
    }
    // A leaf of a calendar: a frame with a filled head and a grid of days.
    painter.setPen(ink);
    // With a one-pixel pen the outline covers columns 0 to 11 and rows 1 to 11; the head fills
    // rows 1 to 3, and twelve dots form three rows of four days.
    painter.drawRect(0, 1, 11, 10);
    painter.fillRect(0, 1, 12, 3, ink);
    for (int y : {5, 7, 9})
        for (int x : {2, 4, 6, 8})
            painter.drawPoint(x, y);
    return picture;
}

QIcon CalendarButtonIcon(TGlyphKind kind, QStyle* style)
{
    // The QPointer drops to null when the style is destroyed, so the arrow is drawn again from the
    // next style; the leaf and the ellipsis don't depend on the style and are drawn only once.
    static QPointer<QStyle> drawnBy;
    static QIcon* icons = nullptr;
    if (!icons) {
        // Allocated on the first call and freed when the application object is destroyed, so icons
        // held past that point are not kept by this cache.
        icons = new QIcon[4];
        QObject::connect(qApp, &QObject::destroyed, [] {
            delete[] icons;
            icons = nullptr;
        });
    }
    // A custom kind whose glyph is empty shows the default leaf.
    if (kind == gkCustom)
        kind = gkDefault;
    QIcon& icon = icons[kind];
    // The arrow comes from the style's standard icons and is fetched again whenever a different
    // style asks; the other kinds are painted only while their slot is still null.
    if (kind == gkDropDown && drawnBy != style) {
        icon = style->standardIcon(QStyle::SP_ArrowDown);
        drawnBy = style;
    } else if (icon.isNull() && kind != gkDropDown) {
        icon = QIcon(DrawnKindPicture(kind));
    }
    return icon;
}

} // namespace

TLangDateEdit::TLangDateEdit(fw::TComponent* owner) : TCustomLangDateEdit(owner)
{
    // The format and mask are applied before the button exists, so the first PlaceButton sees the
    // edit's final text margins.
    ApplyFormat();
    QLineEdit* edit = LineEdit();
    calendarButton_ = new QAction(CalendarButtonIcon(glyphKind_, edit->style()), QString(), edit);
    calendarButton_->setObjectName(QStringLiteral("calendarButton"));
    edit->QWidget::addAction(calendarButton_);
    buttonWidget_ = new QToolButton(edit);
    buttonWidget_->setDefaultAction(calendarButton_);
    buttonWidget_->setAutoRaise(true);
    buttonWidget_->setFocusPolicy(Qt::NoFocus);
    buttonWidget_->setCursor(Qt::ArrowCursor);
    // The edit is the context object, so the connection ends when the line edit goes.
    QObject::connect(calendarButton_, &QAction::triggered, edit, [this] { ButtonClick(); });
    // Assigning a non-empty glyph switches the kind to gkCustom; an emptied glyph keeps the kind
    // and ShowGlyph falls back to its cached icon.
    glyph_->OnChange = [this] {
        if (!glyph_->Empty())
            glyphKind_ = gkCustom;
        ShowGlyph();
    };
    calendarHints_->OnChange = [this] { SetupPopup(); };
    // The filter repositions the button on every resize of the line edit; the call just after
    // places it for the size it has now.
    windowFilter_ = std::make_unique<EditWindowFilter>(directInput_, [this] { PlaceButton(); });
    edit->installEventFilter(windowFilter_.get());
    PlaceButton();
    ApplyHideSelection();
}

void TLangDateEdit::SetHideSelection(bool value)
{
    hideSelection_ = value;
    ApplyHideSelection();
}

// Without the focus the window draws its selection in the inactive colours:
// those of the text around it hide the selection, the active selection
// colours keep it in sight. Colour and font changes rebuild the palette, so
// they come back here.
void TLangDateEdit::ApplyHideSelection()
{
    QLineEdit* edit = LineEdit();
    if (!edit)
        return;
    // Only the Inactive group is changed: with the focus, the Active highlight draws the selection
    // as usual.
    const QPalette& current = edit->palette();
    const QColor highlight = hideSelection_ ? current.color(QPalette::Inactive, QPalette::Base)
                                            : current.color(QPalette::Active, QPalette::Highlight);
    const QColor highlightedText = hideSelection_ ? current.color(QPalette::Inactive, QPalette::Text)
                                                  : current.color(QPalette::Active, QPalette::HighlightedText);
    // When the inactive colours already match, the palette is left alone and no palette change is
    // caused.
    if (current.color(QPalette::Inactive, QPalette::Highlight) == highlight &&
        current.color(QPalette::Inactive, QPalette::HighlightedText) == highlightedText)
        return;
    QPalette palette = current;
    palette.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, highlightedText);
    edit->setPalette(palette);
}

void TLangDateEdit::ApplyColor()
{
    TCustomLangDateEdit::ApplyColor();
    ApplyHideSelection();
}

void TLangDateEdit::ApplyFont()
{
    TCustomLangDateEdit::ApplyFont();
    ApplyHideSelection();
    // While loading, the size from the stream stands; the height is fitted only after that.
    if (GetAutoSize() && !HasState(fw::csLoading))
        AdjustAutoSize();
}

void TLangDateEdit::AdjustAutoSize()
{
    // Position and width stay; the height becomes the line edit's size hint for its current font.
    if (QLineEdit* edit = LineEdit())
        SetBounds(GetLeft(), GetTop(), GetWidth(), edit->sizeHint().height());
}

void TLangDateEdit::Show(const std::string& text)
{
    SetEditText(text);
}

u3::TDateTime TLangDateEdit::EmptyOrToday() const
{
    // 0 stands for no date throughout this class.
    return defaultToday_ ? DateEditToday() : 0;
}

// ---- format and language ------------------------------------------------------------------

void TLangDateEdit::SetDefaultFormat(const std::string& value)
{
    defaultFormat_ = value;
    // While loading, the format waits for Loaded, so a mask isn't built from a half-read set of
    // properties.
    if (!HasState(fw::csLoading))
        ApplyFormat();
}

void TLangDateEdit::Loaded()
{
    TCustomLangDateEdit::Loaded();
    ApplyFormat();
}

void TLangDateEdit::SetLanguage(TDateLanguages value)
{
    // Values outside en to sys are ignored.
    if (value < en || value > sys)
        return;
    // The shown text may be the display form, whose month name belongs to the
    // old language: the date is read before the language changes, and shown
    // again in the new one.
    const u3::TDateTime kept = GetDate();
    // The display form is shown only when the user isn't typing, the text isn't an error being
    // corrected (Tag 1), and the format is the dotted one.
    const bool showsDisplayForm = !entered_ && GetTag() != 1 && CurrentFormat() == Format::Dotted;
    language_ = value;
    if (showsDisplayForm) {
        // The text is replaced inside an Updating scope on updateCount_.
        const Updating updating(updateCount_);
        ShowDisplayForm(kept);
    } else {
        ApplyFormat();
    }
    // The hints and the popup follow the new language in every case.
    ApplyLanguage();
}

void TLangDateEdit::ApplyFormat()
{
    const std::string upper = Upper(defaultFormat_);
    const u3::TDateTime date = GetDate();
    // Upper makes the comparison case-insensitive; any other DefaultFormat, including an empty
    // one, selects the system format.
    if (upper != DottedFormat && upper != IsoFormat) {
        format_ = Format::Other;
        ApplySystemFormat(date);
        return;
    }
    // changed is computed before format_ is overwritten; it is what makes a switch between the two
    // fixed formats rewrite the text.
    const bool changed = format_ != (upper == IsoFormat ? Format::Iso : Format::Dotted);
    format_ = upper == IsoFormat ? Format::Iso : Format::Dotted;
    dateFormat_ = upper;
    const bool iso = format_ == Format::Iso;
    const Updating updating(updateCount_);
    // The fixed formats keep their own mask, typing digit by digit.
    if (!GetEditMask().empty())
        SetEditMask(std::string());
    // The text of another format means nothing in this one: the date it held
    // is written in this format first.
    if (GetTag() == 1 || changed)
        Show(date != 0 ? Formatted(Decode(date), iso) : std::string(iso ? IsoEmpty : DottedEmpty));
    // Error text is left as typed for the user to correct.
    if (GetTag() != 1)
        FormatForDisplay(false);
}

// The numeric format of the system, its year as YearDigits says, and its
// mask with BlanksChar. A new mask shows the date the edit held again; the
// same mask leaves the text alone, half-typed or not.
void TLangDateEdit::ApplySystemFormat(u3::TDateTime kept)
{
    // A DefaultFormat that is a piece of the two fixed ones ("MM.YYYY",
    // "DD.MM") is the edit's format, typed as the system's one is.
    const std::string upper = Upper(defaultFormat_);
    // A piece is any substring of the two fixed formats joined by a space: "MM.YYYY" is found at
    // offset 3 and so is read by its own fields, not in the system's order.
    const bool piece = !upper.empty() && std::string("DD.MM.YYYY YYYY-MM-DD").find(upper) != std::string::npos;
    const std::optional<NumericDateFormat> own = piece ? FieldFormatOf(upper) : std::nullopt;
    systemFormat_ = own.value_or(NumericFormatOf(SystemShortFormat()));
    // YearDigits applies only to the system's format: a piece keeps the year width written in
    // DefaultFormat.
    if (yearDigits_ != dyDefault && !own)
        systemFormat_.fourDigitYear = yearDigits_ == dyFour;
    const std::string pattern = systemFormat_.Pattern();
    const std::string mask = systemFormat_.Mask(BlankOfCode(blanksChar_));
    // The same mask and pattern return early, so a half-typed text survives repeated calls from
    // ApplyFormat.
    if (mask == GetEditMask() && pattern == dateFormat_)
        return;
    dateFormat_ = pattern;
    const Updating updating(updateCount_);
    // SetDate sets Modified by whether the date changed, so the flag is saved and restored: a new
    // mask alone doesn't mark the edit modified.
    const bool modified = GetModified();
    SetEditMask(mask);
    SetDate(kept);
    SetModified(modified);
}

void TLangDateEdit::SetYearDigits(TYearDigits value)
{
    // Out-of-range values, and the value it already has, are ignored.
    if (value < dyDefault || value > dyTwo || value == yearDigits_)
        return;
    yearDigits_ = value;
    ApplyFormat();
}

void TLangDateEdit::SetBlanksChar(int32_t value)
{
    // Codes above 255 are ignored and codes below a space are raised to it: 0 becomes 32 and 300
    // changes nothing. Only the system format uses the character straight away; the fixed formats
    // take it at the next ApplySystemFormat.
    if (value > 255)
        return;
    value = std::max<int32_t>(value, ' ');
    if (value == blanksChar_)
        return;
    blanksChar_ = value;
    if (format_ == Format::Other)
        ApplySystemFormat(GetDate());
}

void TLangDateEdit::ApplyLanguage()
{
    // With sys the hints are left as the user set them; every other language loads its four
    // built-in hints 1 to 4, overwriting any set before.
    if (language_ != sys) {
        std::vector<std::string> hints;
        for (int i = 1; i <= 4; ++i)
            hints.push_back(CalendarHint(i, language_));
        calendarHints_->Load(std::move(hints));
    }
    SetupPopup();
}

void TLangDateEdit::SetupPopup()
{
    // Until the popup is first opened there is nothing to set up; PopupCalendar runs ApplyLanguage
    // when it creates it.
    if (TPopupCalendar* popup = popup_.get())
        popup->Setup(startOfWeek_, weekendColor_, weekends_, LanguageCode(language_), calendarHints_->Lines());
}

TPopupCalendar* TLangDateEdit::PopupCalendar()
{
    // Built on the first use and reused afterwards, so the font size, colour and language settings
    // are all copied into it here.
    if (!popup_) {
        auto* popup = new TPopupCalendar(this);
        popup_ = popup;
        if (popupFontSize_ > 0)
            popup->GetFont()->SetSize(popupFontSize_);
        popup->SetColor(popupColor_);
        popup->OnDateChosen = [this](u3::TDateTime date) { AcceptChosenDate(date); };
        ApplyLanguage();
    }
    return popup_.get();
}

void TLangDateEdit::SetStartOfWeek(TDayOfWeekName value)
{
    // Each of these setters goes through ApplyLanguage, so for a language other than sys the hints
    // are reloaded as well.
    startOfWeek_ = value;
    ApplyLanguage();
}

void TLangDateEdit::SetWeekends(TDaysOfWeek value)
{
    weekends_ = value;
    ApplyLanguage();
}

void TLangDateEdit::SetWeekendColor(fw::TColor value)
{
    weekendColor_ = value;
    ApplyLanguage();
}

void TLangDateEdit::SetPopupFontSize(int32_t value)
{
    popupFontSize_ = value;
    // The value is stored in any case, but only a positive size reaches an existing popup; 0
    // leaves its current font size.
    if (TPopupCalendar* popup = popup_.get(); popup && value > 0)
        popup->GetFont()->SetSize(value);
}

void TLangDateEdit::AcceptChosenDate(u3::TDateTime date)
{
    // OnAcceptDate may destroy the edit; the guard turns false then and nothing more is done.
    // Setting accept to false drops the date.
    fw::Guard<TLangDateEdit> self(this);
    bool accept = true;
    if (OnAcceptDate) {
        OnAcceptDate(this, date, accept);
        if (!self)
            return;
    }
    if (!accept)
        return;
    SetDate(date);
    // self is checked again because SetDate changes the text, which can run handlers that destroy
    // the edit.
    if (self && LineEdit()->hasFocus())
        LineEdit()->selectAll();
}

void TLangDateEdit::SetPopupColor(fw::TColor value)
{
    popupColor_ = value;
    if (TPopupCalendar* popup = popup_.get())
        popup->SetColor(value);
}

void TLangDateEdit::SetGlyph(TBitmap* value)
{
    // A null bitmap clears the glyph and its transparency.
    glyph_->SetTransparent(value && value->GetTransparent());
    glyph_->Assign(value ? value->Image() : QImage());
}

void TLangDateEdit::AssignGlyph(const QImage& image)
{
    glyph_->Assign(image);
}

void TLangDateEdit::SetNumGlyphs(int32_t value)
{
    // Clamped: 0 gives 1 and 7 gives 4.
    numGlyphs_ = std::clamp(value, 1, 4);
    ShowGlyph();
}

void TLangDateEdit::SetButtonWidth(int32_t value)
{
    // Negative widths and the current width are ignored.
    if (value < 0 || value == buttonWidth_)
        return;
    buttonWidth_ = value;
    PlaceButton();
}

// The button stands at the right end inside the frame; the text keeps clear
// of it.
void TLangDateEdit::PlaceButton()
{
    QLineEdit* edit = LineEdit();
    // Example: with an edit 100 wide and a 2-pixel frame, ButtonWidth 21 gives a 21-pixel button
    // at x 77; a width of 0 hides it and gives the text its margin back.
    const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const int width = std::min(buttonWidth_, std::max(0, edit->width() - 2 * frame));
    buttonWidget_->setGeometry(edit->width() - frame - width, frame, width, std::max(0, edit->height() - 2 * frame));
    buttonWidget_->setVisible(width > 0);
    edit->setTextMargins(0, 0, width, 0);
    PlaceMarker();
}

// The mandatory marker stands left of the calendar button, which is taken as
// square, as high as the edit.
void TLangDateEdit::PlaceMarker()
{
    // The offsets depend only on the edit's height, because the button is taken as square: a
    // height of 21 with Ctl3D gives {24, -1}.
    const int height = LineEdit()->height();
    SetMarkerPlacement(GetCtl3D() ? MarkerPlacement {height + 3, -1} : MarkerPlacement {height + 1, 0});
}

void TLangDateEdit::Ctl3DChanged()
{
    TCustomLangDateEdit::Ctl3DChanged();
    PlaceMarker();
}

void TLangDateEdit::SetGlyphKind(TGlyphKind value)
{
    // Values outside gkCustom to gkEllipsis are ignored.
    if (value < gkCustom || value > gkEllipsis)
        return;
    // The kind is stored before the glyph is cleared: the glyph's OnChange then sees an empty
    // glyph and keeps this kind instead of switching to gkCustom.
    glyphKind_ = value;
    if (value != gkCustom && !glyph_->Empty())
        glyph_->Assign(QImage());
    ShowGlyph();
}

void TLangDateEdit::ShowGlyph()
{
    QLineEdit* edit = LineEdit();
    if (glyph_->Empty()) {
        calendarButton_->setIcon(CalendarButtonIcon(glyphKind_, edit->style()));
        return;
    }
    const QImage image = glyph_->DrawnImage();
    // The glyph is a strip of NumGlyphs pictures side by side and only the first is shown: a
    // 64-pixel strip of 4 gives a 16-pixel icon.
    const int width = std::max(1, image.width() / numGlyphs_);
    calendarButton_->setIcon(QIcon(QPixmap::fromImage(image.copy(0, 0, width, image.height()))));
}

void TLangDateEdit::SetButtonHint(const std::string& value)
{
    buttonHint_ = value;
    calendarButton_->setToolTip(QString::fromStdString(value));
}

void TLangDateEdit::ButtonClick()
{
    // A read-only or disabled edit ignores the button.
    if (GetReadOnly() || !GetEnabled())
        return;
    fw::Guard<TLangDateEdit> self(this);
    // OnButtonClick runs first and may destroy the edit, which ends the click.
    if (OnButtonClick) {
        OnButtonClick(this);
        if (!self)
            return;
    }
    // A text that is no date opens the calendar on today.
    const u3::TDateTime shown = GetDate();
    if (calendarStyle_ == csDialog) {
        u3::TDateTime date = shown;
        // The dialog is modal; afterwards the edit gets the focus back if it can take it, and only
        // a confirmed date goes through AcceptChosenDate.
        const bool chosen = SelectDate(date, dialogTitle_, startOfWeek_, LanguageCode(language_),
                                       calendarHints_->Lines(), weekendColor_, weekends_);
        if (!self)
            return;
        QLineEdit* edit = LineEdit();
        if (edit->isVisible() && edit->isEnabled())
            edit->setFocus(Qt::OtherFocusReason);
        if (chosen)
            AcceptChosenDate(date);
        return;
    }
    QLineEdit* edit = LineEdit();
    TPopupCalendar* popup = PopupCalendar();
    // The window is sized before its width is used for the alignment.
    popup->FitContents();
    // epaLeft lines up the right edges, so the popup opens toward the left: an edit 120 wide and a
    // popup 180 wide give x -60; the point is just below the edit.
    const int left = popupAlign_ == epaLeft ? edit->width() - popup->GetWidth() : 0;
    popup->Popup(edit->mapToGlobal(QPoint(left, edit->height())), shown);
}

// ---- the date --------------------------------------------------------------------------

u3::TDateTime TLangDateEdit::GetDate() const
{
    // In the fixed formats an empty text gives today or 0 as DefaultToday says, while unparsable
    // ISO text always gives 0; the dotted format also reads its display form back.
    const u3::TDateTime fallback = EmptyOrToday();
    const std::string text = ShownText();
    switch (CurrentFormat()) {
    case Format::Dotted:
        if (text == Placeholder(language_))
            return fallback;
        if (const auto d = CompleteDate(text, DottedFormat, CurrentYear()))
            return Encode(*d);
        if (const auto d = ParseDisplayForm(text, language_))
            return Encode(*d);
        return fallback;
    case Format::Iso:
        if (Upper(text) == IsoFormat)
            return fallback;
        if (const auto d = CompleteDate(text, IsoFormat, CurrentYear()))
            return Encode(*d);
        return 0;
    case Format::Other:
        // The text with its empty places as blanks.
        if (const auto d = systemFormat_.Read(GetText(), CurrentYear()))
            return Encode(*d);
        return fallback;
    }
    return fallback;
}

void TLangDateEdit::SetDate(u3::TDateTime value)
{
    // Invalid values and 0 become the empty date or today; trunc then drops the time, so 45000.6
    // is stored as 45000.
    if (!IsValidDate(value) || value == 0)
        value = EmptyOrToday();
    value = std::trunc(value);
    std::string text;
    switch (CurrentFormat()) {
    case Format::Dotted: text = value != 0 ? Formatted(Decode(value), false) : Placeholder(language_); break;
    // No date in ISO shows the DefaultFormat text itself.
    case Format::Iso: text = value != 0 ? Formatted(Decode(value), true) : defaultFormat_; break;
    case Format::Other:
        // No date is the empty mask: DefaultFormat has no place in it.
        text = value != 0 ? systemFormat_.Text(Decode(value)) : std::string();
        break;
    }
    // The comparison is made before Show replaces the text, and decides Modified.
    const bool changed = value != GetDate();
    Show(text);
    SetModified(changed);
    // While the user is typing, the text stays in its editing form.
    if (!entered_)
        FormatForDisplay(false);
}

std::string TLangDateEdit::GetDateString() const
{
    // The string properties go through the dotted text form of u3 whatever the edit's own format.
    return u3::DateToDottedText(GetDate());
}

void TLangDateEdit::SetDateString(const std::string& value)
{
    SetDate(u3::DottedTextToDate(value));
}

void TLangDateEdit::ShowDisplayForm(u3::TDateTime date)
{
    // 0 gives the language's placeholder, like an empty date in SetDate.
    Show(date != 0 ? DisplayForm(Decode(date), language_) : Placeholder(language_));
}

void TLangDateEdit::FormatForDisplay(bool check)
{
    // check runs CheckDate, whose warning can lead to the edit's destruction; every step after it
    // checks the guard.
    fw::Guard<TLangDateEdit> self(this);
    const Updating updating(updateCount_);
    const std::string text = ShownText();
    switch (CurrentFormat()) {
    case Format::Dotted: {
        const std::string placeholder = Placeholder(language_);
        // An empty dotted text shows the placeholder and clears any error tag; with DefaultToday
        // it instead goes on and is shown as today.
        if ((text == DottedEmpty || text == placeholder) && !defaultToday_) {
            Show(placeholder);
            SetTag(0);
            return;
        }
        if (check && !CheckDate(true))
            return;
        if (!self)
            return;
        const u3::TDateTime date = GetDate();
        if (date == 0 && ShownText() == placeholder)
            return;
        // Text with a nonzero tag shows the DefaultFormat text instead of the display form of the
        // date.
        if (GetTag() != 0)
            Show(defaultFormat_);
        else
            ShowDisplayForm(date);
        return;
    }
    case Format::Iso: {
        if ((Upper(text) == IsoFormat || text == IsoEmpty) && !defaultToday_) {
            Show(defaultFormat_);
            SetTag(0);
            return;
        }
        // Only text that isn't already a complete date is passed to CompleteIsoText, which may
        // finish it before the check.
        if (!CompleteDate(text, IsoFormat, CurrentYear())) {
            if (const auto completed = CompleteIsoText(text))
                Show(*completed);
        }
        if (check && !CheckDate(true)) {
            if (self)
                Show(defaultFormat_);
            return;
        }
        if (!self)
            return;
        const u3::TDateTime date = GetDate();
        if (date == 0) {
            if (Upper(ShownText()) != IsoFormat)
                Show(defaultFormat_);
            return;
        }
        DateParts d = Decode(date);
        // LastDay moves the day to the month's end: 2024-02-10 is shown as 2024-02-29.
        if (lastDay_)
            d.day = DaysInMonth(d.year, d.month);
        Show(Formatted(d, true));
        return;
    }
    case Format::Other: return;
    }
}

bool TLangDateEdit::CheckDate(bool showMessage)
{
    const std::string text = ShownText();
    bool wrong = false;
    // Only the two fixed formats can be wrong; empty or placeholder text is accepted, and the
    // system format always passes.
    switch (CurrentFormat()) {
    case Format::Dotted:
        wrong =
            text != DottedEmpty && text != Placeholder(language_) && !CompleteDate(text, DottedFormat, CurrentYear());
        break;
    case Format::Iso:
        wrong = Upper(text) != IsoFormat && text != IsoEmpty && !CompleteDate(text, IsoFormat, CurrentYear());
        break;
    case Format::Other: break;
    }
    if (!wrong)
        return true;
    // Without an error message, wrong text is silently replaced by the empty date or today and
    // counts as valid.
    if (errMsg_.empty()) {
        SetDate(EmptyOrToday());
        return true;
    }
    fw::Guard<TLangDateEdit> self(this);
    if (showMessage)
        CurrentEditFeedback().ShowWarning("Error", errMsg_);
    if (!self)
        return false;
    // Tag 1 keeps the wrong text on show for correction; when the edit can't take the focus the
    // tag is cleared again, so it isn't left waiting for an edit that can't come.
    SetTag(1);
    QLineEdit* edit = LineEdit();
    if (edit->isVisible() && edit->isEnabled())
        edit->setFocus(Qt::OtherFocusReason);
    else
        SetTag(0);
    edit->selectAll();
    return false;
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomDateEdit::StaticClass()
{
    // No rows of its own: it only chains to TLangDateEdit.
    static const fw::TClassInfo info {"Te3CustomDateEdit", &TLangDateEdit::StaticClass(), {}};
    return info;
}

const fw::TClassInfo& Te3DateEdit::StaticClass()
{
    using C = Te3DateEdit;
    namespace sp = fw::std_props;
    // Built once on first use; the rows bind the streamed property names to the getters and
    // setters, and CalendarHints has no setter, so it is only read.
    static const fw::TClassInfo info {
        "Te3DateEdit",
        &Te3CustomDateEdit::StaticClass(),
        fw::TRows<Te3DateEdit> {
            fw::prop::Float("Date", &C::GetDate, &C::SetDate),
            fw::prop::Integer("DisabledColor", &C::GetDisabledColor, &C::SetDisabledColor),
            sp::DesignMembers(),
            sp::Text(),
            fw::prop::Boolean("AutoSelect", &C::GetAutoSelect, &C::SetAutoSelect),
            fw::prop::Object("CalendarHints", fw::TStrings::StaticClass(), &C::GetCalendarHints, nullptr),
            fw::prop::Boolean("CheckOnExit", &C::GetCheckOnExit, &C::SetCheckOnExit),
            sp::AutoSize(),
            fw::prop::Integer("ButtonWidth", &C::GetButtonWidth, &C::SetButtonWidth),
            fw::prop::Boolean("HideSelection", &C::GetHideSelection, &C::SetHideSelection),
            fw::prop::Integer("ClickKey", &C::GetClickKey, &C::SetClickKey),
            fw::prop::String("EditMask", &C::GetEditMask, &C::SetEditMask),
            fw::prop::Object("Glyph", TBitmap::StaticClass(), &C::GetGlyph, &C::SetGlyph),
            fw::prop::Enum("GlyphKind", GlyphKindType, &C::GetGlyphKind, &C::SetGlyphKind),
            fw::prop::Integer("MaxLength", &C::GetMaxLength, &C::SetMaxLength),
            fw::prop::Integer("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs),
            fw::prop::Enum("PopupAlign", PopupAlignType, &C::GetPopupAlign, &C::SetPopupAlign),
            fw::prop::Integer("PopupColor", &C::GetPopupColor, &C::SetPopupColor),
            sp::PopupMenu(),
            fw::prop::Boolean("DefaultToday", &C::GetDefaultToday, &C::SetDefaultToday),
            fw::prop::Boolean("DirectInput", &C::GetDirectInput, &C::SetDirectInput),
            fw::prop::String("EditText", &C::GetEditText, &C::SetEditText),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
            fw::prop::Enum("CalendarStyle", CalendarStyleType, &C::GetCalendarStyle, &C::SetCalendarStyle),
            fw::prop::String("DialogTitle", &C::GetDialogTitle, &C::SetDialogTitle),
            fw::prop::Enum("StartOfWeek", DayOfWeekNameType, &C::GetStartOfWeek, &C::SetStartOfWeek),
            fw::prop::Set("Weekends", DayOfWeekNameType, &C::GetWeekends, &C::SetWeekends),
            fw::prop::Integer("WeekendColor", &C::GetWeekendColor, &C::SetWeekendColor),
            fw::prop::Enum("YearDigits", YearDigitsType, &C::GetYearDigits, &C::SetYearDigits),
        },
    };
    return info;
}

const fw::TClassInfo& Te3_DateEdit::StaticClass()
{
    using C = Te3_DateEdit;
    namespace sp = fw::std_props;
    // The only class here with a factory, so streams can create it by name. _Date and DateString
    // share the same getter and setter, and _PopupFontSize has only a setter.
    static const fw::TClassInfo info {
        "Te3_DateEdit",
        &Te3DateEdit::StaticClass(),
        fw::TRows<Te3_DateEdit> {
            fw::prop::Enum("Language", DateLanguagesType, &C::GetLanguage, &C::SetLanguage),
            fw::prop::String("DefaultFormat", &C::GetDefaultFormatText, &C::SetDefaultFormat),
            fw::prop::String("ErrMsg", &C::GetErrMsg, &C::SetErrMsg),
            fw::prop::Boolean("LastDay", &C::GetLastDay, &C::SetLastDay),
            fw::prop::String("_Date", &C::GetDateString, &C::SetDateString),
            fw::prop::String("DateString", &C::GetDateString, &C::SetDateString),
            SetFocusAction(&C::SetFocus),
            fw::prop::BoolAction("_SelectAll", &C::SelectAll),
            fw::prop::Integer<C>("_PopupFontSize", nullptr, &C::SetPopupFontSize),
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            fw::prop::Boolean("MnShow", &C::GetMnShow, &C::SetMnShow),
            fw::prop::Integer("MnWidth", &C::GetMnWidth, &C::SetMnWidth),
            fw::prop::Integer("MnHeight", &C::GetMnHeight, &C::SetMnHeight),
            fw::prop::Integer("MnColor", &C::GetMnColor, &C::SetMnColor),
            fw::prop::Enum("BorderStyle", EditBorderStyleType, &C::GetBorderStyle, &C::SetBorderStyle),
            fw::prop::String("ButtonHint", &C::GetButtonHint, &C::SetButtonHint),
            fw::prop::Ordinal<C, int32_t>("BlanksChar", fw::TypeKind::Char, &C::GetBlanksChar, &C::SetBlanksChar),
            fw::prop::Event("OnAcceptDate", ExecDateDialogEventType, &C::OnAcceptDate),
            fw::prop::Event("OnButtonClick", fw::NotifyEventType, &C::OnButtonClick),
            fw::prop::Event("OnChange", fw::NotifyEventType, &C::OnChange),
            sp::OnClick(),
            sp::OnDblClick(),
            sp::FocusEvents(),
            sp::KeyEvents(),
            sp::MouseEvents(),
            sp::DragEvents(),
            sp::Align(),
            sp::Ctl3D(),
            sp::DragCursor(),
            sp::DragMode(),
            sp::ImeMode(),
            sp::ImeName(),
            sp::Parent(),
            sp::ParentColor(),
            sp::ParentCtl3D(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            sp::ShowHint(),
            fw::prop::Boolean("Modified", &C::GetModified, &C::SetModified),
            fw::prop::Integer("SelStart", &C::GetSelStart, &C::SetSelStart),
            fw::prop::Integer("SelLength", &C::GetSelLength, &C::SetSelLength),
            fw::prop::String("SelText", &C::GetSelText, &C::SetSelText),
        },
        fw::MakeFactory<Te3_DateEdit>(),
    };
    return info;
}

} // namespace e3
