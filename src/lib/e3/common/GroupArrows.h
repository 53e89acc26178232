#pragma once
// The arrow keys inside a group of radio buttons: Down and Right go to the
// next button, Up and Left to the previous one (Left and Right the other way
// round in a right-to-left layout).
#include <QKeyEvent>
#include <QWidget>

namespace e3 {

// +1 for the next button, -1 for the previous one, 0 for any other key (or an
// arrow with a modifier other than the keypad's).
inline int GroupArrowStep(const QKeyEvent& e, const QWidget& w)
{
    if (e.modifiers() & ~Qt::KeypadModifier)
        return 0;
    const bool rtl = w.layoutDirection() == Qt::RightToLeft;
    switch (e.key()) {
    case Qt::Key_Down: return 1;
    case Qt::Key_Up: return -1;
    case Qt::Key_Right: return rtl ? -1 : 1;
    case Qt::Key_Left: return rtl ? 1 : -1;
    default: return 0;
    }
}

} // namespace e3
