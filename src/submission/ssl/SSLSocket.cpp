/*
 * Runs an OpenSSL session over the plain socket it derives from. After a TCP connect with AutoSSL,
 * StartSSLConnect binds a new SSL object to the socket handle. The handshake then advances on each
 * DataAvailable and Writable, and afterwards ReadSome and WriteSome go through SSL_read and
 * SSL_write. The library's info callback only queues state changes in pending_, and FirePending
 * turns them into events after each library call returns. Every path that fires events holds a
 * copy of alive_ and stops once *alive turns false.
 */
#include "submission/ssl/SSLSocket.h"

#include <mutex>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "submission/ssl/SSLContext.h"

namespace e3ssl {

namespace {

std::recursive_mutex infoLock;

// How much the TLS session reads from the socket at a time.
constexpr size_t kReadAhead = 128 * 1024;

} // namespace

// Shared by every context. FreeSession clears the app data, so callbacks of a freed session reach
// no socket.
void SSLInfoCallback(const SSL* ssl, int where, int ret)
{
    std::lock_guard guard(infoLock);
    auto* socket = static_cast<TSSLSocket*>(SSL_get_app_data(ssl));
    if (socket)
        socket->InfoCallback(where, ret);
}

TSSLSocket::TSSLSocket() = default;

TSSLSocket::~TSSLSocket()
{
    FreeSession();
}

// The app data is cleared before SSL_free, so callbacks during the free find no socket. Events
// still queued for the dropped session are discarded.
void TSSLSocket::FreeSession()
{
    if (ssl_) {
        SSL_set_app_data(ssl_, nullptr);
        SSL_free(ssl_);
    }
    ssl_ = nullptr;
    handshaking_ = false;
    wantWrite_ = false;
    pending_.clear();
}

void TSSLSocket::BeforeClose()
{
    if (ssl_) {
        if (!handshaking_ && !fatalAlertSent_) {
            // A close notify, as far as the peer takes it now; nobody waits
            // for the answer.
            SSL_set_shutdown(ssl_, SSL_SENT_SHUTDOWN);
            SSL_shutdown(ssl_);
        }
        FreeSession();
    }
    sslState_ = sslClosed;
    // Whatever failed is kept for the caller's report, and the next session
    // starts with an empty queue.
    KeepOpenSSLErrorText();
}

// Clears the last verify error and the kept texts, so a later report covers this session only.
// Returns 1 when the handshake finished at once, -1 when it was not started or still runs, and 0
// when no session is left after the first step.
int TSSLSocket::StartSSLConnect()
{
    ResetSSLLastVerifyError();
    ForgetOpenSSLErrorText();
    FreeSession();
    TSSLContext* context = GlobalSSLContext();
    if (!context || State() != e3net::wsConnected) {
        TriggerDisplay("SSL session not started: no SSL context or no connection\r\n");
        return -1;
    }
    ssl_ = SSL_new(context->Context());
    if (!ssl_ || SSL_set_fd(ssl_, Handle()) != 1) {
        FreeSession();
        return -1;
    }
    SSL_set_app_data(ssl_, this);
    SSL_set_connect_state(ssl_);
    // The library reads ahead as much as the socket holds, up to kReadAhead,
    // instead of a record header and then its body. What it holds beyond a
    // record does not wake the caller's poll: HasBufferedInput tells of it.
    SSL_set_read_ahead(ssl_, 1);
    SSL_set_default_read_buffer_len(ssl_, kReadAhead);
    starved_ = false;
    // Only a host name is sent as server name, never an address.
    if (!Addr.empty() && !IsIPAddress(Addr))
        SSL_set_tlsext_host_name(ssl_, Addr.c_str());
    handshaking_ = true;
    reportedConnected_ = false;
    fatalAlertSent_ = false;
    sslState_ = sslInvalidState;
    ContinueHandshake();
    return ssl_ && !handshaking_ ? 1 : ssl_ ? -1 : 0;
}

// Unlike the connect side, this reuses an existing SSL object and keeps the kept error texts.
int TSSLSocket::StartSSLAccept()
{
    ResetSSLLastVerifyError();
    TSSLContext* context = GlobalSSLContext();
    if (!context || State() != e3net::wsConnected)
        return -1;
    if (!ssl_) {
        ssl_ = SSL_new(context->Context());
        if (!ssl_ || SSL_set_fd(ssl_, Handle()) != 1) {
            FreeSession();
            return -1;
        }
    }
    SSL_set_app_data(ssl_, this);
    SSL_set_accept_state(ssl_);
    handshaking_ = true;
    reportedConnected_ = false;
    fatalAlertSent_ = false;
    ContinueHandshake();
    return ssl_ && !handshaking_ ? 1 : ssl_ ? -1 : 0;
}

// Runs one handshake step. On completion the events fire first, then the queued output is flushed,
// since WriteSome wrote nothing while handshaking_ was set.
void TSSLSocket::ContinueHandshake()
{
    const auto alive = alive_;
    const int r = SSL_do_handshake(ssl_);
    if (r == 1) {
        handshaking_ = false;
        wantWrite_ = false;
        FirePending();
        if (!*alive || !ssl_)
            return;
        if (BufferedOutput() > 0)
            Flush();
        return;
    }
    const int err = SSL_get_error(ssl_, r);
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        wantWrite_ = err == SSL_ERROR_WANT_WRITE;
        FirePending();
        return;
    }
    FirePending();
    if (!*alive)
        return;
    // ERR_peek_last_error leaves the queue intact, so the close can still keep the texts for the
    // caller.
    const long verify = ssl_ ? SSL_get_verify_result(ssl_) : X509_V_OK;
    std::string reason = "SSL handshake failed";
    if (const unsigned long code = ERR_peek_last_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        reason += std::string(": ") + buffer;
    }
    if (verify != X509_V_OK)
        reason += std::string(" (certificate: ") + X509_verify_cert_error_string(verify) + ")";
    TriggerDisplay(reason + "\r\n");
    if (!*alive)
        return;
    CloseWithError(SSLSessionError);
}

