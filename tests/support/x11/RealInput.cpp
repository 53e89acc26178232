#include "X11Session.h"

#include "support/ChildProcess.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace e3test::real {
namespace {

void Xdo(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    const int code = RunProgram(args).first;
    if (code != 0) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        ADD_FAILURE() << "real input failed (exit code " << code << "): " << line;
    }
}

std::vector<std::string> MoveArgs(QPoint at)
{
    return {"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A small window of its own in the screen's bottom right corner; a pointer
// move onto it arrives after every input sent before it, as the X server
// keeps the order. A tool-tip window, so that no modal dialog of the program
// blocks the moves it waits for, and no window manager frames it.
class Marker final : public QWidget {
public:
    Marker() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setMouseTracking(true);
        const QRect screen = QApplication::primaryScreen()->geometry();
        setGeometry(screen.right() - 15, screen.bottom() - 15, 12, 12);
        qApp->installEventFilter(this);
    }

    QPoint Point(int which) const { return mapToGlobal(QPoint(2 + 6 * which, 6)); }
    bool Reached(QPoint p) const { return last_ == p; }

protected:
    // Any pointer move to the point counts, also one a pop-up takes while it
    // holds the pointer.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove)
            last_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        return false;
    }

private:
    QPoint last_ {-1, -1};
};

Marker& TheMarker()
{
    static Marker* marker = [] {
        auto* m = new Marker;
        m->show();
        (void)WaitFor([m] { return m->isVisible() && m->windowHandle() && m->windowHandle()->isExposed(); });
        return m;
    }();
    return *marker;
}

} // namespace

void MoveTo(QPoint global)
{
    Xdo(MoveArgs(global));
}

void Click(QPoint global, int button, const Modifiers& held)
{
    std::vector<std::string> args = MoveArgs(global);
    for (const auto& m : held)
        args = args + std::vector<std::string> {"keydown", m};
    args = args + std::vector<std::string> {"click", std::to_string(button)};
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        args = args + std::vector<std::string> {"keyup", *it};
    Xdo(args);
}

void DoubleClick(QPoint global, int button)
{
    // Well inside the double-click interval however loaded the machine: the
    // server stamps both presses as xdotool sends them.
    Xdo(MoveArgs(global) +
        std::vector<std::string> {"click", "--repeat", "2", "--delay", "60", std::to_string(button)});
}

void Press(QPoint global, int button)
{
    Xdo(MoveArgs(global) + std::vector<std::string> {"mousedown", std::to_string(button)});
}

void Release(QPoint global, int button)
{
    Xdo(MoveArgs(global) + std::vector<std::string> {"mouseup", std::to_string(button)});
}

void Wheel(QPoint global, int notches)
{
    if (notches == 0)
        return;
    Xdo(MoveArgs(global) +
        std::vector<std::string> {"click", "--repeat", std::to_string(std::abs(notches)), "--delay", "10",
                                  notches > 0 ? "4" : "5"});
}

void Key(const std::string& chord)
{
    Xdo({"key", "--clearmodifiers", chord});
}

void Type(const std::string& text)
{
    Xdo({"type", "--delay", "20", text});
}

bool Settle()
{
    static int which = 0;
    Marker& marker = TheMarker();
    marker.raise();
    which = 1 - which;
    const QPoint to = marker.Point(which);
    Xdo(MoveArgs(to));
    return WaitFor([&] { return marker.Reached(to); });
}

} // namespace e3test::real
