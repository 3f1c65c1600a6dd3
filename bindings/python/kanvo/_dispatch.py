"""The raw dispatch layer: any member of an automation object by name,
through IDispatch::GetIDsOfNames and IDispatch::Invoke, with Python values
marshalled to VARIANTs and back.

Python to VARIANT: None is VT_EMPTY, bool VT_BOOL, int VT_I4 (VT_R8 beyond
32 bits), float VT_R8, str and os.PathLike VT_BSTR, Ref(value) a reference
to a VARIANT holding value (VT_BYREF | VT_VARIANT), through which the
member writes back. The member converts each argument to its declared type
and fails with DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW when it cannot.
"""

import ctypes
import os

from . import _abi
from ._abi import VARIANT


class KanvoError(Exception):
    """A failed call: hresult is the HRESULT (a negative 32-bit int),
    number the scripting runtime's error number (the low 16 bits of a
    0x800A.... code, else the HRESULT), source and description from the
    member's error information, argument the position (from 0, in call
    order) of the argument that could not be converted, or None."""

    def __init__(self, hresult, description="", source="", argument=None):
        self.hresult = hresult
        unsigned = hresult & 0xFFFFFFFF
        self.number = unsigned & 0xFFFF if unsigned & 0xFFFF0000 == 0x800A0000 else hresult
        self.source = source
        self.description = description
        self.argument = argument
        text = f"{description or _known(hresult)} (0x{unsigned:08X}"
        text += f", number {self.number}" if self.number != hresult else ""
        text += f", argument {argument}" if argument is not None else ""
        text += f", from {source})" if source else ")"
        super().__init__(text)


_TEXTS = {
    _abi.DISP_E_MEMBERNOTFOUND: "Member not found",
    _abi.DISP_E_UNKNOWNNAME: "Unknown name",
    _abi.DISP_E_TYPEMISMATCH: "Type mismatch",
    _abi.DISP_E_OVERFLOW: "Overflow",
    _abi.DISP_E_BADPARAMCOUNT: "Wrong number of arguments",
}


def _known(hresult):
    return _TEXTS.get(hresult, "Automation error")


class Ref:
    """An argument passed by reference: after the call, value holds what
    the member left in it (the text members write outStr and outFont)."""

    __slots__ = ("value",)

    def __init__(self, value=None):
        self.value = value

    def __repr__(self):
        return f"Ref({self.value!r})"


