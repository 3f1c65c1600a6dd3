"""Compares what the comparison pages gave on Windows with what they gave
on Linux (scripts/windows-pages.sh runs both).

Usage: compare_pages.py DECODER LINUX_SITE WINDOWS_SITE NAME

For each page (SITE/PAGE.vbs, its output in PAGE.vbs.out):
  - it ran to its end on both (its first line "start", its last "done");
  - its printed results are the same, line for line, once each site's own
    folder reads "<site>" (lines starting with "~" are the platform's own
    figures; in the examples that draw text every digit is masked, as their
    HTML holds measured sizes, and their pictures are compared as text);
  - "~ measure LABEL SIZE CHARACTERS WIDTH HEIGHT" is plausible for a font of
    that size: a cell at least SIZE high and at most about twice, a width of
    a quarter to one SIZE a character; for a negative SIZE (a cell height),
    a cell within a pixel of it;
  - "~ cell PICTURE X Y WIDTH HEIGHT INK": text was drawn there (pixels of
    the ink's colour inside the cell).
The pictures in out/: the same names on both; JPEG files byte for byte the
same; GIF and PNG files pixel for pixel, decoded by DECODER (corpus_run's
"load"), but for the pixels pages/wine-differences.txt lists where Wine's
graphics engine is known to differ; a picture with text cells the same size,
and as PNG pixel for pixel the same away from both platforms' cells. The
failed saves' logs (SITE/errors) hold the same error numbers. Prints one line of figures when all
holds; each difference otherwise, with the pixels that differ, and exits 1.
"""
import array
import collections
import difflib
import os
import pathlib
import re
import subprocess
import sys
import tempfile


def kind(path: pathlib.Path) -> str:
    head = path.read_bytes()[:8]
    if head.startswith(b"\xff\xd8"):
        return "jpeg"
    if head.startswith(b"GIF8"):
        return "gif"
    if head.startswith(b"\x89PNG"):
        return "png"
    return "other"


class Picture:
    def __init__(self, data: bytes):
        self.width = int.from_bytes(data[0:4], "little")
        self.height = int.from_bytes(data[4:8], "little")
        self.pixels = array.array("I")
        self.pixels.frombytes(data[8:])

    def at(self, x, y):
        return self.pixels[y * self.width + x]


