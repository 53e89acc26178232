/*
 * Checks the u3 Base64 routines in four ways: against fixed vectors, against the base64 and
 * openssl command-line tools, against OpenSSL's EVP_EncodeBlock, and for how decoding treats
 * blanks, control codes, padding and bad characters. A decoding error must throw EBase64Error and
 * leave the target string or stream as it was. Each such case therefore starts from a known "keep"
 * value and checks it afterwards. Stream tests check that encoding starts at the read position and
 * moves it on, and that decoding writes at the write position. The second group calls TEncoderMIME
 * and TDecoderMIME directly, including the byte counts Encode accepts.
 */
#include "u3/Base64.h"

#include "ProgramOutput.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <future>
#include <random>
#include <sstream>
#include <system_error>

namespace {

// Keeps only the low eight bits of each 32-bit draw. A fixed seed gives the same bytes on every
// run, so a failing length can be reproduced.
std::string RandomBytes(std::size_t n, std::mt19937& rng)
{
    std::string s(n, '\0');
    for (auto& c : s)
        c = char(rng());
    return s;
}

// Strips every trailing CR and LF, because the tools end their output with a newline that is not
// part of the Base64 text. Input made only of newlines becomes empty.
std::string TrimNewline(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

TEST(Base64, Rfc4648VectorsBothWays)
{
    // One, two or zero leftover bytes give "==", "=" or no padding; for example the single byte
    // "f" becomes "Zg==". Empty input must stay empty in both directions.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(u3::StringToBase64(plain), encoded);
        EXPECT_EQ(u3::Base64ToString(encoded), plain);
    }
}

TEST(Base64, AgreesWithCommandLineToolsForEveryLengthUpTo300)
{
    // There is one slot per length for the input and the four tool results. Workers only fill
    // fields, and every comparison runs afterwards on the test thread.
    struct Result {
        std::string plain, ours, gnuEncoded, sslEncoded, gnuDecoded, sslDecoded;
    };
    // Lengths 0 to 300 pass through every remainder modulo 3 many times, and the seed fixes the
    // data.
    std::mt19937 rng(4648);
    std::vector<Result> results(301);
    for (std::size_t n = 0; n < results.size(); ++n) {
        results[n].plain = RandomBytes(n, rng);
        // Our own encoding is computed before any worker starts, because the workers feed it to
        // the tools' decoders and must only read it.
        results[n].ours = u3::StringToBase64(results[n].plain);
    }
    // Four workers keep some twelve hundred program starts to about a second.
    std::vector<std::future<void>> workers;
    for (std::size_t w = 0; w < 4; ++w) {
        // Worker w touches only indexes w, w+4, w+8 and so on, so no two threads write the same
        // element and no lock is needed.
        workers.push_back(std::async(std::launch::async, [&results, w] {
            for (std::size_t n = w; n < results.size(); n += 4) {
                auto& r = results[n];
                // -w0 and -A turn off line wrapping, so each tool gives one unbroken line that can
                // be compared with ours.
                r.gnuEncoded = TrimNewline(e3test::RunProgram({"base64", "-w0"}, r.plain));
                r.sslEncoded = TrimNewline(e3test::RunProgram({"openssl", "base64", "-A"}, r.plain));
                // Decoding our text with the tools checks that other decoders accept it, not only
                // that it matches their encoding.
                r.gnuDecoded = e3test::RunProgram({"base64", "-d"}, r.ours);
                r.sslDecoded = e3test::RunProgram({"openssl", "base64", "-d", "-A"}, r.ours);
            }
        }));
    }
    // get() waits for each worker and rethrows anything it threw, so a failed program start shows
    // up before any comparison.
    for (auto& w : workers)
        w.get();
    for (std::size_t n = 0; n < results.size(); ++n) {
        const auto& r = results[n];
        EXPECT_EQ(r.ours, r.gnuEncoded) << n << " bytes";
        EXPECT_EQ(r.ours, r.sslEncoded) << n << " bytes";
        EXPECT_EQ(r.gnuDecoded, r.plain) << n << " bytes";
        EXPECT_EQ(r.sslDecoded, r.plain) << n << " bytes";
        EXPECT_EQ(u3::Base64ToString(r.gnuEncoded), r.plain) << n << " bytes";
        EXPECT_EQ(u3::Base64ToString(r.sslEncoded), r.plain) << n << " bytes";
    }
}

TEST(Base64, LargeDataMatchesOpenSslAndRoundTrips)
{
    std::mt19937 rng(1);
    // 1000003 leaves one byte over after groups of three, so the tail needs "==" padding.
    const std::string plain = RandomBytes(1000003, rng);
    // EVP_EncodeBlock writes four characters per started group of three plus a closing NUL. Here
    // that is 4 * 333335 + 1 = 1333341 bytes, and the resize to the returned length, 1333340,
    // drops the NUL.
    std::string theirs(4 * ((plain.size() + 2) / 3) + 1, '\0');
    theirs.resize(
        std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(theirs.data()),
                                    reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()))));
    const std::string ours = u3::StringToBase64(plain);
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(u3::Base64ToString(ours), plain);
}

