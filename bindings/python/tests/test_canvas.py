"""kanvo.Canvas and the dispatch layer over the real libkanvo.so."""

import gc
import os
import pathlib
import subprocess
import sys

import pytest

import kanvo
from gif_pixels import read_gif

RED, BLUE, GREEN = kanvo.rgb(255, 0, 0), kanvo.rgb(0, 0, 255), kanvo.rgb(0, 255, 0)


def saved_pixels(canvas, tmp_path, name="out.gif"):
    path = tmp_path / name
    canvas.save(path)
    return read_gif(path)[2]


def test_rgb_is_a_colour_reference():
    assert kanvo.rgb(0x12, 0x34, 0x56) == 0x00563412
    with pytest.raises(ValueError):
        kanvo.rgb(256, 0, 0)


def test_shapes_land_where_the_reference_says(picture, tmp_path):
    with kanvo.Canvas(picture) as canvas:
        background = saved_pixels(canvas, tmp_path, "before.gif")[0][0]
        canvas.rect(10, 10, 20, 20, pen=RED, fill=BLUE)
        canvas.rect(30, 10, 40, 20, pen=RED)  # hollow
        canvas.line(2, 40, 12, 40, color=GREEN)
        px = saved_pixels(canvas, tmp_path)
    # Outline on x1, y1, x2 - 1, y2 - 1; the right and bottom edges are outside.
    assert px[10][10] == px[19][19] == px[10][19] == (255, 0, 0)
    assert px[15][15] == (0, 0, 255)
    assert px[20][20] == px[15][20] == px[20][15] == background
    assert px[15][35] == background and px[10][35] == (255, 0, 0)
    # A line covers its first point, not its last.
    assert px[40][2] == px[40][11] == (0, 255, 0) and px[40][12] == background


def test_flood_fill_repaints_only_the_connected_colour(picture, tmp_path):
    with kanvo.Canvas(picture) as canvas:
        canvas.rect(10, 10, 20, 20, pen=RED, fill=BLUE)
        canvas.flood_fill(15, 15, GREEN, BLUE)
        canvas.flood_fill(2, 2, GREEN, BLUE)  # (2, 2) is not blue: nothing
        px = saved_pixels(canvas, tmp_path)
    assert px[15][15] == px[11][18] == (0, 255, 0)
    assert px[10][10] == (255, 0, 0) and px[2][2] != (0, 255, 0)


def test_text_is_measured_drawn_and_written_back(picture):
    with kanvo.Canvas(picture) as canvas:
        small, large = canvas.text_width("Kanvo", size=12), canvas.text_width("Kanvo", size=24)
        assert 0 < small < large
        assert canvas.text_height("Kanvo", size=24) >= 24
        # Outside Windows-1252: the replacement comes back, as the member writes it.
        assert canvas.text("caf\u00e9 \u20ac \u0283", 2, 2) == "caf\u00e9 \u20ac ?"
        assert canvas.text_width("\u0283") == canvas.text_width("?")
        canvas.clear()
        assert canvas.text_width("Kanvo") == 0


def test_the_later_members(tmp_path):
    with kanvo.Canvas() as canvas:
        assert (canvas.width, canvas.height, canvas.jpeg_quality) == (0, 0, 75)
        canvas.font_weight = 700  # no picture: nothing changes
        assert canvas.font_weight == 0
        canvas.new_image(30, 20, BLUE)
        assert (canvas.width, canvas.height) == (30, 20)
        assert saved_pixels(canvas, tmp_path)[19][29] == (0, 0, 255)
        canvas.font_weight = 700
        canvas.text_back_color = RED
        assert (canvas.font_weight, canvas.text_back_color) == (700, RED)
        canvas.jpeg_quality = 90
        for refused in (lambda: canvas.new_image(0, 5), lambda: setattr(canvas, "jpeg_quality", 101),
                        lambda: setattr(canvas, "font_weight", -1)):
            with pytest.raises(kanvo.KanvoError) as error:
                refused()
            assert error.value.number == 5
        assert (canvas.width, canvas.jpeg_quality, canvas.font_weight) == (30, 90, 700)
        canvas.save(tmp_path / "out.png")
        canvas.save(tmp_path / "out.jpeg")
    assert (tmp_path / "out.png").read_bytes()[:4] == b"\x89PNG"
    assert (tmp_path / "out.jpeg").read_bytes()[:3] == b"\xff\xd8\xff"


def test_the_dispatch_layer_calls_any_member_by_name(picture):
    with kanvo.Canvas(picture) as canvas:
        raw = canvas.dispatch
        assert raw.call("KANVVERSION") == 110
        assert raw.id_of("kanvDrawRect") == 0x60030008
        text, font = kanvo.Ref("a\u0283"), kanvo.Ref("Arial")
        width = raw.call("kanvTextWidth", text, font, 12, 0, 0, 0, 0)
        assert width > 0 and text.value == "a?" and font.value == "Arial"
        raw.put("scratchPath", "/srv/")
        assert raw.get("scratchPath") == "/srv/"
        with pytest.raises(kanvo.KanvoError) as unknown:
            raw.call("kanvNoSuchMember")
        assert unknown.value.hresult == -2147352570  # DISP_E_UNKNOWNNAME


