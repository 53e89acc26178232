// The protocol's side of the connection: the session and request events and
// the server's replies, from the transaction's header to the receipt's last
// division.
#include "submission/efip/EFIPProtocol.h"

#include "submission/efip/EFIPEnvironment.h"
#include "submission/efip/EFIPProtocolParts.h"

#include "u3/UserMessages.h"

#include <cstring>
#include <filesystem>

namespace efip {

using namespace std::chrono_literals;
using namespace detail;

namespace {

// One recursive mutex for the whole process. RequestDone holds it while it runs, so the same
// thread can enter RequestDone again without deadlock, and a completion from another thread waits
// its turn.
std::recursive_mutex& ReplyLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The value of a credentials header line never reaches the log.
std::string MaskCredentials(const std::string& line)
{
    // The header name is tested on an upper-cased copy, so the test ignores case. The name kept in
    // the result is cut from the original line, so its case stays: "authorization: Basic xyz"
    // becomes "authorization: *****".
    const std::string upper = UpperCase(line);
    for (const char* name : {"PROXY-AUTHORIZATION:", "AUTHORIZATION:"})
        if (upper.rfind(name, 0) == 0)
            return line.substr(0, std::strlen(name)) + " *****";
    return line;
}

// Fills the "%s" places of a message text in order.
std::string FormatText(std::string text, std::initializer_list<std::string> values)
{
    // The search goes on after each inserted value, so a value that itself holds "%s" is not
    // filled. Surplus values are dropped, and surplus places stay "%s". For example, "hash = %s
    // size = %s" with {"AB", "12"} gives "hash = AB size = 12".
    size_t from = 0;
    for (const auto& v : values) {
        const size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, v);
        from = at + v.size();
    }
    return text;
}

} // namespace

// --- replies -----------------------------------------------------------------

void TCustomEFIPProtocol::AttachConnectionEvents()
{
    // Every handler captures this, so the handlers may only be called while this component lives.
    if (!connection_)
        return;
    ConnectionEvents e;
    e.requestDone = [this](int32_t status, const std::string& reason, const std::string& body) {
        RequestDone(status, reason, body);
    };
    e.sessionConnected = [this](int32_t error) { SessionConnected(error); };
    // With SSL, the connection counts as up only once the handshake completes; SessionConnected
    // sets connected_ itself only for plain connections.
    e.sslConnected = [this]() { connected_ = true; };
    e.tunnelProxyError = [this](int32_t code, const std::string& text) {
        // The first recorded cause is kept: a tunnel proxy error fills error_ and lastMsg_ only
        // when no error is set yet.
        if (error_ == 0) {
            error_ = -30006;
            lastMsg_ = text;
        }
        if (logWriting_)
            Debug("<TunnelProxyError:>\r\nError Code: " + std::to_string(code) + "\r\n" + text +
                  "\r\n</TunnelProxyError:>\r\n");
    };
    e.socksError = [this](const std::string& text) {
        if (logWriting_)
            Debug("<SocksError:>\r\n\r\n" + text + "</SocksError:>");
    };
    e.exception = [this](const std::string& text) { ConnectionException(text); };
    e.display = [this](const std::string& text) {
        if (logWriting_)
            Debug("<OnDisplay:>\r\n" + text);
    };
    e.socketDisplay = [this](const std::string& text) {
        if (logWriting_)
            Debug("<OnDisplayHTTPDump:>\r\n" + text);
    };
    e.headerEnd = [this](const std::string& lines) {
        if (logWriting_)
            Debug("<OnHeaderEnd:>\r\n" + lines);
    };
    // Header lines are gathered one per call, with credentials masked. An empty line ends the
    // header and writes all gathered lines as one log entry. While the log is off, nothing is
    // gathered.
    e.command = [this](const std::string& line) {
        if (!logWriting_)
            return;
        if (!line.empty()) {
            commandLines_ += "\r\n" + MaskCredentials(line);
            return;
        }
        Debug("<OnCommand:>\r\n" + commandLines_);
        commandLines_.clear();
    };
    connection_->SetEvents(std::move(e));
}

