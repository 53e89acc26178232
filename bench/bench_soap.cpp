// The SOAP engine link against a bare libcurl POST of the same bytes to the
// same canned-reply loopback server, in the same run. Small events measure the
// per-call cost of the transport; GetFile and SetFile at 5 MB and 50 MB of
// Base64 text measure the cost per MB and the memory a transfer needs.
#include "enginelink/SOAPClient.h"
#include "enginelink/SOAPHttpLink.h"

#include "BenchTiming.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using benchtiming::BestSeconds;
using benchtiming::PeakGrowthBytes;
using benchtiming::SecondsOf;

// Answers every request on a kept-alive connection with the current canned
// reply; request bodies are read and dropped. One thread serves every
// connection, so ours and the peer's meet the same server thread: with a thread
// per connection the figures followed where the scheduler happened to put
// each server thread, not the clients.
class CannedServer {
public:
    // Binds a loopback socket to port 0 so the kernel picks a free port, and aborts if binding or
    // listening fails. getsockname then reads back the chosen port, and the serving thread starts
    // last, once listenFd_ and port_ are set.
    CannedServer()
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0)
            std::abort();
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    // stop_ is set before the shutdown so that the woken loop sees it. join comes before close so
    // the thread never polls a closed descriptor number.
    ~CannedServer()
    {
        stop_ = true;
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
    }
    int port() const { return port_; }
    // Only while no request is in flight.
    void SetReply(const std::string& body)
    {
        // HTTP/1.0 with an explicit Content-Length and keep-alive lets both clients reuse one
        // connection. The server thread reads reply_ without a lock, which is why callers must not
        // change it while a request is in flight. An empty body gives "Content-Length: 0".
        reply_ = "HTTP/1.0 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
    }

