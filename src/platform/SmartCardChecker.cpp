/*
 * Talks to a separate smart-card checker process over a per-user Unix stream socket, sending
 * frames made of a 12-byte big-endian header (message, value, data length) followed by the data.
 * Every request opens a fresh nonblocking connection through ConnectToChecker, which refuses any
 * peer not running as our effective user; Exchange then writes one frame and reads one reply under
 * a single deadline. Listing certificates and sending sign requests retry the connection a fixed
 * number of times, sleeping on the current poll clock between tries. The reply timeouts are
 * process-wide, guarded by a mutex, and handed out as copies. Restarting asks a running checker to
 * close, waits while it still answers, then starts the program found in the given folder.
 */
#include "platform/SmartCardChecker.h"

#include "u3/CommandLine.h"
#include "u3/PollClock.h"
#include "u3/PrivateFolder.h"
#include "u3/ProcUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSocketName[] = "e3-smartcard-checker";
// Listing gets 5 attempts 100 ms apart; sending and restart waiting get 5 attempts 500 ms apart,
// so a restart waits at most about 2.5 s for the old checker to stop answering.
constexpr int kListAttempts = 5;
constexpr std::chrono::milliseconds kListInterval {100};
constexpr int kFindAttempts = 5;
constexpr std::chrono::milliseconds kFindInterval {500};
// The header holds three 32-bit big-endian words: message, value and data length.
constexpr std::size_t kHeaderSize = 12;

// Guards timeouts, which callers on any thread read and write only through
// GetSmartCardCheckerTimeouts and SetSmartCardCheckerTimeouts.
std::mutex timeoutsMutex;
SmartCardCheckerTimeouts timeouts;

// Move-only owner of a descriptor. A move leaves the source at -1, so only one object ever closes
// a given descriptor.
class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket& operator=(Socket&&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Waits until fd is ready for events or the deadline passes.
bool WaitReady(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // ceil rounds up, so a deadline 0.4 ms away polls for 1 ms instead of 0 ms and does not
        // spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        // Only a deadline already in the past stops the loop; zero time left still polls once with
        // timeout 0.
        if (left.count() < 0)
            return false;
        pollfd p {fd, events, 0};
        // The 60000 ms cap keeps the value within int; when a capped poll times out early, the
        // loop simply polls again.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
        if (rc == 0 && Clock::now() >= deadline)
            return false;
    }
}

// Fills out with exactly size bytes or returns false. A peer that closes (recv returns 0) fails
// even in the middle of a frame, and bytes already read stay in out.
bool ReadExactly(int fd, char* out, std::size_t size, Clock::time_point deadline)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, out + done, size - done, MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (!WaitReady(fd, POLLIN, deadline))
            return false;
    }
    return true;
}

// Stores v big-endian, e.g. 0x01020304 becomes the bytes 01 02 03 04.
void PutU32(char* at, std::uint32_t v)
{
    at[0] = static_cast<char>(v >> 24);
    at[1] = static_cast<char>(v >> 16);
    at[2] = static_cast<char>(v >> 8);
    at[3] = static_cast<char>(v);
}

