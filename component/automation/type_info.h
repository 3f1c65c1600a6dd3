/*
 * ITypeInfo for Kanvo's dual interfaces, served from the member table. The
 * dispatch view (TKIND_DISPATCH; IDispatch::GetTypeInfo hands out the
 * default interface's) shows every member a script reaches through the
 * interface, its base's included, as a script sees it: the arguments only,
 * the result as the member's type. The interface view (TKIND_INTERFACE,
 * reached from the dispatch view as its implemented type -1, as for every
 * dual interface) shows the interface's own operations: every parameter
 * including the result, HRESULT back, at their places in the table of
 * operations; its implemented type 0 is the interface it extends
 * (_ctlKanvo2's is _ctlKanvo's interface view, _ctlKanvo's is IDispatch).
 */
#pragma once

#include "platform/automation/typeinfo.h"

namespace kanvo {

struct InterfaceSpec;

enum class TypeInfoView { Dispatch, Interface };

HRESULT createTypeInfo(const InterfaceSpec& spec, TypeInfoView view, ITypeInfo** typeInfo);
// The default interface's.
HRESULT createTypeInfo(TypeInfoView view, ITypeInfo** typeInfo);

} // namespace kanvo