void TCustomEFIPProtocol::SessionConnected(int32_t error)
{
    if (error == 0) {
        if (!settings_.ssl)
            connected_ = true;
        return;
    }
    // The socket error is stored negated, so the error_ < 0 branch of RequestDone treats it as a
    // repeatable failure. For example, 10061 gives error_ = -10061 and the "refused" text. An
    // earlier error is not overwritten.
    if (error_ == 0) {
        error_ = -error;
        lastMsg_ = error == 10060 ? MessageText(7, "Socket connected error: host not found")
            : error == 10061      ? MessageText(8, "Socket connected error: socket connect refused")
                                  : MessageText(9, "Socket connected error");
    }
    Debug("<Session Connected Error:>\r\nError Code: " + std::to_string(error) + "\r\n" + lastMsg_ +
          "\r\n</Session Connected Error:>\r\n");
    connection_->Abort();
}

void TCustomEFIPProtocol::ConnectionException(const std::string& text)
{
    // Unlike the tunnel and session errors, an exception always replaces the recorded error.
    error_ = -30007;
    lastMsg_ = text;
    Debug("<OnException:>\r\n" + text + "\r\n</OnException:>\r\n");
    if (connection_ && requestPending_) {
        // The abort completes the request, and the completion counts the
        // repetition.
        connection_->Abort();
        return;
    }
    // With no request pending, no completion will handle this failure, so it is handled here.
    // Within RecursiveCount, the failure goes to NoteRepetition and the error is cleared so the
    // step runs again; past the limit, the run is marked fatal.
    if (retryCounter_ < recursiveCount_) {
        NoteRepetition(std::to_string(error_) + "  " + text);
        error_ = 0;
    } else {
        fatal_ = true;
    }
}

void TCustomEFIPProtocol::RequestDone(int32_t status, const std::string& reason, const std::string& body)
{
    // Completions that arrive while Run is ending are dropped without touching any state.
    if (runEnding_)
        return;
    std::lock_guard<std::recursive_mutex> lock(ReplyLock());
    // Clears requestPending_ on every way out of RequestDone, including the early return on an
    // HTTP error status and a thrown exception.
    struct ClearPending {
        bool& pending;
        ~ClearPending() { pending = false; }
    } clearPending {requestPending_};
    activity_ = true;
    Debug("DebugExt HttpRequestDone");

    // HTTP 400 or above: within the limit, the failure is noted and error_ is cleared unless the
    // run is already fatal. At the limit, the status itself becomes error_ (a positive value) and
    // the run turns fatal. No body is read in either case.
    if (status >= 400) {
        if (retryCounter_ < recursiveCount_) {
            NoteRepetition("http status code: " + std::to_string(status) + "  " + reason);
            if (!fatal_)
                error_ = 0;
        } else {
            error_ = status;
            lastMsg_ = reason;
            fatal_ = true;
        }
        return;
    }

    // The request completed over SSL but the handshake never finished. A negative verify error
    // from the connection is fatal; otherwise -30008 is left to be repeated below. The message
    // follows the verify code; for example, -30011 selects the URL-mismatch text.
    if (error_ >= 0 && settings_.ssl && !connected_) {
        const int32_t verify = connection_ ? connection_->LastVerifyError() : 0;
        if (verify < 0) {
            error_ = verify;
            fatal_ = true;
        } else {
            error_ = -30008;
        }
        lastMsg_ = verify == -30012 ? MessageText(43,
                                                  "The receiving Office server certificate used to establish a "
                                                  "connection is not trusted")
            : verify == -30011      ? MessageText(42,
                                                  "The URL on the server certificate does not match the URL of "
                                                       "the receiving Office server")
            : verify == -30009      ? MessageText(40,
                                                  "The receiving Office server certificate used to establish a "
                                                       "connection has expired")
                                    : MessageText(17, "SSL handshake failure");
        Debug("\r\n OpenSSL error text: " + (connection_ ? connection_->SSLErrorText() : std::string()));
    }

    // A request that failed for a reason already recorded, or that this
    // component aborted itself, has no reply to read. One that simply ended
    // without a reply (the server closed the connection) is read as the empty
    // reply it is, so that it counts as a failed step instead of being sent
    // again at once and without end.
    const bool noReplyExpected = status == 0 && (error_ != 0 || closingStreams_);
    // The reply is read only when the run is not fatal, the connection is up and a reply is
    // expected. A parse exception makes the run fatal, with -30007 and its text unless an error is
    // already set.
    if (!fatal_ && connected_ && !noReplyExpected) {
        try {
            HandleReply(body);
        } catch (const std::exception& e) {
            fatal_ = true;
            if (error_ == 0) {
                error_ = -30007;
                lastMsg_ = e.what();
            }
        }
    }

    // Any negative error here, whether from connection events, the SSL check or HandleReply, is
    // noted while retryCounter_ is below RecursiveCount. It is cleared unless fatal, so the same
    // request is sent again.
    if (error_ < 0) {
        if (retryCounter_ < recursiveCount_) {
            NoteRepetition(std::to_string(error_) + "  " + lastMsg_);
            if (!fatal_)
                error_ = 0;
        } else {
            fatal_ = true;
        }
    }

    // A fatal error before end_transaction is reported once through TriggerError. fatal_ is then
    // cleared so the end request still goes out, and the error is carried as goodBye_; the
    // end_transaction reply turns it fatal again.
    if (fatal_ && state_ < epEnd_transaction) {
        TriggerError(state_, error_, lastMsg_);
        state_ = epEnd_transaction;
        goodBye_ = error_;
        goodByeText_ = lastMsg_;
        fatal_ = false;
    }
}

