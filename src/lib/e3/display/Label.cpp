/*
 * Draws a caption, optionally shortened with an ellipsis to fit the width, wrapped, aligned in
 * both directions and embossed when disabled. ShortenText works on any text with a supplied width
 * measure: RemovedRunStarts tells it which run of characters k removals take out, and a binary
 * search finds the fewest that fit. Changes to text, wrapping or the accelerator flag go through
 * TextChanged, which refits the size under AutoSize, updates the keyboard shortcut and
 * invalidates. The shortcut is a QShortcut on the label's widget that moves focus to FocusControl.
 */
#include "e3/display/Label.h"

#include "e3/common/EditChars.h"
#include "framework/StandardProps.h"

#include <QFontMetrics>
#include <QPainter>

#include <vector>

namespace e3 {

const fw::TEnumType TextLayoutType {"TTextLayout", {"tlTop", "tlCenter", "tlBottom"}};

namespace {

// Pixels kept free at the right when testing whether the text fits.
constexpr int ShortenMargin = 4;
const char* const Ellipsis = "...";

// Where the removed characters begin after k removals (they are always one
// run): index k holds the start of the run for k characters removed.
std::vector<size_t> RemovedRunStarts(size_t length, TAlignment deleteAlign)
{
    // Removal k takes index 0 for left, the last index for right and the middle for centre, in the
    // text left after k - 1 removals. For 5 characters centred the starts are 0, 2, 2, 1, 1, 0:
    // from "abcde" one removal takes c, two take cd, three bcd, four bcde, five everything.
    std::vector<size_t> starts(length + 1, 0);
    size_t start = 0;
    for (size_t k = 1; k <= length; ++k) {
        const size_t current = length - (k - 1);
        size_t at = 0;
        switch (deleteAlign) {
        case taLeftJustify: at = 0; break;
        case taRightJustify: at = current - 1; break;
        case taCenter: at = current / 2; break;
        }
        // In the current text the run sits between index start-1 and start;
        // a removal just before it moves its start, one just after it does not.
        if (k == 1 || at < start)
            start = at;
        starts[k] = start;
    }
    return starts;
}

} // namespace

std::string ShortenText(const std::string& text, int width, TAlignment deleteAlign,
                        const std::function<int(const std::string&)>& textWidth)
{
    // Empty text, or text within the width less the margin, is returned unchanged.
    if (text.empty() || textWidth(text) <= width - ShortenMargin)
        return text;
    // Decoded to code points so that no removal splits a UTF-8 sequence.
    const std::u32string chars = DecodeUtf8(text);
    const size_t n = chars.size();
    const std::vector<size_t> starts = RemovedRunStarts(n, deleteAlign);
    auto remaining = [&](size_t k) {
        std::u32string rest = chars.substr(0, starts[k]);
        rest += chars.substr(starts[k] + k);
        return EncodeUtf8(rest);
    };
    // The rest must leave room for the ellipsis and the margin.
    const int limit = width - (textWidth(Ellipsis) + ShortenMargin);
    // The fewest removals after which the rest fits; narrower with every
    // removal, so a binary search finds what removing one by one would.
    size_t low = 1, high = n;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (textWidth(remaining(mid)) <= limit)
            high = mid;
        else
            low = mid + 1;
    }
    const size_t k = low;
    // With every character removed the result is empty, not a lone ellipsis.
    if (k >= n)
        return std::string();
    // The ellipsis stands where the run was: "abcdefgh" centred with three removals has starts[3]
    // = 3 and gives "abc...gh".
    std::u32string shown = chars.substr(0, starts[k]);
    shown += DecodeUtf8(Ellipsis);
    shown += chars.substr(starts[k] + k);
    return EncodeUtf8(shown);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3CustomLabel::StaticClass()
{
    using C = Te3CustomLabel;
    static const fw::TClassInfo info {
        "Te3CustomLabel",
        &TGraphicControl::StaticClass(),
        fw::TRows<Te3CustomLabel> {
            fw::prop::Enum("DeleteAlign", AlignmentType, &C::GetDeleteAlign, &C::SetDeleteAlign),
            fw::prop::Boolean("Scale", &C::GetScale, &C::SetScale),
        },
    };
    return info;
}

Te3CustomLabel::Te3CustomLabel(fw::TComponent* owner) : TGraphicControl(owner)
{
    // Default 120 by 16.
    SetBounds(0, 0, 120, 16);
}

void Te3CustomLabel::SetDeleteAlign(TAlignment value)
{
    deleteAlign_ = value;
    Invalidate();
}

void Te3CustomLabel::SetScale(bool value)
{
    scale_ = value;
    Invalidate();
}

void Te3CustomLabel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Invalidate();
}

