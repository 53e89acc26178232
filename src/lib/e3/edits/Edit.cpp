/*
 * Implements a single-line edit control on a QLineEdit, where typed keys, clipboard actions and
 * focus changes pass through input rules (type, places, range, maximum length) or an input mask
 * before the text changes. EditWidget is the QLineEdit subclass. It hands key, focus,
 * mouse-release and context-menu events to its owning TAlignEdit through RunForEvent, and falls
 * back to Qt's handling when the owner leaves a key unhandled. TAlignEdit reads the widget into an
 * EditState counted in Unicode characters and converts back to Qt's UTF-16 positions when it
 * applies a state. Text longer than Qt's default cut, set while the widget lacks focus, is split:
 * the widget shows a prefix and hiddenTail_ holds the rest. GetEditText rejoins the two, and
 * EditWidget::Uncap merges them once editing starts. Warnings and beeps go through an exchangeable
 * EditFeedback, which defaults to Qt's beep and message box.
 */
#include "e3/edits/Edit.h"

#include "e3/common/EditChars.h"
#include "e3/common/OwnedWidget.h"
#include "e3/edits/EditEvents.h"
#include "framework/InputBridge.h"
#include "u3/FormatSettings.h"
#include "u3/StrLib.h"
#include "u3/UserMessages.h"

#include <QAction>
#include <QKeySequence>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <limits>
#include <string_view>

namespace e3 {

const fw::TEnumType EditTypesType {
    "TEditTypes", {"etString", "etInteger", "etFloat", "etMasked", "etXMLName", "etEnumeration", "etAlphaNumeric"}};

namespace {

// The default feedback, used whenever no other implementation is installed.
class QtEditFeedback final : public EditFeedback {
public:
    void Beep() override { QApplication::beep(); }
    void ShowWarning(const std::string& title, const std::string& text) override
    {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::Ok);
        // exec runs a modal loop, so the caller waits until OK is pressed.
        box.exec();
    }
};

// Not owned; while it is null, CurrentEditFeedback answers the Qt implementation.
EditFeedback* installedFeedback = nullptr;

// Positions of the edit state count characters; QLineEdit counts UTF-16 units.
std::size_t ToCharPos(const QString& text, int pos)
{
    // Counts the code points in the first pos UTF-16 units. For "a😀b" with pos 3, the prefix "a😀"
    // gives 2.
    return static_cast<std::size_t>(QStringView(text).left(pos).toUcs4().size());
}

int ToQtPos(const QString& text, std::size_t pos)
{
    int i = 0;
    // Steps one code point at a time, taking two units for a surrogate pair, and stops at the
    // text's end, so a position past the end clamps to text.size(). For "a😀b" with pos 2, the
    // result is 1 + 2 = 3.
    for (std::size_t n = 0; n < pos && i < text.size(); ++n)
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    return i;
}

std::size_t CharCount(const std::string& text)
{
    return DecodeUtf8(text).size();
}

char32_t FirstChar(const std::string& text, char32_t fallback)
{
    const std::u32string chars = DecodeUtf8(text);
    // An empty setting gives the fallback. Rules uses '.' for the decimal separator and 0 (none)
    // for the thousands separator.
    return chars.empty() ? fallback : chars.front();
}

bool IsWordOrLineDeletion(const QKeyEvent* e)
{
    // KeyPress swallows these for every type but etString, since they remove many characters at
    // once without the per-character check.
    return e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteStartOfWord) ||
        e->matches(QKeySequence::DeleteEndOfLine) || e->matches(QKeySequence::DeleteCompleteLine);
}

} // namespace

