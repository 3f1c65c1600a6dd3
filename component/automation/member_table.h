/*
 * Kanvo's type library as one compiled-in table: the library's identity,
 * the class, the dual interface _ctlKanvo and its members with their
 * dispatch identifiers, kinds, parameters and results. IDispatch and
 * ITypeInfo are both served from it, and kanvo.idl is its source form
 * (a test holds the two together).
 */
#pragma once

#include <span>
#include <string_view>

#include "component/automation/kanvo_interface.h"
#include "platform/automation/typeinfo.h"

namespace kanvo {

struct ParamSpec {
    const char16_t* name;
    VARTYPE vt;        // VT_I2, VT_I4 or VT_BSTR
    USHORT flags;      // PARAMFLAG_FIN | PARAMFLAG_FOUT, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, or PARAMFLAG_FIN
    bool byReference() const { return flags & PARAMFLAG_FOUT; }
    bool isResult() const { return flags & PARAMFLAG_FRETVAL; }
};

// One argument of a call through the table, in declared order: where its
// value lives for the duration of the call.
union ArgSlot {
    int16_t* i2;
    int32_t* i4;
    BSTR* bstr;
};

using MemberCall = HRESULT (*)(_ctlKanvo& target, ArgSlot* args);

struct MemberSpec {
    DISPID id;
    const char16_t* name;
    INVOKEKIND kind;
    std::span<const ParamSpec> params; // with the result, if any, last
    MemberCall call;                   // the member's operation in the dual interface

    const ParamSpec* result() const { return !params.empty() && params.back().isResult() ? &params.back() : nullptr; }
    // The arguments a caller passes: the parameters without the result.
    size_t argumentCount() const { return params.size() - (result() ? 1 : 0); }
};

struct InterfaceSpec {
    const char16_t* name;
    const IID* iid;
    WORD majorVersion, minorVersion;
    WORD typeFlags;
    std::span<const MemberSpec> members; // in the order of the dual interface's operations
};

struct ClassSpec {
    const char16_t* name;
    const CLSID* clsid;
    WORD majorVersion, minorVersion;
    WORD typeFlags;
    int defaultInterfaceFlags; // IMPLTYPEFLAG_ of _ctlKanvo in the class
};

struct TypeLibrarySpec {
    const char16_t* name;
    const GUID* libid;
    WORD majorVersion, minorVersion;
    LCID locale;
    const GUID* importedLibid; // stdole2, for IDispatch
    WORD importedMajor, importedMinor;
    const InterfaceSpec* dualInterface;
    const ClassSpec* creatableClass;
};

extern const TypeLibrarySpec kTypeLibrary;

// Room for every member's parameters, its result included (kanvDrawPie has
// the most, eleven): the size of the fixed frames that a call through
// Invoke and a FUNCDESC are built in.
inline constexpr size_t kMaxParams = 12;

inline std::span<const MemberSpec> members() { return kTypeLibrary.dualInterface->members; }

// The members answering a dispatch identifier (two for a property with get
// and put); empty when there is none.
std::span<const MemberSpec> membersWithId(DISPID id);

// Case-insensitive, as script hosts expect.
bool sameName(std::u16string_view a, std::u16string_view b);

} // namespace kanvo
