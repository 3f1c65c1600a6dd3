/*
 * _ctlKanvo, Kanvo's dual interface: IDispatch's seven operations, then one
 * operation per member in the order of the type library. Each returns an
 * HRESULT; parameters are by reference and in/out, a result is a last
 * output-only parameter; the put of scratchPath takes its value by value.
 * The operations mirror ctlKanvo's members one for one. The interface is
 * declared in the public header, include/kanvo/kanvo.h, for hosts and for
 * the component alike.
 */
#pragma once

#include "platform/automation/automation.h"

namespace kanvo {

using ::_ctlKanvo;

} // namespace kanvo