private:
    // Parse state lives per connection because one request can arrive split over several wake-ups,
    // or several requests can arrive in one.
    struct Connection {
        int fd = -1;
        std::string head;         // bytes of a request head not yet complete
        std::size_t bodyLeft = 0; // body bytes still to drop
    };

    void Run()
    {
        std::vector<Connection> connections;
        std::vector<pollfd> fds;
        // One 256 KiB receive buffer (1 << 18 bytes) is shared by all connections, since only this
        // thread uses it.
        std::vector<char> buffer(1 << 18);
        while (!stop_) {
            fds.assign(1, pollfd {listenFd_, POLLIN, 0});
            for (const Connection& c : connections)
                fds.push_back(pollfd {c.fd, POLLIN, 0});
            // A failed poll, such as an interrupted one, is retried; with no timeout it blocks
            // until a socket is ready.
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            // The destructor's shutdown of the listening socket is what wakes the loop here. An
            // error or hang-up on it ends the loop.
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                break;
            // Walks backwards so that erasing entry i leaves the unvisited lower indices
            // unchanged. fds[i + 1] matches connections[i] because fds[0] is the listener.
            for (std::size_t i = connections.size(); i-- > 0;) {
                if (!fds[i + 1].revents)
                    continue;
                if (!Serve(connections[i], buffer)) {
                    ::close(connections[i].fd);
                    connections.erase(connections.begin() + std::ptrdiff_t(i));
                }
            }
            if (fds[0].revents & POLLIN) {
                // A failed accept ends serving altogether.
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                connections.push_back(Connection {fd, {}, 0});
            }
        }
        // Closes whatever connections are still open once the loop ends.
        for (const Connection& c : connections)
            ::close(c.fd);
    }
    // Reads what one wake-up brings and answers every request it completes.
    bool Serve(Connection& c, std::vector<char>& buffer)
    {
        // One recv per wake-up. 0 means the client closed and a negative value is an error; either
        // makes Run close and drop the connection.
        const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            return false;
        std::string_view data(buffer.data(), std::size_t(n));
        while (!data.empty()) {
            // While a body is being dropped, the reply is sent only when its last byte is
            // consumed. Leftover bytes then start the next request in the same buffer.
            if (c.bodyLeft > 0) {
                const std::size_t dropped = std::min(c.bodyLeft, data.size());
                c.bodyLeft -= dropped;
                data.remove_prefix(dropped);
                if (c.bodyLeft == 0 && !Answer(c.fd))
                    return false;
                continue;
            }
            // before counts head bytes kept from earlier wake-ups, so end + 4 - before is how many
            // new bytes belonged to the head. Example: before 10, terminator at 30, head ends at
            // 34, so 24 new bytes are consumed.
            const std::size_t before = c.head.size();
            c.head.append(data);
            const std::size_t end = c.head.find("\r\n\r\n");
            // The whole chunk is now in head; the rest of the head comes with a later recv.
            if (end == std::string::npos)
                return true;
            std::size_t length = 0;
            // The 17 skipped characters are "\r\n" plus "Content-Length:" (2 + 15). A head without
            // the header counts as having no body.
            if (const auto at = strcasestr(c.head.c_str(), "\r\nContent-Length:"))
                length = std::strtoul(at + 17, nullptr, 10);
            data.remove_prefix(end + 4 - before);
            c.head.clear();
            c.bodyLeft = length;
            // A request without a body is answered at once.
            if (length == 0 && !Answer(c.fd))
                return false;
        }
        return true;
    }
    bool Answer(int fd)
    {
        // Loops because send may take only part of the reply. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of SIGPIPE.
        std::size_t sent = 0;
        while (sent < reply_.size()) {
            const ssize_t n = ::send(fd, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ {false};
    std::string reply_;
    std::thread thread_;
};

// The peer: one kept-alive handle posting ready-made bytes with the same headers.
class BareCurl {
public:
    // Builds the same URL for the given port that SmallEvents builds for SOAPHttpLink.
    explicit BareCurl(int port) : url_("http://127.0.0.1:" + std::to_string(port) + "/soap/IIZerk3Service")
    {
        curl_ = curl_easy_init();
        // The same header lines as the engine link's, in libcurl's own order.
        for (const char* line :
             {"Connection: Keep-Alive", "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*",
              "Accept-Language: en", "Content-Type: application/x-www-form-urlencoded",
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Win32)", "Host: 127.0.0.1",
              "Proxy-Connection: Keep-Alive"})
            headers_ = curl_slist_append(headers_, line);
        curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
        // An empty proxy string makes libcurl ignore proxy settings from the environment, so the
        // request always goes straight to the loopback server.
        curl_easy_setopt(curl_, CURLOPT_PROXY, "");
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        // Speaks HTTP/1.0 like the server's replies, and NOSIGNAL keeps libcurl from using
        // signals.
        curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        // The header list must live as long as the handle uses it, so the destructor frees it only
        // after curl_easy_cleanup.
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Write);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply_);
    }
    ~BareCurl()
    {
        curl_easy_cleanup(curl_);
        curl_slist_free_all(headers_);
    }
    // Posts body on the kept-alive handle and returns the size of the reply body received.
    std::size_t Post(const std::string& body)
    {
        // Releasing the old reply's storage makes each Post start from an empty buffer, so
        // PeakGrowthBytes sees a whole reply being grown and not reused capacity.
        reply_.clear();
        reply_.shrink_to_fit();
        // libcurl uses the caller's bytes without copying them; body outlives the transfer because
        // perform finishes inside this call. The explicit size spares libcurl from measuring the
        // text.
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        // A failed transfer leaves no meaningful figure, so the run stops.
        if (curl_easy_perform(curl_) != CURLE_OK)
            std::abort();
        return reply_.size();
    }

private:
    // Returning the full size*count tells libcurl every byte was taken; a smaller number would
    // abort the transfer.
    static size_t Write(char* data, size_t size, size_t count, void* user)
    {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    }
    std::string url_;
    CURL* curl_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string reply_;
};

// Builds a canned reply body with the same user and request id that Envelope sets. value is
// inserted as given, so it must already be XML-escaped, as kEventReply's CR LF entities are.
std::string Response(const std::string& operation, const std::string& value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
           "    <SOAP-ENV:Body>\r\n        <NS1:" +
        operation +
        "Response xmlns:NS1=\"urn:SOAPServer_Intf-IIZerk3Service\">\r\n"
        "            <ServerUserID xsi:type=\"xsd:string\">user-7</ServerUserID>\r\n"
        "            <RequestID xsi:type=\"xsd:string\">42</RequestID>\r\n"
        "            <return xsi:type=\"xsd:string\">" +
        value +
        "</return>\r\n"
        "        </NS1:" +
        operation + "Response>\r\n    </SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>";
}

