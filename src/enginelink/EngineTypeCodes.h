#pragma once
// The type codes of the engine's two object-reference types: tk_objref with
// the ids and names of the engine's IDL modules (not the ids the engine binds
// and narrows by). Each is made from its CDR encoding on first use and
// released when the program ends.
#include <omniORB4/CORBA.h>

#include <string>

namespace enginelink {

struct ObjrefTypeCodeName {
    const char* id;
    const char* name;
};

inline constexpr ObjrefTypeCodeName kGUIEngineTypeCodeName {"IDL:GUIServer/GUIEngine:1.0", "GUIEngine"};
inline constexpr ObjrefTypeCodeName kFGUIEngineFactoryTypeCodeName {"IDL:GUIServer/FGUIEngineFactory:1.0",
                                                                    "FGUIEngineFactory"};

// The CDR encoding of a tk_objref type code: the kind (14), then an
// encapsulation of the byte order, the repository id and the name.
std::string ObjrefTypeCodeEncoding(const ObjrefTypeCodeName& typeCode, bool littleEndian);

// Not to be released by the caller.
CORBA::TypeCode_ptr GUIEngineTypeCode();
CORBA::TypeCode_ptr FGUIEngineFactoryTypeCode();

} // namespace enginelink
