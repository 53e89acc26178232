/*
 * A scripted test server on a loopback port. The constructor opens the listening socket and a wake
 * pipe, then starts one thread that runs Run. Run accepts one connection at a time and hands it to
 * Serve. Serve reads request heads, records each one and sends the next scripted step's reply. The
 * steps, the recorded requests and the connection count are shared under mutex_ with the test
 * thread. The destructor writes to the pipe to stop the thread, then closes the descriptors.
 */
#include "ScriptedProxy.h"

#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

namespace e3test {

ScriptedProxy::ScriptedProxy(std::vector<Step> steps) : steps_(std::move(steps))
{
    // The address is zeroed, so port 0 lets the system pick a free port, which getsockname then
    // reads back into addr.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(wakeFd_, O_CLOEXEC) != 0)
        throw std::runtime_error("scripted proxy: no listening socket");
    port_ = ntohs(addr.sin_port);
    // Started last, so Run only ever sees a bound socket and an open pipe.
    thread_ = std::thread([this] { Run(); });
}

ScriptedProxy::~ScriptedProxy()
{
    (void)!::write(wakeFd_[1], "x", 1);
    // Joined before any close, so the thread never polls a descriptor that has been closed or
    // reused.
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_[0]);
    ::close(wakeFd_[1]);
}

std::vector<ScriptedProxy::Request> ScriptedProxy::requests() const
{
    std::lock_guard guard(mutex_);
    return requests_;
}

int ScriptedProxy::connections() const
{
    std::lock_guard guard(mutex_);
    return connections_;
}

void ScriptedProxy::Run()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        // A failed poll, for example one interrupted by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The wake pipe is checked before accepting, so shutdown wins even when a connection is
        // also waiting.
        if (fds[1].revents)
            return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int connection;
        {
            std::lock_guard guard(mutex_);
            connection = ++connections_;
        }
        // Connections are served one after another, so a second client waits in the listen backlog
        // until this one ends.
        const bool stop = Serve(fd, connection);
        ::close(fd);
        if (stop)
            return;
    }
}

// True when the test is over.
bool ScriptedProxy::Serve(int fd, int connection)
{
    // in gathers received bytes until a full head, ended by a blank line, has arrived. Bytes after
    // that head stay for the next search.
    std::string in;
    bool tunnel = false;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return true;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A peer close or read error ends only this connection; Run goes on to accept the next.
        if (n <= 0)
            return false;
        if (tunnel) {
            (void)!::send(fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
            continue;
        }
        in.append(buffer, static_cast<size_t>(n));
        size_t end;
        while (!tunnel && (end = in.find("\r\n\r\n")) != std::string::npos) {
            Step step;
            {
                std::lock_guard guard(mutex_);
                requests_.push_back({connection, in.substr(0, end + 4)});
                // Once the script runs out, the step stays default with an empty reply and
                // closeAfter set, so the connection is closed after sending nothing.
                if (next_ < steps_.size())
                    step = steps_[next_++];
                else
                    step.closeAfter = true;
            }
            in.erase(0, end + 4);
            // A step without parts sends reply as its single part. A step with parts = {""} sends
            // nothing and keeps the connection open.
            if (step.parts.empty())
                step.parts.push_back(step.reply);
            for (size_t i = 0; i < step.parts.size(); ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                (void)!::send(fd, step.parts[i].data(), step.parts[i].size(), MSG_NOSIGNAL);
            }
            if (step.closeAfter)
                return false;
            // From here on, whatever arrives is echoed back instead of being parsed as heads.
            tunnel = step.tunnel;
        }
    }
}

} // namespace e3test
