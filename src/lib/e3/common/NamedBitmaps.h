#pragma once
// The pictures the program keeps under a name, as the controls load them: the
// grid's sort arrows and row marker ("ASC", "DESC", "RIGHT"), the navigation
// bar's arrow strips ("up_", "down_"), the collection's buttons ("NEW",
// "DELETE") and the tree's state arrows ("ARROWDOWN", "ARROWRIGHT"). Names are
// matched without regard to case.
#include <QImage>

#include <string>

namespace e3 {

// The picture of that name; a null image for a name the program has none for.
QImage NamedBitmap(const std::string& name);

// The size of the navigation bar's arrow buttons; its strips hold three such
// squares side by side (up, disabled, down).
inline constexpr int NamedArrowButton = 18;
// The size of the tree's state arrows.
inline constexpr int NamedStateArrow = 16;

} // namespace e3
