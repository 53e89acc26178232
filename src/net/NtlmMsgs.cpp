/*
 * Builds the Base64 NTLM negotiate and authenticate messages and reads the server's challenge.
 * Each message is a fixed head of little-endian fields, filled by Put16, Put32 and PutBuffer,
 * followed by a payload whose parts the head finds by length and offset. ParseChallengeMessage
 * keeps the challenge's bytes, whose nonce then feeds LMResponse and NTResponse. Both hash the
 * password and run DESL over that nonce, and BuildAuthenticateMessage packs their results with the
 * UTF-16 names.
 */
#include "net/NtlmMsgs.h"

#include <cstring>

#include "net/Encryption.h"
#include "u3/Base64.h"
#include "u3/StrLib.h"
#include "u3/XMLCodePage.h"

namespace e3net {

namespace {

const char kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', '\0'};

void Put16(std::string& s, size_t at, uint32_t v)
{
    // Low byte first; bits of v above the sixteenth are dropped.
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, size_t at, uint32_t v)
{
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

// Length, allocated length, offset.
void PutBuffer(std::string& s, size_t at, size_t length, size_t offset)
{
    // The length fills both the length and the allocated-length field, each as 16 bits, before the
    // 32-bit offset.
    Put16(s, at, static_cast<uint32_t>(length));
    Put16(s, at + 2, static_cast<uint32_t>(length));
    Put32(s, at + 4, static_cast<uint32_t>(offset));
}

// Three DES encryptions of the challenge, keyed by the 7-byte thirds of a
// 16-byte hash filled to 21 bytes.
std::string DESL(const unsigned char* hash16, const std::array<unsigned char, 8>& nonce)
{
    // Zero-filled, so bytes 16 to 20 of the key are zero; the three keys start at bytes 0, 7 and
    // 14.
    unsigned char key[21] = {};
    std::memcpy(key, hash16, 16);
    TEncryption e;
    std::string out;
    for (int i = 0; i < 3; ++i) {
        const auto block = e.DESEncrypt(key + 7 * i, nonce.data());
        out.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
    return out;
}

} // namespace

std::array<unsigned char, 8> TNTLMChallenge::Nonce() const
{
    std::array<unsigned char, 8> n;
    // The nonce is bytes 24 to 31, always received, as ParseChallengeMessage refuses anything
    // under 32 bytes.
    std::memcpy(n.data(), bytes.data() + 24, 8);
    return n;
}

uint32_t TNTLMChallenge::MessageType() const
{
    // Bytes 8 to 11 read as a little-endian 32-bit number.
    return uint32_t(bytes[8]) | uint32_t(bytes[9]) << 8 | uint32_t(bytes[10]) << 16 | uint32_t(bytes[11]) << 24;
}

std::string TNTLM::BuildNegotiateMessage(const std::string& workstation, const std::string& domain)
{
    const std::string ws = u3::UpperCase(workstation);
    const std::string dom = u3::UpperCase(domain);
    std::string m(32, '\0');
    std::memcpy(m.data(), kSignature, 8);
    Put32(m, 8, 1);
    Put32(m, 12, 0x00008207);
    // The workstation comes first at offset 32 and the domain right after it: with a 3-byte
    // workstation the domain starts at 35.
    PutBuffer(m, 16, dom.size(), 32 + ws.size());
    PutBuffer(m, 24, ws.size(), 32);
    m += ws;
    m += dom;
    return TEncryption().Base64Encode(m);
}

void TNTLM::ParseChallengeMessage(std::string_view text, TNTLMChallenge& challenge)
{
    std::string raw;
    try {
        raw = TEncryption().Base64Decode(text);
    } catch (const std::exception&) {
        throw ENTLMError("NTLM challenge is not Base64");
    }
    // The server challenge ends at byte 32; the context after it is optional.
    if (raw.size() < 32)
        throw ENTLMError("NTLM challenge too short");
    if (std::memcmp(raw.data(), kSignature, 8) != 0)
        throw ENTLMError("NTLM challenge without signature");
    // Cleared first so a short challenge leaves no bytes of an earlier one; a longer one is cut to
    // the array's size.
    challenge.bytes.fill(0);
    std::memcpy(challenge.bytes.data(), raw.data(), std::min(raw.size(), challenge.bytes.size()));
    if (challenge.MessageType() != 2)
        throw ENTLMError("NTLM message is not a challenge");
}

std::string TNTLM::ToUnicode(std::string_view s)
{
    std::string out;
    out.reserve(s.size() * 2);
    auto put = [&out](uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t n = 1;
        // The lead byte sets the sequence length; C0, C1, F5 and up, and stray continuation bytes
        // stay single Latin-1 bytes. For example C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, written E9
        // 00.
        if (c >= 0xC2 && c <= 0xDF)
            n = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 4, cp = c & 0x07;
        bool valid = n > 1 && i + n <= s.size();
        for (size_t k = 1; valid && k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                valid = false;
            else
                cp = cp << 6 | (cc & 0x3F);
        }
        // Overlong three- and four-byte forms, surrogate code points and values past 0x10FFFF are
        // refused and fall back to Latin-1.
        if (valid &&
            ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            valid = false;
        if (!valid) {
            cp = c; // not UTF-8: the byte as Latin-1
            n = 1;
        }
        // Above 0xFFFF a surrogate pair is written: U+1F600 leaves 0xF600, so D83D then DE00, each
        // low byte first.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
        i += n;
    }
    return out;
}

std::string TNTLM::LMResponse(const std::string& password, const std::array<unsigned char, 8>& nonce)
{
    static const unsigned char kMagic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
    unsigned char pw[14] = {};
    // The LM hash takes the password's bytes in the Windows code page
    // (Windows-1252), upper-cased there. A character that code page lacks
    // stands as '?': the LM response cannot hold it, and the NT response,
    // which carries the whole password, is the one the server can check.
    std::string upper = u3::Utf8ToCodePage(password, u3::XMLCodePage::kCp1252, u3::Unmappable::kQuestionMark);
    for (char& c : upper) {
        const auto b = static_cast<unsigned char>(c);
        // For example 0xE4 becomes 0xC4; 0xF7 is left as it is.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
            c = static_cast<char>(b - 0x20);
        else if (b == 0x9A || b == 0x9C || b == 0x9E)
            c = static_cast<char>(b - 0x10);
        else if (b == 0xFF)
            c = static_cast<char>(0x9F);
    }
    // Only the first 14 bytes count and a shorter password is zero-padded; each 7-byte half keys
    // one DES encryption of the constant, giving the 16-byte hash.
    std::memcpy(pw, upper.data(), std::min<size_t>(upper.size(), 14));
    TEncryption e;
    unsigned char hash[16];
    const auto h1 = e.DESEncrypt(pw, kMagic);
    const auto h2 = e.DESEncrypt(pw + 7, kMagic);
    std::memcpy(hash, h1.data(), 8);
    std::memcpy(hash + 8, h2.data(), 8);
    return DESL(hash, nonce);
}

std::string TNTLM::NTResponse(const std::string& password, const std::array<unsigned char, 8>& nonce)
{
    // MD4 over the UTF-16 password, so this hash keeps characters the LM path turns into '?'.
    const auto hash = MD4(ToUnicode(password));
    return DESL(hash.data(), nonce);
}

void TNTLM::BuildAuthenticateMessage(const std::string& domain, const std::string& workstation, const std::string& user,
                                     const std::string& password, const std::array<unsigned char, 8>& nonce,
                                     std::string& text)
{
    // Domain and workstation are upper-cased before conversion; the user name keeps its case.
    const std::string dom = ToUnicode(u3::UpperCase(domain));
    const std::string usr = ToUnicode(user);
    const std::string ws = ToUnicode(u3::UpperCase(workstation));
    const std::string lm = LMResponse(password, nonce);
    const std::string nt = NTResponse(password, nonce);

    std::string m(64, '\0');
    std::memcpy(m.data(), kSignature, 8);
    Put32(m, 8, 3);
    // The payload follows the 64-byte head in this order, each offset the previous one plus its
    // length: a one-letter domain, 2 bytes in UTF-16, puts the user at 66.
    const size_t domainAt = 64;
    const size_t userAt = domainAt + dom.size();
    const size_t wsAt = userAt + usr.size();
    const size_t lmAt = wsAt + ws.size();
    const size_t ntAt = lmAt + lm.size();
    const size_t end = ntAt + nt.size();
    PutBuffer(m, 12, lm.size(), lmAt);
    PutBuffer(m, 20, nt.size(), ntAt);
    PutBuffer(m, 28, dom.size(), domainAt);
    PutBuffer(m, 36, usr.size(), userAt);
    PutBuffer(m, 44, ws.size(), wsAt);
    // An empty buffer whose offset is the end of the payload.
    PutBuffer(m, 52, 0, end);
    Put32(m, 60, 0x00008201);
    m += dom;
    m += usr;
    m += ws;
    m += lm;
    m += nt;
    text = TEncryption().Base64Encode(m);
}

} // namespace e3net