@pytest.mark.parametrize("call, number, argument", [
    (lambda c, d: c.load(d / "missing.gif"), 53, None),
    (lambda c, d: c.load(d / "garbage.gif"), 481, None),
    (lambda c, d: c.text("x", 0, 0, size=-32768), 6, None),
    (lambda c, d: c.line(0, 0, 40000, 0), -2147352566, 2),    # DISP_E_OVERFLOW
    (lambda c, d: c.rect(0, 0, "wide", 0), -2147352571, 2),   # DISP_E_TYPEMISMATCH
])
def test_failures_raise_kanvo_errors(picture, tmp_path, call, number, argument):
    (tmp_path / "garbage.gif").write_bytes(b"GIF89a not really")
    with kanvo.Canvas(picture) as canvas:
        with pytest.raises(kanvo.KanvoError) as failure:
            call(canvas, tmp_path)
        assert failure.value.number == number and failure.value.argument == argument
        if number > 0:
            assert failure.value.source == "Kanvo" and failure.value.description
        # The picture loaded before stays drawable.
        canvas.rect(1, 1, 5, 5, pen=RED, fill=RED)
        assert saved_pixels(canvas, tmp_path)[2][2] == (255, 0, 0)


def test_values_that_are_not_16_bit_ints_are_converted_by_the_member(picture, tmp_path):
    with kanvo.Canvas(picture) as canvas:
        canvas.rect(1.4, 1, "5", 5.6, pen=RED, fill=RED)  # 1, 1, 5, 6
        px = saved_pixels(canvas, tmp_path)
    assert px[5][4] == (255, 0, 0) and px[6][4] != (255, 0, 0) and px[5][5] != (255, 0, 0)


def test_paths_and_a_failed_save(picture, tmp_path, error_dir):
    with kanvo.Canvas(pathlib.Path(picture)) as canvas:
        canvas.save(tmp_path / "out.jpg")
        assert (tmp_path / "out.jpg").read_bytes()[:2] == b"\xff\xd8"
        assert canvas.scratch_path == str(tmp_path) + "/"
        assert list(error_dir.iterdir()) == []
        canvas.save(tmp_path / "no" / "such" / "folder.gif")  # raises nothing
    logs = list(error_dir.iterdir())
    assert len(logs) == 1 and logs[0].read_text().split("\n")[0] == "76"
    assert not (tmp_path / "no").exists()


def test_closing_releases_the_object(picture):
    library = kanvo.load_library().library
    canvas = kanvo.Canvas(picture)
    with canvas:
        assert library.DllCanUnloadNow() == 1  # S_FALSE: an object is alive
    with pytest.raises(ValueError):
        canvas.line(0, 0, 1, 1)
    canvas.close()  # a second close is fine
    gc.collect()
    assert library.DllCanUnloadNow() == 0


def test_the_library_is_found_beside_the_package_and_by_kanvo_library(tmp_path):
    """A copy of the package with libkanvo.so beside it, KANVO_LIBRARY unset,
    then set to another copy, then to a missing file: each run loads the
    library it should, or fails."""
    built = kanvo.load_library().library._name
    package = tmp_path / "site" / "kanvo"
    package.mkdir(parents=True)
    source = pathlib.Path(kanvo.__file__).parent
    for module in source.glob("*.py"):
        (package / module.name).write_text(module.read_text())
    beside = package / "libkanvo.so"
    beside.symlink_to(os.path.realpath(built))
    other = tmp_path / "other" / "libkanvo.so"
    other.parent.mkdir()
    other.symlink_to(os.path.realpath(built))
    probe = ("import kanvo; c = kanvo.Canvas(); assert c.version == 110; "
             "print(kanvo.load_library().library._name)")
    for setting, expected in [(None, beside), (str(other), other)]:
        env = {k: v for k, v in os.environ.items() if k != "KANVO_LIBRARY"}
        if setting:
            env["KANVO_LIBRARY"] = setting
        env["PYTHONPATH"] = str(package.parent)
        run = subprocess.run([sys.executable, "-c", probe], env=env, cwd=tmp_path, capture_output=True, text=True)
        assert run.returncode == 0, run.stderr
        assert run.stdout.strip() == str(expected)
    # A setting that names no library fails, rather than loading another one.
    missing = tmp_path / "missing" / "libkanvo.so"
    env = {k: v for k, v in os.environ.items() if k != "KANVO_LIBRARY"}
    env.update(KANVO_LIBRARY=str(missing), PYTHONPATH=str(package.parent))
    run = subprocess.run([sys.executable, "-c", probe], env=env, cwd=tmp_path, capture_output=True, text=True)
    assert run.returncode != 0 and str(missing) in run.stderr, run.stdout
    with pytest.raises(OSError, match="KANVO_LIBRARY"):
        kanvo.load_library(tmp_path / "none" / "libkanvo.so")


def test_the_chart_example_draws_its_bars(tmp_path):
    example = pathlib.Path(__file__).parent.parent / "examples" / "chart.py"
    output = tmp_path / "chart.gif"
    run = subprocess.run([sys.executable, str(example), str(output)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    width, height, px = read_gif(output)
    assert (width, height) == (320, 200)
    assert px[160][60] == (0x1F, 0x77, 0xB4)  # inside the first bar
