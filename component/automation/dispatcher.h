/*
 * Late binding over the member table: names to dispatch identifiers, and a
 * call by identifier with its arguments in a DISPPARAMS, coerced to the
 * declared types and written back into the caller's variables.
 */
#pragma once

#include "component/automation/kanvo_interface.h"

namespace kanvo {

// Member name first, then names of that member's parameters (their ids are
// their positions). Case-insensitive. An unknown name gets DISPID_UNKNOWN
// and makes the answer DISP_E_UNKNOWNNAME; the known ones are still filled.
HRESULT getIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids);

// IDispatch::Invoke for target, after the interface identifier was checked.
HRESULT invokeMember(_ctlKanvo& target, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                     EXCEPINFO* excepInfo, UINT* argErr);

} // namespace kanvo