class Dispatch:
    """One reference to an object's IDispatch. Members are called by name
    (case-insensitive; identifiers are looked up once and kept). release()
    or the end of the Dispatch gives the reference back."""

    def __init__(self, runtime, pointer):
        self._runtime = runtime
        self._pointer = pointer
        self._ids = {}
        self._getids = _abi.operation(pointer, _abi.SLOT_GETIDSOFNAMES, _abi.GetIDsOfNames)
        self.invoke_operation = _abi.operation(pointer, _abi.SLOT_INVOKE, _abi.Invoke)
        self._release = _abi.operation(pointer, _abi.SLOT_RELEASE, _abi.Release)
        self._iid_null = ctypes.addressof(runtime.iid_null)

    @property
    def pointer(self):
        """The IDispatch pointer (an int), or None once released."""
        return self._pointer

    @property
    def runtime(self):
        return self._runtime

    def release(self):
        """Gives the reference back; later calls raise ValueError."""
        pointer, self._pointer = self._pointer, None
        if pointer:
            self._release(pointer)

    def __del__(self):
        try:
            self.release()
        except Exception:
            pass

    def _live(self):
        if not self._pointer:
            raise ValueError("the object has been released")
        return self._pointer

    def id_of(self, name):
        """The dispatch identifier of a member; KanvoError for an unknown name."""
        key = name.lower()
        found = self._ids.get(key)
        if found is not None:
            return found
        data = name.encode("utf-16-le", "surrogatepass") + b"\0\0"
        text = ctypes.create_string_buffer(data, len(data))
        names = (ctypes.c_void_p * 1)(ctypes.addressof(text))
        dispid = ctypes.c_int32(-1)
        hr = self._getids(self._live(), self._iid_null, ctypes.addressof(names), 1, 0, ctypes.addressof(dispid))
        if hr < 0:
            raise KanvoError(hr, f"{_known(hr)}: {name}")
        self._ids[key] = dispid.value
        return dispid.value

    def call(self, member, *args):
        """Calls a method (name or DISPID) and returns its result (None when
        it has none). Ref arguments receive what the member wrote back."""
        return self.invoke(member, _abi.DISPATCH_METHOD, args)

    def get(self, member):
        """A property's value."""
        return self.invoke(member, _abi.DISPATCH_PROPERTYGET, ())

    def put(self, member, value):
        """Sets a property."""
        self.invoke(member, _abi.DISPATCH_PROPERTYPUT, (value,))

    def invoke(self, member, flags, args):
        """IDispatch::Invoke with the kind of call flags (DISPATCH_...)."""
        dispid = member if isinstance(member, int) else self.id_of(member)
        count = len(args)
        frame = (VARIANT * max(count, 1))()
        inner = (VARIANT * max(count, 1))()
        refs = []
        try:
            # Arguments go last first.
            for position, value in enumerate(args):
                slot = frame[count - 1 - position]
                if isinstance(value, Ref):
                    self._store(inner[position], value.value)
                    slot.vt = _abi.VT_BYREF | _abi.VT_VARIANT
                    slot.byref = ctypes.addressof(inner[position])
                    refs.append((value, inner[position]))
                else:
                    self._store(slot, value)
            params = _abi.DISPPARAMS(ctypes.addressof(frame) if count else None, None, count, 0)
            named = ctypes.c_int32(_abi.DISPID_PROPERTYPUT)
            if flags & _abi.DISPATCH_PROPERTYPUT:
                params.rgdispidNamedArgs = ctypes.addressof(named)
                params.cNamedArgs = 1
            result = VARIANT()
            excepinfo = _abi.EXCEPINFO()
            arg_err = ctypes.c_uint32(0)
            hr = self.invoke_operation(self._live(), dispid, self._iid_null, 0, flags, ctypes.addressof(params),
                                       ctypes.addressof(result), ctypes.addressof(excepinfo),
                                       ctypes.addressof(arg_err))
            if hr < 0:
                raise self.error(hr, excepinfo, count - 1 - arg_err.value)
            for ref, variant in refs:
                ref.value = self._load(variant)
            return self._take(result)
        finally:
            clear = self._runtime.variant_clear
            for position in range(count):
                clear(ctypes.byref(inner[position]))
                if frame[position].vt != _abi.VT_BYREF | _abi.VT_VARIANT:
                    clear(ctypes.byref(frame[position]))

    def error(self, hr, excepinfo, argument):
        """The KanvoError for a failed Invoke; frees the EXCEPINFO's texts."""
        take = self._runtime.take_text
        if hr == _abi.DISP_E_EXCEPTION:
            source = take(excepinfo.bstrSource)
            description = take(excepinfo.bstrDescription)
            take(excepinfo.bstrHelpFile)
            excepinfo.bstrSource = excepinfo.bstrDescription = excepinfo.bstrHelpFile = None
            return KanvoError(excepinfo.scode or hr, description, source)
        if hr in (_abi.DISP_E_TYPEMISMATCH, _abi.DISP_E_OVERFLOW):
            return KanvoError(hr, _known(hr), argument=argument)
        return KanvoError(hr)

    def _store(self, variant, value):
        if value is None:
            variant.vt = _abi.VT_EMPTY
        elif value is True or value is False:
            variant.vt = _abi.VT_BOOL
            variant.boolVal = -1 if value else 0
        elif isinstance(value, int):
            if -0x80000000 <= value <= 0x7FFFFFFF:
                variant.vt = _abi.VT_I4
                variant.lVal = value
            else:
                variant.vt = _abi.VT_R8
                variant.dblVal = float(value)
        elif isinstance(value, float):
            variant.vt = _abi.VT_R8
            variant.dblVal = value
        elif isinstance(value, (str, os.PathLike)):
            text = os.fspath(value)
            if isinstance(text, bytes):
                text = os.fsdecode(text)
            variant.vt = _abi.VT_BSTR
            variant.bstrVal = self._runtime.bstr(text)
        elif isinstance(value, Dispatch):
            raise TypeError("objects are not taken as arguments")
        else:
            raise TypeError(f"cannot pass a {type(value).__name__} to an automation member")

    def _load(self, variant):
        """The Python value of a VARIANT, which keeps what it owns."""
        vt = variant.vt
        if vt in (_abi.VT_EMPTY, _abi.VT_NULL):
            return None
        if vt == _abi.VT_I2:
            return variant.iVal
        if vt in (_abi.VT_I4, _abi.VT_INT, _abi.VT_ERROR):
            return variant.lVal
        if vt == _abi.VT_BSTR:
            return self._runtime.text(variant.bstrVal)
        if vt == _abi.VT_BOOL:
            return variant.boolVal != 0
        if vt in (_abi.VT_R8, _abi.VT_DATE):
            return variant.dblVal
        if vt == _abi.VT_R4:
            return ctypes.c_float.from_buffer(variant, 8).value
        if vt == _abi.VT_UI1:
            return variant.bVal
        if vt in (_abi.VT_I8, _abi.VT_UI8):
            return variant.llVal if vt == _abi.VT_I8 else variant.llVal & 0xFFFFFFFFFFFFFFFF
        raise TypeError(f"a result of variant type {vt} is not supported")

    def _take(self, variant):
        """The Python value of a result; the VARIANT is cleared."""
        try:
            if variant.vt == _abi.VT_DISPATCH:
                pointer, variant.vt = variant.byref, _abi.VT_EMPTY
                return Dispatch(self._runtime, pointer) if pointer else None
            return self._load(variant)
        finally:
            self._runtime.variant_clear(ctypes.byref(variant))