// Request text for the bare peer, written by Te3SOAPParser from the operation and the parameters
// in the order given.
std::string Envelope(const char* operation, const std::vector<std::pair<std::string, std::string>>& params)
{
    enginelink::Te3SOAPParser parser;
    parser.SetURN(enginelink::kGUIEngineURN);
    parser.SetServerUserID("user-7");
    parser.SetRequestID("42");
    parser.SetOperation(operation);
    for (const auto& [name, value] : params)
        parser.SetParam(name, value);
    std::string text;
    parser.WriteEnvelope(text);
    return text;
}

// The "&" must be escaped by the envelope writer, so these values also exercise escaping.
const std::string kEventValues =
    "edtName.Text=Miller & Sons\r\nedtNumber.Text=EP 1 234 567\r\ncbxKind.ItemIndex=2\r\nchkUrgent.Checked=1\r\n";

// The targets missed, named at the end.
std::vector<std::string> gMissed;

// Records a missed target instead of stopping, so every figure still prints; main turns any entry
// into exit status 1.
void Check(bool met, const std::string& what)
{
    if (!met)
        gMissed.push_back(what);
}

const std::string kEventReply =
    Response("ExecuteEvent", "edtName.Color=clWindow&#xD;&#xA;lblState.Caption=Saved&#xD;&#xA;");

std::string EventEnvelope()
{
    return Envelope("ExecuteEvent",
                    {{"SenderClass", ""},
                     {"SenderName", "FormMain"},
                     {"SenderType", "TForm"},
                     {"EventName", "btnSave.OnClick"},
                     {"EventValues", kEventValues}});
}

// Calls made before any timing so that connections and allocations are already set up.
constexpr int kWarmCalls = 200;

// Both sides are built whichever one runs, so a profile of either side includes the same setup.
void SmallEventsOneSide(CannedServer& server, bool ours, int calls)
{
    server.SetReply(kEventReply);
    enginelink::Te3SOAPClient client("127.0.0.1", std::to_string(server.port()), true);
    BareCurl peer(server.port());
    const std::string envelope = EventEnvelope();
    for (int i = 0; i < kWarmCalls + calls; ++i) {
        if (ours)
            client.ExecuteEvent("", "FormMain", "TForm", "btnSave.OnClick", kEventValues);
        else
            peer.Post(envelope);
    }
}

void SmallEvents(CannedServer& server)
{
    const std::string& reply = kEventReply;
    server.SetReply(reply);
    enginelink::Te3SOAPClient client("127.0.0.1", std::to_string(server.port()), true);
    BareCurl peer(server.port());
    const std::string envelope = EventEnvelope();
    constexpr int kCalls = 2000;
    for (int i = 0; i < kWarmCalls; ++i) { // warm both connections up
        client.ExecuteEvent("", "FormMain", "TForm", "btnSave.OnClick", kEventValues);
        peer.Post(envelope);
    }
    // Starting at 1e30 makes the first measured round the minimum.
    double ours = 1e30, theirs = 1e30;
    // Each round times ours and then the peer, so a slow spell of the machine tends to touch both
    // sides. Each figure is seconds per call, and the best of three rounds is kept. Example: ours
    // 46 us against 40 us gives 1.15, just inside the target.
    for (int round = 0; round < 3; ++round) { // interleaved, best of three
        ours = std::min(ours,
                        SecondsOf([&] {
                            for (int i = 0; i < kCalls; ++i)
                                client.ExecuteEvent("", "FormMain", "TForm", "btnSave.OnClick", kEventValues);
                        }) / kCalls);
        theirs = std::min(theirs,
                          SecondsOf([&] {
                              for (int i = 0; i < kCalls; ++i)
                                  peer.Post(envelope);
                          }) / kCalls);
    }
    std::printf("ExecuteEvent round trip: ours %.1f us, bare libcurl POST %.1f us, ratio %.2f (target <= 1.15)\n",
                ours * 1e6, theirs * 1e6, ours / theirs);
    Check(ours / theirs <= 1.15, "ExecuteEvent round trip ratio <= 1.15");

    // Splits our cost into three parts, each timed on its own: writing the envelope, the HTTP
    // exchange alone, and reading the reply.
    enginelink::Te3SOAPParser parser;
    parser.SetURN(enginelink::kGUIEngineURN);
    std::string text;
    const double build = BestSeconds(3,
                                     [&] {
                                         for (int i = 0; i < kCalls; ++i) {
                                             // Clear(true) resets the parser between requests
                                             // while the URN set once above stays; the timed loop
                                             // rebuilds the same ExecuteEvent request kCalls
                                             // times.
                                             parser.Clear(true);
                                             parser.SetServerUserID("user-7");
                                             parser.SetOperation("ExecuteEvent");
                                             parser.SetParam("SenderClass", "");
                                             parser.SetParam("SenderName", "FormMain");
                                             parser.SetParam("SenderType", "TForm");
                                             parser.SetParam("EventName", "btnSave.OnClick");
                                             parser.SetParam("EventValues", kEventValues);
                                             text.clear();
                                             parser.WriteEnvelope(text);
                                         }
                                     }) /
        kCalls;
    // Reads the canned reply body directly, without HTTP, on the same parser.
    const double apply = BestSeconds(3,
                                     [&] {
                                         for (int i = 0; i < kCalls; ++i)
                                             parser.ReadEnvelope(reply);
                                     }) /
        kCalls;
    enginelink::SOAPHttpLink link;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/soap/IIZerk3Service";
    // Posts the prepared envelope through SOAPHttpLink alone, so neither building nor reading is
    // in this figure.
    const double transport =
        BestSeconds(3,
                    [&] {
                        for (int i = 0; i < kCalls; ++i)
                            link.Post(url, "127.0.0.1", "application/x-www-form-urlencoded", envelope);
                    }) /
        kCalls;
    std::printf("  of which request building %.1f us, HTTP exchange %.1f us, reply reading %.1f us\n", build * 1e6,
                transport * 1e6, apply * 1e6);
}

