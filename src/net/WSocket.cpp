/*
 * A non-blocking TCP client socket, driven by a per-thread poll loop. Each TCustomWSocket
 * registers itself in a thread-local list. WSocketProcessMessages first runs posted callbacks,
 * then polls every open socket and calls HandleEvents, whose Dispatch turns readiness into virtual
 * notifications: session connected, data available, data sent and session closed. Output waits in
 * two buffers that Flush drains, and input can be put in front of the stream with PutBack. A
 * shared alive token, cleared by the destructor, lets callers detect that a handler destroyed the
 * socket.
 */
#include "net/WSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "u3/StrLib.h"

namespace e3net {

namespace {

// Each thread serves its own sockets.
thread_local std::vector<TCustomWSocket*> liveSockets;

// A callback queued by PostSocketMessage. It is skipped when its token exists and reads false, and
// it always runs when the token is null.
struct TPostedMessage {
    std::shared_ptr<bool> alive;
    std::function<void()> fn;
};
thread_local std::vector<TPostedMessage> postedMessages;

} // namespace

// Maps errno values to WSA error numbers. An unmapped value becomes 10000 plus the errno, which
// SocketErrorDesc turns back into strerror text.
int SocketErrorFromErrno(int err)
{
    switch (err) {
    case EAGAIN: return WSAEWOULDBLOCK;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return 10000 + err;
    }
}

std::string SocketErrorDesc(int error)
{
    switch (error) {
    case 0: return "No Error";
    case WSAEWOULDBLOCK: return "Operation would block";
    case WSAENETUNREACH: return "Network is unreachable";
    case WSAECONNABORTED: return "Software caused connection abort";
    case WSAECONNRESET: return "Connection reset by peer";
    case WSAETIMEDOUT: return "Connection timed out";
    case WSAECONNREFUSED: return "Connection refused";
    case WSAEHOSTUNREACH: return "No route to host";
    case WSAHOST_NOT_FOUND: return "Host not found";
    default:
        // Values strictly between 10000 and 11000 that no case names are read as 10000 plus an
        // errno, so 10000 plus n gives strerror(n).
        if (error > 10000 && error < 11000)
            return std::strerror(error - 10000);
        return "Error #" + std::to_string(error);
    }
}

// Returns the numeric text of the first address the lookup gives, with IPv6 unbracketed, or an
// empty string for an empty host or any failure.
std::string ResolveNumericHost(const std::string& host)
{
    if (host.empty())
        return {};
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list)
        return {};
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(list, ::freeaddrinfo);
    char text[NI_MAXHOST];
    if (::getnameinfo(list->ai_addr, list->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

// Copies the text line by line, line ends included. On an Authorization or Proxy-Authorization
// line it keeps the name and scheme and replaces the rest with *****. Example:
// Proxy-Authorization: Basic followed by a token and CR LF becomes Proxy-Authorization: Basic
// ***** with the CR LF kept.
std::string MaskCredentials(std::string_view text)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        const size_t end = eol == std::string_view::npos ? text.size() : eol + 1;
        std::string_view line = text.substr(pos, end - pos);
        // The name must match exactly up to the colon, ignoring case, so a blank before the colon
        // means no match.
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            (u3::SameText(line.substr(0, colon), "Proxy-Authorization") ||
             u3::SameText(line.substr(0, colon), "Authorization"))) {
            size_t at = colon + 1;
            while (at < line.size() && line[at] == ' ')
                ++at;
            size_t schemeEnd = at;
            while (schemeEnd < line.size() && line[schemeEnd] != ' ' && line[schemeEnd] != '\r' &&
                   line[schemeEnd] != '\n')
                ++schemeEnd;
            size_t lineEnd = line.size();
            while (lineEnd > 0 && (line[lineEnd - 1] == '\r' || line[lineEnd - 1] == '\n'))
                --lineEnd;
            out.append(line.substr(0, schemeEnd));
            out.append(" *****");
            out.append(line.substr(lineEnd));
        } else {
            out.append(line);
        }
        pos = end;
    }
    return out;
}

