"""The automation ABI in ctypes: the records of kanvo/kanvo.h and the
operations of IUnknown, IClassFactory and IDispatch, called through an
object's table of operations.

Strings are 16-bit: a BSTR is made from UTF-16 bytes with
SysAllocStringLen and read back with SysStringLen, never through c_wchar,
which is 32-bit on Linux.
"""

import ctypes
from ctypes import (CFUNCTYPE, POINTER, Structure, Union, c_char_p, c_double, c_int16, c_int32, c_int64,
                    c_uint8, c_uint16, c_uint32, c_void_p)

HRESULT = c_int32

VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8 = 0, 1, 2, 3, 4, 5
VT_DATE, VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN = 7, 8, 9, 10, 11, 12, 13
VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_INT, VT_UINT = 16, 17, 18, 19, 20, 21, 22, 23
VT_BYREF = 0x4000

DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT = 1, 2, 4
DISPID_PROPERTYPUT = -3

S_OK = 0
DISP_E_MEMBERNOTFOUND = -2147352573   # 0x80020003
DISP_E_TYPEMISMATCH = -2147352571     # 0x80020005
DISP_E_UNKNOWNNAME = -2147352570      # 0x80020006
DISP_E_EXCEPTION = -2147352567        # 0x80020009
DISP_E_OVERFLOW = -2147352566         # 0x8002000A
DISP_E_BADPARAMCOUNT = -2147352562    # 0x8002000E


class GUID(Structure):
    _fields_ = [("Data1", c_uint32), ("Data2", c_uint16), ("Data3", c_uint16), ("Data4", c_uint8 * 8)]


class _Value(Union):
    _fields_ = [("llVal", c_int64), ("lVal", c_int32), ("iVal", c_int16), ("bVal", c_uint8),
                ("dblVal", c_double), ("boolVal", c_int16), ("bstrVal", c_void_p), ("byref", c_void_p),
                ("record", c_void_p * 2)]


class VARIANT(Structure):
    _anonymous_ = ("value",)
    _fields_ = [("vt", c_uint16), ("wReserved1", c_uint16), ("wReserved2", c_uint16), ("wReserved3", c_uint16),
                ("value", _Value)]


class DISPPARAMS(Structure):
    _fields_ = [("rgvarg", c_void_p), ("rgdispidNamedArgs", c_void_p), ("cArgs", c_uint32),
                ("cNamedArgs", c_uint32)]


class EXCEPINFO(Structure):
    _fields_ = [("wCode", c_uint16), ("wReserved", c_uint16), ("bstrSource", c_void_p),
                ("bstrDescription", c_void_p), ("bstrHelpFile", c_void_p), ("dwHelpContext", c_uint32),
                ("pvReserved", c_void_p), ("pfnDeferredFillIn", c_void_p), ("scode", c_int32)]


assert ctypes.sizeof(VARIANT) == 24 and VARIANT.value.offset == 8
assert ctypes.sizeof(DISPPARAMS) == 24 and ctypes.sizeof(EXCEPINFO) == 64 and EXCEPINFO.scode.offset == 56

# Operations, each taking the object first; pointers travel as integers.
QueryInterface = CFUNCTYPE(HRESULT, c_void_p, c_void_p, c_void_p)
AddRef = CFUNCTYPE(c_uint32, c_void_p)
Release = CFUNCTYPE(c_uint32, c_void_p)
CreateInstance = CFUNCTYPE(HRESULT, c_void_p, c_void_p, c_void_p, c_void_p)
GetIDsOfNames = CFUNCTYPE(HRESULT, c_void_p, c_void_p, c_void_p, c_uint32, c_uint32, c_void_p)
Invoke = CFUNCTYPE(HRESULT, c_void_p, c_int32, c_void_p, c_uint32, c_uint16, c_void_p, c_void_p, c_void_p,
                   c_void_p)

# Slots in the table of operations.
SLOT_QUERYINTERFACE, SLOT_ADDREF, SLOT_RELEASE = 0, 1, 2
SLOT_CREATEINSTANCE = 3
SLOT_GETIDSOFNAMES, SLOT_INVOKE = 5, 6


def operation(obj, slot, prototype):
    """The operation in slot of the object's table, as a callable."""
    table = ctypes.cast(obj, POINTER(POINTER(c_void_p))).contents
    return prototype(table[slot])


class Runtime:
    """The automation runtime that libkanvo.so exports, typed."""

    def __init__(self, library):
        self.library = library
        lib = library
        lib.SysAllocStringLen.argtypes = [c_char_p, c_uint32]
        lib.SysAllocStringLen.restype = c_void_p
        lib.SysFreeString.argtypes = [c_void_p]
        lib.SysFreeString.restype = None
        lib.SysStringLen.argtypes = [c_void_p]
        lib.SysStringLen.restype = c_uint32
        lib.VariantInit.argtypes = [c_void_p]
        lib.VariantInit.restype = None
        lib.VariantClear.argtypes = [c_void_p]
        lib.VariantClear.restype = HRESULT
        lib.DllGetClassObject.argtypes = [c_void_p, c_void_p, c_void_p]
        lib.DllGetClassObject.restype = HRESULT
        lib.KanvoVersionString.argtypes = [c_char_p]
        lib.KanvoVersionString.restype = c_char_p
        self.alloc_string_len = lib.SysAllocStringLen
        self.free_string = lib.SysFreeString
        self.string_len = lib.SysStringLen
        self.variant_clear = lib.VariantClear
        self.iid_null = GUID.in_dll(lib, "IID_NULL")
        self.iid_iunknown = GUID.in_dll(lib, "IID_IUnknown")
        self.iid_iclassfactory = GUID.in_dll(lib, "IID_IClassFactory")
        self.iid_idispatch = GUID.in_dll(lib, "IID_IDispatch")
        self.clsid_ctlkanvo = GUID.in_dll(lib, "CLSID_ctlKanvo")

    def bstr(self, text):
        """A new BSTR holding text (str); the caller frees it."""
        data = text.encode("utf-16-le", "surrogatepass")
        result = self.alloc_string_len(data, len(data) // 2)
        if not result:
            raise MemoryError("SysAllocStringLen failed")
        return result

    def text(self, bstr):
        """The str a BSTR holds (a null BSTR is the empty text)."""
        if not bstr:
            return ""
        return ctypes.string_at(bstr, self.string_len(bstr) * 2).decode("utf-16-le", "surrogatepass")

    def take_text(self, bstr):
        """The str a BSTR holds; the BSTR is freed."""
        try:
            return self.text(bstr)
        finally:
            if bstr:
                self.free_string(bstr)
