/*
 * The public header's C forms hold the published layout: the tables of
 * operations have their slots where a C++ object's virtual table has them,
 * and the records their fields where the ABI puts them. Compiled only.
 */
#include <kanvo/kanvo.h>

#define SLOT(table, operation) (offsetof(table, operation) / sizeof(void*))

_Static_assert(SLOT(IUnknownVtbl, Release) == 2, "IUnknown: three operations");
_Static_assert(SLOT(IClassFactoryVtbl, CreateInstance) == 3 && SLOT(IClassFactoryVtbl, LockServer) == 4,
               "IClassFactory after IUnknown");
_Static_assert(SLOT(IDispatchVtbl, GetIDsOfNames) == 5 && SLOT(IDispatchVtbl, Invoke) == 6,
               "IDispatch's seven");
_Static_assert(SLOT(IErrorInfoVtbl, GetDescription) == 5, "IErrorInfo");
_Static_assert(SLOT(_ctlKanvoVtbl, get_scratchPath) == 7, "_ctlKanvo's members after IDispatch's seven");
_Static_assert(SLOT(_ctlKanvoVtbl, kanvLoadImage) == 10, "kanvLoadImage");
_Static_assert(SLOT(_ctlKanvoVtbl, kanvClearBuffer) == 23, "kanvClearBuffer");
_Static_assert(SLOT(_ctlKanvoVtbl, kanvVersion) == 26, "kanvVersion last");
_Static_assert(sizeof(_ctlKanvoVtbl) == 27 * sizeof(void*), "27 operations");
_Static_assert(SLOT(_ctlKanvo2Vtbl, kanvNewImage) == 27, "_ctlKanvo2's own after _ctlKanvo's 27");
_Static_assert(SLOT(_ctlKanvo2Vtbl, put_kanvJpegQuality) == 35 && sizeof(_ctlKanvo2Vtbl) == 36 * sizeof(void*),
               "36 operations");

_Static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, pvarVal) == 8, "VARIANT");
_Static_assert(sizeof(DISPPARAMS) == 24, "DISPPARAMS");
_Static_assert(sizeof(EXCEPINFO) == 64 && offsetof(EXCEPINFO, scode) == 56, "EXCEPINFO");
_Static_assert(sizeof(SAFEARRAY) == 32 && offsetof(SAFEARRAY, pvData) == 16, "SAFEARRAY");
_Static_assert(KANVO_DISPID_kanvVersion == 0x60030012 && KANVO_DISPID_scratchPath == 0x40030009, "DISPIDs");
_Static_assert(KANVO_DISPID_kanvNewImage == 0x60030013 && KANVO_DISPID_kanvJpegQuality == 0x60030018,
               "the later DISPIDs after the last of the nineteen");