// The character code a key stands for, as the key filter knows them; 0 for a
// key that types nothing (caret moves, function keys, other shortcuts).
char32_t EditKeyCharCode(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace: return keys::Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return keys::Enter;
    case Qt::Key_Escape: return keys::Escape;
    default: break;
    }
    // Shift is left out of the mask, so shifted letters still type their characters.
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_C: return keys::CtrlC;
        case Qt::Key_V: return keys::CtrlV;
        case Qt::Key_X: return keys::CtrlX;
        case Qt::Key_Z: return keys::CtrlZ;
        // Any other Ctrl combination is Dropped, which makes KeyPress return false and leaves the
        // shortcut to Qt.
        default: return keys::Dropped;
        }
    }
    if (mods)
        return keys::Dropped;
    const QList<uint> chars = e->text().toUcs4();
    if (chars.isEmpty())
        return keys::Dropped;
    const char32_t c = chars.front();
    // Control codes below 32 and DEL are Dropped. Tab, for example, gives text 9 and so stays with
    // Qt's focus handling.
    return c >= 32 && c != 127 ? c : keys::Dropped;
}

EditFeedback& CurrentEditFeedback()
{
    static QtEditFeedback qtFeedback;
    // The static Qt feedback is built on the first call and used while nothing is installed.
    return installedFeedback ? *installedFeedback : qtFeedback;
}

void SetEditFeedback(EditFeedback* feedback)
{
    installedFeedback = feedback;
}

EditFeedback* InstalledEditFeedback()
{
    return installedFeedback;
}

// The window of the edit: hands keys, focus and the clipboard actions to the
// control before Qt's own handling, so that the typed input decides.
class EditWidget : public OwnedWidget<QLineEdit, TAlignEdit> {
public:
    explicit EditWidget(TAlignEdit* owner) : OwnedWidget(owner)
    {
        // A plain edit window takes no dropped text; a drop would pass by the
        // input rules.
        setAcceptDrops(false);
        // textChanged also fires for setText; ShowText blocks the signals and calls TextChanged
        // itself, so OnChange is raised once per change.
        connect(this, &QLineEdit::textChanged, this, [this] {
            if (owner_)
                RunForEvent([this] { owner_->TextChanged(); });
        });
        // textEdited marks changes from the user, not programmatic ones.
        connect(this, &QLineEdit::textEdited, this, [this] {
            if (owner_)
                owner_->modified_ = true;
        });
    }

    // Qt would cut every text at 32767 characters, also one set by the
    // engine; MaxLength is the control's own check on typing and pasting.
    // Lifting the cut lays the text out anew, which a form of thousands of
    // edits would pay for each: it goes when a longer text is about to come,
    // or when the edit first takes the focus (before the user's first edit),
    // keeping the caret and the selection.
    void MakeRoom(qsizetype length)
    {
        // The widget starts at kCut, and after Uncap maxLength() is INT_MAX, so this lifts the cap
        // at most once per capped period.
        if (length > maxLength())
            Uncap();
    }

    // Qt's own cut, which a widget has until it first takes the focus.
    static constexpr int kCut = 32767;

    // Puts the cut back on a widget that holds no longer text: a text the
    // engine sets while nobody edits is then kept in part (see ShowText).
    void Recap()
    {
        // Signals are blocked so that the new limit raises no change event. ShowText calls this
        // only right before setting a text that fits within kCut.
        const QSignalBlocker quiet(this);
        setMaxLength(kCut);
    }

