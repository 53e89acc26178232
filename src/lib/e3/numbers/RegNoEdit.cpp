/*
 * An edit for registration numbers: a number part, optionally followed by a separator and a check
 * part whose allowed characters depend on the input mode. KeyPress works out the text each key,
 * paste, cut or delete would leave and swallows the key when SyntaxOk rejects that text.
 * TextChanged and Change then repair what got through: they put back a missing leading zero,
 * separator or default check, and for rnmCDS they switch between a visible check digit and a
 * longer number without one. Focus, Tab and mouse handlers select the number or check part, and
 * leaving the edit runs CheckOnExit, which raises OnInvalidRegNo and may restore previousValue_.
 * The updating_ flag silences change handling during internal repairs, and fw::Guard checks that
 * the edit still exists after each call that can run handlers.
 */
#include "e3/numbers/RegNoEdit.h"

#include "e3/edits/EditEvents.h"
#include "framework/InputBridge.h"
#include "framework/StandardProps.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

#include <algorithm>
#include <string>

namespace e3 {

using namespace u3;

// The names follow the modes in order from rnmNone to rnmOther, the same order that indexes the
// shape table in SetInputMode.
const fw::TEnumType RegNoModeType {"TRegNoMode",
                                   {"rnmNone", "rnmCDS", "rnmESAN", "rnmESAC", "rnmESDNI", "rnmESPBC", "rnmUKAN",
                                    "rnmSEAN", "rnmBRCPF", "rnmBRCNPJ", "rnmBRVeskPI", "rnmBRVeskBR", "rnmBRVeskGRU",
                                    "rnmEMAIL", "rnmOther"}};

namespace {

// The code Validate returns for text that fails CheckRegNo, which is also passed to
// OnInvalidRegNo; 0 means valid.
constexpr int InvalidRegNo = 2;

// Digits only, small enough for a 64-bit integer.
bool IsPlainNumber(const QString& text)
{
    // The largest 64-bit integer, 9223372036854775807, has 19 digits, so any longer text cannot
    // fit, and empty text is no number.
    if (text.isEmpty() || text.size() > 19)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // At exactly 19 digits, comparing the strings decides, because equal-length digit strings sort
    // in numeric order: "9223372036854775808" fails and "9223372036854775807" passes.
    return text.size() < 19 || text <= QLatin1String("9223372036854775807");
}

bool IsCheckLetter(QChar c)
{
    // A negative index from DniLetterIndex means the character is not one of the check letters.
    return DniLetterIndex(c.unicode()) >= 0;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Tab and Shift+Tab never reach a line edit's key handler: the window moves
// the focus first. Seeing them here lets the edit keep them while the caret
// still has a part to move to.
class RegNoKeyFilter final : public QObject {
public:
    // The parent is the line edit, so the filter is destroyed with that widget rather than with
    // the edit object.
    explicit RegNoKeyFilter(TRegNoEdit* edit, QObject* parent) : QObject(parent), edit_(edit) {}
    // Called from the edit's destructor, so a filter that outlives the edit stops calling into it
    // and lets every key pass.
    void Release() { edit_ = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (edit_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Shift is not masked because Shift+Tab arrives as Key_Backtab and must be handled.
            // Tab with Ctrl, Alt or Meta is left to the window.
            const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (!mods && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                bool kept = false;
                RunForEvent([&] { kept = edit_->TabBetweenParts(key->key() == Qt::Key_Backtab); });
                // Consuming the key keeps the focus in the edit. Otherwise the event goes on and
                // the window moves the focus.
                if (kept)
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TRegNoEdit* edit_;
};

const fw::TClassInfo& TRegNoEdit::StaticClass()
{
    static const fw::TClassInfo info {"TRegNoEdit", &Te3CustomEdit::StaticClass(), {}};
    return info;
}

TRegNoEdit::TRegNoEdit(fw::TComponent* owner) : Te3CustomEdit(owner)
{
    // Installed on the line edit so the filter sees Tab before the window's focus handling does.
    keyFilter_ = new RegNoKeyFilter(this, LineEdit());
    LineEdit()->installEventFilter(keyFilter_);
    SetAlignment(taRightJustify);
    // Decimal places must be set before SetRegNoLength, since UpdateMaxLength reads both: 5 + 1 +
    // 1 gives a maximum length of 7.
    SetDecimalPlaces(1);
    SetRegNoLength(5);
    SetText(RegNoZeroText(inputMode_));
}

TRegNoEdit::~TRegNoEdit()
{
    keyFilter_->Release();
}

const fw::TClassInfo& TRegNoEdit::GetLanguageClass() const
{
    return Te3RegNoEdit::StaticClass();
}

// ---- the parts of the text ------------------------------------------------------

QChar TRegNoEdit::Separator() const
{
    // A separator of 0 means the mode has none; a null QChar stands for that everywhere below.
    const char32_t s = RegNoSeparator(inputMode_);
    return s == 0 ? QChar() : QChar(static_cast<char16_t>(s));
}

int TRegNoEdit::NumberPartEnd(const QString& text) const
{
    const QChar s = Separator();
    // The number part ends at the first separator, or covers the whole text: both "1234-5" and
    // "1234" give 4.
    const int at = s.isNull() ? -1 : static_cast<int>(text.indexOf(s));
    return at < 0 ? static_cast<int>(text.size()) : at;
}

int TRegNoEdit::Caret() const
{
    // Without a parent window the edit has no caret of its own.
    if (!HasWindow())
        return 0;
    const QLineEdit* e = LineEdit();
    // With a selection, the caret counts as its start, which is where a typed or pasted text would
    // replace it.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

bool TRegNoEdit::CaretInCheckPart() const
{
    // The test is strictly after the separator. In "1234-5", caret 5 is in the check part, while
    // caret 4, just before the separator, still belongs to the number.
    return Caret() > NumberPartEnd(LineEdit()->text());
}

bool TRegNoEdit::HasFocus() const
{
    return LineEdit()->hasFocus();
}

bool TRegNoEdit::SyntaxOk(const QString& text) const
{
    return SyntaxOk(text, Caret());
}

bool TRegNoEdit::SyntaxOk(const QString& text, int caret) const
{
    const QChar s = Separator();
    const bool hasSeparator = !s.isNull() && text.contains(s);
    if (visibleCheckDigit_) {
        // Without its separator the text only passes while the caret stands
        // where a deleted separator can be put back: at either end.
        if (!hasSeparator) {
            // For "12345", a caret at 2 fails, while 0 or 5 passes. Change restores the separator
            // at the end.
            if (caret != 0 && caret != text.size())
                return false;
        }
    } else if (hasSeparator) {
        // With the check digit hidden, a separator is not allowed anywhere.
        return false;
    }
    const int end = NumberPartEnd(text);
    const QString number = text.left(end);
    const int regNoLength = GetRegNoLength();
    // A RegNoLength of 0 sets no limit on the number part.
    if (regNoLength != 0 && regNoLength < number.size())
        return false;
    // An empty number part passes; Change later puts a '0' in front.
    if (!number.isEmpty() && !IsPlainNumber(number))
        return false;
    const QString check = hasSeparator ? text.mid(end + 1) : QString();
    // A missing or empty check part passes, because it is still being typed.
    if (check.isEmpty())
        return true;
    switch (inputMode_) {
    case rnmESAN:
    // Besides digits, these modes accept a single capital X as the check.
    case rnmESAC: return IsPlainNumber(check) || check == QLatin1String("X");
    case rnmESDNI: return check.size() == 1 && IsCheckLetter(check[0]);
    default: return IsPlainNumber(check);
    }
}

int TRegNoEdit::Validate(const std::string& text) const
{
    // Only valid or invalid is reported; CheckRegNo judges the whole text for the mode.
    return CheckRegNo(text, inputMode_) ? 0 : InvalidRegNo;
}

void TRegNoEdit::SelectNumberPart()
{
    if (!HasWindow())
        return;
    LineEdit()->setSelection(0, NumberPartEnd(LineEdit()->text()));
}

void TRegNoEdit::SelectCheckPart()
{
    if (!HasWindow())
        return;
    const QString text = LineEdit()->text();
    // Without a separator, min keeps the start inside the text. For "1234", the start is min(5, 4)
    // = 4, which selects nothing at the end.
    const int start = std::min(NumberPartEnd(text) + 1, static_cast<int>(text.size()));
    LineEdit()->setSelection(start, static_cast<int>(text.size()) - start);
}

// Internal repairs change the window's text without a change notice.
void TRegNoEdit::ShowRepaired(const QString& text)
{
    // The previous flag is restored, not cleared, so a repair nested inside another keeps the
    // outer one silent. TextChanged returns early while the flag is set.
    const bool was = updating_;
    updating_ = true;
    LineEdit()->setText(text);
    updating_ = was;
}

void TRegNoEdit::ReplaceCheckPart(const QString& newText)
{
    const QString text = LineEdit()->text();
    const QChar s = Separator();
    // A text without its separator has no check part to replace; appending
    // there would change the number itself.
    if (s.isNull() || !text.contains(s))
        return;
    const int caret = Caret();
    const int start = NumberPartEnd(text) + 1;
    // Only as many characters as the default check has are replaced, capped at what follows the
    // separator. With a one-character default, "1234-56" keeps its trailing "6".
    const int count =
        std::min(static_cast<int>(Q(RegNoDefaultCheckDigit(inputMode_)).size()), static_cast<int>(text.size()) - start);
    ShowRepaired(text.left(start) + newText + text.mid(start + count));
    // The caret returns to its old place, clipped to the new length.
    LineEdit()->setCursorPosition(std::min(caret, static_cast<int>(LineEdit()->text().size())));
}

void TRegNoEdit::SetTextKeepingCaret(const QString& text)
{
    const int caret = Caret();
    // This goes through this class's SetText, so text that SyntaxOk rejects is dropped here too.
    SetText(text.toStdString());
    LineEdit()->setCursorPosition(std::min(caret, static_cast<int>(LineEdit()->text().size())));
}

void TRegNoEdit::UpdateMaxLength()
{
    const int regNoLength = GetRegNoLength();
    const int decimals = GetDecimalPlaces();
    // With RegNoLength 5, one decimal place and a visible check, the limit is 5 + 1 + 1 = 7:
    // digits, separator and check. Otherwise only the number length counts.
    SetMaxLength(regNoLength > 0 && decimals > 0 && visibleCheckDigit_ ? regNoLength + decimals + 1 : regNoLength);
}

// ---- properties -------------------------------------------------------------------

void TRegNoEdit::SetRegNoLength(int32_t value)
{
    SetIntegerPlaces(value);
    UpdateMaxLength();
}

void TRegNoEdit::SetInputMode(TRegNoMode value)
{
    // Choosing the current mode again does nothing, so its text is not reset either.
    if (value == inputMode_ || value < rnmNone || value > rnmOther)
        return;
    inputMode_ = value;
    struct Shape {
        int decimals;    // -1: unchanged
        int visible;     // -1: unchanged
        int regNoLength; // -1: unchanged
    };
    // One row per mode, indexed by the mode's ordinal; -1 keeps the current setting.
    static constexpr Shape shapes[RegNoModeCount] = {
        {1, 1, -1},  // rnmNone
        {1, -1, -1}, // rnmCDS
        {1, 1, 9},   // rnmESAN
        {1, 1, 4},   // rnmESAC
        {1, 1, 8},   // rnmESDNI
        {-1, 0, 11}, // rnmESPBC
        {1, 1, 8},   // rnmUKAN
        {1, 1, 7},   // rnmSEAN
        {-1, 0, 11}, // rnmBRCPF
        {-1, 0, 14}, // rnmBRCNPJ
        {-1, 0, 8},  // rnmBRVeskPI
        {-1, 0, 13}, // rnmBRVeskBR
        {-1, 0, 17}, // rnmBRVeskGRU: up to 17 digits
        {-1, 0, -1}, // rnmEMAIL
        {-1, 0, -1}, // rnmOther
    };
    const Shape& shape = shapes[value];
    // The order matters: decimals and max length first, then visibility, which adds or strips the
    // separator and check on the current text, then the length. Last, the text is reset to the
    // mode's zero text.
    if (shape.decimals >= 0) {
        SetDecimalPlaces(shape.decimals);
        UpdateMaxLength();
    }
    if (shape.visible >= 0)
        SetVisibleCheckDigit(shape.visible == 1);
    if (shape.regNoLength >= 0)
        SetRegNoLength(shape.regNoLength);
    SetText(RegNoZeroText(value));
}

void TRegNoEdit::SetVerify(bool value)
{
    verify_ = value;
    const std::string text = GetEditText();
    // The current text is remembered only if it is valid and the remembered one is not.
    if (Validate(previousValue_) != 0 && Validate(text) == 0)
        previousValue_ = text;
}

void TRegNoEdit::SetVisibleCheckDigit(bool value)
{
    // An unchanged value returns early, so the separator and check are never appended twice.
    if (value == visibleCheckDigit_)
        return;
    visibleCheckDigit_ = value;
    const QString text = LineEdit()->text();
    const QChar s = Separator();
    const QString check = Q(RegNoDefaultCheckDigit(inputMode_));
    if (value) {
        // Showing appends the separator and the default check, or only the check when the mode has
        // no separator.
        SetText((s.isNull() ? text + check : text + s + check).toStdString());
        return;
    }
    const int at = s.isNull() ? -1 : static_cast<int>(text.indexOf(s));
    if (at < 0)
        return;
    QString shorter = text;
    // Hiding removes the first separator and as many characters after it as the default check has:
    // with a one-character default, "1234-5" becomes "1234".
    shorter.remove(at, 1 + static_cast<int>(check.size()));
    SetText(shorter.toStdString());
}

void TRegNoEdit::SetMaxLengthInc(int32_t value)
{
    if (value == maxLengthInc_)
        return;
    // Only for rnmCDS with a hidden check. The length changes by the difference, so going from 2
    // to 3 adds 1, and text over the new length is cut.
    if (inputMode_ == rnmCDS && !visibleCheckDigit_) {
        SetRegNoLength(GetRegNoLength() + value - maxLengthInc_);
        const QString text = LineEdit()->text();
        if (text.size() > GetRegNoLength())
            SetText(text.left(std::max(GetRegNoLength(), 0)).toStdString());
    }
    // Stored last, because the difference above needs the old increment.
    maxLengthInc_ = value;
}

void TRegNoEdit::SetText(const std::string& value)
{
    if (value == GetEditText())
        return;
    // A valid value is remembered even if the syntax test below then drops it.
    if (Validate(value) == 0)
        previousValue_ = value;
    // A text set by code is tested as if the caret stood at its start, so that
    // the verdict does not depend on where the last typing left the caret.
    if (visibleCheckDigit_ && inputMode_ != rnmEMAIL && !SyntaxOk(Q(value), 0)) {
        if (value.empty())
            Te3CustomEdit::SetText(RegNoZeroText(inputMode_));
        return;
    }
    Te3CustomEdit::SetText(value);
}

// ---- typing -----------------------------------------------------------------------

bool TRegNoEdit::KeyPress(QKeyEvent* e)
{
    if (GetReadOnly())
        return Te3CustomEdit::KeyPress(e);
    QLineEdit* edit = LineEdit();
    // Meta is not in the mask, so a key pressed with Meta alone counts as unmodified.
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QString text = edit->text();
    const int selStart = Caret();
    const int selLength = static_cast<int>(edit->selectedText().size());
    const int maxLength = GetMaxLength();
    // The email and other modes take any text unless Verify is on.
    const bool filter = verify_ || (inputMode_ != rnmEMAIL && inputMode_ != rnmOther);

    // The text a step would leave, or the text unchanged when it does not fit.
    const auto replaced = [&](const QString& insert) {
        // A step that would pass the maximum length leaves the text unchanged, and that unchanged
        // text is what SyntaxOk then tests.
        if (maxLength > 0 && text.size() - selLength + insert.size() > maxLength)
            return text;
        return QString(text).replace(selStart, selLength, insert);
    };
    // Deleting removes the selection if there is one, or else the one character before or after
    // the caret.
    const auto deleted = [&](bool backwards) {
        QString t = text;
        if (selLength > 0)
            t.remove(selStart, selLength);
        else if (backwards && selStart > 0)
            t.remove(selStart - 1, 1);
        else if (!backwards && selStart < t.size())
            t.remove(selStart, 1);
        return t;
    };

    if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier)
        return filter && !SyntaxOk(deleted(false));
    if ((e->key() == Qt::Key_Insert && mods == Qt::ShiftModifier) || e->matches(QKeySequence::Paste)) {
        // The paste is judged against the clipboard text replacing the selection; the key is
        // consumed either way.
        if (!filter || SyntaxOk(replaced(QApplication::clipboard()->text())))
            PasteFromClipboard();
        return true;
    }
    if ((e->key() == Qt::Key_Delete && mods == Qt::ShiftModifier) || e->matches(QKeySequence::Cut)) {
        if (!filter || SyntaxOk(deleted(false)))
            CutToClipboard();
        return true;
    }
    // Deleting by word or line is swallowed without effect.
    if (e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteStartOfWord) ||
        e->matches(QKeySequence::DeleteEndOfLine) || e->matches(QKeySequence::DeleteCompleteLine))
        return true;

    char32_t key = EditKeyCharCode(e);
    switch (key) {
    // Returning false hands the key to the line edit unchanged.
    case keys::Dropped: return false; // caret moves and the like
    case keys::Enter:
    case keys::Escape:
        // The form hears them (default and cancel buttons).
        e->ignore();
        return true;
    case keys::CtrlC: edit->copy(); return true;
    case keys::CtrlZ: edit->undo(); return true;
    case keys::Backspace:
        if (!filter || SyntaxOk(deleted(true)))
            edit->backspace();
        return true;
    default: break;
    }
    // Other control characters, and anything outside one UTF-16 unit, are swallowed, since a QChar
    // holds only one unit.
    if (key < 32 || key > 0xFFFF)
        return true;

    const QChar s = Separator();
    // Typing the separator jumps to the check part instead of inserting a character.
    if (!s.isNull() && key == s.unicode()) {
        SelectCheckPart();
        return true;
    }
    const bool digit = key >= U'0' && key <= U'9';
    const bool letter = (key >= U'a' && key <= U'z') || (key >= U'A' && key <= U'Z');
    if (digit || letter) {
        // For example, RegNoLength 5 and text "12345-6" at its maximum of 7, with the caret at 5:
        // the check is hidden, leaving "12345", and the number may grow by MaxLengthInc.
        if (inputMode_ == rnmCDS && visibleCheckDigit_ && maxLength > 0 && text.size() == maxLength &&
            Caret() == NumberPartEnd(text)) {
            // A number without check digit may be longer by MaxLengthInc.
            SetVisibleCheckDigit(false);
            SetRegNoLength(GetRegNoLength() + maxLengthInc_);
            edit->setCursorPosition(NumberPartEnd(edit->text()));
        }
        // A key typed in the check part replaces the whole check, because the check part is
        // selected first.
        if (CaretInCheckPart())
            SelectCheckPart();
    }
    // The check letters are capitals ("X", the DNI letters), so the kinds that
    // have them raise what is typed; the others keep the lower case they
    // always had.
    QChar typed(static_cast<char16_t>(key));
    const bool capitals = inputMode_ == rnmESAN || inputMode_ == rnmESAC || inputMode_ == rnmESDNI;
    typed = capitals ? typed.toUpper() : typed.toLower();

    // Read again here, since the steps above may have changed the text, the selection and the
    // maximum length.
    const QString now = edit->text();
    const int nowStart = Caret();
    const int nowLength = static_cast<int>(edit->selectedText().size());
    const int nowMax = GetMaxLength();
    // The check is whether one character replacing the selection stays within the maximum.
    const bool fits = nowMax <= 0 || now.size() - nowLength + 1 <= nowMax;
    if (filter) {
        const QString resulting = fits ? QString(now).replace(nowStart, nowLength, typed) : now;
        if (!SyntaxOk(resulting))
            return true;
    }
    if (!fits)
        return true;
    // insert replaces any selection.
    edit->insert(QString(typed));
    SetModified(true);
    return true;
}

bool TRegNoEdit::TabBetweenParts(bool backwards)
{
    if (!visibleCheckDigit_ || !HasFocus())
        return false;
    const QLineEdit* e = LineEdit();
    // With the whole text selected, Tab leaves the edit as usual.
    if (e->hasSelectedText() && e->selectedText() == e->text())
        return false;
    const bool inCheckPart = CaretInCheckPart();
    // Tab moves from the number to the check, and Shift+Tab from the check back to the number. Any
    // other case returns false, so the focus moves.
    if (!backwards && !inCheckPart) {
        SelectCheckPart();
        return true;
    }
    if (backwards && inCheckPart) {
        SelectNumberPart();
        return true;
    }
    return false;
}

// ---- repairs after each change --------------------------------------------------------

void TRegNoEdit::TextChanged()
{
    if (updating_)
        return;
    // Change can run handlers that free the edit; the base is notified only if the edit still
    // exists.
    fw::Guard<TRegNoEdit> self(this);
    Change();
    if (self)
        Te3CustomEdit::TextChanged();
}

void TRegNoEdit::Change()
{
    fw::Guard<TRegNoEdit> self(this);
    const QString text = LineEdit()->text();
    const int numberEnd = NumberPartEnd(text);
    const QChar s = Separator();
    const QString check = Q(RegNoDefaultCheckDigit(inputMode_));

    // The number part is empty when the text is empty or starts with the separator. A '0' goes in
    // front, outside email mode, and the number part is selected so typing replaces it.
    if (numberEnd == 0) {
        if (inputMode_ != rnmEMAIL)
            SetTextKeepingCaret(QLatin1Char('0') + text);
        if (!self)
            return;
        SelectNumberPart();
    } else if (visibleCheckDigit_) {
        // When an rnmCDS number outgrows RegNoLength, the length grows first, then the check is
        // hidden.
        if (inputMode_ == rnmCDS && numberEnd > GetRegNoLength()) {
            SetRegNoLength(GetRegNoLength() + maxLengthInc_);
            SetVisibleCheckDigit(false);
        } else if (IsPlainNumber(text)) {
            // The separator was deleted: it comes back with the default check.
            SetTextKeepingCaret(s.isNull() ? text + check : text + s + check);
        } else if (!s.isNull() && text.endsWith(s)) {
            SetTextKeepingCaret(text + check);
        } else if (HasWindow()) {
            // A number at full length with the caret at its end jumps to the check part, except in
            // rnmCDS, where the number may grow. Otherwise an invalid text gets the default check.
            if (text.size() == GetMaxLength() && Caret() == numberEnd && inputMode_ != rnmCDS)
                SelectCheckPart();
            else if (Validate(text.toStdString()) != 0)
                ReplaceCheckPart(check);
        }
    } else {
        switch (inputMode_) {
        case rnmCDS:
            // For example, with RegNoLength 8 and MaxLengthInc 2, a text of 6 characters or fewer
            // goes back to length 6 with a visible check. A longer text is remembered as is.
            if (text.size() <= GetRegNoLength() - maxLengthInc_ && (s.isNull() || !text.contains(s))) {
                SetRegNoLength(GetRegNoLength() - maxLengthInc_);
                SetVisibleCheckDigit(true);
                if (self)
                    LineEdit()->setCursorPosition(NumberPartEnd(LineEdit()->text()));
            } else {
                previousValue_ = text.toStdString();
            }
            break;
        case rnmESPBC:
        case rnmOther:
        case rnmBRCPF:
        case rnmBRCNPJ:
        case rnmBRVeskPI:
        case rnmBRVeskGRU:
        case rnmEMAIL:
            // An invalid text at full length is replaced entirely by the default check text, with
            // its first character selected.
            if (text.size() == GetRegNoLength() && Validate(text.toStdString()) != 0) {
                SetText(RegNoDefaultCheckDigit(inputMode_));
                if (self && HasFocus())
                    LineEdit()->setSelection(0, 1);
            }
            break;
        default: break;
        }
    }
    // Outside rnmCDS, a caret in the check part selects the whole check, so the next key replaces
    // it.
    if (self && inputMode_ != rnmCDS && HasFocus() && CaretInCheckPart())
        SelectCheckPart();
}

// ---- focus and mouse --------------------------------------------------------------------

void TRegNoEdit::FocusIn(Qt::FocusReason reason)
{
    if (fw::FocusComesBack(reason)) {
        Te3CustomEdit::FocusIn(reason);
        return;
    }
    const std::string text = GetEditText();
    // A valid text is remembered when the edit is entered, so CheckOnExit can return to it.
    if (Validate(text) == 0)
        previousValue_ = text;
    fw::Guard<TRegNoEdit> self(this);
    Te3CustomEdit::FocusIn(reason);
    if (!self)
        return;
    // Tab selects the number and Shift+Tab the check. Any other entry waits for the mouse release
    // to choose by the click position.
    if (reason == Qt::TabFocusReason)
        SelectNumberPart();
    else if (reason == Qt::BacktabFocusReason)
        SelectCheckPart();
    else
        mouseEntry_ = true;
}

void TRegNoEdit::FocusOut(Qt::FocusReason reason)
{
    if (!fw::FocusComesBack(reason)) {
        fw::Guard<TRegNoEdit> self(this);
        // Invalid text is handled before the base sees the focus leave.
        if (Validate(GetEditText()) != 0)
            CheckOnExit();
        if (!self)
            return;
    }
    Te3CustomEdit::FocusOut(reason);
}

void TRegNoEdit::MouseReleased()
{
    Te3CustomEdit::MouseReleased();
    // Only the first release after a mouse entry selects a part, and a selection made by dragging
    // is kept.
    if (!mouseEntry_)
        return;
    mouseEntry_ = false;
    if (LineEdit()->hasSelectedText())
        return;
    if (CaretInCheckPart())
        SelectCheckPart();
    else
        SelectNumberPart();
}

void TRegNoEdit::DoInvalidRegNo(int error, bool& previosValue)
{
    // The handler can set previosValue to false to keep the current text.
    if (OnInvalidRegNo)
        OnInvalidRegNo(this, error, previosValue);
}

void TRegNoEdit::CheckOnExit()
{
    // With no mode and no visible check, nothing is checked.
    if (inputMode_ == rnmNone && !visibleCheckDigit_)
        return;
    const int error = Validate(GetEditText());
    if (error == 0)
        return;
    // The previous value is restored unless the handler says otherwise.
    bool previosValue = true;
    fw::Guard<TRegNoEdit> self(this);
    DoInvalidRegNo(error, previosValue);
    if (!self)
        return;
    const bool hiddenCDS = inputMode_ == rnmCDS && !visibleCheckDigit_;
    // The check part is replaced by the default check, or emptied for rnmCDS with a hidden check.
    ReplaceCheckPart(hiddenCDS ? QString() : Q(RegNoDefaultCheckDigit(inputMode_)));
    if (!previosValue || !visibleCheckDigit_)
        return;
    // The restore runs with updating_ set, so TextChanged does not repair it. An empty remembered
    // value gives the zero text.
    const bool was = updating_;
    updating_ = true;
    SetText(previousValue_.empty() ? RegNoZeroText(inputMode_) : previousValue_);
    updating_ = was;
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomRegNoEdit::StaticClass()
{
    static const fw::TClassInfo info {"Te3CustomRegNoEdit", &TRegNoEdit::StaticClass(), {}};
    return info;
}

const fw::TClassInfo& Te3RegNoEdit::StaticClass()
{
    using C = Te3RegNoEdit;
    namespace sp = fw::std_props;
    // The engine sees these properties on Te3RegNoEdit; subclasses inherit them through the parent
    // class info.
    static const fw::TClassInfo info {
        "Te3RegNoEdit",
        &Te3CustomRegNoEdit::StaticClass(),
        fw::TRows<Te3RegNoEdit> {
            fw::prop::Boolean("Verify", &C::GetVerify, &C::SetVerify),
            fw::prop::Integer("RegNoLength", &C::GetRegNoLength, &C::SetRegNoLength),
            sp::Text(),
            sp::DesignMembers(),
            fw::prop::Boolean("MnShow", &C::GetMnShow, &C::SetMnShow),
            fw::prop::Integer("MnWidth", &C::GetMnWidth, &C::SetMnWidth),
            fw::prop::Integer("MnHeight", &C::GetMnHeight, &C::SetMnHeight),
            fw::prop::Integer("MnColor", &C::GetMnColor, &C::SetMnColor),
            fw::prop::Boolean("SaveText", &C::GetSaveText, &C::SetSaveText),
        },
    };
    return info;
}

const fw::TClassInfo& Te3_RegNoEdit::StaticClass()
{
    using C = Te3_RegNoEdit;
    namespace sp = fw::std_props;
    // Adds the mode, check and event properties, standard properties and a factory, so the engine
    // can create Te3_RegNoEdit by name.
    static const fw::TClassInfo info {
        "Te3_RegNoEdit",
        &Te3RegNoEdit::StaticClass(),
        fw::TRows<Te3_RegNoEdit> {
            fw::prop::Enum("InputMode", RegNoModeType, &C::GetInputMode, &C::SetInputMode),
            fw::prop::Boolean("VisibleCheckDigit", &C::GetVisibleCheckDigit, &C::SetVisibleCheckDigit),
            fw::prop::Integer("MaxLengthInc", &C::GetMaxLengthInc, &C::SetMaxLengthInc),
            fw::prop::Event("OnInvalidRegNo", fw::InvalidRegNoEventType, &C::OnInvalidRegNo),
            fw::prop::Boolean("LockedEdit", &C::GetLockedEdit, &C::SetLockedEdit),
            SetFocusAction(&C::SetFocus),
            fw::prop::BoolAction("_SelectAll", &C::SelectAll),
            sp::Align(),
            sp::Cursor(),
            sp::Ctl3D(),
            sp::DragCursor(),
            sp::DragMode(),
            sp::HelpContext(),
            sp::ImeMode(),
            sp::Parent(),
            sp::ParentColor(),
            sp::ParentShowHint(),
            sp::PopupMenu(),
            sp::ShowHint(),
            sp::FocusEvents(),
            sp::MouseEvents(),
        },
        fw::MakeFactory<Te3_RegNoEdit>(),
    };
    return info;
}

} // namespace e3
