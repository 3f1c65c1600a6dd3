#!/usr/bin/python3
"""The Python binding's cost per call against a direct C call.

Runs build/bin/binding_bench (the members through IDispatch::Invoke from
C) and the same members through kanvo.Canvas, on the same picture, and
prints per member the best time per call of each, in microseconds, and the
binding's cost on top.

Usage: /usr/bin/python3 bench/binding/binding_bench.py [BUILD_DIR] [CALLS]
"""

import os
import subprocess
import sys
import timeit

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
calls = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
os.environ.setdefault("KANVO_LIBRARY", os.path.join(build, "lib", "libkanvo.so"))
sys.path.insert(0, os.path.join(root, "bindings", "python"))
import kanvo  # noqa: E402

picture = os.path.join(root, "samples", "sample.bmp")
floor = {}
output = subprocess.run([os.path.join(build, "bin", "binding_bench"), picture, str(calls)], check=True,
                        capture_output=True, text=True).stdout
for row in output.split("\n"):
    if row:
        name, nanoseconds = row.split()
        floor[name] = float(nanoseconds) / 1000

canvas = kanvo.Canvas(picture)
dispatch = canvas.dispatch
cases = [
    ("kanvDrawLine", "canvas.line(1, 1, 5, 5, 255, 1)", lambda: canvas.line(1, 1, 5, 5, 255, 1)),
    ("kanvDrawRect", "canvas.rect(1, 1, 5, 5, 255, 0)", lambda: canvas.rect(1, 1, 5, 5, 255, 0)),
    ("kanvTextWidth", 'canvas.text_width("Hello")', lambda: canvas.text_width("Hello")),
    ("kanvVersion", "canvas.version", lambda: canvas.version),
    ("kanvDrawLine", 'dispatch.call("kanvDrawLine", ...)', lambda: dispatch.call("kanvDrawLine", 1, 1, 5, 5, 1, 255)),
]
print("| Member | Python call | C through Invoke (µs) | Python (µs) | binding's cost (µs) |")
print("|---|---|---|---|---|")
for member, text, call in cases:
    number = calls if "dispatch" not in text else calls // 10
    best = min(timeit.repeat(call, number=number, repeat=7)) / number * 1e6
    print(f"| {member} | `{text}` | {floor[member]:.2f} | {best:.2f} | {best - floor[member]:.2f} |")
canvas.close()