    void Uncap()
    {
        // Returning when already uncapped keeps the tail from being appended twice.
        if (maxLength() == std::numeric_limits<int>::max())
            return;
        const QSignalBlocker quiet(this);
        // These are saved because setText below resets the caret and the selection.
        const int start = selectionStart();
        const int length = selectionLength();
        const int caret = cursorPosition();
        setMaxLength(std::numeric_limits<int>::max());
        // Whoever edits now edits the whole text: its rest joins the widget.
        if (owner_ && !owner_->hiddenTail_.empty()) {
            std::string tail;
            // The swap empties hiddenTail_ before setText, so GetEditText never counts the tail
            // twice.
            tail.swap(owner_->hiddenTail_);
            setText(text() + QString::fromStdString(tail));
        }
        // A start below 0 means nothing is selected. A caret equal to start means the selection
        // was made leftwards, so it is laid again backwards: start 4, length 3 and caret 4 give
        // setSelection(7, -3), which leaves the caret at 4.
        if (start < 0)
            setCursorPosition(caret);
        else if (caret == start)
            setSelection(start + length, -length);
        else
            setSelection(start, length);
    }

protected:
    bool event(QEvent* e) override
    {
        // Accepting the override keeps form shortcuts, such as a cancel button, from taking Escape
        // when the edit wants it.
        if (owner_ && e->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Escape && owner_->WantsEscape()) {
                e->accept();
                return true;
            }
        }
        return QLineEdit::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (!owner_) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        // If the lambda does not run, the key counts as dealt with and Qt never sees it.
        bool handled = true;
        RunForEvent([&] { handled = owner_->KeyPress(e); });
        if (!handled) {
            // Makes room before Qt inserts, so a typed character is not lost at the cap.
            MakeRoom(text().size() + e->text().size());
            QLineEdit::keyPressEvent(e);
        }
    }

    void focusInEvent(QFocusEvent* e) override
    {
        // Uncapping before Qt's own focus handling puts the whole text, tail included, in the
        // widget before the user's first edit.
        Uncap();
        QLineEdit::focusInEvent(e);
        if (owner_)
            RunForEvent([&] { owner_->FocusIn(e->reason()); });
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        if (owner_)
            RunForEvent([&] { owner_->FocusOut(e->reason()); });
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseReleaseEvent(e);
        if (owner_)
            RunForEvent([this] { owner_->MouseReleased(); });
    }

    // The usual edit menu, its clipboard entries going through the same checks
    // as the keys.
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        if (!owner_) {
            QLineEdit::contextMenuEvent(e);
            return;
        }
        Uncap();
        // The menu deletes itself when closed, since popup returns at once.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const bool readOnly = isReadOnly();
        const bool selected = hasSelectedText();
        const bool plain = echoMode() == QLineEdit::Normal;
        // Labels are translated in QLineEdit's context and get the native shortcut after a tab.
        // Each step runs only if the owner still exists when the entry is triggered.
        const auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto step) {
            QString label = QLineEdit::tr(text);
            if (key != QKeySequence::UnknownKey)
                label += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
            QAction* action = menu->addAction(label);
            action->setEnabled(enabled);
            connect(action, &QAction::triggered, this, [this, step] {
                if (owner_)
                    RunForEvent([&] { step(*owner_); });
            });
        };
        add("&Undo", QKeySequence::Undo, !readOnly && isUndoAvailable(), [](TAlignEdit& o) { o.edit_->undo(); });
        add("&Redo", QKeySequence::Redo, !readOnly && isRedoAvailable(), [](TAlignEdit& o) { o.edit_->redo(); });
        menu->addSeparator();
        // Cut and Copy are offered only in Normal echo mode.
        add("Cu&t", QKeySequence::Cut, !readOnly && selected && plain, [](TAlignEdit& o) { o.CheckedCut(); });
        add("&Copy", QKeySequence::Copy, selected && plain, [](TAlignEdit& o) { o.edit_->copy(); });
        // Paste is offered whenever the clipboard holds any text; the paste itself still goes
        // through the input checks.
        add("&Paste", QKeySequence::Paste, !readOnly && !QApplication::clipboard()->text().isEmpty(),
            [](TAlignEdit& o) { o.CheckedPaste(); });
        add("Delete", QKeySequence::UnknownKey, !readOnly && selected, [](TAlignEdit& o) { o.CheckedClear(); });
        menu->addSeparator();
        // Select All is disabled on an empty text or when everything is already selected.
        add("Select All", QKeySequence::SelectAll, !text().isEmpty() && selectedText() != text(),
            [](TAlignEdit& o) { o.edit_->selectAll(); });
        menu->popup(e->globalPos());
    }
};

// ---------------------------------------------------------------------------

const fw::TClassInfo& TAlignEdit::StaticClass()
{
    static const fw::TClassInfo info {"TAlignEdit", &fw::TWinControl::StaticClass(), {}};
    return info;
}

TAlignEdit::TAlignEdit(fw::TComponent* owner)
    : Te3Control(owner, {kHintWords, &Te3Edit::StaticClass}, EnabledRule::plain)
    , edit_(new EditWidget(this))
{
    // The colour first, so that the window gets its palette once.
    SetColor(fw::clWindow);
    LetFontWaitForParent();
    OwnWidget(edit_);
    SetTabStop(true);
    // Default bounds of 121 by 21.
    SetBounds(0, 0, 121, 21);
}

