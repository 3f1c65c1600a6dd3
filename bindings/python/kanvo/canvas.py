"""Canvas: one ctlKanvo object with Pythonic methods.

Coordinates are pixels of the loaded picture, origin top left, y down, in
16 bits (-32768 to 32767); colours are colour references 0x00BBGGRR (see
rgb()). Each drawing method is one call of a member of ctlKanvo through
IDispatch::Invoke, with its arguments written into an argument frame built
once per member, so a call costs little more than the member itself.

A Canvas, like the object under it, is used from one thread at a time.
"""

import ctypes
import os
import struct

from . import _abi
from ._abi import VARIANT
from ._dispatch import Dispatch, KanvoError, Ref
from ._library import load_library

DEFAULT_FONT = "Arial"


def rgb(red, green, blue):
    """The colour reference (0x00BBGGRR) of a colour given as 0-255 parts."""
    for part in (red, green, blue):
        if not 0 <= part <= 255:
            raise ValueError(f"colour part {part} is not within 0..255")
    return blue << 16 | green << 8 | red


def create(library=None):
    """A new ctlKanvo object's IDispatch, as a Dispatch. library: the
    Runtime, a path to libkanvo.so, or None to search (see load_library)."""
    runtime = library if isinstance(library, _abi.Runtime) else load_library(library)
    factory = ctypes.c_void_p()
    hr = runtime.library.DllGetClassObject(ctypes.byref(runtime.clsid_ctlkanvo),
                                           ctypes.byref(runtime.iid_iclassfactory), ctypes.byref(factory))
    if hr < 0:
        raise KanvoError(hr, "DllGetClassObject failed")
    try:
        instance = ctypes.c_void_p()
        make = _abi.operation(factory.value, _abi.SLOT_CREATEINSTANCE, _abi.CreateInstance)
        hr = make(factory.value, None, ctypes.addressof(runtime.iid_idispatch), ctypes.addressof(instance))
        if hr < 0:
            raise KanvoError(hr, "CreateInstance failed")
    finally:
        _abi.operation(factory.value, _abi.SLOT_RELEASE, _abi.Release)(factory.value)
    return Dispatch(runtime, instance.value)


# The parameters of each member after its text ones: "h" a 16-bit, "i" a
# 32-bit signed integer, in call order.
_NUMBERS = {
    "kanvDrawLine": "hhhhhi",
    "kanvDrawPie": "hhhhhhhhiih",
    "kanvDrawArc": "hhhhhhhhiih",
    "kanvDrawEllipse": "hhhhiih",
    "kanvDrawRRect": "hhhhhhiih",
    "kanvFloodFill": "hhii",
    "kanvDrawRect": "hhhhiih",
    "kanvTextHeight": "hhhhi",
    "kanvTextWidth": "hhhhi",
    "kanvDrawText": "hhhhhhi",
    "kanvVersion": "",
}
# How many text parameters (outStr, outFont) come first.
_TEXTS = {"kanvTextHeight": 2, "kanvTextWidth": 2, "kanvDrawText": 2}