// Only records the change; the events are fired later by FirePending, outside the library call.
// Calls with ret <= 0 are ignored.
void TSSLSocket::InfoCallback(int where, int ret)
{
    if (ret <= 0)
        return;
    if ((where & SSL_CB_WRITE_ALERT) == SSL_CB_WRITE_ALERT && ret > 512)
        fatalAlertSent_ = true; // the session ends once the library returns
    // TLS 1.3 session tickets run the client state machine again after the
    // handshake; one connection is connected once.
    if (reportedConnected_)
        return;
    TSSLSocketState next = sslState_;
    if ((where & 0x1001) == 0x1001)
        next = sslConnecting;
    if ((where & 0x1002) == 0x1002)
        next = sslConnected;
    if ((where & 0x2001) == 0x2001)
        next = sslAccepting;
    if ((where & 0x2002) == 0x2002)
        next = sslAccepted;
    // A repeated report of the same state queues nothing.
    if (next == sslState_)
        return;
    sslState_ = next;
    if (next == sslConnected || next == sslAccepted)
        reportedConnected_ = true;
    pending_.push_back(next);
}

// The front is popped before its event fires. States queued by a handler's own calls therefore
// join this same loop.
void TSSLSocket::FirePending()
{
    const auto alive = alive_;
    while (!pending_.empty() && *alive) {
        const TSSLSocketState state = pending_.front();
        pending_.erase(pending_.begin());
        switch (state) {
        case sslConnecting: TriggerSSLSessionConnecting(0); break;
        // A finished handshake is also reported as DataSent(0).
        case sslConnected:
            TriggerSSLSessionConnected(0);
            if (*alive)
                TriggerDataSent(0);
            break;
        case sslAccepted:
            TriggerSSLSessionAccepted(0);
            if (*alive)
                TriggerDataSent(0);
            break;
        default: break;
        }
    }
}

void TSSLSocket::TriggerSessionConnected(int error)
{
    const auto alive = alive_;
    e3net::TWSocket::TriggerSessionConnected(error);
    if (!*alive)
        return;
    // TLS starts only after a successful connect, while no tunnel is being negotiated and when no
    // session exists yet.
    if (error == 0 && AutoSSL && !TunnelNegotiating() && State() == e3net::wsConnected && !ssl_)
        StartSSLConnect();
}