TEST(Base64, SkipsBlanksAndControlCodesAndJoinsPaddedGroups)
{
    // Blanks and control codes are skipped wherever they stand, even between padding characters. A
    // padded group may be followed by more groups: "QQ==QkM=" decodes each group on its own and
    // joins "A" and "BC". The explicit length of 9 keeps the embedded NUL, which is skipped like
    // any control code, leaving two all-zero groups and six zero bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"QUJD\r\nREVG", "ABCDEF"},
        {"QUJD\r\nREVG\r\n", "ABCDEF"},
        {" Q U\tJ D\x1fRE\x01VG\n", "ABCDEF"},
        {"QQ==QkM=", "ABC"},
        {"QQ==\r\nQkM=", "ABC"},
        {"QQ\r\n=\r\n=", "A"},
        {"QUI=QUJD", "ABABC"},
        {"\r\n \t", ""},
        {std::string("AAAA\0AAAA", 9), std::string(6, '\0')},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(u3::Base64ToString(text), plain) << text;
}

TEST(Base64, InvalidTextRaisesAndLeavesTheTargetUntouched)
{
    // Input whose significant characters don't form whole groups of four gets this fixed message.
    // A bad character is reported with its offset in the raw text, skipped characters included, so
    // "QUJD\r\n====" fails at 6. Printable characters are quoted and others are shown as hex, as
    // with 0x7F and 0x80. '=' is accepted only after two data characters of a group: "QQ==Q==="
    // fails at the '=' after the lone Q, and "QQ=A" fails at the data after the padding.
    const std::string uneven = "Uneven size in DecodeToStream.";
    const std::pair<std::string, std::string> cases[] = {
        {"QUJDR", uneven},
        {"QUJ", uneven},
        {"QQ=", uneven},
        {"QUJD\r\nQ", uneven},
        {"QU#D", "Invalid Base64 text: character '#' at offset 2."},
        {"QUJ-", "Invalid Base64 text: character '-' at offset 3."},
        {"QUJ_", "Invalid Base64 text: character '_' at offset 3."},
        {"QUJ\x7f", "Invalid Base64 text: character 0x7F at offset 3."},
        {"QUJDQUJ\x80", "Invalid Base64 text: character 0x80 at offset 7."},
        {"=QUJ", "Invalid Base64 text: character '=' at offset 0."},
        {"Q=UJ", "Invalid Base64 text: character '=' at offset 1."},
        {"QQ=A", "Invalid Base64 text: character 'A' at offset 3."},
        {"QQ==Q===", "Invalid Base64 text: character '=' at offset 5."},
        {"QUJD\r\n====", "Invalid Base64 text: character '=' at offset 6."},
    };
    for (const auto& [text, message] : cases) {
        std::string target = "keep";
        try {
            target = u3::Base64ToString(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const u3::EBase64Error& e) {
            EXPECT_EQ(e.what(), message) << text;
        }
        EXPECT_EQ(target, "keep");

        std::stringstream stream("keep");
        // A stringstream built from "keep" writes at position 0, so seeking to the end makes any
        // partial write appear after "keep" instead of overwriting it.
        stream.seekp(0, std::ios::end);
        EXPECT_THROW(u3::Base64ToStream(text, stream), u3::EBase64Error) << text;
        EXPECT_EQ(stream.str(), "keep") << text;
    }
}

TEST(Base64, StreamsStartAtTheirPosition)
{
    // Skipping "skip" leaves "ABC" to encode, and the read position ends at 7. A second call on
    // the used-up stream gives empty text, not an error.
    std::istringstream in("skipABC");
    in.seekg(4);
    EXPECT_EQ(u3::StreamToBase64(in), "QUJD");
    EXPECT_EQ(in.tellg(), std::streampos(7));
    EXPECT_EQ(u3::StreamToBase64(in), "") << "nothing is left after the end";

    std::stringstream out("head----");
    // Decoding at write position 4 of "head----" overwrites three of the dashes and leaves the
    // last one. Empty text writes nothing.
    out.seekp(4);
    u3::Base64ToStream("QUJD", out);
    EXPECT_EQ(out.str(), "headABC-");
    u3::Base64ToStream("", out);
    EXPECT_EQ(out.str(), "headABC-");
}

TEST(Base64, StreamWithoutSeekingIsReadToItsEnd)
{
    // Like a pipe: the buffer cannot tell its size in advance.
    struct UnseekableBuf : std::stringbuf {
        using std::stringbuf::stringbuf;
        // Returning -1 makes every seek and tellg fail, so StreamToBase64 cannot learn the size up
        // front and must read until the stream ends.
        pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return pos_type(-1); }
    };
    std::mt19937 rng(3);
    const std::string data = RandomBytes(200001, rng);
    UnseekableBuf buf(data);
    std::istream in(&buf);
    EXPECT_EQ(u3::StreamToBase64(in), u3::StringToBase64(data));
}

