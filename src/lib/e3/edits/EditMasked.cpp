// The masked-input path of the edit: keys, cut and paste through the mask, and
// the check that every required position is filled when the edit is left.
#include "e3/edits/Edit.h"

#include "e3/common/EditChars.h"
#include "e3/edits/EditEvents.h"
#include "u3/ScopeExit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <algorithm>

namespace e3 {
namespace {

// The masked edit whose validation box is waiting or showing. Only one box at
// a time: while it is set, no other edit validates, so the focus moves that the
// box and its hand-back of the focus cause cannot start a second box, and two
// invalid edits cannot pull the focus back and forth between them.
fw::Guard<TAlignEdit> warningEdit;

} // namespace

// ---- the masked edit ------------------------------------------------------------

bool TAlignEdit::WantsEscape() const
{
    // Escape is taken by the edit only when a masked edit holds unsaved changes; otherwise it goes
    // to the form.
    return EffectiveType() == etMasked && modified_;
}

void TAlignEdit::ApplyMasked(const MaskedText& state, bool byUser)
{
    // modified_ changes only when the text really changes and the change comes from the user. A
    // caret-only update never marks the edit as modified.
    if (state.shown != GetEditText()) {
        ShowText(state.shown);
        if (byUser)
            modified_ = true;
    }
    // The selection is applied even when the text is unchanged, so caret moves take effect.
    ApplyState({state.shown, state.selStart, state.selLength});
}

void TAlignEdit::PutMaskCaretRight()
{
    const std::string shown = GetEditText();
    // Moves the current caret onto an input position and reshapes the text, without marking the
    // edit modified.
    ApplyMasked(mask_.withCaret(shown, mask_.caretPosition(CurrentState().selStart)), false);
}

void TAlignEdit::MaskedCut()
{
    if (GetReadOnly())
        return;
    const EditState current = CurrentState();
    MaskedText state {current.text, current.selStart, current.selLength};
    const std::string taken = mask_.cut(state);
    // An empty cut leaves the clipboard as it was.
    if (!taken.empty())
        QApplication::clipboard()->setText(QString::fromStdString(taken));
    ApplyMasked(state, true);
}

void TAlignEdit::MaskedPaste()
{
    if (GetReadOnly())
        return;
    const EditState current = CurrentState();
    MaskedText state {current.text, current.selStart, current.selLength};
    const bool complete = mask_.paste(state, QApplication::clipboard()->text().toStdString());
    ApplyMasked(state, true);
    // Whatever was pasted before the refused character stays; the beep only reports the shortfall.
    if (!complete)
        CurrentEditFeedback().Beep();
}

bool TAlignEdit::MaskedKey(QKeyEvent* e)
{
    const bool readOnly = GetReadOnly();
    // Only Shift, Ctrl and Alt are looked at, so other modifiers do not change which branch a key
    // takes.
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const EditState current = CurrentState();
    MaskedText state {current.text, current.selStart, current.selLength};
    const std::size_t length = mask_.length();

    switch (e->key()) {
    case Qt::Key_Escape:
        if (!WantsEscape()) {
            e->ignore();
            return true;
        }
        // Escape restores the text held in enteredText_ and puts the caret on its first empty
        // position. modified_ is cleared after ApplyMasked so that the restored text counts as
        // unchanged.
        ApplyMasked(mask_.withCaret(mask_.normalize(enteredText_), mask_.firstFreePosition(enteredText_)), false);
        modified_ = false;
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key is validated and then ignored, so Enter still reaches the form.
        ValidateMask();
        e->ignore();
        return true;
    case Qt::Key_Up:
    // Up and Down are swallowed so they neither move the caret nor leave the mask.
    case Qt::Key_Down: return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool right = e->key() == Qt::Key_Right;
        if (!shift) {
            std::size_t pos = state.selStart;
            if (e->key() == Qt::Key_Left)
                pos = mask_.previousPosition(pos);
            else if (right)
                pos = mask_.nextPosition(state.selLength > 1 ? state.selStart + state.selLength - 1 : pos);
            else if (e->key() == Qt::Key_Home)
                pos = mask_.firstInputPosition();
            else
                pos = mask_.endPosition();
            ApplyMasked(mask_.withCaret(state.shown, pos), false);
            return true;
        }
        // Shift extends the selection by raw character positions, not by mask positions.
        // ApplyState is called directly, so the ends are not snapped to input cells.
        std::size_t start = state.selStart, end = state.selStart + state.selLength;
        if (right)
            end = std::min(length, end + 1);
        else if (e->key() == Qt::Key_Left)
            (end - start > 1) ? --end : (start = start > 0 ? start - 1 : 0);
        else if (e->key() == Qt::Key_Home)
            start = 0;
        else
            end = length;
        ApplyState({state.shown, start, end - start});
        return true;
    }
    case Qt::Key_Backspace:
        // In read-only mode the key is still consumed, so the underlying edit cannot delete
        // either.
        if (!readOnly) {
            mask_.backspace(state);
            ApplyMasked(state, true);
        }
        return true;
    case Qt::Key_Delete:
        if (shift)
            MaskedCut();
        else if (!readOnly) {
            mask_.deleteChars(state);
            ApplyMasked(state, true);
        }
        return true;
    case Qt::Key_Insert:
        if (shift && !ctrl)
            MaskedPaste();
        return !ctrl; // Ctrl+Insert copies
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return false;
    default: break;
    }
    char32_t key = EditKeyCharCode(e);
    if (key == keys::CtrlC || key == keys::CtrlV || key == keys::CtrlX) {
        // The mask leaves these three to the edit, so OnKeyPress hears them
        // first and may drop them.
        fw::Guard<TAlignEdit> self(this);
        if (OnKeyPress)
            OnKeyPress(this, key);
        if (!self)
            return true;
        if (key == keys::CtrlC)
            LineEdit()->copy();
        else if (key == keys::CtrlV)
            MaskedPaste();
        else if (key == keys::CtrlX)
            MaskedCut();
        return true;
    }
    if (key < 32) {
        // Other shortcuts would edit past the mask; selecting all is harmless.
        return !(ctrl && e->key() == Qt::Key_A);
    }
    if (!readOnly) {
        // A refused character beeps and leaves the text and caret as they were.
        if (mask_.typeChar(state, key))
            ApplyMasked(state, true);
        else
            CurrentEditFeedback().Beep();
    }
    return true;
}

