/*
 * ITypeInfo for _ctlKanvo, served from the member table. The dispatch view
 * (TKIND_DISPATCH, what IDispatch::GetTypeInfo hands out) shows each member
 * as a script sees it: the arguments only, the result as the member's type.
 * The interface view (TKIND_INTERFACE, reached from the dispatch view as
 * its implemented type -1, as for every dual interface) shows the table of
 * operations: every parameter including the result, HRESULT back.
 */
#pragma once

#include "platform/automation/typeinfo.h"

namespace kanvo {

enum class TypeInfoView { Dispatch, Interface };

HRESULT createTypeInfo(TypeInfoView view, ITypeInfo** typeInfo);

} // namespace kanvo
