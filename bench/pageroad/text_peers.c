/*
 * The text peers for one string per call: Cairo's cairo_show_text through
 * cairo-ft with the face opened once (as a server keeps it), and libgd's
 * gdImageStringFT, each on an 800x600 true-colour picture, the face the one
 * fontconfig gives for "Arial".
 */
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gd.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "bench/pageroad/text_peers.h"

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int arialFile(char* path, size_t size)
{
    FcPattern* pattern = FcNameParse((const FcChar8*)"Arial");
    FcConfigSubstitute(NULL, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(NULL, pattern, &result);
    FcChar8* file = NULL;
    int found = match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (found) snprintf(path, size, "%s", (const char*)file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

double cairoTextSeconds(const char* text, int calls)
{
    char path[1024];
    FT_Library library;
    FT_Face face;
    if (!arialFile(path, sizeof path) || FT_Init_FreeType(&library)) return -1;
    if (FT_New_Face(library, path, 0, &face)) return -1;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 600);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_set_font_face(cr, fontFace);
    cairo_set_source_rgb(cr, 0.1, 0.2, 0.3);
    double start = now();
    for (int i = 0; i < calls; ++i) {
        cairo_set_font_size(cr, 12 + i % 13);
        cairo_move_to(cr, i % 600, 24 + i % 500);
        cairo_show_text(cr, text);
    }
    cairo_surface_flush(surface);
    double seconds = now() - start;
    cairo_destroy(cr);
    cairo_font_face_destroy(fontFace);
    cairo_surface_destroy(surface);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return seconds / calls;
}

double gdTextSeconds(const char* text, int calls)
{
    gdImagePtr im = gdImageCreateTrueColor(800, 600);
    int color = gdTrueColor(25, 50, 75);
    int brect[8];
    gdFTUseFontConfig(1);
    double start = now();
    for (int i = 0; i < calls; ++i) {
        /* Points at 96 dpi: 0.75 of the pixel size. */
        gdImageStringFT(im, brect, color, "Arial", 0.75 * (12 + i % 13), 0.0, i % 600, 24 + i % 500, (char*)text);
    }
    double seconds = now() - start;
    gdImageDestroy(im);
    return seconds / calls;
}
