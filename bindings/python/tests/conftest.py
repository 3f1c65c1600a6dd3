"""The package from this checkout, over the library of the build tree
(build/lib) unless KANVO_LIBRARY names another."""

import os
import sys

import pytest

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.normpath(os.path.join(here, "..", "..", ".."))
sys.path.insert(0, os.path.join(root, "bindings", "python"))
sys.path.insert(0, here)


@pytest.fixture
def picture():
    """A 64x48 GIF of one colour."""
    return os.path.join(root, "examples", "img", "canvas.gif")


@pytest.fixture
def error_dir(tmp_path, monkeypatch):
    """Where a failed save writes its log, emptied for each test."""
    folder = tmp_path / "logs"
    folder.mkdir()
    monkeypatch.setenv("KANVO_ERROR_DIR", str(folder))
    return folder