void TCustomEFIPProtocol::HandleReply(const std::string& body)
{
    // CheckReply validates the body against request_. The separate copy in shown exists only for
    // the log, so a body shorter than a header still has its size logged, such as 30.
    EFIPHeader reply;
    const ReplyCheck check = CheckReply(request_, body, reply);
    EFIPHeader shown;
    const bool whole = shown.Assign(body);
    Debug("\r\n                           response_header size: " + std::to_string(whole ? kHeaderSize : body.size()));
    if (whole)
        Debug(DumpHeader(shown));
    // A server error code gives a fatal error with the server's own message text. Any other failed
    // check reads as a bad header, which can be repeated.
    if (check.error != 0) {
        error_ = check.error;
        lastMsg_ = check.fatal ? ReplyMessageText(reply) : MessageText(18, "bad response header");
        fatal_ = check.fatal;
        return;
    }

    switch (state_) {
    // The begin reply must carry the server's block size right after the header. The reply's
    // transaction id goes into every later request, and the header file's size is sent as the
    // total. A missing file (FileSize gives -1) or an empty one is fatal.
    case epBegin_transaction: {
        if (body.size() < kHeaderSize + kServerBlockSizeWidth) {
            SetFatal(-30007, MessageText(19, "bad begin transaction header"));
            return;
        }
        blockSize_ =
            ApplyServerBlockSize(blockSize_, std::string_view(body).substr(kHeaderSize, kServerBlockSizeWidth));
        request_.Set(field::transaction_id, reply.Get(field::transaction_id));
        fileSize_ = FileSize(headerFile_);
        request_.SetNumber(field::total_bytes, fileSize_);
        offset_ = 0;
        if (fileSize_ <= 0) {
            SetFatal(-30011, MessageText(20, "Header file zero size"));
            return;
        }
        OpenFile(headerFile_);
        state_ = epSend_package_header;
        break;
    }
    // Each acknowledged division moves offset_ on by its length. The state stays until the whole
    // header file has been acknowledged.
    case epSend_package_header:
        offset_ += divisionLength_;
        if (offset_ < fileSize_)
            break;
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        // When the server answers kAppRcNoPackage, the blob file is skipped and the receipt is
        // fetched at once, starting at offset 0 with blockSize_ bytes.
        if (check.applicationRC == kAppRcNoPackage) {
            request_.SetNumber(field::division_length, blockSize_);
            request_.SetNumber(field::division_offset, 0);
            CreateReceipt();
            state_ = epGet_receipt;
            break;
        }
        fileSize_ = FileSize(blobFile_);
        request_.SetNumber(field::total_bytes, fileSize_);
        offset_ = 0;
        if (fileSize_ <= 0) {
            SetFatal(-30012, MessageText(21, "WASP file zero size"));
            return;
        }
        OpenFile(blobFile_);
        state_ = epSend_WASP;
        break;
    case epSend_WASP:
        offset_ += divisionLength_;
        // A division that succeeds here resets retryCounter_, so during the blob transfer the
        // repetition limit applies to each division. The package header state does not reset it.
        retryCounter_ = 0;
        if (offset_ < fileSize_)
            break;
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        request_.SetNumber(field::division_length, blockSize_);
        request_.SetNumber(field::division_offset, 0);
        CreateReceipt();
        state_ = epGet_receipt;
        break;
    case epGet_receipt:
        // While the server has no receipt ready, the state stays the same and retryTime_ restarts,
        // so the same receipt request is made again later.
        if (check.divisionRC == kRcNotReady && check.applicationRC == kAppRcNotReady) {
            retryTime_ = Now();
            break;
        }
        HandleReceiptDivision(body, check);
        break;
    // A goodBye_ carried from an earlier fatal error or from the receipt handler turns fatal only
    // now, after the transaction has been closed.
    case epEnd_transaction:
        state_ = epClose;
        if (goodBye_ != 0)
            SetFatal(goodBye_, goodByeText_);
        break;
    default: SetFatal(-30010, MessageText(23, "Unknown command client protocol")); break;
    }
}