void Te3CustomLabel::SetLayout(TTextLayout value)
{
    layout_ = value;
    Invalidate();
}

void Te3CustomLabel::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    // Wrapping changes the measured size, so it goes through TextChanged rather than a plain
    // invalidate.
    TextChanged();
}

void Te3CustomLabel::SetTransparent(bool value)
{
    transparent_ = value;
    Invalidate();
}

void Te3CustomLabel::SetShowAccelChar(bool value)
{
    if (value == showAccelChar_)
        return;
    showAccelChar_ = value;
    TextChanged();
}

std::string Te3CustomLabel::ShownText() const
{
    const std::string text = GetText();
    // Shortening applies only with Scale on, no wrapping, no AutoSize and a positive width.
    if (!scale_ || wordWrap_ || GetAutoSize() || GetWidth() <= 0)
        return text;
    const QFontMetrics metrics(GetFont()->ToQFont());
    return ShortenText(text, GetWidth(), deleteAlign_, [&metrics](const std::string& t) {
        return metrics.horizontalAdvance(QString::fromStdString(t));
    });
}

int Te3CustomLabel::DrawFlags() const
{
    int flags = 0;
    switch (alignment_) {
    case taLeftJustify: flags |= Qt::AlignLeft; break;
    case taRightJustify: flags |= Qt::AlignRight; break;
    case taCenter: flags |= Qt::AlignHCenter; break;
    }
    switch (layout_) {
    case tlTop: flags |= Qt::AlignTop; break;
    case tlCenter: flags |= Qt::AlignVCenter; break;
    case tlBottom: flags |= Qt::AlignBottom; break;
    }
    if (wordWrap_)
        flags |= Qt::TextWordWrap;
    if (showAccelChar_)
        flags |= Qt::TextShowMnemonic;
    return flags;
}

void Te3CustomLabel::Paint(QPainter& painter)
{
    const QRect area(0, 0, GetWidth(), GetHeight());
    // A transparent label leaves the background as it is.
    if (!transparent_)
        painter.fillRect(area, fw::ToQColor(GetColor()));
    painter.setFont(GetFont()->ToQFont());
    const QString text = QString::fromStdString(ShownText());
    const int flags = DrawFlags();
    if (GetEnabled()) {
        painter.setPen(fw::ToQColor(GetFont()->GetColor()));
        painter.drawText(area, flags, text);
        return;
    }
    // Disabled text is embossed: a light copy one pixel down and right, the
    // shadow colour on top.
    painter.setPen(fw::ToQColor(fw::clBtnHighlight));
    painter.drawText(area.translated(1, 1), flags, text);
    painter.setPen(fw::ToQColor(fw::clBtnShadow));
    painter.drawText(area, flags, text);
}

void Te3CustomLabel::AdjustAutoSize()
{
    const QFontMetrics metrics(GetFont()->ToQFont());
    QString text = QString::fromStdString(GetText());
    // An empty caption, or a lone accelerator mark, is measured with one
    // blank more, so that the label keeps a place that can be seen and clicked.
    if (text.isEmpty() || (showAccelChar_ && text == QStringLiteral("&")))
        text += QLatin1Char(' ');
    // The alignment bits are cleared and left/top used for measuring, so only wrapping and the
    // accelerator flag shape the measured size.
    int flags = DrawFlags() & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
    QRect bounds;
    if (wordWrap_)
        bounds = metrics.boundingRect(QRect(0, 0, GetWidth(), 1 << 20), flags | Qt::AlignLeft | Qt::AlignTop, text);
    else
        bounds = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), flags | Qt::AlignLeft | Qt::AlignTop, text);
    const int width = wordWrap_ ? GetWidth() : bounds.width();
    SetBounds(GetLeft(), GetTop(), width, bounds.height());
}

void Te3CustomLabel::TextChanged()
{
    // Refitting waits until loading has finished.
    if (GetAutoSize() && !HasState(fw::csLoading))
        AdjustAutoSize();
    UpdateAccelerator();
    Invalidate();
}

void Te3CustomLabel::SetFocusControl(fw::TComponent* control)
{
    // dynamic_cast gives null for any component that is not a TWinControl, so such a component is
    // stored as null.
    focusControl_ = fw::Guard<fw::TComponent>(dynamic_cast<fw::TWinControl*>(control));
    UpdateAccelerator();
}

