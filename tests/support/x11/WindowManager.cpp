// A window manager on the test program's private X server, for tests about
// windows as a desktop shows them (frames, stacking, resizing by the user),
// and what the X server says of those windows.
#include "X11Session.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>

namespace e3test {
namespace {

std::pair<int, std::string> Xprop(const std::vector<std::string>& args)
{
    std::vector<std::string> all {"xprop"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(all);
}

// The window ids after "#" in an xprop line; empty when it has none.
std::vector<unsigned long> WindowIds(const std::string& line)
{
    std::vector<unsigned long> ids;
    const size_t hash = line.find('#');
    if (hash == std::string::npos)
        return ids;
    std::istringstream in(line.substr(hash + 1));
    std::string item;
    while (std::getline(in, item, ','))
        if (item.find("0x") != std::string::npos)
            ids.push_back(std::stoul(item, nullptr, 16));
    return ids;
}

bool ManagerRuns()
{
    return !WindowIds(Xprop({"-root", "_NET_SUPPORTING_WM_CHECK"}).second).empty();
}

bool Managed(const QWidget& window)
{
    const auto ids = WindowIds(Xprop({"-root", "_NET_CLIENT_LIST"}).second);
    return std::find(ids.begin(), ids.end(), x::WindowOf(&window)) != ids.end();
}

// The manager announces itself on the screen before it has finished
// starting, and a window mapped in between is never managed. It is ready once
// it frames a window of this program's own; a map it swallowed is repeated,
// each time after a longer wait, so that a slow manager is never cut short.
bool ManagerTakesWindows()
{
    QWidget probe;
    probe.setGeometry(0, 0, 20, 20);
    probe.setAttribute(Qt::WA_ShowWithoutActivating);
    for (std::chrono::milliseconds wait {250}; wait <= std::chrono::seconds(32); wait *= 2) {
        probe.show();
        if (WaitFor([&] { return Managed(probe); }, wait))
            return true;
        probe.hide();
    }
    return false;
}

} // namespace

std::string StartWindowManager()
{
    static std::string reason = [] {
        if (!X11SkipReason().empty())
            return "no X server: " + X11SkipReason();
        if (!ProgramOnPath("openbox"))
            return std::string("openbox is not installed");
        if (!ProgramOnPath("xprop") || !ProgramOnPath("xwininfo"))
            return std::string("xprop or xwininfo is not installed");
        // Its settings and caches go to a folder of its own, and it dies with
        // the test program.
        static TempDir home;
        static std::unique_ptr<ChildProcess> manager = std::make_unique<ChildProcess>(
            std::vector<std::string> {"env", "HOME=" + home.str(), "XDG_CONFIG_HOME=" + home.str() + "/config",
                                      "XDG_CACHE_HOME=" + home.str() + "/cache",
                                      "XDG_DATA_HOME=" + home.str() + "/data", "setpriv", "--pdeathsig", "KILL",
                                      "openbox", "--sm-disable"},
            SIGTERM);
        if (manager->Pid() <= 0)
            return std::string("openbox could not be started");
        if (!WaitFor([] { return ManagerRuns() || manager->Exited(); }) || !ManagerRuns())
            return std::string("openbox did not take the screen");
        if (!ManagerTakesWindows())
            return std::string("openbox manages no window");
        return std::string();
    }();
    return reason;
}

namespace x {

unsigned long WindowOf(const QWidget* widget)
{
    return widget && widget->windowHandle() ? static_cast<unsigned long>(widget->windowHandle()->winId()) : 0;
}

std::vector<unsigned long> Stacking()
{
    return WindowIds(Xprop({"-root", "_NET_CLIENT_LIST_STACKING"}).second);
}

bool Above(const QWidget* upper, const QWidget* lower)
{
    const auto order = Stacking();
    const auto find = [&](unsigned long id) { return std::find(order.begin(), order.end(), id); };
    const auto u = find(WindowOf(upper)), l = find(WindowOf(lower));
    return u != order.end() && l != order.end() && u > l;
}

unsigned long TransientFor(const QWidget* window)
{
    const auto ids = WindowIds(Xprop({"-id", std::to_string(WindowOf(window)), "WM_TRANSIENT_FOR"}).second);
    return ids.empty() ? 0 : ids.front();
}

QRect FrameGeometry(const QWidget* window)
{
    const std::string id = std::to_string(WindowOf(window));
    // The client area as the server has it, and the frame around it as the
    // window manager reports it.
    const std::string info = RunProgram({"xwininfo", "-id", id}).second;
    const auto field = [&](const std::string& name) {
        const size_t at = info.find(name + ":");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size() + 1));
    };
    const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    const std::string extents = Xprop({"-id", id, "_NET_FRAME_EXTENTS"}).second;
    const size_t eq = extents.find('=');
    int left = 0, right = 0, top = 0, bottom = 0;
    if (eq != std::string::npos) {
        char comma;
        std::istringstream in(extents.substr(eq + 1));
        in >> left >> comma >> right >> comma >> top >> comma >> bottom;
    }
    return client.adjusted(-left, -top, right, bottom);
}

bool Viewable(const QWidget* window)
{
    if (!window || !window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed())
        return false;
    const std::string info = RunProgram({"xwininfo", "-id", std::to_string(WindowOf(window))}).second;
    return info.find("Map State: IsViewable") != std::string::npos;
}

} // namespace x
} // namespace e3test