QLineEdit* TAlignEdit::LineEdit() const
{
    return edit_;
}

TEditTypes TAlignEdit::EffectiveType() const
{
    // Whether the mask is empty also decides the type, which is why the mask setter changes
    // editType_ as well.
    return EffectiveEditType(editType_, mask_.empty());
}

EditInputRules TAlignEdit::Rules() const
{
    // The format settings are read on every call, so a changed separator applies at once.
    const u3::FormatSettings settings = u3::GetFormatSettings();
    EditInputRules rules;
    rules.editType = EffectiveType();
    rules.integerPlaces = integerPlaces_;
    rules.decimalPlaces = decimalPlaces_;
    rules.minValue = minValue_;
    rules.maxValue = maxValue_;
    rules.enumerationChar = enumerationChar_;
    rules.maxLength = maxLength_;
    rules.decimalSeparator = FirstChar(settings.DecimalSeparator, U'.');
    rules.thousandsSeparator = FirstChar(settings.ThousandSeparator, 0);
    return rules;
}

EditState TAlignEdit::CurrentState() const
{
    const QString text = edit_->text();
    EditState state;
    // The state holds only the widget's text, without hiddenTail_. Positions in it count code
    // points.
    state.text = text.toStdString();
    if (edit_->hasSelectedText()) {
        const int start = edit_->selectionStart();
        state.selStart = ToCharPos(text, start);
        // The selection's end is converted separately and its start subtracted, giving a length in
        // characters, not UTF-16 units.
        state.selLength = ToCharPos(text, start + static_cast<int>(edit_->selectedText().size())) - state.selStart;
    } else {
        state.selStart = ToCharPos(text, edit_->cursorPosition());
    }
    return state;
}

namespace {

// The bytes of the longest prefix of UTF-8 text of at most units UTF-16 units,
// never ending inside a character.
std::size_t Utf16PrefixBytes(const std::string& text, std::size_t units)
{
    std::size_t bytes = 0, counted = 0;
    while (bytes < text.size()) {
        const auto lead = static_cast<unsigned char>(text[bytes]);
        // The lead byte gives the sequence length. A 4-byte character takes a surrogate pair, so
        // it is 2 units wide. For "ab😀" with 3 units, the result stops after "ab" at 2 bytes.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::size_t width = length == 4 ? 2 : 1;
        // A sequence cut short at the text's end is left out as well.
        if (counted + width > units || bytes + length > text.size())
            break;
        bytes += length;
        counted += width;
    }
    return bytes;
}

} // namespace

void TAlignEdit::ShowText(const std::string& text)
{
    // A text longer than Qt's cut, set while nobody is in the edit, leaves its
    // rest beside the widget: laid out whole, a line of millions of characters
    // would cost seconds and many times its size for glyphs nobody scrolls to.
    // The control's text stays whole; the rest joins the widget as soon as
    // somebody edits (see EditWidget::Uncap).
    std::size_t shownBytes = text.size();
    // Only texts over kCut bytes can need the split. Even then, the prefix can be the whole text
    // when multibyte characters keep it within kCut units, which leaves rest empty.
    if (text.size() > static_cast<std::size_t>(EditWidget::kCut) && !edit_->hasFocus())
        shownBytes = Utf16PrefixBytes(text, EditWidget::kCut);
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(shownBytes));
    const std::string_view rest = std::string_view(text).substr(shownBytes);
    // When nothing changes, no change event is raised.
    if (shown == edit_->text() && rest == hiddenTail_)
        return;
    {
        // Raised here rather than from Qt's signal, so that a failing handler
        // reaches the code that set the text.
        const QSignalBlocker quiet(edit_);
        // Cleared before MakeRoom, because Uncap would otherwise merge the old tail into the
        // widget.
        hiddenTail_.clear();
        // With nothing left over, the cap is lifted if the shown text needs it. With a tail, the
        // cap goes back so the widget holds only the prefix.
        if (rest.empty())
            edit_->MakeRoom(shown.size());
        else
            edit_->Recap();
        edit_->setText(shown);
        hiddenTail_ = rest;
    }
    // Raised once, after the signals are unblocked.
    TextChanged();
}

