/*
 * Which variant types these services understand. A VARIANT holds one of the
 * scalar types, a string or an interface by value, or a pointer to one of
 * them (VT_BYREF, where VT_VARIANT is allowed too), or a SAFEARRAY of a
 * scalar type or of VARIANTs (VT_ARRAY), by value or by reference; records
 * are not supported.
 */
#pragma once

#include "platform/automation/automation.h"

namespace automation {

inline bool isScalarType(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
    case VT_DATE: case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN:
    case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// A type a VARIANT may carry: a scalar by value, or a scalar or a VARIANT by
// reference (VT_BYREF with VT_EMPTY or VT_NULL is meaningless and refused).
inline bool isValidVariantType(VARTYPE vt)
{
    if (vt & VT_ARRAY) {
        VARTYPE element = vt & VT_TYPEMASK;
        return (vt & ~(VT_ARRAY | VT_BYREF | VT_TYPEMASK)) == 0 &&
               (element == VT_VARIANT || (isScalarType(element) && element != VT_EMPTY && element != VT_NULL));
    }
    if (vt & VT_BYREF) {
        VARTYPE base = vt & ~VT_BYREF;
        return base == VT_VARIANT || (isScalarType(base) && base != VT_EMPTY && base != VT_NULL);
    }
    return isScalarType(vt);
}

} // namespace automation
