/*
 * Wraps an HTTP or HTTPS client behind the EFIPConnection interface. Post calls Prepare, which
 * builds a client or reuses the current one, applies the request's settings and lets Hook attach
 * handlers that forward the client's and its socket's events to the stored ConnectionEvents. The
 * request then goes out asynchronously, and Poll pumps socket messages until the requestDone event
 * arrives. The TLS side (server URL, key file, verify errors) goes through the process-wide e3ssl
 * context, and UseHttpsConnections registers this connection type and that context's version
 * hooks.
 */
#include "submission/efiphttps/EFIPHttpsConnection.h"

#include "net/HttpCli.h"
#include "submission/ssl/HttpSCli.h"
#include "submission/ssl/SSLContext.h"

#include <openssl/x509.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace efip {

namespace {

// TCP keep-alive with the engine link's times: the first probe after 60 s of
// silence, then every 10 s, and the connection is given up after 6 unanswered
// probes (about two minutes).
void KeepConnectionAlive(int fd)
{
    // The return value of each setsockopt is ignored, so an option the platform refuses leaves
    // that setting at the system default. TCP_KEEPIDLE, TCP_KEEPINTVL and TCP_KEEPCNT are Linux
    // socket options.
    const auto set = [fd](int level, int name, int value) { ::setsockopt(fd, level, name, &value, sizeof value); };
    set(SOL_SOCKET, SO_KEEPALIVE, 1);
    set(IPPROTO_TCP, TCP_KEEPIDLE, 60);
    set(IPPROTO_TCP, TCP_KEEPINTVL, 10);
    set(IPPROTO_TCP, TCP_KEEPCNT, 6);
}

std::string NameText(const X509_NAME* name)
{
    char buf[1024];
    // X509_NAME_oneline writes at most sizeof buf bytes, terminator included, into buf and returns
    // buf, so a longer name comes back cut short. A null name gives an empty text.
    return name ? X509_NAME_oneline(name, buf, sizeof buf) : std::string();
}

class HttpsConnection final : public EFIPConnection {
public:
    ~HttpsConnection() override
    {
        // The events are emptied before Abort, so any handler that Abort triggers finds no
        // callback of an owner that is going away.
        events_ = {};
        if (http_)
            http_->Abort();
    }

    void SetEvents(ConnectionEvents events) override { events_ = std::move(events); }

    void Post(const ConnectionSettings& settings, std::string body) override
    {
        // Prepare may replace the client, so it must run before anything below touches http_.
        Prepare(settings);
        e3ssl::SetSSLServerURL(settings.url);
        http_->SendStream = std::move(body);
        // The receive buffer is emptied so that this reply is not appended to the previous
        // request's bytes on a reused client.
        http_->RcvdStream.clear();
        try {
            http_->PostASync();
        } catch (const std::exception& e) {
            // Only std::exception is translated, with its text kept. Other exception types pass
            // through unchanged.
            throw EHttpException(e.what());
        }
    }

    void Abort() override
    {
        if (http_)
            http_->Abort();
    }

    bool Connected() const override { return http_ && http_->Connected(); }

    bool RequestSent() const override
    {
        // The request counts as sent once the client is waiting for the reply header and the
        // control socket has no output left in its buffer, meaning every body byte has been handed
        // to the socket.
        return http_ && http_->State() == e3net::httpWaitingHeader && http_->CtrlSocket().BufferedOutput() == 0;
    }

    bool Poll(std::chrono::milliseconds maxWait) override
    {
        // The result is true when at least one socket message was handled within maxWait. The wait
        // is given in milliseconds as an int.
        return e3net::WSocketProcessMessages(static_cast<int>(maxWait.count())) > 0;
    }

    int32_t LastVerifyError() const override { return e3ssl::SSLLastVerifyError(); }
    std::string SSLErrorText() override { return e3ssl::TakeOpenSSLErrorText(); }

