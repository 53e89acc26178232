/*
 * Tells where the keyboard focus is relative to a framework control, and finds the first control
 * in a container that can take it.
 */
#include "e3/common/Focus.h"

#include <QApplication>
#include <QWidget>

namespace e3 {

bool FocusWithin(const fw::TControl& control)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* widget = control.Widget();
    return focus && widget && (focus == widget || widget->isAncestorOf(focus));
}

QWidget* FirstFocusable(const fw::TWinControl& container)
{
    const fw::TabWalk walk;
    for (fw::TWinControl* child : container.TabList()) {
        // A hidden or disabled child is skipped along with everything inside it. A child that
        // cannot take the focus itself is still searched depth-first.
        if (!child->GetVisible() || !child->GetEnabled())
            continue;
        if (child->IsTabStop() && child->Widget() && child->Widget()->focusPolicy() != Qt::NoFocus)
            return child->Widget();
        if (QWidget* inner = FirstFocusable(*child))
            return inner;
    }
    return nullptr;
}

} // namespace e3
