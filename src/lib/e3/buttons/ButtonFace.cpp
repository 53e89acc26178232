/*
 * Lays out and paints the face that check boxes and radio buttons share. LayOutButtonFace places
 * the box on the read-only square from ReadOnlySquare and gives the caption the rest of the width.
 * PaintButtonFace asks the style for the indicator size, runs that layout, then draws the
 * background, the box, the caption and the focus frame. The ampersand helpers convert between the
 * caption a caller sets and the text shown, in which each '&' is doubled so that Qt's mnemonic
 * handling draws it as a literal character.
 */
#include "e3/buttons/ButtonFace.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleOptionButton>

namespace e3 {

std::string DoubleAmpersands(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Each '&' is written twice, so "A&B" becomes "A&&B"; a caption without '&' comes back
    // unchanged.
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

std::string SingleAmpersands(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // A pair "&&" collapses to one '&' by skipping the second character, and a lone '&' is
        // kept, so the output of DoubleAmpersands maps back to its input.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            ++i;
    }
    return out;
}

QRect ReadOnlySquare(int width, int height, TAlignment alignment, TVertAlignment vertAlignment)
{
    // A left-justified caption puts the box at the right edge. For a centred 120 by 17 control the
    // square is at left 2, top 17/2-4 = 4.
    const int left = alignment == taLeftJustify ? width - 11 : 2;
    const int top = vertAlignment == vaTop ? 2 : vertAlignment == vaBottom ? height - 13 : height / 2 - 4;
    return QRect(left, top, 10, 10);
}

ButtonFaceLayout LayOutButtonFace(int width, int height, QSize indicatorSize, TAlignment alignment,
                                  TVertAlignment vertAlignment)
{
    constexpr int spacing = 4;
    const QRect square = ReadOnlySquare(width, height, alignment, vertAlignment);
    ButtonFaceLayout layout;
    // The box starts two pixels above and to the left of the square, so the 10 by 10 square covers
    // it. With the square at (2,4) and a 13 by 13 indicator, the box is (0,2,13,13).
    layout.indicator = QRect(square.topLeft() - QPoint(2, 2), indicatorSize);
    if (alignment == taLeftJustify)
        layout.text = QRect(0, 0, std::max(0, layout.indicator.left() - spacing), height);
    else {
        // QRect::right() is left+width-1, hence the +1. With the box ending at x 12, the caption
        // starts at 17 and gets 103 of the 120 pixels.
        const int left = layout.indicator.right() + 1 + spacing;
        layout.text = QRect(left, 0, std::max(0, width - left), height);
    }
    const Qt::Alignment vertical = vertAlignment == vaTop ? Qt::AlignTop
        : vertAlignment == vaBottom                       ? Qt::AlignBottom
                                                          : Qt::AlignVCenter;
    // The caption hugs the box: it is right-aligned when the box is to its right and left-aligned
    // otherwise.
    layout.textAlignment = vertical | (alignment == taLeftJustify ? Qt::AlignRight : Qt::AlignLeft);
    return layout;
}

void PaintButtonFace(QAbstractButton& button, QPainter& painter, const ButtonFaceLook& look)
{
    QStyle* style = button.style();
    const int iw =
        style->pixelMetric(look.indicator == QStyle::PE_IndicatorRadioButton ? QStyle::PM_ExclusiveIndicatorWidth
                                                                             : QStyle::PM_IndicatorWidth,
                           nullptr, &button);
    const int ih =
        style->pixelMetric(look.indicator == QStyle::PE_IndicatorRadioButton ? QStyle::PM_ExclusiveIndicatorHeight
                                                                             : QStyle::PM_IndicatorHeight,
                           nullptr, &button);
    const ButtonFaceLayout layout =
        LayOutButtonFace(button.width(), button.height(), QSize(iw, ih), look.alignment, look.vertAlignment);
    painter.fillRect(button.rect(), button.palette().brush(QPalette::Window));

    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = layout.indicator;
    // Only the check bits set by initFrom are cleared. Grayed shares State_On with checked and
    // differs only by the disabled colours set below.
    option.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    if (look.state == cbUnchecked)
        option.state |= QStyle::State_Off;
    else
        option.state |= QStyle::State_On;
    if (look.state == cbGrayed) {
        // A grey check mark, as the platform draws a grayed box.
        option.state &= ~QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    if (button.isDown())
        option.state |= QStyle::State_Sunken;
    // A focused button looks focused however the focus came, not only after
    // a key moved it.
    if (button.hasFocus())
        option.state |= QStyle::State_KeyboardFocusChange;
    style->drawPrimitive(look.indicator, &option, &painter, &button);

    int flags = static_cast<int>(layout.textAlignment) | Qt::TextShowMnemonic;
    if (look.wordWrap)
        flags |= Qt::TextWordWrap;
    style->drawItemText(&painter, layout.text, flags, button.palette(), button.isEnabled(), button.text(),
                        QPalette::WindowText);
    if (button.hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(&button);
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.rect = painter.boundingRect(layout.text, flags, button.text()).adjusted(-1, 0, 1, 0);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, &button);
    }
}

} // namespace e3
