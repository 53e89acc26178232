// pms-gateway: a stand-in for the PMS gateway of the local server.
//
//   pms-gateway [--port N] [--log-dir DIR] [--archive ZIP] [--wait-for PATH]
//
// Prints "pms PORT" and "ready" once it listens on 127.0.0.1, then answers one
// SOAP call per connection until it is stopped. Each call's request document
// ("meta"), the attachment it carried and the raw request are written to
// DIR/request-N.xml, DIR/attachment-N.bin and DIR/http-N.txt (N from 1).
// validate, export and information return ZIP as a binary part. With
// --wait-for, each call is answered only once PATH exists (a folder: once it
// holds an entry), for at most 30 s: tests use it to let a server that the
// client starts beside the call come up before the call ends.
//
// The request's user_name steers the reply, for tests of the failure paths:
//   "fault:TEXT"  a SOAP fault with TEXT as its faultstring (HTTP 500)
//   "garbage"     a body that is not XML
//   "empty"       an empty body
//   "noarchive"   no archive even for the commands that return one
//   "noresponse"  no PMSResponse parameter
#include <pugixml.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Namespace URI given to the result element's m prefix in every normal reply.
constexpr const char* kURN = "urn:SOAPServer_Intf-IIPMSGateway";
// Delimiter between the envelope part and the archive part of a multipart reply; it is also quoted
// as the boundary parameter of that reply's Content-Type.
constexpr const char* kBoundary = "gateway-part-boundary-7f3a";
// Used both as the archive part's Content-ID and in the cid: href of the rattachment element, so a
// client can match the reference to the part.
constexpr const char* kArchiveID = "returned_archive";

// Lower-cases byte by byte through unsigned char, so bytes above 0x7F stay valid tolower
// arguments; header names and the Content-Type check use it to compare case-insensitively.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Reads the whole file as binary; a path that cannot be opened yields an empty string rather than
// an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream truncates or creates the file and is closed at the end of the statement; a
// failed open is not reported.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Loops because send may accept only part of the buffer. MSG_NOSIGNAL makes a closed peer an error
// return instead of a SIGPIPE that would end the process. Returns false on an error or a zero-byte
// send.
bool SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// raw keeps every byte read from the connection, header included, and is what http-N.txt receives.
struct HttpRequest {
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
    std::string raw;
};

// Reads until the blank line that ends the header, parses the header lines, then keeps reading
// until Content-Length body bytes follow it. Example: with the CRLFCRLF found at index 100 and
// Content-Length 20, it needs at least 124 bytes and takes the body from 104 to 124. Without
// Content-Length the body is empty. Returns false if the peer closes or recv fails first.
bool ReadRequest(int fd, HttpRequest& request)
{
    std::string data;
    char buffer[65536];
    std::size_t headerEnd = std::string::npos;
    while (headerEnd == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
        headerEnd = data.find("\r\n\r\n");
    }
    std::istringstream lines(data.substr(0, headerEnd));
    std::string line;
    // The request line is skipped: method and path play no part in the answer.
    std::getline(lines, line); // request line
    while (std::getline(lines, line)) {
        // getline splits on LF only, so the CR of each CRLF is still attached.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        // Drops leading blanks; a value of only blanks gives npos here, and erase(0, npos) empties
        // it.
        value.erase(0, value.find_first_not_of(" \t"));
        // A repeated header keeps its last value.
        request.headers[Lower(line.substr(0, colon))] = value;
    }
    const std::size_t length =
        std::stoul(request.headers.count("content-length") ? request.headers["content-length"] : std::string("0"));
    while (data.size() < headerEnd + 4 + length) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    // Bytes read past the body stay in raw but are not part of the body.
    request.body = data.substr(headerEnd + 4, length);
    request.raw = std::move(data);
    return true;
}

