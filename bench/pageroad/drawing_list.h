/*
 * The page-road drawing list (pageroad.list): one call per line in the
 * component's own terms. Readable from C (the libgd runner) and C++.
 */
#ifndef KANVO_BENCH_PAGEROAD_DRAWING_LIST_H
#define KANVO_BENCH_PAGEROAD_DRAWING_LIST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum CallKind { CALL_TEXTMODE, CALL_FILL, CALL_LINE, CALL_RECT, CALL_ELLIPSE, CALL_RRECT, CALL_PIE, CALL_TEXTCOLOR,
                CALL_TEXT };

struct DrawCall {
    enum CallKind kind;
    int32_t n[11];     /* the numbers in the line's order */
    char font[64];     /* text: face name */
    char text[128];    /* text: the string */
};

struct DrawingList {
    int width, height;
    char image[256];   /* the picture to load, relative to the list */
    char save[256];    /* the output name */
    struct DrawCall* calls;
    size_t count;
};

/* libgd doing the same work: load, every call, JPEG at quality 75. */
void gdRunList(const struct DrawingList* list, const char* gifPath, const char* jpegPath);
/* The floor: the GIF decoded and the JPEG written, nothing drawn. */
void gdRunFloor(const char* gifPath, const char* jpegPath);

#ifdef __cplusplus
}
#endif

#endif
