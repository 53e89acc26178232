/*
 * Builds a single-line Unicode edit on a QLineEdit subclass that forwards text changes and focus
 * entry to the control, queued through the event loop. Letter case is enforced by a validator that
 * ApplyCharCase swaps in and out. The mask character comes from a proxy style that the control
 * owns and lends to the widget. The inactive palette decides whether a selection stays visible
 * without focus. ReadOnly, BorderStyle and the selection are read straight from the widget;
 * MaxLength, AutoSelect, CharCase, HideSelection and the mask character are kept in fields and
 * pushed to it.
 */
#include "e3/edits/UnicodeEdit.h"

#include "e3/common/EditChars.h"
#include "e3/common/OwnedWidget.h"
#include "framework/ApplicationException.h"
#include "framework/StandardProps.h"

#include <QApplication>
#include <QFocusEvent>
#include <QProxyStyle>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace e3 {

// Answers the widget's question for its mask character with ours.
class PasswordCharStyle : public QProxyStyle {
public:
    // Read on every style query, so a new value takes effect once the widget asks again;
    // SetPasswordChar sends a style change for that.
    char16_t maskChar = u'*';

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only the mask-character question is answered here; every other hint goes to the base
        // style, so the rest of the look stays the application's.
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return maskChar;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

namespace {

// Converts the whole text: ecUpperCase turns "abc" into "ABC", ecLowerCase does the reverse, and
// ecNormal or any other value returns it untouched.
QString InCase(const QString& text, TEditCharCase charCase)
{
    switch (charCase) {
    case ecUpperCase: return text.toUpper();
    case ecLowerCase: return text.toLower();
    default: return text;
    }
}

} // namespace

// Typed and pasted text in the edit's letter case; text the program sets is
// converted where CharCase is set.
class CaseValidator : public QValidator {
public:
    CaseValidator(TEditCharCase charCase, QObject* parent) : QValidator(parent), charCase_(charCase) {}
    // Rewrites the input in place and always accepts it, so a typed or pasted "x" under
    // ecUpperCase lands as "X" instead of being refused; the cursor position is left as Qt set it.
    State validate(QString& input, int&) const override
    {
        input = InCase(input, charCase_);
        return Acceptable;
    }

private:
    TEditCharCase charCase_;
};

class UnicodeEditWidget : public OwnedWidget<QLineEdit, Te3CustomUnicodeEdit> {
public:
    explicit UnicodeEditWidget(Te3CustomUnicodeEdit* owner) : OwnedWidget(owner)
    {
        // Fires for typing and for setText alike; the call to the owner is queued to run later
        // from the event loop, and only while the widget still has an owner when the signal fires.
        connect(this, &QLineEdit::textChanged, this, [this] {
            if (owner_)
                fw::RunFromEventLoop([this] { owner_->TextChanged(); });
        });
    }

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        // Once the control has let go (see the destructor), the widget behaves as a plain
        // QLineEdit.
        if (!owner_) {
            QLineEdit::focusInEvent(e);
            return;
        }
        // Qt selects everything on keyboard focus by itself; AutoSelect decides
        // here, and a click keeps the caret where it lands.
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
        // The real reason is kept and handed on, because FocusIn needs it to tell a click from
        // keyboard focus.
        const Qt::FocusReason reason = e->reason();
        fw::RunFromEventLoop([this, reason] { owner_->FocusIn(reason); });
    }
};

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomUnicodeEdit::StaticClass()
{
    // Hint is published by every control and is Unicode already.
    static const fw::TClassInfo info {"Te3CustomUnicodeEdit", &fw::TWinControl::StaticClass(), {}};
    return info;
}

