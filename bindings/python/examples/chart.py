#!/usr/bin/python3
"""A bar chart drawn with kanvo.Canvas: bars with their values, labels
measured to sit centred under them, axes and a title, on the 320x200
background of the example pages, saved as GIF or JPEG.

Usage: /usr/bin/python3 bindings/python/examples/chart.py [OUTPUT] (default /tmp/kanvo-chart.gif)
"""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(here))
import kanvo  # noqa: E402
from kanvo import rgb  # noqa: E402

SALES = [("Jan", 42), ("Feb", 55), ("Mar", 31), ("Apr", 68), ("May", 74), ("Jun", 60)]
COLOURS = [rgb(0x1F, 0x77, 0xB4), rgb(0xFF, 0x7F, 0x0E), rgb(0x2C, 0xA0, 0x2C), rgb(0xD6, 0x27, 0x28)]
BLACK, GREY, WHITE = rgb(0, 0, 0), rgb(0x99, 0x99, 0x99), rgb(255, 255, 255)


def draw(canvas, data):
    left, top, right, bottom = 40, 30, 310, 170
    canvas.rect(0, 0, 320, 200, pen=WHITE, fill=WHITE)
    canvas.set_text_mode(transparent=True)
    title = "Sales, first half"
    canvas.text(title, (320 - canvas.text_width(title, size=16)) // 2, 6, size=16)
    peak = max(value for _, value in data)
    slot = (right - left) // len(data)
    for step in range(0, peak + 1, 20):  # grid lines with their values
        y = bottom - step * (bottom - top) // peak
        canvas.line(left, y, right, y, color=GREY)
        label = str(step)
        canvas.text(label, left - 4 - canvas.text_width(label, size=10), y - 6, size=10)
    for i, (name, value) in enumerate(data):
        x = left + i * slot + slot // 5
        width = slot * 3 // 5
        height = value * (bottom - top) // peak
        canvas.rect(x, bottom - height, x + width, bottom, pen=BLACK, fill=COLOURS[i % len(COLOURS)])
        number = str(value)
        canvas.text(number, x + (width - canvas.text_width(number, size=10)) // 2, bottom - height - 13, size=10)
        canvas.text(name, x + (width - canvas.text_width(name, size=11)) // 2, bottom + 4, size=11)
    canvas.line(left, top - 5, left, bottom + 1, color=BLACK)
    canvas.line(left, bottom, right + 1, bottom, color=BLACK)


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else "/tmp/kanvo-chart.gif"
    background = os.path.join(here, "..", "..", "..", "examples", "img", "pie_bg.png")
    with kanvo.Canvas(background) as canvas:
        draw(canvas, SALES)
        canvas.save(output)
    if not os.path.exists(output):
        sys.exit(f"the chart was not saved to {output} (see the log in KANVO_ERROR_DIR)")
    print(output)


if __name__ == "__main__":
    main()
