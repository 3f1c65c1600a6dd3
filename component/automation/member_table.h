/*
 * Kanvo's type library as one compiled-in table: the library's identity,
 * the class, its two dual interfaces and their members with their dispatch
 * identifiers, kinds, parameters and results. _ctlKanvo has the nineteen
 * original members; _ctlKanvo2 extends it with the later ones and is the
 * class's default, so IDispatch answers both sets. IDispatch and ITypeInfo
 * are both served from the table, and kanvo.idl is its source form (a test
 * holds the two together).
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

// A member of _ctlKanvo2 is only ever called on a target that implements
// it: each caller searches the member set of the interface its target has.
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

inline constexpr size_t kDispatchOperations = 7; // IUnknown's three and IDispatch's four

struct InterfaceSpec {
    const char16_t* name;
    const IID* iid;
    WORD majorVersion, minorVersion;
    WORD typeFlags;
    const InterfaceSpec* base;           // the dual interface it extends; nullptr: IDispatch itself
    std::span<const MemberSpec> members; // its own, in the order of its operations
    // The base's members and then its own: what a dispatch caller reaches
    // through this interface, in the order of the whole table of operations.
    std::span<const MemberSpec> dispatchMembers;

    // Where its own operations start in the table of operations, and how
    // many operations the table has, IDispatch's included.
    size_t firstOperation() const { return base ? base->operationCount() : kDispatchOperations; }
    size_t operationCount() const { return firstOperation() + members.size(); }
};

struct ClassSpec {
    const char16_t* name;
    const CLSID* clsid;
    WORD majorVersion, minorVersion;
    WORD typeFlags;
    int defaultInterfaceFlags; // IMPLTYPEFLAG_ of the default interface in the class
};

struct TypeLibrarySpec {
    const char16_t* name;
    const GUID* libid;
    WORD majorVersion, minorVersion;
    LCID locale;
    const GUID* importedLibid; // stdole2, for IDispatch
    WORD importedMajor, importedMinor;
    std::span<const InterfaceSpec* const> interfaces; // in the library's order: _ctlKanvo, _ctlKanvo2
    const InterfaceSpec* defaultInterface;             // the class's: _ctlKanvo2
    const ClassSpec* creatableClass;
};

extern const TypeLibrarySpec kTypeLibrary;

// Room for every member's parameters, its result included (kanvDrawPie has
// the most, eleven): the size of the fixed frames that a call through
// Invoke and a FUNCDESC are built in.
inline constexpr size_t kMaxParams = 12;

// Every member the object answers: the default interface's dispatch set.
inline std::span<const MemberSpec> members() { return kTypeLibrary.defaultInterface->dispatchMembers; }

// The members of set answering a dispatch identifier (two for a property
// with get and put); empty when there is none.
std::span<const MemberSpec> membersWithId(std::span<const MemberSpec> set, DISPID id);
inline std::span<const MemberSpec> membersWithId(DISPID id) { return membersWithId(members(), id); }

// Case-insensitive, as script hosts expect.
bool sameName(std::u16string_view a, std::u16string_view b);

} // namespace kanvo
