"""Kanvo for Python: draw on pictures with libkanvo.so through ctypes.

    import kanvo
    with kanvo.Canvas("in.gif") as canvas:
        canvas.rect(10, 10, 60, 40, pen=kanvo.rgb(255, 0, 0), fill=kanvo.rgb(0, 0, 255))
        canvas.text("Hello", 12, 14, size=16)
        canvas.save("out.jpg")

Canvas is the Pythonic layer; Dispatch (canvas.dispatch) calls any member
by name with Python values, Ref passes one by reference, and a failing
member raises KanvoError with its number, source and description. The
members are described in docs/reference.md.
"""

from ._abi import Runtime
from ._dispatch import Dispatch, KanvoError, Ref
from ._library import load_library
from .canvas import Canvas, create, rgb

__all__ = ["Canvas", "Dispatch", "KanvoError", "Ref", "Runtime", "create", "load_library", "rgb"]