class _Frame:
    """The arguments of one member, built once. Each argument is a
    reference of the parameter's own type (VT_BYREF | VT_I2, VT_I4 or
    VT_BSTR) to a cell of this frame, so the member reads the cells with no
    conversion, and one pack(cells, 0, value, ...) writes every number, in
    call order, range-checked (struct.error when one does not fit). The
    DISPPARAMS, the result, the EXCEPINFO and Invoke's arguments are built
    here too. The text cells (strings) hold the BSTRs of outStr and outFont,
    which the member replaces."""

    def __init__(self, dispatch, member):
        numbers = _NUMBERS[member]
        texts = _TEXTS.get(member, 0)
        count = texts + len(numbers)
        self.dispatch = dispatch
        self.count = count
        # One 4-byte cell per number, so that every cell is aligned.
        layout = struct.Struct("<" + "".join("h2x" if kind == "h" else "i" for kind in numbers))
        self.pack = layout.pack_into
        self.cells = ctypes.create_string_buffer(layout.size)
        self.strings = (ctypes.c_void_p * max(texts, 1))()
        self.texts = [None, None]  # the str each text cell was made from
        self.variants = (VARIANT * count)()
        cells = ctypes.addressof(self.cells)
        for position in range(count):
            variant = self.variants[count - 1 - position]  # the last argument first
            if position < texts:
                variant.vt = _abi.VT_BYREF | _abi.VT_BSTR
                variant.byref = ctypes.addressof(self.strings) + position * ctypes.sizeof(ctypes.c_void_p)
            else:
                kind = numbers[position - texts]
                variant.vt = _abi.VT_BYREF | (_abi.VT_I2 if kind == "h" else _abi.VT_I4)
                variant.byref = cells + 4 * (position - texts)
        self.params = _abi.DISPPARAMS(ctypes.addressof(self.variants), None, count, 0)
        self.result = VARIANT()
        self.excepinfo = _abi.EXCEPINFO()
        self.arg_err = ctypes.c_uint32(0)
        self.invoke = dispatch.invoke_operation
        self.arguments = (dispatch.pointer, dispatch.id_of(member), ctypes.addressof(dispatch.runtime.iid_null), 0,
                          _abi.DISPATCH_METHOD, ctypes.addressof(self.params), ctypes.addressof(self.result),
                          ctypes.addressof(self.excepinfo), ctypes.addressof(self.arg_err))

    def fail(self, hr):
        raise self.dispatch.error(hr, self.excepinfo, self.count - 1 - self.arg_err.value)

    def store(self, cell, text):
        """Puts a new BSTR of text into a text cell, freeing the one there."""
        runtime = self.dispatch.runtime
        if self.strings[cell]:
            runtime.free_string(self.strings[cell])
            self.strings[cell] = None
        self.texts[cell] = None
        self.strings[cell] = runtime.bstr(text)
        self.texts[cell] = text

    def release(self):
        """Frees the BSTRs in the text cells."""
        for cell in range(len(self.strings)):
            if self.strings[cell]:
                self.dispatch.runtime.free_string(self.strings[cell])
                self.strings[cell] = None
        self.texts = [None, None]