Te3CustomUnicodeEdit::Te3CustomUnicodeEdit(fw::TComponent* owner, ControlLanguage language)
    : Te3Control(owner, language, EnabledRule::plain)
    , edit_(new UnicodeEditWidget(this))
{
    // A fixed-pitch font, so that codes typed into it line up. Named before
    // the window comes, which then gets one font instead of two.
    GetFont()->SetName("Courier New");
    OwnWidget(edit_.data());
    SetTabStop(true);
    SetColor(fw::clWindow);
    SetBounds(0, 0, 121, 21);
    // Applies the inactive highlight at creation, so a new edit already hides its selection
    // without focus, as hideSelection_ starts true.
    ApplyHideSelection();
    // Called with 0 so that Qt's own limit is lifted from the start; see SetMaxLength.
    SetMaxLength(0);
}

// Names in the order of TEditCharCase, so each name's position matches its enum value.
const fw::TEnumType EditCharCaseType {"TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}};

void Te3CustomUnicodeEdit::SetCharCase(TEditCharCase value)
{
    charCase_ = value;
    ApplyCharCase();
}

void Te3CustomUnicodeEdit::ApplyCharCase()
{
    if (!edit_)
        return;
    // The old validator is deleted here because installing a new one leaves it alive; ecNormal
    // then leaves none installed.
    delete edit_->validator();
    if (charCase_ == ecNormal) {
        edit_->setValidator(nullptr);
        return;
    }
    edit_->setValidator(new CaseValidator(charCase_, edit_));
    const QString text = edit_->text();
    const QString converted = InCase(text, charCase_);
    // setText runs only when the case actually changes something, so no OnChange is queued for a
    // no-op.
    if (converted != text)
        edit_->setText(converted);
}

void Te3CustomUnicodeEdit::SetHideSelection(bool value)
{
    hideSelection_ = value;
    ApplyHideSelection();
}

// Without the focus the selection is drawn in the colours of the text around
// it, or kept in the selection colours when it is not to hide.
void Te3CustomUnicodeEdit::ApplyHideSelection()
{
    // edit_ is a QPointer, so this also returns quietly once the widget has been destroyed.
    if (!edit_)
        return;
    QPalette palette = edit_->palette();
    // With hideSelection_ true, the inactive Highlight takes the inactive Base colour and
    // HighlightedText takes the inactive Text colour, so selected text looks unselected. With
    // false, both copy their active values.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     hideSelection_ ? palette.color(QPalette::Inactive, QPalette::Base)
                                    : palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     hideSelection_ ? palette.color(QPalette::Inactive, QPalette::Text)
                                    : palette.color(QPalette::Active, QPalette::HighlightedText));
    edit_->setPalette(palette);
}

void Te3CustomUnicodeEdit::ApplyColor()
{
    // Runs before the selection colours are derived, so they are taken from the palette as the
    // base class left it.
    fw::TWinControl::ApplyColor();
    ApplyHideSelection();
}

void Te3CustomUnicodeEdit::ApplyFont()
{
    fw::TWinControl::ApplyFont();
    // AutoSize refits the height to the new font, but not while csLoading is set, so a form being
    // read is not resized halfway through its properties.
    if (GetAutoSize() && !HasState(fw::csLoading))
        AdjustAutoSize();
}

void Te3CustomUnicodeEdit::AdjustAutoSize()
{
    // Keeps the position and width and takes the height from the widget's size hint.
    if (edit_)
        SetBounds(GetLeft(), GetTop(), GetWidth(), edit_->sizeHint().height());
}

Te3CustomUnicodeEdit::~Te3CustomUnicodeEdit()
{
    // The window lets go of the mask style before the style goes. It is cut
    // off first: the change of style reaches it while the control is going.
    if (edit_ && passwordStyle_) {
        edit_->Disown();
        edit_->setStyle(nullptr);
    }
}

QLineEdit* Te3CustomUnicodeEdit::LineEdit() const
{
    return edit_;
}

std::string Te3CustomUnicodeEdit::GetText() const
{
    // Qt's UTF-16 text goes out as UTF-8.
    return edit_->text().toStdString();
}

