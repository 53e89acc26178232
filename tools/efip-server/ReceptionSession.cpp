/*
 * Plays the receiving side of a division-based upload protocol for tests. Handle takes one request
 * body, checks its fixed-size header and division hash, and builds a reply header plus any data
 * bytes. Between calls it keeps a transaction counter, the current transaction id, the header and
 * package bytes received so far, and one log line per request. A "pbeg" request must come first:
 * it starts a new transaction and clears both buffers, and later requests carrying a different id
 * are refused. Faults set in the options are used up request by request through TakeFault and
 * change the reply in scripted ways.
 */
#include "ReceptionSession.h"

#include <cstdio>

namespace efipserver {

using namespace efip;

// Reads KIND:STEP:COUNT[:ARG]. For example "refuse:pdat:2:0102" gives kind "refuse", step "pdat",
// count 2 and arg "0102". The kind must be one of the listed names, and "refuse" and "apprc" also
// need an arg that parses as a hex word.
bool ParseFault(const std::string& text, Fault& out)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        // When no colon is left, colon - start is huge and substr takes the rest of the text.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() < 3 || parts.size() > 4)
        return false;
    const auto count = ParseDecimalField(parts[2]);
    // The cap keeps the count within range of the int it is cast to.
    if (!count || *count > 1000000)
        return false;
    out.kind = parts[0];
    out.step = parts[1];
    out.count = static_cast<int>(*count);
    out.arg = parts.size() == 4 ? parts[3] : std::string();
    static const char* kinds[] = {"short",       "http500",    "notready",   "refuse", "badhash",
                                  "wrongoffset", "zerolength", "longlength", "apprc"};
    for (const char* k : kinds)
        if (out.kind == k)
            return (out.kind != "refuse" && out.kind != "apprc") || ParseHexWord(out.arg).has_value();
    return false;
}

ReceptionSession::ReceptionSession(Options options) : options_(std::move(options)) {}

// Returns the first fault, in option order, that has a count left and whose step is this request's
// type or "*", and takes one from its count. A fault with count 3 therefore hits the first three
// matching requests. The pointer refers into options_.faults.
const Fault* ReceptionSession::TakeFault(const std::string& step)
{
    for (auto& f : options_.faults)
        if (f.count > 0 && (f.step == step || f.step == "*")) {
            --f.count;
            return &f;
        }
    return nullptr;
}

// The offset may not go past what is already stored, so divisions cannot leave gaps, and the
// division may not end past total. For example, with 300 bytes stored, offset 200, 150 data bytes
// and total 400, 200 bytes are kept and 150 appended, giving 350.
bool ReceptionSession::Store(std::string& target, std::string_view data, int64_t offset, int64_t total)
{
    // A repeated division (its reply was lost) overwrites what came before.
    if (offset < 0 || offset > static_cast<int64_t>(target.size()) ||
        offset + static_cast<int64_t>(data.size()) > total)
        return false;
    target.resize(static_cast<size_t>(offset));
    target.append(data);
    return true;
}