std::uint32_t GetU32(const char* at)
{
    // Going through unsigned char keeps bytes of 0x80 and above from sign-extending into the upper
    // bits.
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

// A connection to a checker of our own user; invalid when none answers or the
// peer is somebody else.
Socket ConnectToChecker()
{
    const std::string path = SmartCardCheckerSocketPath();
    if (path.empty())
        return Socket();
    // With SOCK_NONBLOCK, connect and all later I/O return at once; every wait goes through
    // WaitReady and its deadline.
    Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.valid())
        return Socket();
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // Copies the terminating NUL as well; SmartCardCheckerSocketPath only returns paths shorter
    // than sun_path, so it fits.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int rc;
    do {
        rc = ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    // A checker whose backlog is full (EAGAIN) counts as not found for this attempt.
    if (rc != 0 || !PeerIsOwnUser(s.fd()))
        return Socket();
    return s;
}

// One deadline covers both the write and the read, so a slow write leaves less time for the reply.
// A reply whose message code differs from replyMessage counts as failure.
bool Exchange(int fd, const ScardFrame& request, std::uint32_t replyMessage, std::chrono::milliseconds timeout,
              ScardFrame& reply)
{
    const auto deadline = Clock::now() + timeout;
    if (!WriteScardFrame(fd, request, deadline))
        return false;
    auto got = ReadScardFrame(fd, deadline);
    if (!got || got->message != replyMessage)
        return false;
    reply = std::move(*got);
    return true;
}

std::string TrimBlanks(const std::string& text)
{
    // Any byte up to space counts as blank, including NUL and control characters; bytes of 0x80
    // and above do not.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Tries "SCard", then "SCard.exe" in programDir. It returns the first regular file that is
// executable, else the first regular file at all, else an empty string. With an empty programDir
// the names are relative to the current directory; "/opt/x//" becomes "/opt/x/SCard".
std::string FindCheckerProgram(const std::string& programDir)
{
    std::string folder = programDir;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The checker is started whenever its file is there; one that cannot be
    // run is reported by the start like any other program.
    std::string found;
    for (const char* name : {"SCard", "SCard.exe"}) {
        const std::string candidate = (folder.empty() ? std::string() : folder + "/") + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (found.empty())
            found = candidate;
    }
    return found;
}

} // namespace

// Prefers XDG_RUNTIME_DIR when it is absolute and an existing directory. Otherwise it uses a
// private per-uid folder under the temp base. Returns empty when that folder cannot be made or the
// path is too long for a socket address.
std::string SmartCardCheckerSocketPath()
{
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
            folder = runtime;
    }
    if (folder.empty()) {
        folder = u3::PrivateFolder::TempBase() + "/e3-scard-" + std::to_string(::getuid());
        if (!u3::PrivateFolder::EnsurePrivateDirectory(folder))
            return {};
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The root folder is special-cased so the result is "/e3-smartcard-checker" rather than a
    // doubled slash.
    std::string path = (folder == "/" ? folder : folder + "/") + kSocketName;
    // sun_path must also hold the NUL, so the path length has to be strictly smaller.
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return {};
    return path;
}

bool PeerIsOwnUser(int fd)
{
    ucred cred {};
    socklen_t size = sizeof cred;
    // Any getsockopt failure or short answer counts as a foreign peer.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

bool WriteScardFrame(int fd, const ScardFrame& frame, Clock::time_point deadline)
{
    // Oversized data is refused before any byte goes out, so the peer never sees a partial frame.
    if (frame.data.size() > kMaxFrameData)
        return false;
    std::string bytes(kHeaderSize, '\0');
    PutU32(bytes.data(), frame.message);
    // The cast keeps the bit pattern, e.g. -1 is sent as 0xFFFFFFFF; ReadScardFrame casts it back.
    PutU32(bytes.data() + 4, static_cast<std::uint32_t>(frame.value));
    PutU32(bytes.data() + 8, static_cast<std::uint32_t>(frame.data.size()));
    bytes += frame.data;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer show up as an error return instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (!WaitReady(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

std::optional<ScardFrame> ReadScardFrame(int fd, Clock::time_point deadline)
{
    char header[kHeaderSize];
    if (!ReadExactly(fd, header, sizeof header, deadline))
        return std::nullopt;
    ScardFrame frame;
    frame.message = GetU32(header);
    frame.value = static_cast<std::int32_t>(GetU32(header + 4));
    const std::uint32_t length = GetU32(header + 8);
    // The length is checked before the resize, so a bogus header cannot force a huge allocation.
    if (length > kMaxFrameData)
        return std::nullopt;
    frame.data.resize(length);
    if (length > 0 && !ReadExactly(fd, frame.data.data(), length, deadline))
        return std::nullopt;
    return frame;
}

SmartCardCheckerTimeouts GetSmartCardCheckerTimeouts()
{
    std::lock_guard lock(timeoutsMutex);
    return timeouts;
}

void SetSmartCardCheckerTimeouts(const SmartCardCheckerTimeouts& value)
{
    std::lock_guard lock(timeoutsMutex);
    timeouts = value;
}

// Does not wait for the checker to come up; later callers rely on their connect retries.
void StartSmartCardChecker(const std::string& programDir)
{
    const std::string program = FindCheckerProgram(programDir);
    if (!program.empty())
        u3::StartCommandLine(u3::JoinCommandLine({program}));
}

// The close request is sent without reading a reply, and its write deadline borrows the list reply
// timeout.
void CloseSmartCardChecker()
{
    Socket s = ConnectToChecker();
    if (!s.valid())
        return;
    WriteScardFrame(s.fd(), ScardFrame {kScardCloseMessage, 0, {}},
                    Clock::now() + GetSmartCardCheckerTimeouts().listReply);
}

bool SmartCardCheckerRunning()
{
    return ConnectToChecker().valid();
}

// Each attempt uses a fresh connection. If all 5 fail, the result is an empty string, which looks
// the same as a checker with no certificates.
std::string GetSmartCardCertList()
{
    u3::PollClock& clock = u3::CurrentPollClock();
    const auto timeout = GetSmartCardCheckerTimeouts().listReply;
    for (int attempt = 0; attempt < kListAttempts; ++attempt) {
        Socket s = ConnectToChecker();
        ScardFrame reply;
        if (s.valid() && Exchange(s.fd(), ScardFrame {kScardListMessage, 0, {}}, kScardListMessage, timeout, reply))
            return TrimBlanks(reply.data);
        clock.Sleep(kListInterval);
    }
    return {};
}

// Only the connect is retried. Once connected, the single exchange decides, and success also needs
// a reply value above zero.
bool SendToSmartCardChecker(const std::string& text)
{
    u3::PollClock& clock = u3::CurrentPollClock();
    for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
        Socket s = ConnectToChecker();
        if (s.valid()) {
            ScardFrame request {kScardCopyDataMessage, kScardSignData, text};
            // The text goes out NUL-terminated, so its length plus one must stay within
            // kMaxFrameData.
            request.data.push_back('\0');
            ScardFrame reply;
            return Exchange(s.fd(), request, kScardCopyDataMessage, GetSmartCardCheckerTimeouts().signReply, reply) &&
                reply.value > 0;
        }
        clock.Sleep(kFindInterval);
    }
    return false;
}

bool SignFileWithSmartCard(const std::string& inputFile, const std::string& outputFile)
{
    // The two names are joined with ";", e.g. "a.txt" and "a.sig" become "a.txt;a.sig".
    return SendToSmartCardChecker(inputFile + ";" + outputFile);
}

void RestartSmartCardChecker(const std::string& programDir)
{
    CloseSmartCardChecker();
    u3::PollClock& clock = u3::CurrentPollClock();
    // Stops waiting as soon as no checker accepts a connection. After 5 sleeps it starts the new
    // one anyway, even if the old one still answers.
    for (int attempt = 0; attempt < kFindAttempts && SmartCardCheckerRunning(); ++attempt)
        clock.Sleep(kFindInterval);
    StartSmartCardChecker(programDir);
}

} // namespace platform
