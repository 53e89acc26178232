#pragma once
// Where the focus is and where it may go, for controls that move it when
// what they show changes (a notebook or page control turning a page).
#include "framework/Control.h"

class QWidget;

namespace e3 {

// Whether the focus is in the control's window or in a window inside it.
bool FocusWithin(const fw::TControl& control);
// The window of the first control of a container that can take the focus, in
// tab order, looking into nested containers; nullptr when none can.
QWidget* FirstFocusable(const fw::TWinControl& container);

} // namespace e3