    bool UseKeyFile(const std::string& fileName, const std::string& password, std::string& subject, std::string& issuer,
                    std::string& refusal) override
    {
        // The refusal text is cleared first, so it is non-empty only when the context rejects the
        // certificate. Every other false return leaves it empty, and subject and issuer are
        // written only on success.
        refusal.clear();
        if (!e3ssl::InitDefaultSSLContext() || !e3ssl::GlobalSSLContext())
            return false;
        e3ssl::TKeyFileCredentials credentials = e3ssl::ReadPKCS12KeyFile(fileName, password);
        if (!credentials)
            return false;
        if (!e3ssl::GlobalSSLContext()->UseCertificate(credentials.certificate, credentials.privateKey)) {
            // A certificate the SSL context will not take is explained by OwnKeySizeRefusal for
            // the caller to show.
            refusal = e3ssl::OwnKeySizeRefusal(credentials.certificate);
            return false;
        }
        subject = NameText(X509_get_subject_name(credentials.certificate));
        issuer = NameText(X509_get_issuer_name(credentials.certificate));
        return true;
    }

private:
    // A client of the kind the SSL flag asks for, with the settings of this
    // request; the connection stays while nothing that shapes it changed.
    void Prepare(const ConnectionSettings& s)
    {
        // The client is reused only when one exists and the SSL flag, tunnel server and tunnel
        // port all match. For example, moving from ssl=true to ssl=false builds a plain THttpCli.
        // URL, HTTP version, keep-alive and proxy fields are set again on every call, so changing
        // them needs no new client.
        const bool same =
            http_ && ssl_ == s.ssl && tunnelServer_ == s.tunnelProxyServer && tunnelPort_ == s.tunnelProxyPort;
        if (!same) {
            if (http_) {
                // The old client's completion handler is cut before Abort, so the aborted request
                // reports nothing to the events.
                http_->OnRequestDone = nullptr;
                http_->Abort();
            }
            http_ = s.ssl ? std::unique_ptr<e3net::THttpCli>(std::make_unique<e3ssl::THttpSCli>())
                          : std::make_unique<e3net::THttpCli>();
            ssl_ = s.ssl;
            tunnelServer_ = s.tunnelProxyServer;
            tunnelPort_ = s.tunnelProxyPort;
            // Handlers belong to one client object, so every newly built client must be hooked
            // again.
            Hook();
            if (s.ssl && !s.tunnelProxyServer.empty()) {
                auto& socket = http_->CtrlSocket();
                socket.SetTunnelProxyServer(s.tunnelProxyServer);
                socket.SetTunnelProxyPort(s.tunnelProxyPort);
            }
        }
        http_->URL = s.url;
        http_->HTTPVersion = s.httpVersion;
        http_->KeepAlive = s.keepAlive;
        http_->AcceptLanguage = s.acceptLanguage;
        http_->ProxyResolveHost = s.proxyResolveHost;
        auto& socket = http_->CtrlSocket();
        // With SSL, proxy credentials go to the tunnel socket and the HTTP-level proxy fields are
        // cleared, so a proxy set during an earlier plain request is not used as well. The
        // keep-alive proxy header is sent only when both keep-alive and a tunnel server are set.
        if (s.ssl) {
            socket.TunnelProxyUsercode = s.tunnelProxyUser;
            socket.TunnelProxyPassword = s.tunnelProxyPassword;
            socket.TunnelExtraHeader =
                s.keepAlive && !s.tunnelProxyServer.empty() ? "Proxy-Connection: Keep-Alive" : "";
            http_->Proxy.clear();
            http_->ProxyPort.clear();
            http_->ProxyUsername.clear();
            http_->ProxyPassword.clear();
        } else {
            http_->Proxy = s.proxy;
            http_->ProxyPort = s.proxyPort;
            http_->ProxyUsername = s.proxyUser;
            http_->ProxyPassword = s.proxyPassword;
        }
    }