void Te3CustomUnicodeEdit::SetText(const std::string& text)
{
    const QString value = QString::fromStdString(text);
    // Setting the same text again is skipped, so no textChanged signal and no OnChange follow.
    if (value != edit_->text())
        edit_->setText(value);
}

void Te3CustomUnicodeEdit::TextChanged()
{
    if (OnChange)
        OnChange(this);
}

void Te3CustomUnicodeEdit::FocusIn(Qt::FocusReason reason)
{
    // Keyboard focus (Tab, a shortcut, other reasons) selects everything when AutoSelect is on;
    // mouse focus never does, so the click can place the caret.
    if (autoSelect_ && reason != Qt::MouseFocusReason)
        edit_->selectAll();
}

std::string Te3CustomUnicodeEdit::GetPasswordChar() const
{
    // Zero means no mask; otherwise the single UTF-16 unit is returned as UTF-8, so u'*' gives
    // "*".
    if (passwordChar_ == 0)
        return std::string();
    return QString(QChar(passwordChar_)).toStdString();
}

void Te3CustomUnicodeEdit::SetPasswordChar(const std::string& value)
{
    char16_t first = 0;
    if (!value.empty()) {
        // Only the first decoded code point is kept, so "ab" sets 'a'.
        const char32_t c = DecodeUtf8(value).front();
        // The mask is one UTF-16 unit; half of a surrogate pair would show as
        // garbage and read back as invalid text.
        first = c > 0xFFFF ? u'*' : static_cast<char16_t>(c);
    }
    // An unchanged character leaves the widget and the style untouched.
    if (first == passwordChar_)
        return;
    passwordChar_ = first;
    // Zero turns masking off but keeps the style installed, so a later character only has to
    // update maskChar.
    if (first == 0) {
        edit_->setEchoMode(QLineEdit::Normal);
        return;
    }
    if (!passwordStyle_) {
        // The style is made once, and maskChar is set before setStyle so that the first query
        // already gets the new character.
        passwordStyle_ = std::make_unique<PasswordCharStyle>();
        passwordStyle_->maskChar = first;
        edit_->setStyle(passwordStyle_.get());
    } else {
        passwordStyle_->maskChar = first;
        // The widget reads the mask character again on a style change.
        QEvent change(QEvent::StyleChange);
        QApplication::sendEvent(edit_, &change);
    }
    // The echo mode is set after the style in both branches; update then redraws with the current
    // mask.
    edit_->setEchoMode(QLineEdit::Password);
    edit_->update();
}

int32_t Te3CustomUnicodeEdit::GetSelStart() const
{
    // With a selection this is its lower end, whichever way it was dragged; without one it is the
    // caret. For "hello" selected from 4 back to 1 it gives 1.
    return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
}

void Te3CustomUnicodeEdit::SetSelStart(int32_t value)
{
    // Clamped to 0..text length in UTF-16 units, so 10 on "abc" puts the caret at 3;
    // setCursorPosition also drops any selection.
    edit_->setCursorPosition(std::clamp<int32_t>(value, 0, static_cast<int32_t>(edit_->text().size())));
}

int32_t Te3CustomUnicodeEdit::GetSelLength() const
{
    return edit_->selectionLength();
}

void Te3CustomUnicodeEdit::SetSelLength(int32_t value)
{
    // Selects forward from the current start, and the length is clamped to what remains: on
    // "hello" with start 2, a length of 10 becomes 3 and a negative length becomes 0.
    const int32_t start = GetSelStart();
    const int32_t room = static_cast<int32_t>(edit_->text().size()) - start;
    edit_->setSelection(start, std::clamp<int32_t>(value, 0, room));
}

std::string Te3CustomUnicodeEdit::GetSelText() const
{
    // Cut from Qt's text by UTF-16 positions and returned as UTF-8.
    return edit_->text().mid(GetSelStart(), GetSelLength()).toStdString();
}

bool Te3CustomUnicodeEdit::GetReadOnly() const
{
    return edit_->isReadOnly();
}

void Te3CustomUnicodeEdit::SetReadOnly(bool value)
{
    edit_->setReadOnly(value);
}

