/*
 * The COM object around one ctlKanvo: _ctlKanvo2 (and so _ctlKanvo,
 * IDispatch and IUnknown, all one table of operations) plus
 * ISupportErrorInfo. Every operation of the dual interfaces passes its
 * arguments unchanged to the ctlKanvo member of the same name.
 */
#pragma once

#include "platform/automation/automation.h"

namespace kanvo {

// A new object, answering riid; E_OUTOFMEMORY if ctlKanvo cannot be made.
HRESULT createKanvoObject(REFIID riid, void** object);

} // namespace kanvo
