/*
 * Kanvo's dual interfaces. _ctlKanvo: IDispatch's seven operations, then one
 * operation per member in the order of the type library. Each returns an
 * HRESULT; parameters are by reference and in/out, a result is a last
 * output-only parameter; the put of scratchPath takes its value by value.
 * _ctlKanvo2, the class's default, keeps _ctlKanvo's table as it is and
 * appends its own operations; its property puts take their values by value
 * too. The operations mirror ctlKanvo's members one for one. Both interfaces
 * are declared in the public header, include/kanvo/kanvo.h, for hosts and
 * for the component alike.
 */
#pragma once

#include "platform/automation/automation.h"

namespace kanvo {

using ::_ctlKanvo;
using ::_ctlKanvo2;

} // namespace kanvo
