#pragma once
// The private X server a real-input test program runs on, and the input a
// person would give: pointer moves, clicks, the wheel and keys, sent through
// XTest to whatever window is under the pointer or has the keyboard focus.
//
// Sending returns when the X server has taken the input, not when the program
// has handled it: a test waits for the effect it expects (WaitFor), and
// Settle() tells when everything sent so far has reached the program, so that
// a test can also see that nothing more came.
#include <QPoint>
#include <QRect>

class QWidget;

#include <string>
#include <vector>

namespace e3test {

// Why the tests cannot send real input; empty when the X server runs.
const std::string& X11SkipReason();
// Whether program is an executable file in a folder of PATH.
bool ProgramOnPath(const std::string& program);

// Starts a window manager (openbox) on the private X server, once for the
// test program, and waits until it manages the screen: every window shown
// from then on gets its frame, stacking and placement from it. Empty when it
// runs, else why it does not (a test then skips).
std::string StartWindowManager();

// What the X server and the window manager say of a shown top-level widget.
namespace x {
unsigned long WindowOf(const QWidget* widget);
// The managed windows from the bottom to the top.
std::vector<unsigned long> Stacking();
// Whether upper lies above lower in the window manager's stacking order.
bool Above(const QWidget* upper, const QWidget* lower);
// The window that window is transient for; 0 for none.
unsigned long TransientFor(const QWidget* window);
// The window on screen with the frame the window manager put round it.
QRect FrameGeometry(const QWidget* window);
// Whether a top-level widget is on the screen: the X server has it mapped
// and viewable, and Qt has it exposed. A state, asked anew each time (also
// of a native window made again meanwhile), so that a wait on it cannot miss
// the event that brought it about, however late the wait begins.
bool Viewable(const QWidget* window);
} // namespace x

namespace real {

// Modifier keys held during a click, as xdotool names them ("ctrl", "shift",
// "alt"); empty for none.
using Modifiers = std::vector<std::string>;

void MoveTo(QPoint global);
void Click(QPoint global, int button = 1, const Modifiers& held = {});
void DoubleClick(QPoint global, int button = 1);
void Press(QPoint global, int button = 1);
void Release(QPoint global, int button = 1);
// notches > 0 turns the wheel away from the user (up), < 0 towards the user.
void Wheel(QPoint global, int notches);
// One key stroke or chord, as xdotool names it: "Tab", "shift+Tab", "alt+f",
// "Return", "a".
void Key(const std::string& chord);
// Types text character by character.
void Type(const std::string& text);

// True once every input sent so far has reached the program (it moves the
// pointer onto a marker window of its own and waits for that move); false
// when the ceiling passes first. Leaves the pointer off every test window.
[[nodiscard]] bool Settle();

} // namespace real
} // namespace e3test
