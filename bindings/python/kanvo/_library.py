"""Finding and loading libkanvo.so.

The path given to load_library(), else the one in the environment's
KANVO_LIBRARY, is the only one tried: a setting that names no library fails
rather than giving another library. Without either, the search, first match
wins:
  1. libkanvo.so beside the package (in the kanvo folder or the folder
     that holds it);
  2. the build tree of a source checkout (build/lib/libkanvo.so);
  3. the system's search for a shared library (LD_LIBRARY_PATH, the
     linker's cache, the system folders): libkanvo.so.1, then libkanvo.so.
"""

import ctypes
import os
import threading

from ._abi import Runtime

_SONAME = "libkanvo.so.1"
_here = os.path.dirname(os.path.abspath(__file__))
_lock = threading.Lock()
_loaded = {}


def candidates():
    """The places searched without a setting, in order (file paths)."""
    places = []
    places.append(os.path.join(_here, "libkanvo.so"))
    places.append(os.path.join(os.path.dirname(_here), "libkanvo.so"))
    places.append(os.path.normpath(os.path.join(_here, "..", "..", "..", "build", "lib", "libkanvo.so")))
    return places


def load_library(path=None):
    """The Runtime over libkanvo.so, loaded once per path.

    path: a str or os.PathLike naming the library; None searches.
    Raises OSError naming every place tried when none loads."""
    setting = os.environ.get("KANVO_LIBRARY")
    if path is not None:
        tries = [os.fspath(path)]
    elif setting:
        tries = [setting]
    else:
        tries = [p for p in candidates() if os.path.exists(p)] + [_SONAME, "libkanvo.so"]
    failures = []
    with _lock:
        for name in tries:
            key = os.path.realpath(name) if os.sep in name else name
            if key in _loaded:
                return _loaded[key]
            try:
                library = ctypes.CDLL(name)
            except OSError as error:
                failures.append(f"{name}: {error}")
                continue
            runtime = Runtime(library)
            _loaded[key] = runtime
            return runtime
    where = "; ".join(failures) if failures else "nothing to try"
    raise OSError(f"cannot load libkanvo.so (set KANVO_LIBRARY to its path): {where}")
