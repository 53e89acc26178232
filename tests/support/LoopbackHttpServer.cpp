/*
 * Runs the server in threads. The constructor listens on a port the system picks and starts the
 * acceptor, and each accepted connection gets a worker that runs serve. serve splits the byte
 * stream into requests by header block and Content-Length, records each one under mutex_, takes
 * the next reply, and writes an HTTP/1.0 response. Stopping relies on wakeFd_: the destructor
 * writes it once and nothing ever reads it, so it stays readable and every poll in the acceptor
 * and workers returns false.
 */
#include "support/LoopbackHttpServer.h"

#include "support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e3test {
namespace {

// Unlisted codes get a generic phrase; 302 gives the status line "HTTP/1.0 302 Status".
const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Waits until fd is readable; false when the server is stopping.
bool WaitReadable(int fd, int wakeFd)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (true) {
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        // The wake fd is checked before fd, so a stop wins even when data is waiting.
        if (n < 0 || (fds[1].revents & POLLIN))
            return false;
        // Any event on fd counts, including hang-up or error, so the following recv sees the end
        // and returns 0 or fails.
        if (fds[0].revents)
            return true;
    }
}

bool SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a peer that has gone return an error here instead of raising SIGPIPE
        // in the test process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

// The value of header name in the header block, empty when missing.
std::string HeaderValue(const std::string& head, const char* name)
{
    // The key starts with CRLF, so only the start of a header line matches, never the request line
    // or text inside a value. For "POST / HTTP/1.1\r\nContent-Length: 12\r\n", the
    // case-insensitive match gives " 12", and trimming gives "12". Only leading spaces are
    // removed.
    const std::string key = std::string("\r\n") + name + ":";
    std::size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        if (strncasecmp(head.c_str() + pos, key.c_str(), key.size()) == 0) {
            std::size_t begin = pos + key.size();
            std::size_t end = head.find("\r\n", begin);
            std::string value = head.substr(begin, end - begin);
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
        // Steps past this CRLF so the next find moves on to the following line.
        pos += 2;
    }
    return {};
}

} // namespace

// addr's port stays zero, so bind takes a free port and getsockname reads it back.
LoopbackHttpServer::LoopbackHttpServer()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (listenFd_ < 0 || wakeFd_ < 0)
        throw std::runtime_error("LoopbackHttpServer: no socket");
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("LoopbackHttpServer: cannot listen");
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    // The acceptor is joined first because it is the only thread that adds to workers_; after that
    // the vector no longer changes while it is walked.
    acceptor_.join();
    for (auto& worker : workers_)
        worker.join();
    ::close(listenFd_);
    ::close(wakeFd_);
}

int LoopbackHttpServer::UnusedPort()
{
    return FreeLoopbackPort();
}

void LoopbackHttpServer::queueReply(Reply reply)
{
    std::lock_guard<std::mutex> guard(mutex_);
    queue_.push_back(std::move(reply));
}

void LoopbackHttpServer::setDefaultReply(Reply reply)
{
    std::lock_guard<std::mutex> guard(mutex_);
    defaultReply_ = std::move(reply);
}

std::vector<std::string> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

std::vector<std::chrono::steady_clock::time_point> LoopbackHttpServer::requestTimes() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return times_;
}

// Queued replies are used once each, first queued first used. The default is returned as a copy,
// as often as needed.
LoopbackHttpServer::Reply LoopbackHttpServer::nextReply()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (queue_.empty())
        return defaultReply_;
    Reply reply = std::move(queue_.front());
    queue_.pop_front();
    return reply;
}

void LoopbackHttpServer::acceptLoop()
{
    while (WaitReadable(listenFd_, wakeFd_)) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped and the loop waits again.
        if (fd < 0)
            continue;
        ++connections_;
        workers_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void LoopbackHttpServer::serve(int fd)
{
    // buffer lives across requests on the connection, so bytes read beyond one request start the
    // next one.
    std::string buffer;
    char chunk[65536];
    // False once the peer is gone or the server stops.
    const auto readMore = [&] {
        if (!WaitReadable(fd, wakeFd_))
            return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, std::size_t(n));
        return true;
    };
    while (true) {
        // One request: the header block, then Content-Length bytes of body.
        std::size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore())
                return;
        }
        // Keeps the last header line's CRLF, which HeaderValue needs to find the end of that
        // line's value.
        const std::string head = buffer.substr(0, headEnd + 2);
        // The "0" prefix turns a missing header into 0 instead of letting stoul throw on an empty
        // string. "12" becomes "012", which parses as 12.
        const std::size_t length = std::stoul("0" + HeaderValue(head, "Content-Length"));
        // With headEnd 40, the header block with its blank line is 44 bytes; a body of 12 bytes
        // makes total 56.
        const std::size_t total = headEnd + 4 + length;
        while (buffer.size() < total) {
            if (!readMore())
                return;
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // The request is recorded before the reply is chosen, so a connection dropped without
            // a reply still shows its request.
            requests_.push_back(buffer.substr(0, total));
            times_.push_back(std::chrono::steady_clock::now());
        }
        buffer.erase(0, total);

        const Reply reply = nextReply();
        if (reply.closeWithoutReply)
            return;
        // The connection stays open only when the request asked for keep-alive; the response is
        // HTTP/1.0, which otherwise means one request per connection.
        const bool keepAlive = strcasecmp(HeaderValue(head, "Connection").c_str(), "keep-alive") == 0;
        std::string out = "HTTP/1.0 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
        if (!reply.contentType.empty())
            out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (keepAlive)
            out += "Connection: keep-alive\r\n";
        out += "\r\n";
        out += reply.body;
        if (!SendAll(fd, out) || !keepAlive || reply.closeAfterReply)
            return;
    }
}

} // namespace e3test