void TAlignEdit::ValidateMask()
{
    // Only one validation box can be pending at a time, and an unmodified edit is never checked.
    if (EffectiveType() != etMasked || !modified_ || warningEdit)
        return;
    const std::string shown = GetEditText();
    const std::optional<std::size_t> missing = mask_.firstMissingRequired(shown);
    if (!missing)
        return;
    // The caret is put on the first unfilled required position before the warning is shown.
    ApplyMasked(mask_.withCaret(shown, *missing), false);
    // reentering_ stays set until ShowMaskWarning finishes with the edit still alive.
    reentering_ = true;
    fw::Guard<TAlignEdit> self(this);
    warningEdit = self;
    // The queued call shows the box only after the current key or focus event has finished.
    // warningEdit is already set, so focus moves in between do not start a second check.
    QMetaObject::invokeMethod(
        LineEdit(),
        [self] {
            // If the edit was destroyed while the call was queued, nothing is shown and
            // warningEdit is left as it was.
            if (TAlignEdit* edit = self.get())
                RunForEvent([edit] { edit->ShowMaskWarning(); });
        },
        Qt::QueuedConnection);
}

void TAlignEdit::ShowMaskWarning()
{
    // The ScopeExit frees warningEdit on every path, including when the edit is destroyed during
    // the box.
    const u3::ScopeExit done {[] { warningEdit = {}; }};
    fw::Guard<TAlignEdit> self(this);
    EditFeedback& feedback = CurrentEditFeedback();
    feedback.Beep();
    feedback.ShowWarning("Warning", InvalidMaskInputText);
    // The warning box runs its own event handling, which may destroy this edit.
    if (!self)
        return;
    // Focus is taken back only if the widget can take it and does not already have it.
    if (!LineEdit()->hasFocus() && LineEdit()->isEnabled() && LineEdit()->isVisible())
        LineEdit()->setFocus(Qt::OtherFocusReason);
    reentering_ = false;
}

} // namespace e3