void TAlignEdit::ApplyState(const EditState& state)
{
    ShowText(state.text);
    const QString text = edit_->text();
    // The character positions are converted against the text as now shown.
    const int start = ToQtPos(text, state.selStart);
    if (state.selLength > 0)
        edit_->setSelection(start, ToQtPos(text, state.selStart + state.selLength) - start);
    else
        edit_->setCursorPosition(start);
}

std::string TAlignEdit::GetEditText() const
{
    return edit_->text().toStdString() + hiddenTail_;
}

void TAlignEdit::SetEditText(const std::string& value)
{
    // A masked edit runs the text through mask_.normalize, while SetText uses mask_.format on it
    // instead.
    ShowText(EffectiveType() == etMasked ? mask_.normalize(value) : value);
    modified_ = false;
}

std::string TAlignEdit::GetText() const
{
    if (EffectiveType() == etMasked)
        return mask_.extract(GetEditText());
    return GetEditText();
}

void TAlignEdit::SetText(const std::string& text)
{
    // Kept for ChangeEditMask, which is given it when the mask changes.
    lastTextWritten_ = text;
    ShowText(EffectiveType() == etMasked ? mask_.format(text) : text);
    modified_ = false;
}

void TAlignEdit::ApplyForcedMaxLength()
{
    // When ForcedMaxLength gives no value, maxLength_ keeps its value.
    if (const std::optional<int> forced =
            ForcedMaxLength(EffectiveType(), integerPlaces_, decimalPlaces_, mask_.inputPositions()))
        maxLength_ = *forced;
}

void TAlignEdit::ReformatDecimal()
{
    if (EffectiveType() == etFloat)
        ShowText(TextOnLeaving(Rules(), GetEditText()));
}

void TAlignEdit::SetEditType(TEditTypes value)
{
    // Writing the type it already has keeps the text: form descriptions and
    // replies repeat properties, and clearing then would lose the user's input.
    if (value == editType_)
        return;
    editType_ = value;
    ApplyForcedMaxLength();
    // A new type clears the text and resets the modified flag.
    SetText(std::string());
}

void TAlignEdit::SetAlignment(TAlignment value)
{
    alignment_ = value;
    const Qt::Alignment horizontal = value == taRightJustify ? Qt::AlignRight
        : value == taCenter                                  ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    edit_->setAlignment(horizontal | Qt::AlignVCenter);
}

void TAlignEdit::SetIntegerPlaces(int32_t value)
{
    integerPlaces_ = value;
    ApplyForcedMaxLength();
    ReformatDecimal();
}

void TAlignEdit::SetDecimalPlaces(int32_t value)
{
    decimalPlaces_ = value;
    ApplyForcedMaxLength();
    ReformatDecimal();
}

void TAlignEdit::SetMinValue(double value)
{
    // An equal value returns early, so no reformat and no change event happen.
    if (value == minValue_)
        return;
    minValue_ = value;
    ReformatDecimal();
}

void TAlignEdit::SetMaxValue(double value)
{
    if (value == maxValue_)
        return;
    maxValue_ = value;
    ReformatDecimal();
}

void TAlignEdit::SetMaxLength(int32_t value)
{
    // While masked, the length is fixed to the mask's input positions and the given value is
    // ignored.
    maxLength_ = EffectiveType() == etMasked ? static_cast<int32_t>(mask_.inputPositions()) : value;
}

