"""Turns an example page (.asp, or a .vbs written for the page host) into a
plain script that both kanvo run and Windows' cscript run, mechanically:

  - <!-- #include file="..." --> is replaced by the file, nested;
  - <%@ ... %> goes, and so does Option Explicit (the script starts with
    the shared host helpers, and it must be first);
  - text outside <% %> becomes PageWrite "...", <%= e %> PageWrite (e);
  - Server.CreateObject( becomes CreateObject(, Server.MapPath( Site(,
    Server.HTMLEncode( PageEncode(, Response.Write PageWrite,
    Request.QueryString("name") "" (every page has its defaults);
  - a trailing PageEnd writes what is left of the last line;
  - what Wine's script engine cannot take, in its equivalents: a class's
    "Private a, b" (a syntax error there) as one declaration a line,
    "Dim a()" that ReDim then sizes (which crashes it) as "Dim a", and Join
    (which it lacks: error 445) as PageJoin.

Usage: asp_to_vbs.py PAGE OUTPUT (the host helpers are put in front by the
caller).
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'<!--\s*#include\s+file\s*=\s*"([^"]+)"\s*-->', re.I)
SUBSTITUTIONS = [
    (re.compile(r'\bServer\.CreateObject\(', re.I), 'CreateObject('),
    (re.compile(r'\bServer\.MapPath\(', re.I), 'Site('),
    (re.compile(r'\bServer\.HTMLEncode\(', re.I), 'PageEncode('),
    (re.compile(r'\bResponse\.Write\b', re.I), 'PageWrite'),
    (re.compile(r'\bRequest\.QueryString\("[^"]*"\)', re.I), '""'),
    (re.compile(r'^\s*Option\s+Explicit\s*$', re.I | re.M), ''),
    (re.compile(r'^(\s*)(Private|Public)\s+(\w+(?:\s*,\s*\w+)+)\s*$', re.I | re.M),
     lambda m: "\n".join(f"{m.group(1)}{m.group(2)} {name.strip()}" for name in m.group(3).split(","))),
    (re.compile(r'^(\s*Dim\s+.*?)\b(\w+)\(\)', re.I | re.M), r'\1\2'),
    (re.compile(r'\bJoin\(', re.I), 'PageJoin('),
]

ENCODE = '''
Function PageEncode(text)
    PageEncode = Replace(Replace(Replace(Replace(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;"), """", "&quot;")
End Function

Function PageJoin(items, separator)
    Dim i
    PageJoin = ""
    For i = LBound(items) To UBound(items)
        If i > LBound(items) Then PageJoin = PageJoin & separator
        PageJoin = PageJoin & items(i)
    Next
End Function
'''


def expand(path: pathlib.Path, seen=()) -> str:
    if path in seen:
        raise SystemExit(f"{path}: includes itself")
    text = path.read_text(encoding="utf-8")
    return INCLUDE.sub(lambda m: expand(path.parent / m.group(1), seen + (path,)), text)


def literal(text: str) -> str:
    pieces = text.replace("\r\n", "\n").split("\n")
    quoted = ['"' + p.replace('"', '""') + '"' for p in pieces]
    return "PageWrite " + " & vbLf & ".join(quoted) + "\n"


def code(text: str) -> str:
    for pattern, replacement in SUBSTITUTIONS:
        text = pattern.sub(replacement, text)
    return text + "\n"


def convert(path: pathlib.Path) -> str:
    text = expand(path)
    if path.suffix.lower() != ".asp":
        return code(text) + ENCODE + "PageEnd\n"
    text = re.sub(r'<%@.*?%>\r?\n?', '', text, flags=re.S)
    out = []
    position = 0
    for block in re.finditer(r'<%(=?)(.*?)%>', text, flags=re.S):
        if block.start() > position:
            out.append(literal(text[position:block.start()]))
        if block.group(1):
            out.append("PageWrite (" + code(block.group(2)).strip() + ")\n")
        else:
            out.append(code(block.group(2)))
        position = block.end()
    if position < len(text):
        out.append(literal(text[position:]))
    return "".join(out) + ENCODE + "PageEnd\n"


if __name__ == "__main__":
    pathlib.Path(sys.argv[2]).write_text(convert(pathlib.Path(sys.argv[1])), encoding="utf-8")