void Te3CustomUnicodeEdit::SetMaxLength(int32_t value)
{
    // Negative values are stored as 0, which means no limit.
    maxLength_ = std::max<int32_t>(value, 0);
    // Qt's default limit of 32767 would cut longer texts set by the engine.
    edit_->setMaxLength(maxLength_ > 0 ? maxLength_ : std::numeric_limits<int>::max());
}

TEditBorderStyle Te3CustomUnicodeEdit::GetBorderStyle() const
{
    // Any frame reads back as bsSingle; no other framed style exists here.
    return edit_->hasFrame() ? bsSingle : bsNone;
}

void Te3CustomUnicodeEdit::SetBorderStyle(TEditBorderStyle value)
{
    // Any style other than bsSingle removes the frame.
    edit_->setFrame(value == bsSingle);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3UnicodeEdit::StaticClass()
{
    static const fw::TClassInfo info {"Te3UnicodeEdit", &Te3CustomUnicodeEdit::StaticClass(), {}};
    return info;
}

Te3UnicodeEdit::Te3UnicodeEdit(fw::TComponent* owner)
    : Te3CustomUnicodeEdit(owner, {{" TEXT HINT ", true}, &Te3UnicodeEdit::StaticClass})
{
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3_UnicodeEdit::StaticClass()
{
    using C = Te3_UnicodeEdit;
    namespace sp = fw::std_props;
    // Binds PasswordChar, AutoSelect, CharCase, HideSelection, MaxLength, ReadOnly, BorderStyle
    // and OnChange to this control's accessors and fields. The remaining rows come from the
    // framework's standard properties, and the factory makes Te3_UnicodeEdit instances.
    static const fw::TClassInfo info {
        "Te3_UnicodeEdit",
        &Te3UnicodeEdit::StaticClass(),
        fw::TRows<Te3_UnicodeEdit> {
            fw::prop::String("PasswordChar", &C::GetPasswordChar, &C::SetPasswordChar),
            sp::Text(),
            sp::Anchors(),
            fw::prop::Boolean("AutoSelect", &C::GetAutoSelect, &C::SetAutoSelect),
            sp::AutoSize(),
            fw::prop::Enum("CharCase", EditCharCaseType, &C::GetCharCase, &C::SetCharCase),
            fw::prop::Boolean("HideSelection", &C::GetHideSelection, &C::SetHideSelection),
            sp::OEMConvert(),
            fw::prop::Enum("BorderStyle", EditBorderStyleType, &C::GetBorderStyle, &C::SetBorderStyle),
            sp::Color(),
            sp::Constraints(),
            sp::Enabled(),
            sp::Font(),
            fw::prop::Integer("MaxLength", &C::GetMaxLength, &C::SetMaxLength),
            sp::ParentColor(),
            sp::ParentFont(),
            sp::ParentShowHint(),
            fw::prop::Boolean("ReadOnly", &C::GetReadOnly, &C::SetReadOnly),
            sp::ShowHint(),
            sp::BiDiMode(),
            sp::Ctl3D(),
            sp::DragCursor(),
            sp::BevelEdges(),
            sp::BevelInner(),
            sp::BevelOuter(),
            sp::BevelKind(),
            sp::DragKind(),
            sp::DragMode(),
            sp::ImeMode(),
            sp::ImeName(),
            sp::ParentWindowMembers(),
            sp::TabOrder(),
            sp::TabStop(),
            sp::Visible(),
            fw::prop::Event("OnChange", fw::NotifyEventType, &C::OnChange),
            sp::OnClick(),
            sp::OnDblClick(),
            sp::FocusEvents(),
            sp::KeyEvents(),
            sp::MouseEvents(),
            sp::OnContextPopup(),
            sp::DragEvents(),
            sp::DockEvents(),
        },
        fw::MakeFactory<Te3_UnicodeEdit>(),
    };
    return info;
}

} // namespace e3
