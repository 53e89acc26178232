/*
 * Runs the CONNECT exchange with an HTTP proxy on top of TCustomWSocket, by overriding its
 * notifications while negotiating_ is set. Connect opens the proxy connection, and
 * TriggerSessionConnected sends the CONNECT request. TriggerDataAvailable gathers the reply until
 * its head, and a refusal's body, is complete. JudgeReply then hands the connection to the layers
 * above on 200, reconnects to offer Basic or NTLM credentials on 407, or fails through
 * TunnelFailed. authStep_ carries the authentication stage across reconnects and is reset only by
 * Connect; after each handler call the alive token is checked, since a handler may destroy the
 * socket.
 */
#include "net/TunnelProxySocket.h"

#include <algorithm>
#include <charconv>

#include "net/NtlmMsgs.h"
#include "net/BasicAuth.h"
#include "u3/Files.h"
#include "u3/IniFile.h"
#include "u3/ScopeExit.h"
#include "u3/StrLib.h"
#include "u3/SystemInfo.h"

namespace e3net {

namespace {

// A proxy reply head larger than this is not a proxy speaking.
constexpr size_t kMaxReplyHead = 64 * 1024;

// One header value may carry several challenges separated by commas; an
// element of the list that begins with "name=" is a parameter of the
// challenge before it, and quoted strings may hold commas of their own.
void ReadChallenges(std::string_view value, TProxyReply& r)
{
    // The loop runs once more at the very end, so an empty value or a trailing comma yields one
    // empty element, which the schemeEnd check skips.
    size_t pos = 0;
    while (pos <= value.size()) {
        size_t end = pos;
        bool quoted = false;
        // Commas inside a quoted string do not end the element, and a backslash inside quotes
        // skips the next character so an escaped quote does not close the string. Example: NTLM,
        // Basic realm="a,b" splits into NTLM and Basic realm="a,b".
        while (end < value.size() && (quoted || value[end] != ',')) {
            if (value[end] == '"')
                quoted = !quoted;
            else if (quoted && value[end] == '\\' && end + 1 < value.size())
                ++end;
            ++end;
        }
        const std::string element = u3::Trim(value.substr(pos, end - pos));
        pos = end + 1;
        // The scheme runs up to the first blank, tab or equals sign. An element such as
        // charset=UTF-8 stops at the equals sign, so its rest begins with = and it is skipped as a
        // parameter of the challenge before it.
        const size_t schemeEnd = std::min(element.find_first_of(" \t="), element.size());
        const std::string rest = u3::Trim(std::string_view(element).substr(schemeEnd));
        if (schemeEnd == 0 || (!rest.empty() && rest.front() == '='))
            continue;
        const std::string_view scheme = std::string_view(element).substr(0, schemeEnd);
        if (u3::SameText(scheme, "Basic")) {
            r.offersBasic = true;
        } else if (u3::SameText(scheme, "NTLM")) {
            r.offersNtlm = true;
            // A later NTLM element with a token replaces an earlier token, but a bare NTLM element
            // leaves a token read before untouched.
            if (!rest.empty())
                r.ntlmChallenge = rest;
        }
    }
}

// The NTLM domain when the user code names none: the logon domain that
// [HTTP] ProxyDomain of the program's INI file gives, else the DNS domain.
std::string ReadDefaultDomainName()
{
    // The INI file is named after the executable with .ini appended; a blank ProxyDomain falls
    // back to the DNS domain.
    const u3::IniFile ini(u3::GetExeName() + ".ini");
    const std::string domain = u3::Trim(ini.ReadString("HTTP", "ProxyDomain", ""));
    return domain.empty() ? u3::DnsDomain() : domain;
}

} // namespace

TProxyReply ParseProxyReply(std::string_view head)
{
    TProxyReply r;
    size_t pos = 0;
    bool first = true;
    while (pos < head.size()) {
        // Lines end at LF, and a CR before it is dropped, so heads with bare LF line ends parse
        // the same way.
        size_t eol = head.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = head.size();
        std::string_view line = head.substr(pos, eol - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos = eol + 1;
        // Only the first line is taken as the status line; if it is not HTTP, status stays 0 and
        // the later lines are still read as headers.
        if (first) {
            first = false;
            // "HTTP/1.x 407 reason"
            if (line.substr(0, 5) != "HTTP/")
                continue;
            const size_t blank = line.find(' ');
            if (blank == std::string_view::npos)
                continue;
            std::string_view code = line.substr(blank + 1, 3);
            int value = 0;
            auto [p, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
            // Exactly three digits in 100..599 are accepted: HTTP/1.0 407 Proxy gives 407, while a
            // two-digit code or a code of 700 leaves status at 0.
            if (ec == std::errc() && p == code.data() + code.size() && code.size() == 3 && value >= 100 && value <= 599)
                r.status = value;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string name = u3::Trim(line.substr(0, colon));
        const std::string value = u3::Trim(line.substr(colon + 1));
        // A Content-Length that is not a whole non-negative number is ignored; when several valid
        // ones appear, the last one wins.
        if (u3::SameText(name, "Content-Length")) {
            long long n = -1;
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec == std::errc() && p == value.data() + value.size() && n >= 0)
                r.contentLength = n;
        } else if (u3::SameText(name, "Proxy-Authenticate")) {
            // Each Proxy-Authenticate header adds to the same TProxyReply, so offers spread over
            // several headers accumulate.
            ReadChallenges(value, r);
        }
    }
    return r;
}

namespace {

// End of the reply head (just behind the blank line), or npos.
size_t HeadEnd(const std::string& s)
{
    // The earlier of the two terminators decides. Example: a status line followed by CR LF CR LF
    // ends just past those four bytes, while a head ending in CR LF LF matches the LF LF form and
    // ends two bytes after it.
    const size_t crlf = s.find("\r\n\r\n");
    const size_t lf = s.find("\n\n");
    if (crlf == std::string::npos && lf == std::string::npos)
        return std::string::npos;
    if (lf == std::string::npos || (crlf != std::string::npos && crlf < lf))
        return crlf + 4;
    return lf + 2;
}

} // namespace

TTunnelProxySocket::TTunnelProxySocket() = default;

void TTunnelProxySocket::AssignDefaultValue()
{
    TCustomWSocket::AssignDefaultValue();
    // authStep_ is reset only here, reached from Connect, so the reconnects made during one
    // negotiation keep their stage.
    authStep_ = 0;
}

void TTunnelProxySocket::SetTunnelProxyServer(const std::string& value)
{
    if (State() != wsClosed)
        throw ESocketException("Can't change socks server if not closed");
    // The value is trimmed, so a blank name turns the tunnel off, since TunnelOn tests for an
    // empty server.
    tunnelProxyServer_ = u3::Trim(value);
}

void TTunnelProxySocket::SetTunnelProxyPort(const std::string& value)
{
    const std::string trimmed = u3::Trim(value);
    // A blank port is ignored without error, even while the socket is open, because this test
    // comes before the state check.
    if (trimmed.empty())
        return;
    if (State() != wsClosed)
        throw ESocketException("Can't change socks port if not closed");
    tunnelProxyPort_ = trimmed;
    portSet_ = true;
}

void TTunnelProxySocket::Connect()
{
    // Without a proxy the overrides must pass everything to the base class, so negotiating_ is
    // cleared before the plain connect.
    if (!TunnelOn()) {
        negotiating_ = false;
        TCustomWSocket::Connect();
        return;
    }
    AssignDefaultValue();
    resolvedAddr_.clear();
    if (TunnelResolveHost) {
        // Brackets around an IPv6 literal are removed before the lookup; BuildConnectRequest adds
        // them back when it names the target.
        const std::string target =
            Addr.size() > 1 && Addr.front() == '[' && Addr.back() == ']' ? Addr.substr(1, Addr.size() - 2) : Addr;
        resolvedAddr_ = ResolveNumericHost(target);
        if (resolvedAddr_.empty()) {
            // LastError is set to host not found before throwing, as ConnectTo does when its own
            // lookup fails.
            LastError = WSAHOST_NOT_FOUND;
            throw ESocketException("connect: host not found (" + Addr + ")");
        }
    }
    StartNegotiation();
}

void TTunnelProxySocket::StartNegotiation()
{
    // negotiating_ must be set before ConnectTo, because the connect notification checks it to
    // send the CONNECT request instead of reporting the session; reply_ is cleared so bytes from
    // an earlier proxy connection are not read as part of the new reply.
    negotiating_ = true;
    reply_.clear();
    u3::ScopeFail failed {[this] { negotiating_ = false; }};
    ConnectTo(tunnelProxyServer_, tunnelProxyPort_);
}

std::string TTunnelProxySocket::BuildConnectRequest() const
{
    // An IPv6 address goes in brackets, or the proxy could not tell the port
    // from the address.
    const std::string& target = resolvedAddr_.empty() ? Addr : resolvedAddr_;
    // A target that contains a colon and is not already bracketed counts as a bare IPv6 address.
    // Example: 2001:db8::1 with Port 443 gives CONNECT [2001:db8::1]:443 HTTP/1.0.
    const bool bareIPv6 = target.find(':') != std::string::npos && target.front() != '[';
    const std::string host = bareIPv6 ? "[" + target + "]" : target;
    std::string r;
    // TunnelRequestLine replaces the whole request line, so when it is set, neither host nor Port
    // is used there.
    r += TunnelRequestLine.empty() ? "CONNECT " + host + ":" + Port + " HTTP/1.0" : TunnelRequestLine;
    r += "\r\n";
    r += "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Win32)\r\n";
    r += TunnelHostLine.empty() ? "Host: " + host : TunnelHostLine;
    r += "\r\n";
    r += "Content-Length: 0\r\n";
    if (!TunnelExtraHeader.empty())
        r += TunnelExtraHeader + "\r\n";
    r += "Pragma: no-cache\r\n";
    // The head ends without the blank line, so callers can add Proxy-Authorization lines and then
    // the final CR LF.
    return r;
}

std::string TTunnelProxySocket::BuildNTLMConnectRequest(int step, const std::string& challenge)
{
    const std::string workstation = u3::ComputerName();
    std::string domain;
    std::string user = TunnelProxyUsercode;
    const size_t backslash = user.find('\\');
    if (backslash != std::string::npos) {
        domain = user.substr(0, backslash);
        user = user.substr(backslash + 1);
    } else if (step == 3) {
        domain = ReadDefaultDomainName();
    }
    std::string r = BuildConnectRequest();
    // NTLM answers the challenge on the same connection: JudgeReply sends step 3 without
    // reconnecting, so the proxy is asked to keep it open.
    r += "Proxy-Connection: Keep-Alive\r\n";
    TNTLM ntlm;
    // Any step other than 2 or 3 returns the request with no Proxy-Authorization line and leaves
    // authStep_ as it is.
    if (step == 2) {
        r += "Proxy-Authorization: NTLM " + ntlm.BuildNegotiateMessage("", "") + "\r\n";
        authStep_ = 2;
    } else if (step == 3) {
        TNTLMChallenge parsed;
        // A bad challenge throws ENTLMError here, before authStep_ moves to 3;
        // TriggerDataAvailable turns it into a refusal.
        ntlm.ParseChallengeMessage(challenge, parsed);
        std::string message;
        ntlm.BuildAuthenticateMessage(domain, workstation, user, TunnelProxyPassword, parsed.Nonce(), message);
        r += "Proxy-Authorization: NTLM " + message + "\r\n";
        authStep_ = 3;
    }
    return r;
}

void TTunnelProxySocket::TriggerSessionConnected(int error)
{
    if (!negotiating_) {
        TCustomWSocket::TriggerSessionConnected(error);
        return;
    }
    // The token is copied before the handler runs; if the handler destroys the socket, the copy
    // still reads false and no member is touched afterwards.
    const auto alive = alive_;
    TriggerTunnelProxyConnected(error);
    if (!*alive)
        return;
    // A failed connect to the proxy ends the negotiation and reaches the layers above as a failed
    // session connect.
    if (error != 0) {
        negotiating_ = false;
        TCustomWSocket::TriggerSessionConnected(error);
        return;
    }
    std::string request;
    // Step 2 is reached after a reconnect on a 407 that offered NTLM. Step 1 adds Basic
    // credentials for the proxy and, when TunnelUserName is set, for the target. Step 0 sends the
    // bare request.
    if (authStep_ == 2) {
        request = BuildNTLMConnectRequest(2, "");
    } else {
        request = BuildConnectRequest();
        if (authStep_ == 1) {
            if (!TunnelProxyUsercode.empty())
                request +=
                    "Proxy-Authorization: " + BasicCredentials(TunnelProxyUsercode, TunnelProxyPassword) + "\r\n";
            if (!TunnelUserName.empty())
                request += "Authorization: " + BasicCredentials(TunnelUserName, TunnelPassWord) + "\r\n";
        }
    }
    request += "\r\n";
    // Only the logged copy is masked; the request itself goes out with its credentials.
    TriggerDisplay("<Send to ProxyServer:>\r\n" + MaskCredentials(request) + "\r\n</Send to ProxyServer:>\r\n");
    if (!*alive)
        return;
    reply_.clear();
    SendStr(request);
}

void TTunnelProxySocket::TriggerDataAvailable(int error)
{
    if (!negotiating_) {
        TCustomWSocket::TriggerDataAvailable(error);
        return;
    }
    if (error != 0) {
        TunnelFailed(error, "data receive error");
        return;
    }
    try {
        char chunk[4096];
        for (;;) {
            // Reading continues until Receive returns 0 or less: no more data for now, the proxy
            // closed, or a read error that the base class records and acts on after this
            // notification.
            const int n = Receive(chunk, sizeof chunk);
            if (n <= 0)
                break; // 0: the proxy closed; the close notification follows
            reply_.append(chunk, static_cast<size_t>(n));
            // Reading stops once the buffer passes kMaxReplyHead plus 1 MiB, which bounds memory
            // against a proxy that keeps sending.
            if (reply_.size() > kMaxReplyHead + 1024 * 1024)
                break;
        }
        const size_t headEnd = HeadEnd(reply_);
        if (headEnd == std::string::npos) {
            // A head still incomplete after kMaxReplyHead bytes fails the tunnel, and only its
            // first 1024 bytes are reported.
            if (reply_.size() > kMaxReplyHead)
                TunnelFailed(TunnelProxyErrorRefused, reply_.substr(0, 1024));
            return; // the rest of the head is still on its way
        }
        JudgeReply(reply_, headEnd);
    } catch (const ENTLMError& e) {
        // A challenge that cannot be answered counts as a refusal; any other exception is reported
        // as an internal error.
        TunnelFailed(TunnelProxyErrorRefused, e.what());
    } catch (const std::exception&) {
        TunnelFailed(TunnelProxyErrorInternal, "internal TunnelProxy error");
    }
}

void TTunnelProxySocket::JudgeReply(const std::string& all, size_t headEnd)
{
    const TProxyReply reply = ParseProxyReply(std::string_view(all).substr(0, headEnd));
    // A reply with a body is judged once the body is in, so that nothing of it
    // is taken for the next reply on the same connection.
    size_t bodyLength = 0;
    // Only a non-200 reply waits for its body. Example: a 407 with a 300-byte head, Content-Length
    // 120 and 350 bytes received has 50 body bytes, fewer than 120, so the call returns and waits.
    // For a 200 reply, what follows the head belongs to the target.
    if (reply.status != 200 && reply.contentLength > 0) {
        if (all.size() - headEnd < static_cast<size_t>(reply.contentLength))
            return;
        bodyLength = static_cast<size_t>(reply.contentLength);
    }
    const std::string head = all.substr(0, headEnd);
    // All that arrived: a refusal reports it (all may be the buffer that is
    // emptied below).
    const std::string received = all;
    // Bytes past this reply and its body, which belong to whatever comes next on the connection.
    std::string rest = all.substr(headEnd + bodyLength);
    const auto alive = alive_;
    TriggerDisplay("<Response from ProxyServer:>\r\n" + all.substr(0, headEnd + bodyLength) +
                   "</Response from ProxyServer:>\r\n");
    if (!*alive)
        return;
    // Cleared only after the display handler, because all is usually reply_ itself.
    reply_.clear();

    if (reply.status == 200) {
        // Cleared first, so that the virtual TriggerSessionConnected below falls through to the
        // base class; PutBack places the leftover bytes in front of the input, so the first
        // Receive of the layers above returns them.
        negotiating_ = false;
        // Anything behind the head already belongs to the target.
        if (!rest.empty())
            PutBack(std::move(rest));
        // Through the virtual chain, so that the layers above start their work.
        TriggerSessionConnected(0);
        return;
    }
    // A refusal reports the reply: its head and the body that arrived.
    if (reply.status != 407) {
        TunnelFailed(TunnelProxyErrorRefused, received);
        return;
    }
    // Basic is tried first, on a fresh connection: the socket closes without a close notification
    // and reconnects at step 1. If the proxy refuses again and offers NTLM, the next branch moves
    // to step 2; a proxy offering only Basic then fails.
    if (reply.offersBasic && authStep_ == 0) {
        CloseSilently();
        authStep_ = 1;
        StartNegotiation();
        return;
    }
    if (reply.offersNtlm && (authStep_ == 0 || authStep_ == 1)) {
        CloseSilently();
        authStep_ = 2;
        StartNegotiation();
        return;
    }
    // Step 2 with a challenge answers on the same connection, and bytes already past this reply
    // stay in reply_ as the start of the next one.
    if (reply.offersNtlm && authStep_ == 2 && !reply.ntlmChallenge.empty()) {
        TriggerDisplay("<Get from ProxyServer (NTLM2):>\r\n" + head + "\r\n</Get from ProxyServer (NTLM2):>\r\n");
        if (!*alive)
            return;
        const std::string request = BuildNTLMConnectRequest(3, reply.ntlmChallenge) + "\r\n";
        TriggerDisplay("<Send to ProxyServer (NTLM3):>\r\n" + MaskCredentials(request) +
                       "\r\n</Send to ProxyServer (NTLM3):>\r\n");
        if (!*alive)
            return;
        if (!rest.empty())
            reply_ = std::move(rest);
        SendStr(request);
        return;
    }
    // Any other 407 is a refusal, for example one after step 3, or one that offers no scheme still
    // left to try.
    TunnelFailed(TunnelProxyErrorRefused, received);
}

void TTunnelProxySocket::TunnelFailed(int error, const std::string& msg)
{
    const auto alive = alive_;
    // Cleared first, so the session-connected and close notifications that follow go to the base
    // class. The order is tunnel error event, failed session connect, then close; CloseWithError
    // notifies a close only if the socket was connected.
    negotiating_ = false;
    TriggerTunnelProxyError(error, msg);
    if (!*alive)
        return;
    TCustomWSocket::TriggerSessionConnected(error);
    if (!*alive)
        return;
    CloseWithError(error);
}

void TTunnelProxySocket::TriggerSessionClosed(int error)
{
    // A close during negotiation fails the tunnel. TunnelFailed's CloseWithError finds the socket
    // already closed and gives no second close notification; the base class then reports the close
    // with the original error.
    if (negotiating_) {
        const auto alive = alive_;
        TunnelFailed(TunnelProxyErrorRefused, "TunnelProxy connect error");
        if (!*alive)
            return;
    }
    TCustomWSocket::TriggerSessionClosed(error);
}

void TTunnelProxySocket::TriggerTunnelProxyConnected(int error)
{
    if (OnTunnelProxyConnected)
        OnTunnelProxyConnected(*this, error);
}

void TTunnelProxySocket::TriggerTunnelProxyError(int error, const std::string& msg)
{
    if (OnTunnelProxyError)
        OnTunnelProxyError(*this, error, msg);
}

} // namespace e3net
