/*
 * Builds the CDR bytes of a tk_objref type code by hand, then has the ORB's own type code reader
 * turn them into a TypeCode object. Each public getter makes its object once, on first call, and
 * keeps it in a function-local static.
 */
#include "enginelink/EngineTypeCodes.h"

#include "enginelink/Cdr.h"

#include <omniORB4/cdrStream.h>

#include <stdexcept>
#include <vector>

namespace enginelink {
namespace {

constexpr std::uint32_t kTkObjref = 14;

CORBA::TypeCode_ptr FromEncoding(const ObjrefTypeCodeName& typeCode)
{
    // Read back by the ORB's own reader from the bytes a peer would send.
    std::string bytes = ObjrefTypeCodeEncoding(typeCode, true);
    cdrMemoryStream stream(bytes.data(), bytes.size());
    // Uses the same true as the little-endian encoding requested above, so the two must change
    // together.
    stream.setByteSwapFlag(true);
    CORBA::TypeCode_ptr made = CORBA::TypeCode::unmarshalTypeCode(stream);
    if (CORBA::is_nil(made) || made->kind() != CORBA::tk_objref)
        throw std::logic_error(std::string("The type code of ") + typeCode.name + " could not be made.");
    return made;
}

} // namespace

std::string ObjrefTypeCodeEncoding(const ObjrefTypeCodeName& typeCode, bool littleEndian)
{
    cdr::Writer encapsulation(littleEndian);
    // The encapsulation's first octet is its byte order, and the strings after it align from that
    // octet.
    encapsulation.Octet(littleEndian ? 1 : 0);
    encapsulation.String(typeCode.id);
    encapsulation.String(typeCode.name);
    cdr::Writer out(littleEndian);
    out.Ulong(kTkObjref);
    out.Octets(encapsulation.Bytes());
    return out.Bytes();
}

CORBA::TypeCode_ptr GUIEngineTypeCode()
{
    // The function-local static is made once and released through the _var when the program ends,
    // so callers must not release it.
    static const CORBA::TypeCode_var typeCode = FromEncoding(kGUIEngineTypeCodeName);
    return typeCode.in();
}

CORBA::TypeCode_ptr FGUIEngineFactoryTypeCode()
{
    static const CORBA::TypeCode_var typeCode = FromEncoding(kFGUIEngineFactoryTypeCodeName);
    return typeCode.in();
}

} // namespace enginelink
