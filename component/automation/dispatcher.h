/*
 * Late binding over the member table: names to dispatch identifiers, and a
 * call by identifier with its arguments in a DISPPARAMS, coerced to the
 * declared types and written back into the caller's variables.
 */
#pragma once

#include <span>

#include "component/automation/member_table.h"

namespace kanvo {

// Both look members up in set: the dispatch set of the interface that the
// target implements (members() for the object itself).

// Member name first, then names of that member's parameters (their ids are
// their positions). Case-insensitive. An unknown name gets DISPID_UNKNOWN
// and makes the answer DISP_E_UNKNOWNNAME; the known ones are still filled.
HRESULT getIDsOfNames(std::span<const MemberSpec> set, LPOLESTR* names, UINT count, DISPID* ids);

// IDispatch::Invoke for target, after the interface identifier was checked.
HRESULT invokeMember(_ctlKanvo& target, std::span<const MemberSpec> set, DISPID id, WORD flags,
                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

} // namespace kanvo
