/*
 * Shape drawing per call on a 1024x768 surface: Kanvo's graphics calls beside
 * libgd and Cairo (anti-aliasing off) doing the same work, and a floor: a
 * plain loop writing exactly the pixels Kanvo wrote (recorded once as runs of
 * one colour). Prints one table; times are the best of several rounds, in
 * nanoseconds per call.
 *
 * Kanvo's column times the drawing call with its pen and brush selected (as
 * libgd and Cairo have their colours set); "Kanvo+objects" adds what the
 * component does around each call: make the pen and brush, select them,
 * select the old ones back and delete them.
 *
 *   shapes_bench [rounds]
 */
#include "platform/gdi/gdi.h"

#include <cairo.h>
#include <gd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr COLORREF kPenRef = 0x000000FF, kBrushRef = 0x00FF0000; // red pen, blue brush
constexpr uint32_t kPenPixel = 0xFF0000, kBrushPixel = 0x0000FF;

struct Instance {
    int x1, y1, x2, y2;
};

struct Run {
    int y, x0, x1; // x0 <= x < x1
    uint32_t pixel;
};

volatile uint32_t sink; // keeps the floor's stores observable

double bestNanosPerCall(int rounds, int calls, const std::function<void(int)>& draw)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) draw(i);
        auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count() / calls);
    }
    return best;
}