void TCustomEFIPProtocol::HandleReceiptDivision(const std::string& body, const ReplyCheck&)
{
    // No open receipt file means CreateReceipt failed, so the data has nowhere to go.
    if (!receipt_) {
        SetFatal(-30005, MessageText(26, "Can't read data from connection input stream"));
        return;
    }
    EFIPHeader reply;
    reply.Assign(body);
    std::string_view data = std::string_view(body).substr(kHeaderSize);
    // Data beyond the declared division length is cut off. Shorter data is kept as it is, and
    // CheckReceiptDivision then rejects the length mismatch.
    const auto declared = ParseDecimalField(reply.Get(field::division_length));
    if (declared && static_cast<uint64_t>(*declared) < data.size())
        data = data.substr(0, static_cast<size_t>(*declared));

    // A zero total is fatal. A bad division or a bad hash sets a negative error that is not fatal;
    // request_ keeps its offset, so the same division is asked for again.
    const ReceiptCheck r = CheckReceiptDivision(reply, data, receiptOffset_, receiptTotal_);
    switch (r.verdict) {
    case ReceiptDivision::ZeroSize: SetFatal(-30013, MessageText(22, "Receipt file zero size")); return;
    case ReceiptDivision::BadDivision:
        error_ = -30009;
        lastMsg_ = MessageText(18, "bad response header");
        return;
    case ReceiptDivision::BadHash:
        error_ = -30014;
        lastMsg_ = FormatText(MessageText(25, "Hash of division is wrong: hash = %s size = %s"),
                              {r.computedHash, std::to_string(data.size())});
        return;
    case ReceiptDivision::Accepted: break;
    }
    // Each division is written at its own offset, so a repeated division overwrites the same
    // bytes.
    if (fseeko(receipt_, static_cast<off_t>(r.offset), SEEK_SET) != 0 ||
        std::fwrite(data.data(), 1, data.size(), receipt_) != data.size()) {
        SetFatal(-30005, MessageText(26, "Can't read data from connection input stream"));
        return;
    }
    // Only divisions received on the first attempt count towards blockCounter_.
    if (retryCounter_ == 0)
        ++blockCounter_;
    // The next request asks for the following division with the length just received. With a total
    // of 3000 and a division of 1000 at offset 0, the next offset is 1000; reaching 3000 completes
    // the receipt.
    receiptTotal_ = r.total;
    receiptOffset_ = r.offset + r.length;
    request_.SetNumber(field::division_length, r.length);
    request_.SetNumber(field::division_offset, receiptOffset_);
    if (receiptOffset_ >= receiptTotal_)
        ReceiptComplete();
}

void TCustomEFIPProtocol::ReceiptComplete()
{
    // The receipt takes its name before the engine hears of it, and a
    // receipt that cannot be stored is not reported as received.
    if (!FinishReceipt()) {
        SetFatal(-30005, MessageText(26, "Can't read data from connection input stream"));
        return;
    }
    CloseStreams();
    ShowProgress(epCheckReceipt);
    int32_t code = 0;
    std::string msg = goodByeText_;
    if (OnEFIPReceipt) {
        // Step 1 runs only if step 0 left code at 0. The handler is checked again because step 0
        // may have cleared it.
        OnEFIPReceipt(this, 0, code, msg);
        if (code == 0 && OnEFIPReceipt)
            OnEFIPReceipt(this, 1, code, msg);
    }
    // A nonzero code from the handler becomes the goodbye, and the end_transaction reply then
    // turns it fatal.
    if (code != 0) {
        goodBye_ = code;
        goodByeText_ = msg;
    }
    state_ = epEnd_transaction;
}

} // namespace efip
