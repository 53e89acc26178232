// The engine's object-reference type codes, made from their CDR encodings and
// compared with what the ORB itself writes for them.
#include "enginelink/EngineTypeCodes.h"
#include "enginelink/Cdr.h"

#include <omniORB4/cdrStream.h>

#include <gtest/gtest.h>

using namespace enginelink;

namespace {

// Two lower-case hex digits per byte, high nibble first; reading bytes as unsigned char keeps
// those from 0x80 up from indexing below digits.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

TEST(EngineTypeCodes, ObjectReferencesWithTheIdsAndNamesOfTheEnginesModule)
{
    struct Case {
        CORBA::TypeCode_ptr typeCode;
        ObjrefTypeCodeName expected;
    };
    const Case cases[] = {
        {GUIEngineTypeCode(), {"IDL:GUIServer/GUIEngine:1.0", "GUIEngine"}},
        {FGUIEngineFactoryTypeCode(), {"IDL:GUIServer/FGUIEngineFactory:1.0", "FGUIEngineFactory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.name);
        ASSERT_FALSE(CORBA::is_nil(c.typeCode));
        EXPECT_EQ(c.typeCode->kind(), CORBA::tk_objref);
        EXPECT_STREQ(c.typeCode->id(), c.expected.id);
        EXPECT_STREQ(c.typeCode->name(), c.expected.name);

        // The ORB writes the type code back as the encoding it was made from
        // (its padding bytes are left as they happen to be).
        cdrMemoryStream out;
        out.setByteSwapFlag(true);
        CORBA::TypeCode::marshalTypeCode(c.typeCode, out);
        const std::string written(static_cast<const char*>(out.bufPtr()), out.bufSize());
        // Only the length is matched: the hand-built encoding pads with zeros, and the ORB's
        // padding may differ.
        EXPECT_EQ(written.size(), ObjrefTypeCodeEncoding(c.expected, true).size());
        cdr::Reader reader(written, true);
        std::uint32_t kind = 0;
        std::string encapsulation;
        ASSERT_TRUE(reader.Ulong(kind) && reader.Octets(encapsulation));
        // 14 is the TCKind value of tk_objref; the encapsulation follows as one counted octet
        // sequence and ends the stream.
        EXPECT_EQ(kind, 14u);
        EXPECT_EQ(reader.Left(), 0u);
        cdr::Reader inner(encapsulation, true);
        std::uint8_t order = 0;
        std::string id, name;
        ASSERT_TRUE(inner.Octet(order) && inner.String(id) && inner.String(name));
        // 1 marks a little-endian encapsulation, the order both readers are given with true.
        EXPECT_EQ(order, 1);
        EXPECT_EQ(id, c.expected.id);
        EXPECT_EQ(name, c.expected.name);
    }
    // Made once, for the program's life.
    EXPECT_EQ(GUIEngineTypeCode(), GUIEngineTypeCode());
}

TEST(EngineTypeCodes, TheEncodingFollowsTheByteOrder)
{
    const ObjrefTypeCodeName small {"IDL:A:1.0", "A"};
    // Inside the encapsulation come the order octet and three padding bytes, the id's length word
    // and its ten bytes with the NUL, two bytes of padding to a four-byte boundary, then the
    // name's length word and two bytes; 4+4+10+2+4+2 gives the length 26.
    EXPECT_EQ(Hex(ObjrefTypeCodeEncoding(small, false)),
              "0000000e"
              "0000001a"
              "00000000"
              "0000000a"
              "49444c3a413a312e3000"
              "0000"
              "00000002"
              "4100");
    // In little-endian order each length word is reversed and the order octet becomes 1; the
    // string bytes and padding are unchanged.
    EXPECT_EQ(Hex(ObjrefTypeCodeEncoding(small, true)),
              "0e000000"
              "1a000000"
              "01000000"
              "0a000000"
              "49444c3a413a312e3000"
              "0000"
              "02000000"
              "4100");
}