void TAlignEdit::SetEditMask(const std::string& value)
{
    EditMask newMask(value);
    // The text, focus and caret are read before mask_ is replaced, while they still reflect the
    // old mask.
    const std::string shown = GetEditText();
    const bool focused = edit_->hasFocus();
    const std::size_t caret = CurrentState().selStart;
    const EditMaskChange change = ChangeEditMask(mask_, newMask, shown, lastTextWritten_, saveText_);
    mask_ = std::move(newMask);
    editType_ = mask_.empty() ? etString : etMasked;
    maxLength_ = mask_.empty() ? 0 : static_cast<int32_t>(mask_.inputPositions());
    // Input method composition is on only while no mask is set.
    edit_->setAttribute(Qt::WA_InputMethodEnabled, mask_.empty());
    ShowText(change.shown);
    if (focused) {
        if (mask_.empty())
            ApplyState({GetEditText(), std::min(caret, CharCount(GetEditText())), 0});
        else
            ApplyMasked(mask_.withCaret(GetEditText(), mask_.caretPosition(caret)), false);
    }
    // ChangeEditMask decides whether the change counts as leaving the edit.
    if (change.raiseExit && OnExit)
        OnExit(this);
}

bool TAlignEdit::GetReadOnly() const
{
    return edit_->isReadOnly();
}

void TAlignEdit::ReadOnlyMessage(bool value)
{
    // Virtual, so a subclass can put its own handling between the property and MarkReadOnly, which
    // sets the widget directly.
    MarkReadOnly(value);
}

void TAlignEdit::MarkReadOnly(bool value)
{
    edit_->setReadOnly(value);
}

int32_t TAlignEdit::GetSelStart() const
{
    return static_cast<int32_t>(CurrentState().selStart);
}

void TAlignEdit::SetSelStart(int32_t value)
{
    const std::size_t length = CharCount(GetEditText());
    // Negatives go to 0 and values past the end go to the length: -5 gives 0, and 99 on "abc"
    // gives 3. The selection is dropped.
    ApplyState({GetEditText(), std::min(static_cast<std::size_t>(std::max(value, 0)), length), 0});
}

int32_t TAlignEdit::GetSelLength() const
{
    return static_cast<int32_t>(CurrentState().selLength);
}

void TAlignEdit::SetSelLength(int32_t value)
{
    EditState state = CurrentState();
    const std::size_t length = CharCount(state.text);
    // Limited to the characters after selStart: on "hello" with selStart 2, a value of 10 gives 3.
    state.selLength = std::min(static_cast<std::size_t>(std::max(value, 0)), length - state.selStart);
    ApplyState(state);
}

std::string TAlignEdit::GetSelText() const
{
    return edit_->selectedText().toStdString();
}

void TAlignEdit::SetSelText(const std::string& value)
{
    const QString inserted = QString::fromStdString(value);
    // Inserts over the selection without the typed-input checks, after making room past the cap.
    edit_->MakeRoom(edit_->text().size() + inserted.size());
    edit_->insert(inserted);
}

void TAlignEdit::SetBorderStyle(TEditBorderStyle value)
{
    borderStyle_ = value;
    // The frame is shown only for bsSingle.
    edit_->setFrame(value == bsSingle);
}

double TAlignEdit::CurrentNumber() const
{
    return e3::CurrentNumber(Rules(), GetEditText());
}

std::string TAlignEdit::GetStrFloat() const
{
    return u3::FloatToDotText(CurrentNumber());
}

void TAlignEdit::SetStrFloat(const std::string& value)
{
    // The value goes through a float and back to dot text, and then the dot becomes the locale's
    // separator: "1.5" with "," shows "1,5".
    std::string text = u3::FloatToDotText(u3::TextToFloat(value));
    const std::string separator = u3::GetFormatSettings().DecimalSeparator;
    if (const auto dot = text.find('.'); dot != std::string::npos && !separator.empty())
        text.replace(dot, 1, separator);
    SetText(text);
}

void TAlignEdit::SelectAll()
{
    edit_->selectAll();
}

void TAlignEdit::SetFocus()
{
    edit_->setFocus(Qt::OtherFocusReason);
}

// ---- keys ---------------------------------------------------------------------

