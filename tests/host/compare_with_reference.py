#!/usr/bin/env python3
"""Runs the language tables (language/*.cases) under another engine of the
dialect, Wine's cscript, and reports where its output differs from the
table's. That engine has no Response object: a small one is appended to each
script (where it changes no line number), writing through WScript.StdOut.
It prints no error reports either, so for a case that ends in an error only
the output before it is compared. Its headless console takes WScript.Echo
alone, so each piece of output goes as one line, escaped, and is put back
together here; a line without the prelude's mark is the case's own
WScript output, taken as it is.

    python3 tests/host/compare_with_reference.py [CASES_FILE...]

Needs wine; WINEPREFIX defaults to a prefix of its own under /tmp.
"""
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
PRELUDE = r"""
Function Response()
  Set Response = New KanvoReferenceResponse
End Function
Class KanvoReferenceResponse
  Public Sub Write(text)
    If IsNull(text) Then Exit Sub
    Dim s
    s = Replace(Replace(Replace(CStr(text), "\", "\\"), vbCr, "\r"), vbLf, "\n")
    WScript.Echo "@" & s
  End Sub
End Class
"""


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            i += 1
            c = {"n": "\n", "r": "\r", "t": "\t"}.get(text[i], text[i])
        out.append(c)
        i += 1
    return "".join(out)


def load(path):
    cases, current = [], None
    for line in path.read_text().splitlines():
        if line.startswith("== "):
            current = {"file": path.stem, "name": line[3:], "source": "", "expected": None}
            cases.append(current)
        elif current is not None and line.startswith("-->"):
            current["expected"] = unescape(line[4:])
            current = None
        elif current is not None:
            current["source"] += line + "\n"
    return cases


def run(case, folder):
    script = folder / f"{case['file']}_{case['name']}.vbs"
    script.write_text((case["source"] + PRELUDE).replace("\n", "\r\n"))
    env = dict(os.environ, WINEDEBUG="-all")
    env.setdefault("WINEPREFIX", "/tmp/kanvo-reference-wine")
    try:
        done = subprocess.run(["wine", "cscript", "//nologo", script.name], cwd=folder, env=env,
                              capture_output=True, timeout=120)
        lines = done.stdout.decode("utf-8", "replace").split("\r\n")[:-1]
        # A line of the case's own WScript output comes as it is.
        return "".join(unescape(line[1:]) if line.startswith("@") else line + "\r\n" for line in lines)
    except subprocess.TimeoutExpired:
        return "<timeout>"


def main():
    files = [pathlib.Path(p) for p in sys.argv[1:]] or sorted((HERE / "language").glob("*.cases"))
    cases = [c for f in files for c in load(f)]
    agree = 0
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(8) as pool:
        outputs = list(pool.map(lambda c: run(c, pathlib.Path(tmp)), cases))
    for case, got in zip(cases, outputs):
        expected = case["expected"]
        error = re.search(r"\|t\.vbs:\d+:\d+: error -?\d+: .*$", expected)
        wanted = expected[: error.start()] if error else expected
        # A syntax error runs nothing; a run-time error keeps what came before.
        if error and re.search(r"error 1\d\d\d:", expected):
            wanted = ""
        if got == wanted:
            agree += 1
        else:
            print(f"differs: {case['file']}/{case['name']}\n  table:     {expected!r}\n  reference: {got!r}")
    print(f"{agree} of {len(cases)} cases agree with the reference engine")


if __name__ == "__main__":
    main()