class Canvas:
    """A drawing surface: a ctlKanvo object with one picture loaded into it.

        with Canvas("in.gif") as canvas:
            canvas.line(10, 10, 100, 60, color=rgb(255, 0, 0), width=2)
            canvas.save("out.jpg")

    path: a picture to load (str or os.PathLike), or None. library: a path
    to libkanvo.so, or None to search (KANVO_LIBRARY, beside the package,
    the build tree, the system). The object is released by close(), at the
    end of a with block, or when the Canvas goes."""

    def __init__(self, path=None, *, library=None):
        self._dispatch = None
        self._dispatch = create(library)
        self._runtime = self._dispatch.runtime
        self._frames = {}
        if path is not None:
            self.load(path)

    # -- the object's life --------------------------------------------------

    @property
    def dispatch(self):
        """The raw dispatch layer: any member by name (Dispatch.call)."""
        if self._dispatch is None or self._dispatch.pointer is None:
            raise ValueError("the canvas is closed")
        return self._dispatch

    def close(self):
        """Releases the object; later calls raise ValueError."""
        if self._dispatch is not None:
            for frame in self._frames.values():
                frame.release()
            self._frames.clear()
            self._dispatch.release()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def _frame(self, member):
        frame = self._frames[member] = _Frame(self.dispatch, member)
        return frame

    def _shape(self, member, *args):
        """A member of numbers only, given in call order. A value that does
        not fit its cell (a float, a number out of range) goes the general
        way, where the member converts or refuses it."""
        frame = self._frames.get(member) or self._frame(member)
        try:
            frame.pack(frame.cells, 0, *args)
        except struct.error:
            self.dispatch.call(member, *args)
            return
        hr = frame.invoke(*frame.arguments)
        if hr < 0:
            frame.fail(hr)

    # -- picture ------------------------------------------------------------

    def load(self, path):
        """Loads a picture (BMP, GIF, JPEG, PNG) as the drawing surface,
        replacing the one before. KanvoError 53 when the file is missing,
        481 when it is not a picture Kanvo reads; the earlier picture stays
        then."""
        self.dispatch.call("kanvLoadImage", _path(path))

    def save(self, path):
        """Saves the surface: a name ending in "jpg" or "jpeg" (any case) as
        JPEG (at jpeg_quality), "png" as PNG, every other name as GIF. A
        failed save raises nothing: it writes an error log
        (KANVO_ERROR_DIR), and the file is not made."""
        self.dispatch.call("kanvSaveImage", _path(path))

    def new_image(self, width, height, color=0xFFFFFF):
        """kanvNewImage: a blank picture of width x height pixels in color
        replaces the one loaded, as a load does (text settings back to
        their defaults). KanvoError 5 for a side below 1 or more pixels than
        the limit; the earlier picture stays then."""
        self.dispatch.call("kanvNewImage", width, height, color)

    @property
    def width(self):
        """The picture's width in pixels (kanvWidth); 0 with no picture."""
        return self.dispatch.get("kanvWidth")

    @property
    def height(self):
        """The picture's height in pixels (kanvHeight); 0 with no picture."""
        return self.dispatch.get("kanvHeight")

    @property
    def jpeg_quality(self):
        """The quality of JPEG saves, 1 to 100 (kanvJpegQuality, 75 at
        first); the object's, through every load. KanvoError 5 out of
        range."""
        return self.dispatch.get("kanvJpegQuality")

    @jpeg_quality.setter
    def jpeg_quality(self, value):
        self.dispatch.put("kanvJpegQuality", value)

    def clear(self):
        """Releases the picture (kanvClearBuffer); drawing then does nothing
        until the next load."""
        self.dispatch.call("kanvClearBuffer")

    def copy_bmp(self, in_name="", out_name=""):
        """kanvCopyBMP: whitens the pixels whose x and y are both below 100;
        the names are not used. Drawing does nothing after it until the
        next load; a save still saves."""
        self.dispatch.call("kanvCopyBMP", os.fspath(in_name), os.fspath(out_name))

    @property
    def scratch_path(self):
        """The folder of the last save's output name (the scratchPath property)."""
        return self.dispatch.get("scratchPath")

    @scratch_path.setter
    def scratch_path(self, value):
        self.dispatch.put("scratchPath", os.fspath(value))

    @property
    def version(self):
        """kanvVersion: 110."""
        frame = self._frames.get("kanvVersion") or self._frame("kanvVersion")
        hr = frame.invoke(*frame.arguments)
        if hr < 0:
            frame.fail(hr)
        return frame.result.iVal

    def return_path(self, path):
        """The folder part of a path, separator included ("" when none)."""
        return self.dispatch.call("ReturnPath", os.fspath(path))

    # -- shapes -------------------------------------------------------------

    def line(self, x1, y1, x2, y2, color=0, width=1):
        """A line from (x1, y1) to (x2, y2) with a pen of width pixels;
        the end point itself is not drawn."""
        self._shape("kanvDrawLine", x1, y1, x2, y2, width, color)

    def rect(self, x1, y1, x2, y2, pen=0, fill=None):
        """A rectangle over x1 <= x < x2, y1 <= y < y2: a 1-pixel outline of
        colour pen, the inside filled with fill, or left as it is when fill
        is None."""
        hollow, fill = (-1, 0) if fill is None else (0, fill)
        self._shape("kanvDrawRect", x1, y1, x2, y2, pen, fill, hollow)

    def ellipse(self, x1, y1, x2, y2, pen=0, fill=None):
        """The ellipse inscribed in the box of rect(); fill as there."""
        hollow, fill = (-1, 0) if fill is None else (0, fill)
        self._shape("kanvDrawEllipse", x1, y1, x2, y2, pen, fill, hollow)

    def rrect(self, x1, y1, x2, y2, corner_width, corner_height, pen=0, fill=None):
        """A rectangle with corners rounded by an ellipse of corner_width by
        corner_height pixels; fill as in rect()."""
        hollow, fill = (-1, 0) if fill is None else (0, fill)
        self._shape("kanvDrawRRect", x1, y1, x2, y2, corner_width, corner_height, pen, fill, hollow)

    def pie(self, x1, y1, x2, y2, x3, y3, x4, y4, pen=0, fill=None):
        """The slice of the ellipse in the box (x1, y1)-(x2, y2) between the
        rays from its centre towards (x3, y3) and (x4, y4), counter-clockwise
        from the first; fill as in rect()."""
        self._pie_or_arc("kanvDrawPie", x1, y1, x2, y2, x3, y3, x4, y4, pen, fill)

    def arc(self, x1, y1, x2, y2, x3, y3, x4, y4, pen=0):
        """The outline of the ellipse between the same rays as pie()."""
        self._pie_or_arc("kanvDrawArc", x1, y1, x2, y2, x3, y3, x4, y4, pen, None)

    def _pie_or_arc(self, member, x1, y1, x2, y2, x3, y3, x4, y4, pen, fill):
        hollow, fill = (-1, 0) if fill is None else (0, fill)
        self._shape(member, x1, y1, x2, y2, x3, y3, x4, y4, pen, fill, hollow)

    def flood_fill(self, x, y, fill, replace):
        """Repaints with fill the area around (x, y) of colour replace
        (4-connected); nothing when (x, y) has another colour."""
        self._shape("kanvFloodFill", x, y, fill, replace)

    # -- text ---------------------------------------------------------------

    def set_text_color(self, color):
        """The colour of later text, until the next load (black at a load)."""
        self.dispatch.call("kanvSetTextColor", color)

    def set_text_mode(self, transparent):
        """Transparent text (True) keeps the pixels between the strokes;
        opaque text (False, the default at a load) fills its cell with
        text_back_color."""
        self.dispatch.call("kanvSetTextMode", -1 if transparent else 0)

    @property
    def font_weight(self):
        """The weight text is drawn and measured in (kanvFontWeight): 0 to
        1000, 0 (the face's regular) at a load, 700 bold. Set after the
        load: with no picture a setting changes nothing. KanvoError 5 out
        of range."""
        return self.dispatch.get("kanvFontWeight")

    @font_weight.setter
    def font_weight(self, value):
        self.dispatch.put("kanvFontWeight", value)

    @property
    def text_back_color(self):
        """The cell colour of opaque text (kanvTextBackColor): white at a
        load; set after the load, as font_weight."""
        return self.dispatch.get("kanvTextBackColor")

    @text_back_color.setter
    def text_back_color(self, value):
        self.dispatch.put("kanvTextBackColor", value)

    def text(self, text, x, y, font=DEFAULT_FONT, size=12, italic=False, underline=False, strikeout=False):
        """Draws text with its cell's top left at (x, y), size pixels high
        (the character height; a negative size matches the cell height).
        Returns the text as drawn: characters outside Windows-1252 become
        "?"."""
        return self._text("kanvDrawText", text, font, size, -bool(italic), -bool(underline), -bool(strikeout),
                          x, y, 0)[0]

    def text_width(self, text, font=DEFAULT_FONT, size=12, italic=False, underline=False, strikeout=False):
        """The width in pixels that text() would take; 0 with no picture."""
        return self._text("kanvTextWidth", text, font, size, -bool(italic), -bool(underline), -bool(strikeout),
                          0)[1]

    def text_height(self, text, font=DEFAULT_FONT, size=12, italic=False, underline=False, strikeout=False):
        """The height in pixels that text() would take; 0 with no picture."""
        return self._text("kanvTextHeight", text, font, size, -bool(italic), -bool(underline), -bool(strikeout),
                          0)[1]

    def _text(self, member, text, font, *numbers):
        """(outStr as the member wrote it back, the result) of a text member;
        numbers in call order, params (never read by the member) last."""
        frame = self._frames.get(member) or self._frame(member)
        try:
            frame.pack(frame.cells, 0, *numbers)
        except struct.error:
            drawn = Ref(text)
            result = self.dispatch.call(member, drawn, Ref(font), *numbers)
            return drawn.value, result
        # The text cells keep what the member wrote back, and are used again
        # while the same text and font come: the member writes back the
        # code page's image of a text, which it reads as it read the text.
        if text != frame.texts[0]:
            frame.store(0, text)
        if font != frame.texts[1]:
            frame.store(1, font)
        hr = frame.invoke(*frame.arguments)
        if hr < 0:
            frame.fail(hr)
        # ASCII comes back as it went.
        drawn = text if text.isascii() else self._runtime.text(frame.strings[0])
        return drawn, frame.result.lVal


def _path(path):
    """A file name from a str or os.PathLike (bytes decoded as the system does)."""
    name = os.fspath(path)
    return os.fsdecode(name) if isinstance(name, bytes) else name