bool TAlignEdit::KeyPress(QKeyEvent* e)
{
    // A masked type sends every key to the mask's handling.
    if (EffectiveType() == etMasked)
        return MaskedKey(e);
    const bool readOnly = GetReadOnly();
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Shift+Insert and Shift+Delete go to the checked paste and cut.
    if (e->key() == Qt::Key_Insert && mods == Qt::ShiftModifier) {
        CheckedPaste();
        return true;
    }
    if (e->key() == Qt::Key_Delete && mods == Qt::ShiftModifier) {
        CheckedCut();
        return true;
    }
    if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        // A plain Delete whose result would break the rules is swallowed. Otherwise Qt performs
        // it; a read-only edit also leaves it to Qt.
        if (!readOnly && !IsValidText(Rules(), ResultingTextForDelete(CurrentState())))
            return true;
        return false;
    }
    if (EffectiveType() != etString && IsWordOrLineDeletion(e))
        return true;
    char32_t key = EditKeyCharCode(e);
    // Caret moves, function keys and other shortcuts stay with Qt.
    if (key == keys::Dropped)
        return false;
    // The form hears Enter and Escape as well (default and cancel buttons).
    const bool formKey = key == keys::Enter || key == keys::Escape;
    {
        // A read-only edit hears the same key as an editable one; only the
        // filter's change of the text is left out.
        const EditState before = CurrentState();
        // FilterKey can rewrite the text and selection and replace the key. A read-only edit keeps
        // only the replaced key.
        const KeyFilterResult filtered = FilterKey(Rules(), before, key);
        if (!readOnly &&
            (filtered.state.text != before.text || filtered.state.selStart != before.selStart ||
             filtered.state.selLength != before.selLength))
            ApplyState(filtered.state);
        key = filtered.key;
    }
    // Enter reaches neither OnKeyPress nor DeliverKey. formKey was taken before this, so the form
    // still hears it.
    if (key == keys::Enter || key == keys::LineFeed)
        key = keys::Dropped;
    // The OnKeyPress handler can destroy the control, so self is checked before delivery.
    fw::Guard<TAlignEdit> self(this);
    if (key != keys::Dropped && OnKeyPress)
        OnKeyPress(this, key);
    if (self && key != keys::Dropped)
        DeliverKey(key);
    // Ignoring lets the event travel up to the form. The true return still keeps Qt's line edit
    // from acting on the key.
    if (formKey)
        e->ignore();
    else
        e->accept();
    return true;
}

void TAlignEdit::DeliverKey(char32_t key)
{
    const bool readOnly = GetReadOnly();
    switch (key) {
    case keys::Rejected: return;
    case keys::CtrlC: edit_->copy(); return;
    case keys::CtrlV: CheckedPaste(); return;
    case keys::CtrlX: CheckedCut(); return;
    case keys::Backspace:
        if (!readOnly)
            edit_->backspace();
        return;
    case keys::CtrlZ:
        if (!readOnly)
            edit_->undo();
        return;
    default: break;
    }
    // Control codes that no case above takes do nothing. A read-only edit stops here, after the
    // handler has heard the key.
    if (key < 32 || readOnly)
        return;
    const EditState state = CurrentState();
    // A maxLength_ of 0 means no limit. With a limit of 5, a 5-character text with 2 selected
    // gives 5 − 2 + 1 = 4 and is accepted; with nothing selected it gives 6 and the key is
    // dropped.
    if (maxLength_ > 0 && CharCount(state.text) - state.selLength + 1 > static_cast<std::size_t>(maxLength_))
        return;
    // A character above the BMP becomes a surrogate pair, which is why room is made for
    // typed.size().
    const QString typed = QString::fromUcs4(&key, 1);
    edit_->MakeRoom(edit_->text().size() + typed.size());
    edit_->insert(typed);
    modified_ = true;
}

void TAlignEdit::CheckedCut()
{
    if (EffectiveType() == etMasked) {
        MaskedCut();
        return;
    }
    if (GetReadOnly() || !edit_->hasSelectedText())
        return;
    // The cut goes ahead only if the text left without the selection still passes the rules.
    if (!IsValidText(Rules(), TextWithoutSelection(CurrentState())))
        return;
    edit_->cut();
    modified_ = true;
}

