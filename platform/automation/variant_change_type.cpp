/*
 * Conversion between variant types. Filled in below.
 */
#include "platform/automation/variant_type.h"

// FIXME: conversions are being written; until then only a copy of the same type.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, uint16_t /*flags*/, VARTYPE vt)
{
    if (!destination || !source) return E_INVALIDARG;
    if (source->vt != vt) return DISP_E_TYPEMISMATCH;
    return VariantCopy(destination, source);
}