// The value of a header parameter such as boundary="...".
std::string HeaderParameter(const std::string& header, const std::string& name)
{
    // Searches a lower-cased copy so the name matches in any case, but cuts the value from the
    // original header at the same offset, since lower-casing keeps the length. The name must be
    // passed in lower case. Example: for multipart/related; Boundary="abc"; type=x and name
    // boundary it returns abc.
    const std::string lower = Lower(header);
    const std::size_t at = lower.find(name + "=");
    if (at == std::string::npos)
        return {};
    std::string value = header.substr(at + name.size() + 1);
    if (!value.empty() && value.front() == '"') {
        // A quoted value runs to the next quote; with no closing quote, npos minus one makes it
        // run to the end of the header.
        value = value.substr(1, value.find('"', 1) - 1);
    } else {
        // An unquoted value ends at the first semicolon or blank.
        value = value.substr(0, value.find_first_of("; \t"));
    }
    return value;
}

struct Part {
    std::map<std::string, std::string> headers;
    std::string content;
};

// The parts of a multipart body; a part's Content-Length, when given, fixes
// its size, otherwise it runs to the next delimiter.
std::vector<Part> SplitMultipart(const std::string& body, const std::string& boundary)
{
    // Text before the first delimiter is skipped. Example with boundary b and body --b CRLF
    // Content-ID: <x> CRLF CRLF DATA CRLF --b--: the part's content is DATA, next points at --b--,
    // and the following pass stops on its trailing dashes. A part missing its header end or line
    // break ends the scan, keeping the parts found so far.
    std::vector<Part> parts;
    const std::string delimiter = "--" + boundary;
    std::size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        std::size_t start = at + delimiter.size();
        if (body.compare(start, 2, "--") == 0)
            break;
        // Skips the rest of the delimiter line so that any padding after the delimiter is ignored.
        start = body.find("\r\n", start);
        if (start == std::string::npos)
            break;
        start += 2;
        const std::size_t headerEnd = body.find("\r\n\r\n", start);
        if (headerEnd == std::string::npos)
            break;
        Part part;
        std::istringstream lines(body.substr(start, headerEnd - start));
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            part.headers[Lower(line.substr(0, colon))] = value;
        }
        const std::size_t contentStart = headerEnd + 4;
        std::size_t next;
        // With a length, the next delimiter is searched only after the content, so binary content
        // that happens to contain the delimiter is kept whole.
        if (part.headers.count("content-length")) {
            const std::size_t length = std::stoul(part.headers["content-length"]);
            part.content = body.substr(contentStart, length);
            next = body.find(delimiter, contentStart + part.content.size());
        } else {
            // The CRLF before a delimiter belongs to the delimiter, not to the content.
            next = body.find("\r\n" + delimiter, contentStart);
            part.content =
                body.substr(contentStart, next == std::string::npos ? std::string::npos : next - contentStart);
            if (next != std::string::npos)
                next += 2;
        }
        parts.push_back(std::move(part));
        at = next;
    }
    return parts;
}

// Strips any namespace prefix, e.g. SOAP-ENV:Body gives Body; the namespace URI itself is never
// checked.
std::string LocalName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Returns an empty node when no child matches; pugixml's empty nodes give empty text and
// attributes, so callers can chain on the result without checks.
pugi::xml_node ChildByLocalName(pugi::xml_node node, const std::string& name)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element && LocalName(child.name()) == name)
            return child;
    }
    return {};
}

// Windows-1252 bytes, the engine's code page, as UTF-8; the five bytes it
// leaves undefined stand for the C1 controls of their value.
std::string Cp1252ToUtf8(const std::string& bytes)
{
    // Only bytes 0x80 to 0x9F are looked up here; every other byte keeps its own value as the code
    // point.
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    for (const unsigned char b : bytes) {
        const char16_t c = b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b);
        // Standard UTF-8 encoding: below 0x80 one byte, below 0x800 two, otherwise three, which is
        // enough because every code point here fits in 16 bits. Example: byte 0xE9 gives C3 A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Characters outside the alphabet, such as the = padding or line breaks, are skipped, and leftover
// bits short of a byte are dropped. bits starts at -8, so each four characters yield three bytes.
// Example: QUE= gives AA.
std::string Base64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int value = 0;
    int bits = -8;
    for (unsigned char c : text) {
        const std::size_t digit = alphabet.find(static_cast<char>(c));
        if (digit == std::string::npos)
            continue;
        value = (value << 6) + static_cast<int>(digit);
        bits += 6;
        if (bits >= 0) {
            out += static_cast<char>((value >> bits) & 0xFF);
            bits -= 8;
        }
    }
    return out;
}