// The token starts true and is shared with every holder of a copy; registration ties the socket to
// the loop of the thread that creates it.
TCustomWSocket::TCustomWSocket() : alive_(std::make_shared<bool>(true))
{
    liveSockets.push_back(this);
}

// Clearing the token first lets posted messages and handlers still on the call stack see that the
// object is gone.
TCustomWSocket::~TCustomWSocket()
{
    *alive_ = false;
    liveSockets.erase(std::remove(liveSockets.begin(), liveSockets.end(), this), liveSockets.end());
    if (fd_ >= 0)
        ::close(fd_);
}

void TCustomWSocket::AssignDefaultValue()
{
    LastError = 0;
    ClearOutput();
    pushedBack_.clear();
    eof_ = false;
    readError_ = 0;
}

void TCustomWSocket::Connect()
{
    AssignDefaultValue();
    ConnectTo(Addr, Port);
}

void TCustomWSocket::ConnectTo(const std::string& host, const std::string& port)
{
    // Only one descriptor per socket: a second connect before closing throws and leaves the open
    // descriptor alone.
    if (fd_ >= 0)
        throw ESocketException("connect: socket already in use");
    LastError = 0;
    ClearOutput();
    pushedBack_.clear();
    eof_ = false;
    if (host.empty())
        throw ESocketException("connect: no host given");
    if (port.empty())
        throw ESocketException("connect: no port given");
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Only the first address of the lookup is tried.
    const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        LastError = WSAHOST_NOT_FOUND;
        throw ESocketException("connect: " + std::string(::gai_strerror(rc)) + " (" + host + ":" + port + ")");
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(list, ::freeaddrinfo);
    // The socket is non-blocking, so connect returns at once and Dispatch learns the outcome
    // through poll.
    int fd = ::socket(list->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LastError = SocketErrorFromErrno(errno);
        throw ESocketException("connect: " + std::string(std::strerror(errno)));
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = fd;
    // The state becomes wsConnecting before connect, so that PollInterest asks for POLLOUT and
    // Dispatch reports the outcome.
    state_ = wsConnecting;
    // An immediate failure is recorded in LastError and the socket is shut down. Dispatch then
    // finds SO_ERROR at 0 with LastError set and reports this failure like a late one.
    if (::connect(fd, list->ai_addr, list->ai_addrlen) != 0 && errno != EINPROGRESS) {
        // Reported like any other failed connect: through the notification.
        LastError = SocketErrorFromErrno(errno);
        ::shutdown(fd, SHUT_RDWR);
    }
}

void TCustomWSocket::CloseSilently()
{
    if (fd_ >= 0) {
        // BeforeClose runs only when a descriptor is open. No close notification is given, and
        // unsent output and put-back input are dropped.
        BeforeClose();
        ::close(fd_);
    }
    fd_ = -1;
    state_ = wsClosed;
    ClearOutput();
    pushedBack_.clear();
}

void TCustomWSocket::Close()
{
    CloseWithError(0);
}

void TCustomWSocket::CloseWithError(int error)
{
    const bool wasOpen = fd_ >= 0;
    // Only a socket that was open and connected gets a close notification; a failed connect is
    // reported by Dispatch instead.
    const bool wasConnected = state_ == wsConnected;
    CloseSilently();
    if (wasOpen && wasConnected)
        TriggerSessionClosed(error);
}

void TCustomWSocket::PutBack(std::string bytes)
{
    // Bytes put back go in front of any bytes put back earlier, so they are read first.
    pushedBack_.insert(0, bytes);
}

long TCustomWSocket::RawRead(void* buffer, size_t length)
{
    if (fd_ < 0) {
        LastError = WSAECONNABORTED;
        return -1;
    }
    for (;;) {
        // A 0 means the peer has closed. EINTR is retried; any other failure sets LastError, with
        // would-block becoming WSAEWOULDBLOCK.
        const ssize_t n = ::recv(fd_, buffer, length, 0);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        LastError = SocketErrorFromErrno(errno);
        return -1;
    }
}

long TCustomWSocket::RawWrite(const void* data, size_t length)
{
    if (fd_ < 0) {
        LastError = WSAECONNABORTED;
        return -1;
    }
    for (;;) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure comes back as EPIPE,
        // which maps to WSAECONNRESET.
        const ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        LastError = SocketErrorFromErrno(errno);
        return -1;
    }
}