    void Hook()
    {
        http_->OnRequestDone = [this](e3net::THttpCli& c, e3net::THttpRequest, int error) {
            if (!events_.requestDone)
                return;
            // A failed request reaches the owner as status 0 with a reason text that carries the
            // client's error number and an empty body. For example, error 3 gives "Request failed
            // (3)".
            if (error == e3net::httperrNoError)
                events_.requestDone(c.StatusCode, c.ReasonPhrase, c.RcvdStream);
            else
                events_.requestDone(0, "Request failed (" + std::to_string(error) + ")", {});
        };
        http_->OnSessionConnected = [this](e3net::THttpCli&, int error) {
            // On success sessionConnected(0) fires first, and sslConnected follows only for an SSL
            // client.
            if (error == 0) {
                if (events_.sessionConnected)
                    events_.sessionConnected(0);
                if (ssl_ && events_.sslConnected)
                    events_.sslConnected();
                return;
            }
            // A failed TLS handshake is judged when its request completes,
            // with the certificate check's verdict.
            if (error == e3ssl::SSLSessionError)
                return;
            if (events_.sessionConnected)
                events_.sessionConnected(error);
        };
        http_->OnDisplay = [this](e3net::THttpCli&, const std::string& text) {
            if (events_.display)
                events_.display(text);
        };
        http_->OnCommand = [this](e3net::THttpCli&, const std::string& line) {
            if (events_.command)
                events_.command(line);
        };
        http_->OnHeaderEnd = [this](e3net::THttpCli& c) {
            if (!events_.headerEnd)
                return;
            std::string lines;
            // Each received header line is ended with CRLF before the whole block is passed on.
            for (const auto& l : c.RcvdHeader)
                lines += l + "\r\n";
            events_.headerEnd(lines);
        };
        auto& socket = http_->CtrlSocket();
        // A step waits for its reply without a time limit: keep-alive probes,
        // as on the engine link, find a server whose host has gone. The
        // client's own handler (if it has one on the socket) runs after.
        socket.OnSessionConnected = [inner = socket.OnSessionConnected](e3net::TCustomWSocket& s, int error) {
            if (error == 0 && s.Handle() >= 0)
                KeepConnectionAlive(s.Handle());
            if (inner)
                inner(s, error);
        };
        socket.OnTunnelProxyError = [this](e3net::TTunnelProxySocket&, int error, const std::string& msg) {
            if (events_.tunnelProxyError)
                events_.tunnelProxyError(error, msg);
        };
        socket.OnException = [this](e3net::TCustomWSocket&, const std::string& text) {
            if (events_.exception)
                events_.exception(text);
        };
        socket.OnDisplay = [this](e3net::TCustomWSocket&, const std::string& text) {
            if (events_.socketDisplay)
                events_.socketDisplay(text);
        };
    }

    std::unique_ptr<e3net::THttpCli> http_;
    ConnectionEvents events_;
    // The SSL flag and tunnel settings of the current client, which Prepare compares to decide on
    // reuse.
    bool ssl_ = true;
    std::string tunnelServer_, tunnelPort_;
};

} // namespace

std::unique_ptr<EFIPConnection> MakeHttpsConnection()
{
    return std::make_unique<HttpsConnection>();
}

void UseHttpsConnections()
{
    // After this call the connection factory builds HttpsConnection objects.
    SetConnectionFactory(MakeHttpsConnection);
    SSLContextHooks hooks;
    hooks.current = []() {
        const e3ssl::TSSLContext* c = e3ssl::GlobalSSLContext();
        // The hook reports -1 when no global SSL context exists yet, otherwise that context's
        // version as an int.
        return c ? static_cast<int>(c->Version()) : -1;
    };
    // The int from the caller is cast straight back to TSSLVersion, so it must be a value that
    // current() produced.
    hooks.recreate = [](int version) { e3ssl::RecreateSSLContext(static_cast<e3ssl::TSSLVersion>(version)); };
    SetSSLContextHooks(std::move(hooks));
}

} // namespace efip
