/*
 * Text speed: the font engine against Cairo (cairo_show_text through cairo-ft
 * with one FreeType face kept for the whole run) and libgd's gdImageStringFT,
 * drawing a 20-character string at 12 to 24 pixels into a 1024 x 768 image.
 * The engine makes a new font for every string, as the component does, and
 * blends its masks into a 32-bit buffer; measuring is timed the same way.
 *
 * Run: build/bin/text_bench [strings per round]
 * Prints microseconds per string (best of five rounds) and the ratios the
 * engine is held to: drawing at least as fast as Cairo's, measuring at least
 * three times faster than Cairo's drawing.
 */
#include "platform/gdi/font/face_resolver.h"
#include "platform/gdi/font/font_engine.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <gd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 5;
const char kText[] = "Kanvo draws text, 20"; // 20 characters
static_assert(sizeof(kText) - 1 == 20);

int sizeOf(int i) { return 12 + i % 13; }
int xOf(int i) { return (i * 37) % 800; }
int yOf(int i) { return (i * 53) % 720; }

// Best of kRounds, in microseconds per call.
double time(int count, const std::function<void(int)>& body)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) body(i);
        std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / count);
    }
    return best;
}

// The blend the graphics layer does: text colour over what is there, by
// coverage (0..255 taken as 0..256), red and blue in one multiply.
void blend(std::vector<uint32_t>& pixels, int x, int y, const font::GlyphMask& m, uint32_t color)
{
    const uint32_t srcRb = color & 0xFF00FF, srcG = color & 0x00FF00;
    for (int32_t j = 0; j < m.height; ++j) {
        uint32_t* row = pixels.data() + size_t(y + m.top + j) * kWidth + x + m.left;
        const uint8_t* cov = m.coverage + size_t(j) * m.pitch;
        for (int32_t i = 0; i < m.width; ++i) {
            // No test for zero coverage: the branch costs more than the
            // arithmetic, which leaves such pixels as they are.
            const uint32_t c = cov[i];
            const uint32_t a = c + (c >> 7);
            const uint32_t d = row[i];
            const uint32_t rb = ((srcRb * a + (d & 0xFF00FF) * (256 - a)) >> 8) & 0xFF00FF;
            const uint32_t g = ((srcG * a + (d & 0x00FF00) * (256 - a)) >> 8) & 0x00FF00;
            row[i] = rb | g;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    auto choice = font::resolveFace("Arial", 400, false);
    if (!choice) {
        std::fprintf(stderr, "no font installed\n");
        return 1;
    }
    const std::string file = choice->file;
    const size_t length = std::strlen(kText);
    const auto* text = reinterpret_cast<const uint8_t*>(kText);

    // The engine: a new font each call, drawn into a 32-bit buffer.
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFF);
    volatile int32_t sink = 0;
    const double engineDraw = time(count, [&](int i) {
        font::FontRequest r;
        r.height = -sizeOf(i);
        r.faceName = "Arial";
        auto f = font::openFont(r);
        const int x = xOf(i), y = yOf(i);
        const font::Bar clip{-x, -y, kWidth - x, kHeight - y};
        f->render(text, length, clip, [&](const font::GlyphMask& m) { blend(pixels, x, y, m, 0x102030); },
                  [&](const font::Bar&) {});
    });
    const double engineRender = time(count, [&](int i) {
        font::FontRequest r;
        r.height = -sizeOf(i);
        r.faceName = "Arial";
        auto f = font::openFont(r);
        const int x = xOf(i), y = yOf(i);
        const font::Bar clip{-x, -y, kWidth - x, kHeight - y};
        f->render(text, length, clip, [&](const font::GlyphMask& m) { sink = sink + m.width; },
                  [&](const font::Bar&) {});
    });
    const double engineMeasure = time(count, [&](int i) {
        font::FontRequest r;
        r.height = -sizeOf(i);
        r.faceName = "Arial";
        auto f = font::openFont(r);
        int32_t cx, cy;
        f->measure(text, length, &cx, &cy);
        sink = sink + cx + cy;
    });

    // Cairo through cairo-ft, the FreeType face made once.
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        return 1;
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.2, 0.1, 0.05);
    cairo_set_font_face(cr, cairoFace);
    const double cairoDraw = time(count, [&](int i) {
        cairo_set_font_size(cr, sizeOf(i));
        cairo_move_to(cr, xOf(i), yOf(i) + sizeOf(i));
        cairo_show_text(cr, kText);
    });
    const double cairoMeasure = time(count, [&](int i) {
        cairo_text_extents_t extents;
        cairo_set_font_size(cr, sizeOf(i));
        cairo_text_extents(cr, kText, &extents);
        sink = sink + int32_t(extents.x_advance);
    });

    // libgd, which keeps its own face cache; sizes in points at its 96 dpi.
    gdImagePtr image = gdImageCreateTrueColor(kWidth, kHeight);
    const int gdColor = gdTrueColor(0x30, 0x20, 0x10);
    std::vector<char> gdFile(file.begin(), file.end());
    gdFile.push_back('\0');
    std::vector<char> gdText(kText, kText + sizeof(kText));
    // A twentieth of the strings: it is two orders of magnitude slower.
    const double gdDraw = time(std::max(1, count / 20), [&](int i) {
        int box[8];
        gdImageStringFT(image, box, gdColor, gdFile.data(), sizeOf(i) * 0.75, 0.0, xOf(i), yOf(i) + sizeOf(i),
                        gdText.data());
    });

    std::printf("%d strings of %zu characters, sizes 12-24 px, best of %d rounds\n\n", count, length, kRounds);
    std::printf("%-44s %10s\n", "what", "us/string");
    std::printf("%-44s %10.2f\n", "engine: openFont + render + blend", engineDraw);
    std::printf("%-44s %10.2f\n", "engine: openFont + render (no blend)", engineRender);
    std::printf("%-44s %10.2f\n", "engine: openFont + measure", engineMeasure);
    std::printf("%-44s %10.2f\n", "cairo: cairo_show_text (cached FT face)", cairoDraw);
    std::printf("%-44s %10.2f\n", "cairo: cairo_text_extents", cairoMeasure);
    std::printf("%-44s %10.2f\n", "libgd: gdImageStringFT", gdDraw);
    std::printf("\n%-44s %10.2f  (goal >= 1)\n", "cairo draw / engine draw", cairoDraw / engineDraw);
    std::printf("%-44s %10.2f  (goal >= 3)\n", "cairo draw / engine measure", cairoDraw / engineMeasure);

    gdImageDestroy(image);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    gdFontCacheShutdown();
    return 0;
}