std::string ToText(const pugi::xml_document& document)
{
    std::ostringstream out;
    // Indents by two spaces and writes UTF-8; since every document here already has a declaration
    // node, pugixml adds no second one.
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

std::string HttpReply(int status, const std::string& contentType, const std::string& body)
{
    // Any status but 200 is labelled Internal Server Error. HTTP/1.0 with Connection: close
    // matches the one-call-per-connection loop in main.
    std::string reply = "HTTP/1.0 " + std::to_string(status) + (status == 200 ? " OK" : " Internal Server Error") +
        "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    return reply + body;
}

std::string FaultReply(const std::string& text)
{
    // Always HTTP 500 with faultcode SOAP-ENV:Server; pugixml escapes the fault text, so any
    // characters can go into it.
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    auto envelope = document.append_child("SOAP-ENV:Envelope");
    envelope.append_attribute("xmlns:SOAP-ENV") = "http://schemas.xmlsoap.org/soap/envelope/";
    auto fault = envelope.append_child("SOAP-ENV:Body").append_child("SOAP-ENV:Fault");
    fault.append_child("faultcode").text() = "SOAP-ENV:Server";
    fault.append_child("faultstring").text() = text.c_str();
    return HttpReply(500, "text/xml; charset=utf-8", ToText(document));
}

// attachmentID is stored without its angle brackets; hasAttachment separates an empty attachment
// part from no part at all.
struct Received {
    std::string operation;
    std::string meta;
    std::string attachmentID;
    std::string attachment;
    bool hasAttachment = false;
};

class Gateway {
public:
    // An empty log directory turns off all logging; an empty archive path means no reply ever
    // carries an archive.
    Gateway(std::string logDir, std::string archive) : logDir_(std::move(logDir)), archive_(std::move(archive)) {}

    std::string Answer(const HttpRequest& request)
    {
        // Counted before any check, so every call, even one answered with a fault, gets its own N
        // and the file numbers stay aligned with http-N.
        ++count_;
        if (!logDir_.empty())
            WriteFile(logDir_ + "/http-" + std::to_string(count_) + ".txt", request.raw);

        Received received;
        std::string envelopeText = request.body;
        const auto type = request.headers.find("content-type");
        // Only a multipart/related body is split; any other body is taken as the envelope itself.
        if (type != request.headers.end() && Lower(type->second).find("multipart/related") != std::string::npos) {
            const std::vector<Part> parts = SplitMultipart(request.body, HeaderParameter(type->second, "boundary"));
            if (parts.empty())
                return FaultReply("multipart request without parts");
            // The first part is taken as the envelope whatever its headers say.
            envelopeText = parts[0].content;
            // Each later part overwrites the previous one, so with several attachments only the
            // last one is kept.
            for (std::size_t i = 1; i < parts.size(); ++i) {
                const auto idHeader = parts[i].headers.find("content-id");
                std::string id = idHeader == parts[i].headers.end() ? std::string() : idHeader->second;
                // Turns <a1> into a1, the form that follows cid: in the href.
                if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
                    id = id.substr(1, id.size() - 2);
                received.attachmentID = id;
                received.attachment = parts[i].content;
                received.hasAttachment = true;
            }
        }

        pugi::xml_document envelope;
        if (!envelope.load_buffer(envelopeText.data(), envelopeText.size()))
            return FaultReply("request is not XML");
        // With no root element this yields an empty node, the loop below finds nothing, and the
        // call ends in the request without a call fault.
        pugi::xml_node body = ChildByLocalName(envelope.document_element(), "Body");
        pugi::xml_node call;
        // The first element inside Body is the call, and its local name is the operation.
        for (pugi::xml_node child : body.children()) {
            if (child.type() == pugi::node_element) {
                call = child;
                break;
            }
        }
        if (!call)
            return FaultReply("request without a call");
        received.operation = LocalName(call.name());
        // meta carries the request document as escaped text; it is parsed as XML of its own
        // further down.
        received.meta = ChildByLocalName(call, "meta").text().get();
        if (pugi::xml_node attachment = ChildByLocalName(call, "attachment")) {
            const std::string href = attachment.attribute("href").value();
            // The href must start with cid:. When a part was received it must name that part; when
            // none was, any cid: reference is accepted.
            if (href.rfind("cid:", 0) != 0 || (received.hasAttachment && href.substr(4) != received.attachmentID))
                return FaultReply("attachment reference " + href + " names no part");
        }
        // Written before meta is parsed, so a request whose meta is not XML is still logged.
        if (!logDir_.empty()) {
            WriteFile(logDir_ + "/request-" + std::to_string(count_) + ".xml", received.meta);
            if (received.hasAttachment)
                WriteFile(logDir_ + "/attachment-" + std::to_string(count_) + ".bin", received.attachment);
        }

        pugi::xml_document meta;
        if (!meta.load_string(received.meta.c_str()))
            return FaultReply("parameter meta is not XML");
        // If the root element has another name, input is empty, every attribute reads as empty and
        // the call gets the normal reply.
        pugi::xml_node input = meta.child("PMS_2_KVT_input");
        const std::string user = input.attribute("user_name").value();
        // rfind at position 0 is a starts-with test; fault:disk full gives a fault whose text is
        // disk full.
        if (user.rfind("fault:", 0) == 0)
            return FaultReply(user.substr(6));
        if (user == "garbage")
            return HttpReply(200, "text/xml", "this is not an envelope");
        if (user == "empty")
            return HttpReply(200, "text/xml", "");

        const std::string response = ResponseDocument(input, received);
        const bool returnsArchive =
            received.operation == "validate" || received.operation == "export" || received.operation == "information";
        // An archive needs all three: one of the three operations, a user other than noarchive,
        // and an archive path.
        const bool withArchive = returnsArchive && user != "noarchive" && !archive_.empty();

        pugi::xml_document reply;
        auto declaration = reply.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        auto root = reply.append_child("SOAP-ENV:Envelope");
        root.append_attribute("xmlns:SOAP-ENV") = "http://schemas.xmlsoap.org/soap/envelope/";
        // The result element is the operation name plus Result, e.g. validate gives
        // m:validateResult.
        auto result = root.append_child("SOAP-ENV:Body").append_child(("m:" + received.operation + "Result").c_str());
        result.append_attribute("xmlns:m") = kURN;
        // The response document goes in as text, so pugixml escapes it and the client receives XML
        // inside a string.
        if (user != "noresponse")
            result.append_child("PMSResponse").text() = response.c_str();
        if (withArchive)
            result.append_child("rattachment").append_attribute("href") = (std::string("cid:") + kArchiveID).c_str();
        const std::string envelopeOut = ToText(reply);
        if (!withArchive)
            return HttpReply(200, "text/xml; charset=utf-8", envelopeOut);

        // Neither part carries a Content-Length, so the client has to find the parts by the
        // boundary; the archive bytes go in raw after the blank line.
        std::string multipart = std::string("--") + kBoundary + "\r\nContent-Type: text/xml; charset=utf-8\r\n" +
            "Content-ID: <envelope>\r\n\r\n" + envelopeOut + "\r\n--" + kBoundary +
            "\r\nContent-Type: application/binary\r\nContent-Transfer-Encoding: binary\r\n" + "Content-ID: <" +
            kArchiveID + ">\r\n\r\n" + ReadFile(archive_) + "\r\n--" + kBoundary + "--\r\n";
        return HttpReply(200, std::string("multipart/related; boundary=\"") + kBoundary + "\"", multipart);
    }

private:
    // Builds the document returned in PMSResponse: mode and language copied from the request, a
    // result that says whether the action matches the operation, and a received element that
    // echoes what arrived so tests can inspect it.
    std::string ResponseDocument(pugi::xml_node input, const Received& received) const
    {
        pugi::xml_document document;
        auto declaration = document.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        document.append_child(pugi::node_doctype).set_value("KVT_2_PMS_response SYSTEM \"KVT_2_PMS_response.dtd\"");
        auto root = document.append_child("KVT_2_PMS_response");
        root.append_attribute("mode") = input.attribute("mode").value();
        root.append_attribute("language") = input.attribute("language").value();

        // The request's action element must be the operation called.
        pugi::xml_node action;
        for (pugi::xml_node child : input.children()) {
            if (child.type() == pugi::node_element) {
                action = child;
                break;
            }
        }
        // Compared by full name, prefix included: operation export needs an export element as the
        // first child of PMS_2_KVT_input.
        const bool matches = action && received.operation == action.name();
        root.append_attribute("result") = matches ? "success" : "failure";
        auto values = root.append_child("return_values");
        if (!matches) {
            auto value = values.append_child("return_value");
            value.append_attribute("error_ID") = 42;
            value.text() = ("The value of parameter \"meta\" doesn't match command " + received.operation).c_str();
        }
        auto echo = root.append_child("received");
        echo.append_attribute("operation") = received.operation.c_str();
        echo.append_attribute("user_name") = input.attribute("user_name").value();
        // The password travels as Base64 of its Windows-1252 bytes.
        echo.append_attribute("password") = Cp1252ToUtf8(Base64Decode(input.attribute("password").value())).c_str();
        echo.append_attribute("attachment") = received.attachmentID.c_str();
        // The byte count lets a test check the attachment's size without reading attachment-N.bin.
        echo.append_attribute("attachment_bytes") = static_cast<unsigned long long>(received.attachment.size());
        return ToText(document);
    }

    std::string logDir_;
    std::string archive_;
    int count_ = 0;
};

// Polls every 20 ms for up to 30 s and returns silently on timeout, after which the call is
// answered anyway. The error_code overloads keep a missing or unreadable path from throwing; it
// simply counts as not there yet.
void WaitFor(const std::string& path)
{
    namespace fs = std::filesystem;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (fs::is_directory(path, error) ? !fs::is_empty(path, error) : fs::exists(path, error))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Written only by the signal handler and read by the accept loop.
volatile std::sig_atomic_t stopping = 0;

void OnStop(int)
{
    stopping = 1;
}

} // namespace

// Options come in pairs; an option left without a value at the end is ignored because the loop
// needs i + 1 < argc.
int main(int argc, char** argv)
{
    int port = 0;
    std::string logDir;
    std::string archive;
    std::string waitFor;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port")
            port = std::stoi(argv[i + 1]);
        else if (option == "--log-dir")
            logDir = argv[i + 1];
        else if (option == "--archive")
            archive = argv[i + 1];
        else if (option == "--wait-for")
            waitFor = argv[i + 1];
        else {
            std::cerr << "pms-gateway: unknown option " << option << "\n";
            return 2;
        }
    }

    // SOCK_CLOEXEC keeps the listener from being inherited by programs started through exec.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a port; getsockname below reads back the one chosen so it can
    // be printed.
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        std::cerr << "pms-gateway: cannot listen: " << std::strerror(errno) << "\n";
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    struct sigaction action {};
    // sa_flags stays zero, so without SA_RESTART a signal interrupts accept4 with EINTR and the
    // loop rechecks stopping.
    action.sa_handler = OnStop;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    // endl flushes, so a parent reading the pipe sees the port and ready at once.
    std::cout << "pms " << ntohs(address.sin_port) << "\nready" << std::endl;

    Gateway gateway(logDir, archive);
    // Connections are served one at a time, so a call held by WaitFor delays every later
    // connection.
    while (!stopping) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        HttpRequest request;
        // A request that cannot be read whole is closed without any reply.
        if (ReadRequest(connection, request)) {
            if (!waitFor.empty())
                WaitFor(waitFor);
            // Exceptions inside Answer, such as a part's Content-Length that std::stoul cannot
            // parse, become a fault reply instead of ending the process.
            try {
                SendAll(connection, gateway.Answer(request));
            } catch (const std::exception& e) {
                SendAll(connection, FaultReply(std::string("gateway error: ") + e.what()));
            }
        }
        ::close(connection);
    }
    ::close(listener);
    // Reached after SIGTERM or SIGINT, once the interrupted accept4 returns.
    return 0;
}