def decode(decoder: str, paths):
    """Every file through the Linux picture loader, in one run."""
    with tempfile.TemporaryDirectory() as folder:
        listing = pathlib.Path(folder, "list")
        listing.write_text("".join(f"load {p}\n" for p in paths))
        subprocess.run([decoder, str(listing), folder], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        pictures = {}
        for n, path in enumerate(paths, 1):
            px = pathlib.Path(folder, f"{n}.px")
            pictures[path] = Picture(px.read_bytes()) if px.exists() else None
        return pictures


def site_spellings(site: pathlib.Path):
    """The site folder as each host writes it: /x/y and Z:\\x\\y."""
    real = os.path.realpath(site)
    return [real, "Z:" + real.replace("/", "\\")]


def results(page: pathlib.Path, site: pathlib.Path):
    """The page's printed lines, with the site's folder as "<site>"."""
    out = pathlib.Path(str(page) + ".out")
    lines = out.read_text(encoding="utf-8", errors="replace").splitlines() if out.exists() else []
    normal = []
    for line in lines:
        for spelling in site_spellings(site):
            if spelling in line:
                line = line.replace(spelling, "<site>").replace("\\", "/")
        normal.append(line)
    return normal


def differing(a: Picture, b: Picture):
    return {(i % a.width, i // a.width) for i in range(len(a.pixels)) if a.pixels[i] != b.pixels[i]}


def describe(a: Picture, b: Picture, limit=6):
    """Where two pictures of one size differ: how many pixels, their box, a few of them."""
    differ = sorted(differing(a, b), key=lambda point: (point[1], point[0]))
    xs = [x for x, _ in differ]
    ys = [y for _, y in differ]
    shown = ", ".join(f"({x},{y}) {a.at(x, y):06X}/{b.at(x, y):06X}" for x, y in differ[:limit])
    return (f"{len(differ)} of {len(a.pixels)} pixels differ, within x {min(xs)}-{max(xs)}, "
            f"y {min(ys)}-{max(ys)}: {shown} (Linux/Windows, RRGGBB)")


def known_differences():
    """wine-differences.txt: picture name -> the pixels where Wine differs."""
    known = {}
    for line in pathlib.Path(__file__).with_name("pages").joinpath("wine-differences.txt").read_text().splitlines():
        fields = line.split("#")[0].split()
        if fields:
            known[fields[0]] = {tuple(map(int, point.split(","))) for point in fields[1:]}
    return known


def main():
    decoder, linux, windows, name = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]), sys.argv[4]
    known = known_differences()
    faults = []
    accepted = 0
    compared = measures = cells_drawn = 0
    cells = {linux: {}, windows: {}}

    pages = sorted(p.name for p in linux.glob("*.vbs"))
    textual = set()  # the pictures with text in them, by name without its extension
    for page in pages:
        source = (linux / page).read_text()
        mask = page.startswith("example-") and "kanvDrawText" in source
        if mask:
            textual |= {n.split(".")[0] for n in re.findall(r'"out/([^"]+)"', source)}
        expected, got = results(linux / page, linux), results(windows / page, windows)
        for site, lines in ((linux, expected), (windows, got)):
            if not lines or lines[0] != "start" or lines[-1] != "done":
                last = lines[-1] if lines else "nothing"
                faults.append(f"{page}: did not run to its end on {'Linux' if site == linux else name} "
                              f"(last line: {last}; see {site / page}.err)")
            for line in lines:
                fields = line.split()
                if line.startswith("~ cell ") and len(fields) == 8:
                    x, y, w, h, ink = map(int, fields[3:])
                    cells[site].setdefault(fields[2], []).append((x, y, w, h, ink))
        plain = [[re.sub(r"\d", "#", l) if mask else l for l in lines if not l.startswith("~")]
                 for lines in (expected, got)]
        if plain[0] != plain[1]:
            diff = list(difflib.unified_diff(plain[0], plain[1], "linux", name, lineterm="", n=1))
            faults.append(f"{page}: results differ:\n    " + "\n    ".join(diff[2:30]))
        compared += len(plain[1])
        theirs = [l.split() for l in expected if l.startswith("~ measure ")]
        ours = [l.split() for l in got if l.startswith("~ measure ")]
        if [m[:5] for m in theirs] != [m[:5] for m in ours]:
            faults.append(f"{page}: not the same measures as on Linux")
        for m in ours:
            size, chars, width, height = map(int, m[3:7])
            if size > 0:
                plausible = size <= height <= 2 * size + 2 and size * chars / 4 <= width <= size * chars
            elif size < 0:
                plausible = abs(height + size) <= 1 and width > 0
            else:
                plausible = width > 0 and height > 0
            if not plausible:
                faults.append(f"{page}: implausible measure: {' '.join(m[1:])}")
            measures += 1

    out_linux, out_windows = linux / "out", windows / "out"
    names = sorted(p.name for p in out_linux.iterdir())
    others = sorted(p.name for p in out_windows.iterdir())
    if names != others:
        faults.append(f"pictures written differ: only on Linux {sorted(set(names) - set(others))}, "
                      f"only on {name} {sorted(set(others) - set(names))}")
    names = [n for n in names if n in others]
    textual |= set(cells[linux]) | set(cells[windows])
    decoded = [p for n in names for p in (out_linux / n, out_windows / n)
               if kind(p) in ("gif", "png") or p.name.split(".")[0] in textual]
    pictures = decode(decoder, decoded)
    jpegs = lossless = texts = 0
    for n in names:
        a, b = out_linux / n, out_windows / n
        stem = n.split(".")[0]
        if kind(a) != kind(b):
            faults.append(f"out/{n}: a {kind(a)} file on Linux, a {kind(b)} file on {name}")
        elif stem in textual:
            pa, pb = pictures[a], pictures[b]
            if not pa or not pb or (pa.width, pa.height) != (pb.width, pb.height):
                faults.append(f"out/{n}: not the same picture size")
                continue
            texts += 1
            if kind(a) != "png":
                continue  # JPEG's and a quantised GIF's pixels all depend on the text's
            near = [(x, y, w, h) for site in cells for (x, y, w, h, _) in cells[site].get(stem, [])]
            away = [i for i in range(len(pa.pixels))
                    if not any(x - h // 3 <= i % pa.width < x + w + h // 3 and y - 2 <= i // pa.width < y + h + 2
                               for x, y, w, h in near)]
            if any(pa.pixels[i] != pb.pixels[i] for i in away):
                faults.append(f"out/{n}: differs away from the text")
            for site, picture in ((linux, pa), (windows, pb)):
                for x, y, w, h, ink in cells[site].get(stem, []):
                    rgb = ((ink & 0xFF) << 16) | (ink & 0xFF00) | ((ink >> 16) & 0xFF)
                    inside = [picture.at(px, py) for py in range(max(y, 0), min(y + h, picture.height))
                              for px in range(max(x, 0), min(x + w, picture.width))]
                    if sum(1 for p in inside if p == rgb) < min(3, len(inside)):
                        faults.append(f"out/{n}: no text drawn in the cell at ({x},{y}) on "
                                      f"{'Linux' if site == linux else name}")
                    elif site == windows:
                        cells_drawn += 1
        elif kind(a) in ("gif", "png"):
            pa, pb = pictures[a], pictures[b]
            if not pa or not pb:
                faults.append(f"out/{n}: does not load")
            elif (pa.width, pa.height) != (pb.width, pb.height):
                faults.append(f"out/{n}: {pa.width}x{pa.height} on Linux, {pb.width}x{pb.height} on {name}")
            elif pa.pixels == pb.pixels:
                lossless += 1
            elif stem in known and differing(pa, pb) == known[stem]:
                accepted += 1
            else:
                faults.append(f"out/{n}: {describe(pa, pb)}")
        elif a.read_bytes() != b.read_bytes():
            faults.append(f"out/{n}: not byte for byte the same ({a.stat().st_size} and {b.stat().st_size} bytes)")
        elif kind(a) == "jpeg":
            jpegs += 1

    # The failed saves' logs: the same errors (their first lines); the second
    # line, the last library error, is the C library's errno on Linux and the
    # system's error code on Windows.
    logs = [sorted(log.read_text().splitlines()[0] for log in (site / "errors").glob("*.err"))
            for site in (linux, windows)]
    if logs[0] != logs[1]:
        counted = [dict(collections.Counter(numbers)) for numbers in logs]
        faults.append(f"failed saves logged errors {counted[0]} on Linux, {counted[1]} on {name} (number: times)")

    if faults:
        print(f"{name}: the pages differ from Linux:")
        for fault in faults:
            print(f"  {fault}")
        return 1
    print(f"{name}: {len(pages)} pages, {compared} results as on Linux; {jpegs} JPEG files byte for byte and "
          f"{lossless} GIF and PNG files pixel for pixel the same, {accepted} with only Wine's known "
          f"differences (wine-differences.txt); text: {cells_drawn} cells drawn, "
          f"{measures} measures plausible, in {texts} pictures; {len(logs[1])} failed saves logged alike")
    return 0


if __name__ == "__main__":
    sys.exit(main())