long TCustomWSocket::ReadSome(void* buffer, size_t length)
{
    return RawRead(buffer, length);
}

long TCustomWSocket::WriteSome(const void* data, size_t length)
{
    return RawWrite(data, length);
}

int TCustomWSocket::Receive(void* buffer, size_t length)
{
    // readCalled_ tells Dispatch that the handler read, so no probe for a closed peer is needed.
    readCalled_ = true;
    if (length == 0)
        return 0;
    // Put-back bytes are served first, even when the socket is no longer connected.
    if (!pushedBack_.empty()) {
        const size_t n = std::min(length, pushedBack_.size());
        std::memcpy(buffer, pushedBack_.data(), n);
        pushedBack_.erase(0, n);
        return static_cast<int>(n);
    }
    if (state_ != wsConnected) {
        LastError = WSAECONNABORTED;
        return -1;
    }
    // The length is capped at 2^30 so the count fits the int result. A 0 marks end of stream; a
    // failure other than would-block is kept in readError_ for Dispatch to close with.
    const long n = ReadSome(buffer, std::min<size_t>(length, 1 << 30));
    if (n == 0)
        eof_ = true;
    else if (n < 0 && LastError != WSAEWOULDBLOCK)
        readError_ = LastError;
    return static_cast<int>(n);
}

std::string TCustomWSocket::ReceiveStr()
{
    std::string all;
    char chunk[16384];
    for (;;) {
        // End of stream, would-block and errors all end the collected string alike.
        const int n = Receive(chunk, sizeof chunk);
        if (n <= 0)
            break;
        all.append(chunk, static_cast<size_t>(n));
    }
    return all;
}

int TCustomWSocket::Send(const void* data, size_t length)
{
    if (state_ != wsConnected || fd_ < 0) {
        LastError = WSAECONNABORTED;
        return -1;
    }
    const char* bytes = static_cast<const char*>(data);
    // While a SendStr body is still going out, new bytes go behind it in outTail_ so that the
    // order is kept.
    if (tailAt_ < outTail_.size())
        outTail_.append(bytes, length);
    else
        out_.append(bytes, length);
    Flush();
    // The full length is reported even when Flush wrote nothing or closed the socket on a write
    // error.
    return static_cast<int>(length);
}

int TCustomWSocket::SendStr(std::string_view head, std::string&& body)
{
    if (state_ != wsConnected || fd_ < 0) {
        LastError = WSAECONNABORTED;
        return -1;
    }
    const size_t length = head.size() + body.size();
    // With output still waiting, head and body are appended to whichever buffer is last.
    if (BufferedOutput() > 0) {
        std::string& last = tailAt_ < outTail_.size() ? outTail_ : out_;
        last.append(head);
        last.append(body);
        Flush();
        return static_cast<int>(length);
    }
    // The head goes out with the start of the body, in one write of at least
    // kJoinedWrite bytes where the body has them, instead of on its own.
    constexpr size_t kJoinedWrite = 16384;
    // Example: a 200-byte head and a 100000-byte body give joined 16184, so out_ holds 16384
    // bytes. The body moves whole into outTail_ with tailAt_ at 16184, so its first part is not
    // sent twice. A head of 16384 bytes or more gives joined 0.
    const size_t joined = head.size() < kJoinedWrite ? std::min(body.size(), kJoinedWrite - head.size()) : 0;
    ClearOutput();
    out_.reserve(head.size() + joined);
    out_.append(head);
    out_.append(body, 0, joined);
    outTail_ = std::move(body);
    tailAt_ = joined;
    Flush();
    return static_cast<int>(length);
}