// The accelerator lives on the label's own window, so it is active while the
// label shows in the active form and goes with the label.
void Te3CustomLabel::UpdateAccelerator()
{
    QWidget* const widget = Widget();
    // QKeySequence::mnemonic gives Alt plus the character after a single '&', or an empty sequence
    // when there is none; the flag being off, no focus control or no widget also give an empty
    // key.
    const QKeySequence key = showAccelChar_ && focusControl_ && widget
        ? QKeySequence::mnemonic(QString::fromStdString(GetText()))
        : QKeySequence();
    if (key.isEmpty()) {
        // Without a key any existing shortcut is deleted; with none, the pointer is null and the
        // delete does nothing.
        delete accelerator_.data();
        return;
    }
    if (!accelerator_) {
        // Created once, as a child of the label's widget, which owns and deletes it.
        accelerator_ = new QShortcut(widget);
        fw::Guard<Te3CustomLabel> self(this);
        // The guard makes a shortcut that fires after the label is gone do nothing.
        QObject::connect(accelerator_.data(), &QShortcut::activated, [self] {
            if (self)
                self->FocusTarget();
        });
    }
    // The key is set again on every call, so it follows caption changes.
    accelerator_->setKey(key);
}

void Te3CustomLabel::FocusTarget()
{
    auto* target = dynamic_cast<fw::TWinControl*>(focusControl_.get());
    QWidget* const widget = target ? target->Widget() : nullptr;
    // Focus moves only when the label is enabled and the target's widget exists, is shown and is
    // enabled.
    if (!GetEnabled() || !widget || !widget->isVisible() || !widget->isEnabled())
        return;
    widget->setFocus(Qt::ShortcutFocusReason);
}

// ---------------------------------------------------------------------------

const fw::TClassInfo& Te3Label::StaticClass()
{
    using C = Te3Label;
    namespace sp = fw::std_props;
    static const fw::TClassInfo info {
        "Te3Label",
        &Te3CustomLabel::StaticClass(),
        fw::TRows<Te3Label> {
            sp::Caption(),
            sp::Color(),
            sp::Font(),
            fw::prop::Boolean("Transparent", &C::GetTransparent, &C::SetTransparent),
            sp::Visible(),
            fw::prop::Boolean("WordWrap", &C::GetWordWrap, &C::SetWordWrap),
        },
    };
    return info;
}

// Registered with kCaptionHintWords, where the bevel, gauge and image use kHintWords.
Te3Label::Te3Label(fw::TComponent* owner) : Te3Control(owner, {kCaptionHintWords, &Te3Label::StaticClass}) {}

void Te3Label::SetText(const std::string& text)
{
    // Repeating the same caption does no work.
    if (text == text_)
        return;
    text_ = text;
    TextChanged();
}

// ---------------------------------------------------------------------------

fw::TRows<Te3CustomLabel> LabelEngineProperties()
{
    using C = Te3CustomLabel;
    namespace sp = fw::std_props;
    // The properties Te3_Label adds; Layout and LabelLayout are two names for the same getter and
    // setter.
    return fw::TRows<Te3CustomLabel> {
        sp::Align(),
        fw::prop::Enum("Alignment", AlignmentType, &C::GetAlignment, &C::SetAlignment),
        sp::Anchors(),
        sp::AutoSize(),
        sp::Constraints(),
        sp::Enabled(),
        sp::Parent(),
        sp::ParentColor(),
        sp::ParentFont(),
        sp::ParentShowHint(),
        fw::prop::Boolean("ShowAccelChar", &C::GetShowAccelChar, &C::SetShowAccelChar),
        fw::prop::Object("FocusControl", fw::TWinControl::StaticClass(), &C::GetFocusControl, &C::SetFocusControl),
        sp::ShowHint(),
        sp::BiDiMode(),
        sp::DragMembers(),
        sp::ParentBiDiMode(),
        sp::PopupMenu(),
        fw::prop::Enum("Layout", TextLayoutType, &C::GetLayout, &C::SetLayout),
        fw::prop::Enum("LabelLayout", TextLayoutType, &C::GetLayout, &C::SetLayout),
        sp::OnClick(),
        sp::OnDblClick(),
        sp::MouseEvents(),
        fw::prop::Event("OnMouseEnter", fw::NotifyEventType, &C::OnMouseEnter),
        fw::prop::Event("OnMouseLeave", fw::NotifyEventType, &C::OnMouseLeave),
        sp::OnContextPopup(),
        sp::DragEvents(),
        sp::DockEvents(),
    };
}

const fw::TClassInfo& Te3_Label::StaticClass()
{
    // Te3_Label takes these rows and the factory.
    static const fw::TClassInfo info {"Te3_Label", &Te3Label::StaticClass(), LabelEngineProperties(),
                                      fw::MakeFactory<Te3_Label>()};
    return info;
}

} // namespace e3