HttpReply ReceptionSession::Handle(std::string_view body)
{
    HttpReply http;
    EFIPHeader req;
    if (!req.Assign(body)) {
        log_.push_back("short-request " + std::to_string(body.size()));
        http.status = 400;
        http.reason = "Bad Request";
        return http;
    }
    const std::string type(req.Get(field::transaction_type));
    // A missing or non-numeric field becomes -1, which Store and the later checks reject.
    const int64_t total = ParseDecimalField(req.Get(field::total_bytes)).value_or(-1);
    const int64_t length = ParseDecimalField(req.Get(field::division_length)).value_or(-1);
    const int64_t offset = ParseDecimalField(req.Get(field::division_offset)).value_or(-1);
    std::string_view data = body.substr(kHeaderSize);
    const bool hashOk = req.HashMatches(data);
    // The fault is taken before any check, so a request later refused for its hash still uses up a
    // count.
    const Fault* fault = TakeFault(type);

    char line[256];
    // %.4s prints at most four characters of each return-code field, since those views need not
    // end in a null.
    std::snprintf(line, sizeof line, "%s total=%lld length=%lld offset=%lld drc=%.4s arc=%.4s data=%zu hash=%s%s%s",
                  type.c_str(), static_cast<long long>(total), static_cast<long long>(length),
                  static_cast<long long>(offset), req.Get(field::division_RC).data(),
                  req.Get(field::application_RC).data(), data.size(), hashOk ? "ok" : "bad", fault ? " fault=" : "",
                  fault ? fault->kind.c_str() : "");
    log_.push_back(line);

    if (fault && fault->kind == "http500") {
        http.status = 500;
        http.reason = "Internal Server Error";
        http.body = "fault injected";
        return http;
    }

    // The reply starts as a copy of the request, so the type, id and division fields are echoed
    // unless set below.
    EFIPHeader rep = req;
    rep.SetHexWord(field::division_RC, 0);
    rep.SetHexWord(field::application_RC, 0);
    rep.Fill(field::message_text, ' ');
    std::string extra;

    auto refuse = [&](uint16_t rc, std::string_view text) {
        rep.SetHexWord(field::division_RC, rc);
        rep.Set(field::message_text, text);
    };

    // The order of these checks matters: the hash comes first, then a "refuse" fault, then "pbeg",
    // and only then the transaction id.
    if (!hashOk) {
        refuse(0xFFFF, "bad division hash");
    } else if (fault && fault->kind == "refuse") {
        refuse(*ParseHexWord(fault->arg), "refused by test server");
    } else if (type == "pbeg") {
        ++transactions_;
        char id[40];
        // Transaction 7 gives "TESTTRANSACTION-" followed by 7 padded with zeros to 20 digits, 36
        // characters, which fits the 40-byte buffer.
        std::snprintf(id, sizeof id, "TESTTRANSACTION-%020d", transactions_);
        transactionId_ = id;
        rep.Set(field::transaction_id, transactionId_);
        header_.clear();
        package_.clear();
        if (!options_.omitBlockSize)
            extra = options_.blockSizeText;
    } else if (req.Get(field::transaction_id) != transactionId_) {
        refuse(0xFFFF, "unknown transaction");
    } else if (type == "phdr" || type == "pdat") {
        std::string& target = type == "phdr" ? header_ : package_;
        // The declared length must equal the bytes actually sent.
        if (length != static_cast<int64_t>(data.size()) || !Store(target, data, offset, total)) {
            refuse(0xFFFF, "division out of place");
        } else if (type == "phdr" && options_.noPackage && static_cast<int64_t>(target.size()) == total) {
            rep.SetHexWord(field::application_RC, kAppRcNoPackage);
        }
    } else if (type == "prct") {
        if (fault && fault->kind == "notready") {
            rep.SetHexWord(field::division_RC, kRcNotReady);
            rep.SetHexWord(field::application_RC, kAppRcNotReady);
        } else {
            const int64_t size = static_cast<int64_t>(options_.receipt.size());
            // The requested offset is clamped to the range 0 to the receipt size. The length is
            // the requested one, or kDefaultBlockSize when none or zero is given.
            int64_t at = offset < 0 ? 0 : offset;
            if (at > size)
                at = size;
            const int64_t n = DivisionLength(length > 0 ? length : kDefaultBlockSize, size, at);
            std::string part = options_.receipt.substr(static_cast<size_t>(at), static_cast<size_t>(n));
            int64_t claimedOffset = at, claimedLength = n;
            // These faults misstate the offset or length in the header while still sending the
            // real bytes, except zerolength, which also sends none.
            if (fault && fault->kind == "wrongoffset")
                ++claimedOffset;
            if (fault && fault->kind == "zerolength") {
                claimedLength = 0;
                part.clear();
            }
            if (fault && fault->kind == "longlength")
                ++claimedLength;
            rep.SetNumber(field::total_bytes, size);
            rep.SetNumber(field::division_offset, claimedOffset);
            rep.SetNumber(field::division_length, claimedLength);
            extra = part;
        }
    } else if (type != "pend") {
        refuse(0xFFFF, "unknown transaction type");
    }

    // This is applied after every other branch, so it overrides the application code even on a
    // refused request.
    if (fault && fault->kind == "apprc")
        rep.SetHexWord(field::application_RC, *ParseHexWord(fault->arg));
    rep.Seal(extra);
    // This runs after Seal, so the hash is not recomputed. Lowering A–F changes only the case of
    // the hex digits.
    if (fault && fault->kind == "badhash") {
        std::string lower(rep.Get(field::division_hash));
        for (char& c : lower)
            if (c >= 'A' && c <= 'F')
                c = static_cast<char>(c - 'A' + 'a');
        rep.Set(field::division_hash, lower);
    }
    http.body.assign(rep.Bytes());
    http.body += extra;
    // The body is cut, or padded with zero bytes, to exactly 100 bytes.
    if (fault && fault->kind == "short")
        http.body.resize(100);
    return http;
}

} // namespace efipserver