void TCustomWSocket::ClearOutput()
{
    out_.clear();
    outAt_ = 0;
    // Assigning an empty string, rather than calling clear, releases a large body's memory.
    outTail_ = std::string();
    tailAt_ = 0;
}

bool TCustomWSocket::Flush()
{
    for (;;) {
        // out_ drains before outTail_, and at is the send offset that belongs to the chosen
        // buffer.
        const bool first = outAt_ < out_.size();
        std::string& piece = first ? out_ : outTail_;
        size_t& at = first ? outAt_ : tailAt_;
        if (at >= piece.size())
            break;
        const long n = WriteSome(piece.data() + at, piece.size() - at);
        // A write error drops all output and closes the socket with LastError, which may notify a
        // close.
        if (n < 0) {
            ClearOutput();
            CloseWithError(LastError);
            return false;
        }
        // A 0 means the kernel buffer is full, and the rest waits for POLLOUT.
        if (n == 0)
            break;
        at += static_cast<size_t>(n);
    }
    if (BufferedOutput() == 0) {
        ClearOutput();
        return true;
    }
    // Bytes that have gone out are dropped once they are at least as many as
    // those still waiting: each byte is moved once at most, on average.
    for (auto [piece, at] : {std::pair {&out_, &outAt_}, std::pair {&outTail_, &tailAt_}}) {
        // Example: out_ of 1000 bytes with 600 sent erases those 600, since 600 is at least the
        // 400 still waiting, and the offset goes back to 0.
        if (*at > 0 && *at >= piece->size() - *at) {
            piece->erase(0, *at);
            *at = 0;
        }
    }
    return false;
}

short TCustomWSocket::PollInterest() const
{
    if (fd_ < 0)
        return 0;
    // A connecting socket is polled only for writability, which is how a non-blocking connect
    // shows that it has finished.
    if (state_ == wsConnecting)
        return POLLOUT;
    short events = POLLIN;
    // POLLOUT is also requested when WantsWrite returns true, even with nothing buffered here.
    if (BufferedOutput() > 0 || WantsWrite())
        events |= POLLOUT;
    return events;
}

void TCustomWSocket::HandleEvents(short revents)
{
    try {
        // An exception from a notification goes to OnException when it is set; otherwise it
        // propagates to the caller of WSocketProcessMessages.
        Dispatch(revents);
    } catch (const std::exception& e) {
        if (!OnException)
            throw;
        OnException(*this, e.what());
    }
}

void TCustomWSocket::Dispatch(short revents)
{
    const auto alive = alive_;
    if (state_ == wsConnecting) {
        if (!(revents & (POLLOUT | POLLERR | POLLHUP)))
            return;
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        // SO_ERROR 0 with LastError set is the immediate connect failure that ConnectTo recorded;
        // -1 selects LastError below.
        if (err == 0 && LastError != 0) {
            err = -1;
        }
        if (err != 0) {
            const int error = err > 0 ? SocketErrorFromErrno(err) : LastError;
            LastError = error;
            // The socket is closed before the failure is reported, so a handler can reconnect at
            // once. The close notification follows only if the socket still exists and the handler
            // did not open it again.
            CloseSilently();
            TriggerSessionConnected(error);
            if (*alive && fd_ < 0)
                TriggerSessionClosed(error);
            return;
        }
        state_ = wsConnected;
        TriggerSessionConnected(0);
        return;
    }
    if (state_ != wsConnected)
        return;
    if (revents & POLLOUT) {
        Writable();
        // Any callback may destroy or close the socket, so processing stops as soon as either has
        // happened.
        if (!*alive || state_ != wsConnected)
            return;
        // TriggerDataSent fires only when Flush empties all output, not after each partial write.
        if (BufferedOutput() > 0 && Flush()) {
            TriggerDataSent(0);
            if (!*alive || state_ != wsConnected)
                return;
        }
    }
    // Input that HasBufferedInput reports is delivered even without a poll event.
    if ((revents & (POLLIN | POLLHUP | POLLERR)) || HasBufferedInput()) {
        // The flags are reset so that what the handler did with Receive can be judged afterwards.
        readCalled_ = false;
        eof_ = false;
        readError_ = 0;
        TriggerDataAvailable(0);
        if (!*alive || state_ != wsConnected)
            return;
        // A read error seen by the handler's Receive closes the socket with that error.
        if (readError_) {
            CloseWithError(readError_);
            return;
        }
        // When nothing was read and nothing was put back, a one-byte peek without consuming data
        // finds a closed peer (0) or a hard error; would-block and EINTR leave the socket open.
        if (!readCalled_ && fd_ >= 0 && pushedBack_.empty()) {
            // Nobody read: find out whether the peer has gone, so that a
            // closed connection does not keep waking the loop.
            char probe;
            const ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0)
                eof_ = true;
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                CloseWithError(SocketErrorFromErrno(errno));
                return;
            }
        }
        // End of stream, seen either by the handler's read or by the peek, closes with error 0.
        if (eof_)
            CloseWithError(0);
    }
}