void TSSLSocket::TriggerDataAvailable(int error)
{
    if (!ssl_) {
        e3net::TWSocket::TriggerDataAvailable(error);
        return;
    }
    if (handshaking_) {
        ContinueHandshake();
        return;
    }
    const auto alive = alive_;
    char probe;
    // Peeking one byte shows whether decrypted application data exists without consuming it, so
    // the handler's ReadSome gets all of it.
    const int r = SSL_peek(ssl_, &probe, 1);
    starved_ = false;
    if (r > 0) {
        FirePending();
        if (*alive && ssl_)
            e3net::TWSocket::TriggerDataAvailable(error);
        return;
    }
    const int err = SSL_get_error(ssl_, r);
    FirePending();
    if (!*alive)
        return;
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        starved_ = err == SSL_ERROR_WANT_READ;
        return; // only handshake or ticket records so far
    }
    // A close notify, or end of stream with no queued error, closes with 0. Any other failure
    // closes with SSLSessionError.
    if (err == SSL_ERROR_ZERO_RETURN || (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)) {
        CloseWithError(0);
        return;
    }
    TriggerDisplay("SSL session failed\r\n");
    if (*alive)
        CloseWithError(SSLSessionError);
}

void TSSLSocket::Writable()
{
    if (ssl_ && handshaking_)
        ContinueHandshake();
}

// SSL_pending counts decrypted bytes, and SSL_has_pending also counts raw bytes of records not yet
// processed. While starved_ is set, those raw bytes are only part of a record, so they do not
// count.
bool TSSLSocket::HasBufferedInput() const
{
    // Once a read has found only part of a record, the rest comes with the
    // socket's next data, and the poll waits for that.
    return e3net::TWSocket::HasBufferedInput() ||
        (SessionUp() && (SSL_pending(ssl_) > 0 || (!starved_ && SSL_has_pending(ssl_))));
}

long TSSLSocket::ReadSome(void* buffer, size_t length)
{
    if (!ssl_)
        return RawRead(buffer, length);
    if (handshaking_) {
        LastError = e3net::WSAEWOULDBLOCK;
        return -1;
    }
    // Capped to fit the int parameter: a 3 GiB request reads at most 1 GiB.
    const int r = SSL_read(ssl_, buffer, static_cast<int>(std::min<size_t>(length, 1 << 30)));
    starved_ = false;
    if (r > 0)
        return r;
    switch (SSL_get_error(ssl_, r)) {
    case SSL_ERROR_WANT_READ: starved_ = true; [[fallthrough]];
    case SSL_ERROR_WANT_WRITE: LastError = e3net::WSAEWOULDBLOCK; return -1;
    case SSL_ERROR_ZERO_RETURN: return 0;
    case SSL_ERROR_SYSCALL:
        if (ERR_peek_error() == 0)
            return 0; // the peer closed without a close notify
        [[fallthrough]];
    default: LastError = SSLSessionError; return -1;
    }
}

// Returns 0 (nothing written, the data stays with the caller) during the handshake or on a want,
// and -1 only on a session error.
long TSSLSocket::WriteSome(const void* data, size_t length)
{
    if (!ssl_)
        return RawWrite(data, length);
    if (handshaking_)
        return 0;
    const int r = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(length, 1 << 30)));
    if (r > 0)
        return r;
    switch (SSL_get_error(ssl_, r)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE: return 0;
    default: LastError = SSLSessionError; return -1;
    }
}

// Each trigger passes the socket by reference and does nothing when no handler is set.
void TSSLSocket::TriggerSSLSessionConnecting(int error)
{
    if (OnSSLSessionConnecting)
        OnSSLSessionConnecting(*this, error);
}

void TSSLSocket::TriggerSSLSessionConnected(int error)
{
    if (OnSSLSessionConnected)
        OnSSLSessionConnected(*this, error);
}

void TSSLSocket::TriggerSSLSessionAccepted(int error)
{
    if (OnSSLSessionAccepted)
        OnSSLSessionAccepted(*this, error);
}

} // namespace e3ssl