TEST(Base64, StreamThatRefusesTheBytesIsAnError)
{
    std::ostringstream out;
    // With badbit set every write fails. The expected ios_base::failure shows that Base64ToStream
    // turns a refused write into an exception rather than leaving the stream quietly failed.
    out.setstate(std::ios::badbit);
    EXPECT_THROW(u3::Base64ToStream("QUJD", out), std::ios_base::failure);
}

TEST(Base64, Files)
{
    e3test::TempDir dir;
    std::mt19937 rng(5);
    const std::string data = RandomBytes(200000, rng);
    // An empty file gives "", and so do a missing path, a path through a regular file and a
    // folder. An empty result cannot tell an empty file from an error.
    EXPECT_EQ(u3::FileToBase64(dir.write("data.bin", data)), u3::StringToBase64(data));
    EXPECT_EQ(u3::FileToBase64(dir.write("empty", "")), "");
    EXPECT_EQ(u3::FileToBase64(dir.str() + "/missing"), "");
    EXPECT_EQ(u3::FileToBase64(dir.str() + "/data.bin/below"), "") << "a file is no folder";
    EXPECT_EQ(u3::FileToBase64(dir.str()), "") << "a folder is no file";
}

} // namespace

namespace {

TEST(Base64Coders, EncodeTakesWholeGroupsOrTheRestAndRefusesAnUnevenCount)
{
    const u3::TEncoderMIME encoder;
    struct Case {
        int32_t bytes;
        const char* text;     // "" with thrown
        std::streamoff after; // the stream's position afterwards
        bool thrown;
    };
    // The stream starts at offset 1 of "abcdefg", so six bytes remain. AllBytes takes them all and
    // ends at 7, 3 takes "bcd" and ends at 4, and 9 takes the six that are left. Counts that are
    // not a multiple of three (4 and -3) throw without reading, leaving the position at 1.
    const Case cases[] = {
        {u3::TEncoder3to4::AllBytes, "YmNkZWZn", 7, false}, // from the position to the end
        {3, "YmNk", 4, false},
        {9, "YmNkZWZn", 7, false}, // more than is left: what is left
        {0, "", 1, false},
        {4, "", 1, true},
        {-3, "", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::istringstream in("abcdefg");
        in.seekg(1);
        if (c.thrown) {
            try {
                encoder.Encode(in, c.bytes);
                ADD_FAILURE() << "no exception";
            } catch (const u3::EBase64Error& e) {
                EXPECT_STREQ(e.what(), "Uneven size in Encode.");
            }
        } else {
            EXPECT_EQ(encoder.Encode(in, c.bytes), c.text);
        }
        // Reading to the end leaves end-of-file and failure flags, and tellg reports -1 while
        // failbit is set, so they are cleared first.
        in.clear();
        EXPECT_EQ(in.tellg(), c.after);
    }
    // The bytes whose six-bit groups count from 0 to 63 encode as the table.
    const std::string counting("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51"
                               "\x55\x97\x61\x96\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a"
                               "\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                               48);
    // 48 bytes encode to exactly 64 characters with no padding, so the comparison covers the whole
    // table.
    EXPECT_EQ(u3::TEncoder3to4::CodingTable(), u3::StringToBase64(counting));
}

TEST(Base64Coders, DecodeToStreamWritesWhatTheRoutineDecodes)
{
    const u3::TDecoderMIME decoder;
    std::ostringstream out;
    out << "x";
    // The CR LF is skipped, and the bytes are appended after the "x" already inserted. The failing
    // text that follows must leave "xabcd" unchanged.
    decoder.DecodeToStream("YWJj\r\nZA==", out);
    EXPECT_EQ(out.str(), "xabcd");
    try {
        decoder.DecodeToStream("YWJjZ", out);
        ADD_FAILURE() << "no exception";
    } catch (const u3::EBase64Error& e) {
        EXPECT_STREQ(e.what(), "Uneven size in DecodeToStream.");
    }
    EXPECT_EQ(out.str(), "xabcd");
    EXPECT_EQ(u3::TDecoder4to3::FillChar(), '=');
    EXPECT_EQ(u3::TEncoder3to4::FillChar(), '=');
}

} // namespace