void TCustomWSocket::TriggerSessionConnected(int error)
{
    if (OnSessionConnected)
        OnSessionConnected(*this, error);
}

void TCustomWSocket::TriggerSessionClosed(int error)
{
    if (OnSessionClosed)
        OnSessionClosed(*this, error);
}

void TCustomWSocket::TriggerDataAvailable(int error)
{
    if (OnDataAvailable)
        OnDataAvailable(*this, error);
}

void TCustomWSocket::TriggerDataSent(int error)
{
    if (OnDataSent)
        OnDataSent(*this, error);
}

void TCustomWSocket::TriggerDisplay(const std::string& text)
{
    if (OnDisplay)
        OnDisplay(*this, text);
}

void PostSocketMessage(std::shared_ptr<bool> alive, std::function<void()> fn)
{
    // The message runs on the next WSocketProcessMessages call of this same thread.
    postedMessages.push_back({std::move(alive), std::move(fn)});
}

int WSocketProcessMessages(int waitMs)
{
    // The result counts the posted messages run plus the sockets given events.
    int served = 0;
    if (!postedMessages.empty()) {
        // The queue is moved out first, so messages posted while these run wait for the next call.
        // If any were queued, the poll below does not wait, even when all were skipped.
        auto messages = std::move(postedMessages);
        postedMessages.clear();
        for (auto& m : messages)
            if (!m.alive || *m.alive) {
                m.fn();
                ++served;
            }
        waitMs = 0;
    }
    std::vector<TCustomWSocket*> sockets;
    std::vector<pollfd> fds;
    bool buffered = false;
    for (TCustomWSocket* s : liveSockets) {
        const short interest = s->PollInterest();
        if (!interest)
            continue;
        sockets.push_back(s);
        fds.push_back(pollfd {s->Handle(), interest, 0});
        // Input waiting in a connected socket's buffer makes the poll return at once, so it is
        // delivered without new data from the kernel.
        if (s->State() == wsConnected && s->HasBufferedInput())
            buffered = true;
    }
    int rc;
    // EINTR retries the poll; any other poll failure returns with only the posted messages
    // counted.
    do
        rc = ::poll(fds.data(), fds.size(), buffered ? 0 : waitMs);
    while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return served;
    for (size_t i = 0; i < sockets.size(); ++i) {
        TCustomWSocket* s = sockets[i];
        // A notification may have freed a socket that was ready as well.
        if (std::find(liveSockets.begin(), liveSockets.end(), s) == liveSockets.end())
            continue;
        // A socket that an earlier handler closed or reconnected has a different descriptor, so
        // the old readiness no longer applies.
        if (s->Handle() != fds[i].fd)
            continue;
        short revents = fds[i].revents;
        if (s->State() == wsConnected && s->HasBufferedInput())
            revents |= POLLIN;
        if (!revents)
            continue;
        ++served;
        s->HandleEvents(revents);
    }
    return served;
}

} // namespace e3net