void TAlignEdit::CheckedClear()
{
    if (GetReadOnly())
        return;
    if (EffectiveType() == etMasked) {
        // Builds the masked state from the current text and selection and applies it as a user
        // change.
        MaskedText state {GetEditText(), CurrentState().selStart, CurrentState().selLength};
        mask_.deleteChars(state);
        ApplyMasked(state, true);
        return;
    }
    if (!edit_->hasSelectedText() || !IsValidText(Rules(), TextWithoutSelection(CurrentState())))
        return;
    edit_->del();
    modified_ = true;
}

void TAlignEdit::CheckedPaste()
{
    if (EffectiveType() == etMasked) {
        MaskedPaste();
        return;
    }
    if (GetReadOnly())
        return;
    const std::string clip = QApplication::clipboard()->text().toStdString();
    const EditState state = CurrentState();
    // The whole paste is checked first, then cut to the room left. With a limit of 10, 8
    // characters and 3 selected, kept is 5 and room is 5, so a 7-character clip loses 2.
    if (!IsValidText(Rules(), TextAfterPaste(state, clip, maxLength_)))
        return;
    std::u32string chars = DecodeUtf8(clip);
    if (maxLength_ > 0) {
        const std::size_t kept = CharCount(state.text) - state.selLength;
        const std::size_t room = kept < static_cast<std::size_t>(maxLength_) ? maxLength_ - kept : 0;
        if (chars.size() > room)
            chars.resize(room);
    }
    // An empty paste with no selection changes nothing; with a selection it still deletes the
    // selection.
    if (chars.empty() && state.selLength == 0)
        return;
    const QString pasted = QString::fromStdString(EncodeUtf8(chars));
    edit_->MakeRoom(edit_->text().size() + pasted.size());
    edit_->insert(pasted);
    modified_ = true;
}

// ---- focus and change -------------------------------------------------------------

void TAlignEdit::FocusIn(Qt::FocusReason reason)
{
    // Window activation, popups and the menu bar are no entering of the edit.
    if (fw::FocusComesBack(reason))
        return;
    if (EffectiveType() == etMasked) {
        const std::string shown = GetEditText();
        // When reentering_ is set, enteredText_ keeps its value and OnEnter is not raised; the
        // flag is cleared below.
        if (!reentering_)
            enteredText_ = shown;
        // On entering, the masked caret goes to the first free position.
        ApplyMasked(mask_.withCaret(shown, mask_.firstFreePosition(shown)), false);
    } else if (autoSelect_ && reason != Qt::MouseFocusReason) {
        edit_->selectAll();
    } else if (!autoSelect_ && edit_->hasSelectedText()) {
        edit_->deselect();
    }
    if (reentering_) {
        reentering_ = false;
        return;
    }
    if (OnEnter)
        OnEnter(this);
}

void TAlignEdit::FocusOut(Qt::FocusReason reason)
{
    if (fw::FocusComesBack(reason))
        return;
    if (EffectiveType() == etMasked) {
        // Leaving a masked edit checks the mask first and then places the caret.
        ValidateMask();
        PutMaskCaretRight();
    } else if (EffectiveType() == etFloat) {
        // A float is rewritten by TextOnLeaving when the edit is left.
        ShowText(TextOnLeaving(Rules(), GetEditText()));
    }
    if (OnExit)
        OnExit(this);
}

void TAlignEdit::MouseReleased()
{
    // A click without a selection moves the masked caret to a proper position.
    if (EffectiveType() == etMasked && !edit_->hasSelectedText())
        PutMaskCaretRight();
}

void TAlignEdit::TextChanged()
{
    // OnChange can destroy the control. With allEvents_ set, every change also raises OnExit.
    fw::Guard<TAlignEdit> self(this);
    if (OnChange)
        OnChange(this);
    if (self && allEvents_ && OnExit)
        OnExit(this);
}

// ---------------------------------------------------------------------------

void TAlignEdit::EditCut()
{
    // The Edit menu's commands go through the checked clipboard paths.
    CutToClipboard();
}

void TAlignEdit::EditPaste()
{
    PasteFromClipboard();
}

void TAlignEdit::EditClear()
{
    ClearSelection();
}

} // namespace e3
