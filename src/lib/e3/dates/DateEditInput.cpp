// The date edit's typed input: focus in and out, the keys and the clipboard on
// the masked text, and the check of what was typed.
#include "e3/dates/DateEdit.h"

#include "e3/common/EditCommands.h"
#include "e3/dates/DateEditParts.h"
#include "e3/edits/EditEvents.h"
#include "framework/KeyCodes.h"
#include "framework/InputBridge.h"
#include "u3/StrLib.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

namespace e3 {

using namespace date_edit;

// ---- focus, keys and changes ------------------------------------------------------------

void TLangDateEdit::FocusIn(Qt::FocusReason reason)
{
    // The window coming back only returns the focus to an edit that held it.
    // An edit that took the focus back while its window was inactive (the
    // error box of a failed date check had it) is entered only now.
    if (reason == Qt::ActiveWindowFocusReason ? entered_ : fw::FocusComesBack(reason)) {
        TCustomLangDateEdit::FocusIn(reason);
        return;
    }
    {
        const Updating updating(updateCount_);
        const std::string text = ShownText();
        switch (CurrentFormat()) {
        case Format::Dotted:
            if (GetTag() != 1) {
                if (text != Placeholder(language_) || defaultToday_) {
                    const u3::TDateTime date = GetDate();
                    Show(date != 0 ? Formatted(Decode(date), false) : std::string(DottedEmpty));
                } else {
                    Show(std::string(DottedEmpty));
                }
            }
            SetTag(0);
            break;
        case Format::Iso:
            if (GetTag() != 1 && !(Upper(text) != IsoFormat || defaultToday_))
                Show(std::string(IsoEmpty));
            SetTag(0);
            break;
        case Format::Other: break;
        }
    }
    fw::Guard<TLangDateEdit> self(this);
    TCustomLangDateEdit::FocusIn(reason);
    if (self)
        entered_ = true;
}

void TLangDateEdit::FocusOut(Qt::FocusReason reason)
{
    if (fw::FocusComesBack(reason)) {
        TCustomLangDateEdit::FocusOut(reason);
        return;
    }
    fw::Guard<TLangDateEdit> self(this);
    TCustomLangDateEdit::FocusOut(reason);
    if (!self)
        return;
    if (CurrentFormat() != Format::Other)
        FormatForDisplay(true);
    else if (checkOnExit_)
        CheckValidSystemDate();
    // A failed date check has taken the focus back, and entering again has
    // already happened: the edit stays entered.
    if (self && !LineEdit()->hasFocus())
        entered_ = false;
}

// A text left in the system's format must be a date (or nothing but blanks
// and separators): a date is shown again in the format; anything else, a half
// typed date too, brings up the error and the focus comes back.
bool TLangDateEdit::CheckValidSystemDate()
{
    const std::string text = ShownText();
    std::string typed = GetText();
    std::erase(typed, ' ');
    for (std::size_t at = 0; (at = typed.find(systemFormat_.separator, at)) != std::string::npos;)
        typed.erase(at, systemFormat_.separator.size());
    if (typed.empty())
        return true;
    if (const auto d = systemFormat_.Read(GetText(), CurrentYear())) {
        const Updating updating(updateCount_);
        const bool modified = GetModified();
        SetDate(Encode(*d));
        SetModified(modified);
        return true;
    }
    fw::Guard<TLangDateEdit> self(this);
    CurrentEditFeedback().ShowWarning("Error", "'" + text + "' is not a valid date");
    if (!self)
        return false;
    QLineEdit* edit = LineEdit();
    if (edit->isVisible() && edit->isEnabled())
        edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

void TLangDateEdit::TextChanged()
{
    if (updateCount_ > 0)
        return;
    TCustomLangDateEdit::TextChanged();
}

void TLangDateEdit::MouseReleased()
{
    TCustomLangDateEdit::MouseReleased();
    if (!entered_ || CurrentFormat() == Format::Other)
        return;
    if (LineEdit()->selectedText().size() <= 1)
        LineEdit()->setCursorPosition(0);
}

void TLangDateEdit::BlankMasked(int from, int to)
{
    std::string text = ShownText();
    for (int i = std::max(from, 0); i < to && i < static_cast<int>(text.size()); ++i) {
        if (IsInputPlace(dateFormat_, i))
            text[static_cast<std::size_t>(i)] = '_';
    }
    LineEdit()->setText(QString::fromStdString(text));
}

bool TLangDateEdit::MaskedKey(QKeyEvent* e)
{
    QLineEdit* edit = LineEdit();
    const std::string text = ShownText();
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int selLength = static_cast<int>(edit->selectedText().size());
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (e->key() == Qt::Key_Delete && !mods) {
        BlankMasked(caret, caret + std::max(selLength, 1));
        edit->setCursorPosition(caret);
        return true;
    }
    if (e->matches(QKeySequence::Paste) || (e->key() == Qt::Key_Insert && e->modifiers() == Qt::ShiftModifier)) {
        PasteDigits(QApplication::clipboard()->text());
        return true;
    }
    if (e->matches(QKeySequence::Cut)) {
        CutMasked();
        return true;
    }
    const char32_t key = EditKeyCharCode(e);
    switch (key) {
    case keys::Dropped: return false;
    case keys::Enter:
    case keys::Escape: e->ignore(); return true;
    case keys::CtrlC: edit->copy(); return true;
    case keys::Backspace: {
        if (selLength > 0) {
            BlankMasked(caret, caret + selLength);
            edit->setCursorPosition(caret);
            return true;
        }
        int at = caret - 1;
        while (at >= 0 && !IsInputPlace(dateFormat_, at))
            --at;
        if (at >= 0) {
            BlankMasked(at, at + 1);
            edit->setCursorPosition(at);
        }
        return true;
    }
    default: break;
    }
    if (static_cast<int>(text.size()) != static_cast<int>(dateFormat_.size()))
        return true;
    if (key < U'0' || key > U'9') {
        // A typed separator moves on past the next separator when it is the
        // same character, as the mask takes a literal; right after that
        // separator the caret is there already.
        const auto separatorAt = [&](int i) {
            return i >= 0 && i < static_cast<int>(dateFormat_.size()) && !IsInputPlace(dateFormat_, i) &&
                key == static_cast<unsigned char>(dateFormat_[static_cast<std::size_t>(i)]);
        };
        if (separatorAt(caret - 1))
            return true;
        int at = caret;
        while (at < static_cast<int>(dateFormat_.size()) && IsInputPlace(dateFormat_, at))
            ++at;
        if (at < static_cast<int>(dateFormat_.size()) &&
            key == static_cast<unsigned char>(dateFormat_[static_cast<std::size_t>(at)])) {
            while (at < static_cast<int>(dateFormat_.size()) && !IsInputPlace(dateFormat_, at))
                ++at;
            edit->setCursorPosition(at);
        }
        return true;
    }
    // A selection of several places is emptied before the digit goes in, as
    // the mask does; one selected place is only the overtype caret.
    std::string base = text;
    if (selLength > 1) {
        for (int i = caret; i < caret + selLength && i < static_cast<int>(base.size()); ++i)
            if (IsInputPlace(dateFormat_, i))
                base[static_cast<std::size_t>(i)] = '_';
    }
    const TypedDigit typed = TypeDateDigit(dateFormat_, base, caret, static_cast<char>(key), !errMsg_.empty());
    if (!typed.accepted)
        return true;
    if (OnKeyPress) {
        fw::Guard<TLangDateEdit> self(this);
        char32_t k = key;
        OnKeyPress(this, k);
        if (!self || k == keys::Dropped)
            return true;
    }
    edit->setText(QString::fromStdString(typed.text));
    edit->setCursorPosition(typed.caret);
    SetModified(true);
    return true;
}

// The digits of a pasted text go in one by one as if typed, each under the
// rules of its place; everything else in it is left out. A selection of
// several places is emptied first.
void TLangDateEdit::PasteDigits(const QString& pasted)
{
    QLineEdit* edit = LineEdit();
    std::string text = ShownText();
    if (static_cast<int>(text.size()) != static_cast<int>(dateFormat_.size()))
        return;
    int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int selLength = static_cast<int>(edit->selectedText().size());
    if (selLength > 1) {
        for (int i = caret; i < caret + selLength && i < static_cast<int>(text.size()); ++i)
            if (IsInputPlace(dateFormat_, i))
                text[static_cast<std::size_t>(i)] = '_';
    }
    bool typedAny = false;
    for (const QChar c : pasted) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        const TypedDigit typed =
            TypeDateDigit(dateFormat_, text, caret, static_cast<char>(c.unicode()), !errMsg_.empty());
        if (!typed.accepted)
            continue;
        text = typed.text;
        caret = typed.caret;
        typedAny = true;
    }
    if (!typedAny)
        return;
    edit->setText(QString::fromStdString(text));
    edit->setCursorPosition(caret);
    SetModified(true);
}

// The selected text goes to the clipboard and its places are emptied.
void TLangDateEdit::CutMasked()
{
    QLineEdit* edit = LineEdit();
    if (!edit->hasSelectedText())
        return;
    const int start = edit->selectionStart();
    const int length = static_cast<int>(edit->selectedText().size());
    QApplication::clipboard()->setText(edit->selectedText());
    BlankMasked(start, start + length);
    edit->setCursorPosition(start);
    SetModified(true);
}

bool TLangDateEdit::TypesIntoMask() const
{
    return CurrentFormat() != Format::Other && entered_ && !GetReadOnly();
}

// Without direct input every key that would change the text is swallowed;
// moving, selecting, copying and the keys the form hears pass on.
bool TLangDateEdit::KeyWithoutDirectInput(QKeyEvent* e)
{
    static constexpr QKeySequence::StandardKey changes[] = {
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
    };
    for (QKeySequence::StandardKey change : changes)
        if (e->matches(change))
            return true;
    const Qt::KeyboardModifiers mods = e->modifiers();
    if ((e->key() == Qt::Key_Insert && (mods & Qt::ShiftModifier)) || e->key() == Qt::Key_Delete ||
        e->key() == Qt::Key_Backspace)
        return true;
    const char32_t key = EditKeyCharCode(e);
    if (key >= 32 && key != 127 && !(mods & (Qt::ControlModifier | Qt::MetaModifier)))
        return true;
    return false;
}

bool TLangDateEdit::KeyPress(QKeyEvent* e)
{
    if (clickKey_ != 0 && fw::ShortCutFromQt(e->key(), e->modifiers()) == clickKey_) {
        ButtonClick();
        return true;
    }
    if (!directInput_)
        return KeyWithoutDirectInput(e);
    if (CurrentFormat() == Format::Other)
        return SystemFormatKey(e);
    if (GetReadOnly() || !entered_)
        return TCustomLangDateEdit::KeyPress(e);
    return MaskedKey(e);
}

// The system's format types through the edit's mask, digits only into the
// input places; OnKeyPress hears a typed character first and may drop it or
// type another.
bool TLangDateEdit::SystemFormatKey(QKeyEvent* e)
{
    const char32_t key = EditKeyCharCode(e);
    if (!OnKeyPress || GetReadOnly() || key < 32)
        return TCustomLangDateEdit::KeyPress(e);
    fw::Guard<TLangDateEdit> self(this);
    char32_t heard = key;
    OnKeyPress(this, heard);
    if (!self || heard == keys::Dropped)
        return true;
    if (heard == key)
        return TCustomLangDateEdit::KeyPress(e);
    QKeyEvent changed(e->type(), 0, e->modifiers(), QString::fromUcs4(&heard, 1));
    return TCustomLangDateEdit::KeyPress(&changed);
}

EditCommandState TLangDateEdit::GetEditState() const
{
    return directInput_ ? TCustomLangDateEdit::GetEditState() : LineEditState(*LineEdit(), GetModified(), true);
}

void TLangDateEdit::EditUndo(bool forwards)
{
    if (directInput_)
        TCustomLangDateEdit::EditUndo(forwards);
}

void TLangDateEdit::EditCut()
{
    if (!directInput_)
        return;
    if (TypesIntoMask())
        CutMasked();
    else
        TCustomLangDateEdit::EditCut();
}

void TLangDateEdit::EditPaste()
{
    if (!directInput_)
        return;
    if (TypesIntoMask())
        PasteDigits(QApplication::clipboard()->text());
    else
        TCustomLangDateEdit::EditPaste();
}

void TLangDateEdit::EditClear()
{
    if (!directInput_)
        return;
    QLineEdit* edit = LineEdit();
    if (!TypesIntoMask()) {
        TCustomLangDateEdit::EditClear();
    } else if (edit->hasSelectedText()) {
        // The mask keeps its shape: the selected places are emptied.
        const int start = edit->selectionStart();
        BlankMasked(start, start + static_cast<int>(edit->selectedText().size()));
        edit->setCursorPosition(start);
        SetModified(true);
    }
}

} // namespace e3
