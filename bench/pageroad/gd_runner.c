/*
 * The page road through libgd, the engine of the classic dynamic-page peer:
 * the same calls with libgd's nearest primitives, on a true-colour copy of
 * the logo, saved with gdImageJpeg at quality 75 (libjpeg's default).
 * Colour references 0x00BBGGRR become gd's true colours.
 */
#include <gd.h>
#include <stdio.h>

#include "bench/pageroad/drawing_list.h"

static int gdColor(int32_t colorRef)
{
    return gdTrueColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

static gdImagePtr loadGif(const char* path)
{
    FILE* in = fopen(path, "rb");
    if (!in) return NULL;
    gdImagePtr image = gdImageCreateFromGif(in);
    fclose(in);
    if (image) gdImagePaletteToTrueColor(image);
    return image;
}

static void saveJpeg(gdImagePtr image, const char* path)
{
    FILE* out = fopen(path, "wb");
    if (!out) return;
    gdImageJpeg(image, out, 75);
    fclose(out);
}

static int minInt(int a, int b) { return a < b ? a : b; }
static int absInt(int a) { return a < 0 ? -a : a; }

/* Outline and fill of a box, as the component's shapes have them. */
static void box(gdImagePtr im, const int32_t* n, int pen, int fill, int hollow)
{
    if (!hollow) gdImageFilledRectangle(im, n[0], n[1], n[2] - 1, n[3] - 1, fill);
    gdImageRectangle(im, n[0], n[1], n[2] - 1, n[3] - 1, pen);
}

static void roundBox(gdImagePtr im, const int32_t* n, int pen, int fill, int hollow)
{
    int x1 = n[0], y1 = n[1], x2 = n[2] - 1, y2 = n[3] - 1;
    int rw = minInt(n[4], x2 - x1), rh = minInt(n[5], y2 - y1);
    int rx = rw / 2, ry = rh / 2;
    if (!hollow) {
        gdImageFilledRectangle(im, x1 + rx, y1, x2 - rx, y2, fill);
        gdImageFilledRectangle(im, x1, y1 + ry, x2, y2 - ry, fill);
        gdImageFilledEllipse(im, x1 + rx, y1 + ry, rw, rh, fill);
        gdImageFilledEllipse(im, x2 - rx, y1 + ry, rw, rh, fill);
        gdImageFilledEllipse(im, x1 + rx, y2 - ry, rw, rh, fill);
        gdImageFilledEllipse(im, x2 - rx, y2 - ry, rw, rh, fill);
    }
    gdImageLine(im, x1 + rx, y1, x2 - rx, y1, pen);
    gdImageLine(im, x1 + rx, y2, x2 - rx, y2, pen);
    gdImageLine(im, x1, y1 + ry, x1, y2 - ry, pen);
    gdImageLine(im, x2, y1 + ry, x2, y2 - ry, pen);
    gdImageArc(im, x1 + rx, y1 + ry, rw, rh, 180, 270, pen);
    gdImageArc(im, x2 - rx, y1 + ry, rw, rh, 270, 360, pen);
    gdImageArc(im, x2 - rx, y2 - ry, rw, rh, 0, 90, pen);
    gdImageArc(im, x1 + rx, y2 - ry, rw, rh, 90, 180, pen);
}

#include <math.h>

/* The angle in gd's degrees (clockwise from 3 o'clock, y down) of a ray. */
static int rayAngle(int cx, int cy, int x, int y)
{
    double a = atan2((double)(y - cy), (double)(x - cx)) * 180.0 / 3.14159265358979;
    int d = (int)lround(a);
    return d < 0 ? d + 360 : d;
}

static void pie(gdImagePtr im, const int32_t* n, int pen, int fill, int hollow)
{
    int cx = (n[0] + n[2]) / 2, cy = (n[1] + n[3]) / 2;
    int w = absInt(n[2] - n[0]), h = absInt(n[3] - n[1]);
    /* Counter-clockwise on screen from the first ray to the second is
     * clockwise in gd's angles from the second to the first. */
    int start = rayAngle(cx, cy, n[6], n[7]), end = rayAngle(cx, cy, n[4], n[5]);
    if (end <= start) end += 360;
    if (!hollow) gdImageFilledArc(im, cx, cy, w, h, start, end, fill, gdPie);
    gdImageFilledArc(im, cx, cy, w, h, start, end, pen, gdPie | gdNoFill | gdEdged);
}

void gdRunList(const struct DrawingList* list, const char* gifPath, const char* jpegPath)
{
    gdImagePtr im = loadGif(gifPath);
    if (!im) return;
    for (size_t i = 0; i < list->count; ++i) {
        const struct DrawCall* c = &list->calls[i];
        const int32_t* n = c->n;
        switch (c->kind) {
        case CALL_TEXTMODE:
        case CALL_TEXTCOLOR:
            break;
        case CALL_FILL:
            gdImageFill(im, n[0], n[1], gdColor(n[2]));
            break;
        case CALL_LINE:
            gdImageSetThickness(im, n[4]);
            gdImageLine(im, n[0], n[1], n[2], n[3], gdColor(n[5]));
            gdImageSetThickness(im, 1);
            break;
        case CALL_RECT:
            box(im, n, gdColor(n[4]), gdColor(n[5]), n[6]);
            break;
        case CALL_ELLIPSE: {
            int cx = (n[0] + n[2]) / 2, cy = (n[1] + n[3]) / 2, w = absInt(n[2] - n[0]), h = absInt(n[3] - n[1]);
            if (!n[6]) gdImageFilledEllipse(im, cx, cy, w, h, gdColor(n[5]));
            gdImageEllipse(im, cx, cy, w, h, gdColor(n[4]));
            break;
        }
        case CALL_RRECT:
            roundBox(im, n, gdColor(n[6]), gdColor(n[7]), n[8]);
            break;
        case CALL_PIE:
            pie(im, n, gdColor(n[8]), gdColor(n[9]), n[10]);
            break;
        case CALL_TEXT: {
            int brect[8];
            /* The text colour is the one set last; gd takes it per call.
             * gd sizes text in points at 96 dpi: n[2] pixels of em height
             * are 0.75 n[2] points. */
            int color = gdColor(n[10]);
            gdImageStringFT(im, brect, color, (char*)c->font, 0.75 * n[2], 0.0, n[0], n[1] + n[2], (char*)c->text);
            break;
        }
        }
    }
    saveJpeg(im, jpegPath);
    gdImageDestroy(im);
}

void gdRunFloor(const char* gifPath, const char* jpegPath)
{
    gdImagePtr im = loadGif(gifPath);
    if (!im) return;
    saveJpeg(im, jpegPath);
    gdImageDestroy(im);
}