// The 1024x768 surface in Kanvo's graphics, with a pen and brush selected.
struct KanvoCanvas {
    HDC dc;
    HBITMAP bitmap;
    SurfacePixels px;
    HGDIOBJ oldBitmap, oldPen, oldBrush;
    KanvoCanvas(int penWidth)
    {
        HDC screen = GetDC(GetDesktopWindow());
        dc = CreateCompatibleDC(screen);
        ReleaseDC(GetDesktopWindow(), screen);
        bitmap = CreateSurfaceBitmap(kWidth, kHeight);
        GetSurfacePixels(bitmap, &px);
        oldBitmap = SelectObject(dc, bitmap);
        oldPen = SelectObject(dc, CreatePen(PS_INSIDEFRAME, penWidth, kPenRef));
        oldBrush = SelectObject(dc, CreateSolidBrush(kBrushRef));
    }
    ~KanvoCanvas()
    {
        DeleteObject(SelectObject(dc, oldPen));
        DeleteObject(SelectObject(dc, oldBrush));
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    uint32_t* row(int y) { return px.pixels + size_t(y) * size_t(kWidth); }
    void fill(uint32_t p) { std::fill(px.pixels, px.pixels + size_t(kWidth) * kHeight, p); }
};

// Runs of pixels that differ from the background after draw.
std::vector<Run> recordRuns(KanvoCanvas& c, uint32_t background, const std::function<void()>& draw)
{
    c.fill(background);
    draw();
    std::vector<Run> runs;
    for (int y = 0; y < kHeight; ++y) {
        const uint32_t* row = c.row(y);
        for (int x = 0; x < kWidth;) {
            if (row[x] == background) {
                ++x;
                continue;
            }
            int start = x;
            while (x < kWidth && row[x] == row[start]) ++x;
            runs.push_back({y, start, x, row[start]});
        }
    }
    return runs;
}

// The compiler is asked to vectorise this loop (as it does at -O3), so the
// floor is what a plain loop can do at its best.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O3")))
#endif
void floorWrite(uint32_t* pixels, const std::vector<Run>& runs)
{
    for (const Run& r : runs) {
        uint32_t* __restrict row = pixels + size_t(r.y) * kWidth;
        const uint32_t pixel = r.pixel;
        const int x0 = r.x0, x1 = r.x1;
        for (int x = x0; x < x1; ++x) row[x] = pixel;
    }
}

struct Row {
    std::string name;
    double kanvo, kanvoObjects, gd, cairo, floor;
};

void printTable(const std::vector<Row>& rows)
{
    std::printf("%-34s %10s %14s %10s %10s %10s %12s %12s\n", "ns per call (1024x768)", "Kanvo", "Kanvo+objects",
                "libgd", "Cairo", "floor", "Kanvo/floor", "best peer/K");
    for (const Row& r : rows) {
        char cairo[32] = "n/a";
        if (r.cairo > 0) std::snprintf(cairo, sizeof cairo, "%.0f", r.cairo);
        const double bestPeer = r.cairo > 0 ? std::min(r.gd, r.cairo) : r.gd;
        std::printf("%-34s %10.0f %14.0f %10.0f %10s %10.0f %12.2f %12.2f\n", r.name.c_str(), r.kanvo,
                    r.kanvoObjects, r.gd, cairo, r.floor, r.kanvo / r.floor, bestPeer / r.kanvo);
    }
}

std::vector<Instance> lineInstances()
{
    std::vector<Instance> out;
    for (int k = 0; k < 16; ++k) {
        const double angle = (22.5 * k + 10.0) * M_PI / 180.0;
        const int cx = 362 + (k * 37) % 300, cy = 234 + (k * 53) % 300;
        const int dx = int(std::lround(150 * std::cos(angle))), dy = int(std::lround(150 * std::sin(angle)));
        out.push_back({cx - dx, cy - dy, cx + dx, cy + dy});
    }
    return out;
}

std::vector<Instance> boxInstances(int size)
{
    std::vector<Instance> out;
    for (int k = 0; k < 16; ++k) {
        const int x = 20 + (k * 131) % (kWidth - size - 40), y = 20 + (k * 97) % (kHeight - size - 40);
        out.push_back({x, y, x + size, y + size});
    }
    return out;
}

Row benchLines(int rounds, int width)
{
    const std::vector<Instance> lines = lineInstances();
    const int n = int(lines.size());
    const int calls = 20000;
    Row row{"line 300 px, width " + std::to_string(width), 0, 0, 0, 0, 0};
    KanvoCanvas k(width);
    auto kanvoLine = [&](int i) {
        const Instance& l = lines[size_t(i % n)];
        MoveToEx(k.dc, l.x1, l.y1, nullptr);
        LineTo(k.dc, l.x2, l.y2);
    };
    row.kanvo = bestNanosPerCall(rounds, calls, kanvoLine);
    row.kanvoObjects = bestNanosPerCall(rounds, calls, [&](int i) {
        const Instance& l = lines[size_t(i % n)];
        MoveToEx(k.dc, l.x1, l.y1, nullptr);
        HPEN pen = CreatePen(PS_INSIDEFRAME, width, kPenRef);
        HGDIOBJ old = SelectObject(k.dc, pen);
        LineTo(k.dc, l.x2, l.y2);
        SelectObject(k.dc, old);
        DeleteObject(pen);
    });
    std::vector<std::vector<Run>> runs;
    for (const Instance& l : lines)
        runs.push_back(recordRuns(k, 0xFFFFFF, [&] {
            MoveToEx(k.dc, l.x1, l.y1, nullptr);
            LineTo(k.dc, l.x2, l.y2);
        }));
    row.floor = bestNanosPerCall(rounds, calls, [&](int i) { floorWrite(k.px.pixels, runs[size_t(i % n)]); });

    gdImagePtr im = gdImageCreateTrueColor(kWidth, kHeight);
    const int red = gdTrueColor(255, 0, 0);
    row.gd = bestNanosPerCall(rounds, calls, [&](int i) {
        const Instance& l = lines[size_t(i % n)];
        gdImageSetThickness(im, width);
        gdImageLine(im, l.x1, l.y1, l.x2, l.y2, red);
    });
    gdImageDestroy(im);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    row.cairo = bestNanosPerCall(rounds, calls, [&](int i) {
        const Instance& l = lines[size_t(i % n)];
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_set_line_width(cr, width);
        cairo_move_to(cr, l.x1 + 0.5, l.y1 + 0.5);
        cairo_line_to(cr, l.x2 + 0.5, l.y2 + 0.5);
        cairo_stroke(cr);
    });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    sink = k.px.pixels[0];
    return row;
}

// Filled shape with a 1-pixel outline: ellipses or rectangles.
Row benchFilled(int rounds, bool ellipse, int size, int calls)
{
    const std::vector<Instance> boxes = boxInstances(size);
    const int n = int(boxes.size());
    Row row{std::string(ellipse ? "filled ellipse " : "filled rectangle ") + std::to_string(size) + "x" +
                std::to_string(size) + " + outline",
            0, 0, 0, 0, 0};
    KanvoCanvas k(1);
    auto kanvoDraw = [&](HDC dc, const Instance& b) {
        if (ellipse)
            Ellipse(dc, b.x1, b.y1, b.x2, b.y2);
        else
            Rectangle(dc, b.x1, b.y1, b.x2, b.y2);
    };
    row.kanvo = bestNanosPerCall(rounds, calls, [&](int i) { kanvoDraw(k.dc, boxes[size_t(i % n)]); });
    row.kanvoObjects = bestNanosPerCall(rounds, calls, [&](int i) {
        HPEN pen = CreatePen(PS_INSIDEFRAME, 1, kPenRef);
        HGDIOBJ oldPen = SelectObject(k.dc, pen);
        HBRUSH brush = CreateSolidBrush(kBrushRef);
        HGDIOBJ oldBrush = SelectObject(k.dc, brush);
        kanvoDraw(k.dc, boxes[size_t(i % n)]);
        SelectObject(k.dc, oldPen);
        SelectObject(k.dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    });
    std::vector<std::vector<Run>> runs;
    for (const Instance& b : boxes) runs.push_back(recordRuns(k, 0xFFFFFF, [&] { kanvoDraw(k.dc, b); }));
    row.floor = bestNanosPerCall(rounds, calls, [&](int i) { floorWrite(k.px.pixels, runs[size_t(i % n)]); });

    gdImagePtr im = gdImageCreateTrueColor(kWidth, kHeight);
    const int red = gdTrueColor(255, 0, 0), blue = gdTrueColor(0, 0, 255);
    row.gd = bestNanosPerCall(rounds, calls, [&](int i) {
        const Instance& b = boxes[size_t(i % n)];
        gdImageSetThickness(im, 1);
        if (ellipse) {
            const int cx = (b.x1 + b.x2) / 2, cy = (b.y1 + b.y2) / 2;
            gdImageFilledEllipse(im, cx, cy, size, size, blue);
            gdImageEllipse(im, cx, cy, size, size, red);
        } else {
            gdImageFilledRectangle(im, b.x1, b.y1, b.x2 - 1, b.y2 - 1, blue);
            gdImageRectangle(im, b.x1, b.y1, b.x2 - 1, b.y2 - 1, red);
        }
    });
    gdImageDestroy(im);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    row.cairo = bestNanosPerCall(rounds, calls, [&](int i) {
        const Instance& b = boxes[size_t(i % n)];
        if (ellipse) {
            cairo_save(cr);
            cairo_translate(cr, (b.x1 + b.x2) / 2.0, (b.y1 + b.y2) / 2.0);
            cairo_scale(cr, (size - 1) / 2.0, (size - 1) / 2.0);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
        } else {
            cairo_rectangle(cr, b.x1 + 0.5, b.y1 + 0.5, size - 1, size - 1);
        }
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    sink = k.px.pixels[0];
    return row;
}

// A 1000x700 region of one colour inside a border of another; each call
// fills it with the other of two colours, so every call has the whole
// region to do. Cairo has no flood fill.
Row benchFlood(int rounds)
{
    const int calls = 400;
    const int x0 = 12, y0 = 34, x1 = 1012, y1 = 734; // region x0 <= x < x1
    Row row{"flood fill 1000x700 region", 0, 0, 0, -1, 0};
    KanvoCanvas k(1);
    auto prepare = [&] {
        k.fill(0x000000);
        for (int y = y0; y < y1; ++y) std::fill(k.row(y) + x0, k.row(y) + x1, 0xFFFFFF);
    };
    HBRUSH white = CreateSolidBrush(0x00FFFFFF), blue = CreateSolidBrush(kBrushRef);
    HGDIOBJ old = SelectObject(k.dc, blue);
    auto kanvoFill = [&](int i) {
        SelectObject(k.dc, i % 2 ? white : blue);
        ExtFloodFill(k.dc, 500, 400, i % 2 ? kBrushRef : 0x00FFFFFF, FLOODFILLSURFACE);
    };
    prepare();
    row.kanvo = bestNanosPerCall(rounds, calls, kanvoFill);
    prepare();
    row.kanvoObjects = bestNanosPerCall(rounds, calls, [&](int i) {
        HBRUSH brush = CreateSolidBrush(i % 2 ? 0x00FFFFFF : kBrushRef);
        HGDIOBJ previous = SelectObject(k.dc, brush);
        ExtFloodFill(k.dc, 500, 400, i % 2 ? kBrushRef : 0x00FFFFFF, FLOODFILLSURFACE);
        SelectObject(k.dc, previous);
        DeleteObject(brush);
    });
    SelectObject(k.dc, old);
    DeleteObject(white);
    DeleteObject(blue);
    std::vector<Run> toBlue, toWhite;
    for (int y = y0; y < y1; ++y) {
        toBlue.push_back({y, x0, x1, kBrushPixel});
        toWhite.push_back({y, x0, x1, 0xFFFFFF});
    }
    row.floor = bestNanosPerCall(rounds, calls, [&](int i) { floorWrite(k.px.pixels, i % 2 ? toWhite : toBlue); });

    gdImagePtr im = gdImageCreateTrueColor(kWidth, kHeight);
    const int gdWhite = gdTrueColor(255, 255, 255), gdBlue = gdTrueColor(0, 0, 255);
    gdImageFilledRectangle(im, 0, 0, kWidth - 1, kHeight - 1, gdTrueColor(0, 0, 0));
    gdImageFilledRectangle(im, x0, y0, x1 - 1, y1 - 1, gdWhite);
    row.gd = bestNanosPerCall(rounds, calls, [&](int i) { gdImageFill(im, 500, 400, i % 2 ? gdWhite : gdBlue); });
    gdImageDestroy(im);
    sink = k.px.pixels[0];
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<Row> rows;
    rows.push_back(benchLines(rounds, 1));
    rows.push_back(benchLines(rounds, 5));
    rows.push_back(benchFilled(rounds, true, 100, 20000));
    rows.push_back(benchFilled(rounds, false, 200, 5000));
    rows.push_back(benchFlood(rounds));
    printTable(rows);
    return 0;
}