// Time per MB of our transfers by size, for the closing comparison.
// Targets: SetFile at most 1.3 times the bare POST at both sizes; GetFile at
// 50 MB at most 1.1 times it, with a peak of at most twice the Base64 text.
void LargeFiles(CannedServer& server, std::size_t megabytes)
{
    // Example: 5 MB gives 5 << 20 = 5,242,880 characters of text.
    const std::size_t size = megabytes << 20;
    std::string base64(size, 'A');
    // Each character is picked from the Base64 alphabet by six bits of a product of the index, so
    // the text is valid Base64 and not one repeated byte. ">>" binds tighter than "&", so the
    // index stays within 0..63.
    for (std::size_t i = 0; i < size; ++i)
        base64[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 2654435761u) >> 7 & 63];
    // Fewer timed runs for 50 MB keep the run short.
    const int runs = megabytes >= 50 ? 4 : 5;
    const double mb = double(megabytes);

    enginelink::Te3SOAPClient client("127.0.0.1", std::to_string(server.port()), true);
    BareCurl peer(server.port());

    // SetFile: the text goes up, "OK" comes back.
    server.SetReply(Response("SetFile", "OK"));
    // The peer's request is built once, outside timing, so it only pays for sending.
    const std::string setEnvelope =
        Envelope("SetFile", {{"FileName", base64}, {"FileType", "File"}, {"Path", "/srv/data/big.bin"}});
    double ours = 0, theirs = 0;
    // Returns the best times of both sides as a pair; our call writes the envelope each time,
    // while the peer posts ready bytes.
    std::tie(ours, theirs) = benchtiming::BestSecondsInTurn(
        runs, [&] { client.SetFile(base64, "File", "/srv/data/big.bin"); }, [&] { peer.Post(setEnvelope); });
    Check(ours / theirs <= 1.3, "SetFile " + std::to_string(megabytes) + " MB ratio <= 1.3");
    // Memory is measured after timing, once per side, as peak growth during a single transfer.
    double oursMem = PeakGrowthBytes([&] { client.SetFile(base64, "File", "/srv/data/big.bin"); });
    double theirsMem = PeakGrowthBytes([&] { peer.Post(setEnvelope); });
    // ms/MB is seconds * 1e3 / megabytes; for example 0.5 s for 50 MB gives 10 ms/MB. Peak growth
    // is shown as a multiple of the Base64 size.
    std::printf("SetFile %zu MB: ours %.2f ms/MB, bare libcurl POST %.2f ms/MB, ratio %.2f; "
                "peak memory growth ours %.2fx, bare %.2fx the Base64 text\n",
                megabytes, ours * 1e3 / mb, theirs * 1e3 / mb, ours / theirs, oursMem / double(size),
                theirsMem / double(size));

    {
        // The parser and its text live in this block only, so their storage is released before
        // GetFile starts.
        enginelink::Te3SOAPParser parser;
        parser.SetURN(enginelink::kGUIEngineURN);
        std::string text;
        const double build = BestSeconds(runs, [&] {
            parser.Clear(true);
            parser.SetOperation("SetFile");
            parser.SetParam("FileName", base64);
            parser.SetParam("FileType", "File");
            parser.SetParam("Path", "/srv/data/big.bin");
            // Assigning a fresh string drops the previous capacity, so every build pays for
            // growing a buffer of the full size.
            text = std::string();
            parser.WriteEnvelope(text);
        });
        // The reply body for reading is built outside the timed call.
        const std::string reply = Response("GetFile", base64);
        const double apply = BestSeconds(runs, [&] { parser.ReadEnvelope(reply); });
        std::printf("  %zu MB: SetFile request building %.2f ms/MB, GetFile reply reading %.2f ms/MB\n", megabytes,
                    build * 1e3 / mb, apply * 1e3 / mb);
    }

    // GetFile: a small request, the text comes back.
    server.SetReply(Response("GetFile", base64));
    const std::string getEnvelope =
        Envelope("GetFile", {{"FileName", ""}, {"FileType", "File"}, {"Path", "/srv/data/big.bin"}});
    // Declared outside the timed call so the result is not optimised away.
    std::string result;
    std::tie(ours, theirs) = benchtiming::BestSecondsInTurn(
        runs,
        [&] {
            result = client.GetFile("", "File", "/srv/data/big.bin");
            // Freeing the text inside the timed call counts its release and keeps one result from
            // being held while the next is fetched.
            result = std::string();
        },
        [&] { peer.Post(getEnvelope); });
    oursMem = PeakGrowthBytes([&] {
        result = client.GetFile("", "File", "/srv/data/big.bin");
        // Aborts unless the whole text came back, since a short reply would make the figures
        // meaningless.
        if (result.size() != size)
            std::abort();
        result = std::string();
    });
    BareCurl fresh(server.port()); // its reply buffer starts empty too
    theirsMem = PeakGrowthBytes([&] { fresh.Post(getEnvelope); });
    std::printf("GetFile %zu MB: ours %.2f ms/MB, bare libcurl POST %.2f ms/MB, ratio %.2f; "
                "peak memory growth ours %.2fx, bare %.2fx the Base64 text\n",
                megabytes, ours * 1e3 / mb, theirs * 1e3 / mb, ours / theirs, oursMem / double(size),
                theirsMem / double(size));
    // The GetFile targets apply only at 50 MB.
    if (megabytes >= 50) {
        Check(ours / theirs <= 1.1, "GetFile 50 MB ratio <= 1.1");
        Check(oursMem <= 2.0 * double(size), "GetFile 50 MB peak memory <= 2x the Base64 text");
    }
    // Drops the large canned reply, leaving a reply with an empty body.
    server.SetReply("");
}

} // namespace

int main(int argc, char** argv)
{
    // Global libcurl setup must come before any handle is made and be cleaned up after the last
    // one is gone.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // "--ours N" or "--peer N": that side's N ExecuteEvent round trips after
    // the warm-up, for a profiler (callgrind's instruction counts), printing
    // nothing.
    const std::string mode = argc == 3 ? argv[1] : "";
    // The profiling mode needs exactly two arguments; anything else runs the full benchmark.
    if (mode == "--ours" || mode == "--peer") {
        CannedServer server;
        SmallEventsOneSide(server, mode == "--ours", std::atoi(argv[2]));
        curl_global_cleanup();
        return 0;
    }
    {
        // The scope destroys the server, joining its thread, before libcurl's global cleanup.
        CannedServer server;
        SmallEvents(server);
        LargeFiles(server, 5);
        LargeFiles(server, 50);
    }
    curl_global_cleanup();
    for (const std::string& missed : gMissed)
        std::printf("target missed: %s\n", missed.c_str());
    // Non-zero when any target was missed.
    return gMissed.empty() ? 0 : 1;
}
