/*
 * The 2-D graphics interface that the component draws with: the functions of
 * the classic Windows graphics and windowing libraries that Kanvo calls, with
 * their names, argument lists and C linkage, implemented here over our own
 * 32-bit bitmaps. Handles are 32-bit values from one thread-safe handle table
 * (type and reuse counter inside each handle); a stale, foreign or wrong-type
 * handle makes a call fail and set the thread's last error.
 *
 * Beyond the classic calls, CreateSurfaceBitmap (and its unfilled form) and
 * GetSurfacePixels let the picture layer make a bitmap of a given size and
 * reach its pixels.
 */
#ifndef KANVO_PLATFORM_GDI_H
#define KANVO_PLATFORM_GDI_H

#include <stdint.h>

#ifdef _WIN32
/* On Windows the classic calls, their types and constants are the system's
 * own (gdi32, user32); Kanvo adds only the surface calls below, over a DIB
 * section (platform/windows/surface.cpp). */
#include <windows.h>
#ifdef __cplusplus
extern "C" {
#endif
#else
#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
typedef uint32_t COLORREF; /* 0x00BBGGRR; the high byte selects palette forms */
typedef uint32_t HGDIOBJ;
typedef uint32_t HDC;
typedef uint32_t HPEN;
typedef uint32_t HBRUSH;
typedef uint32_t HBITMAP;
typedef uint32_t HFONT;
typedef uint32_t HWND;

typedef struct POINT { int32_t x; int32_t y; } POINT;
typedef struct SIZE { int32_t cx; int32_t cy; } SIZE;

/* Pen styles, stock objects, background modes, raster operations, fills. */
#define PS_SOLID 0
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define TRANSPARENT 1
#define OPAQUE 2
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define PATCOPY 0x00F00021u
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1
#define FW_DONTCARE 0
#define ANSI_CHARSET 0u
#define OUT_DEFAULT_PRECIS 0u
#define CLIP_DEFAULT_PRECIS 0u
#define PROOF_QUALITY 2u
#define DEFAULT_PITCH 0u
#define FF_DONTCARE 0u
#define CLR_INVALID 0xFFFFFFFFu
#define HGDI_ERROR 0xFFFFFFFFu

/* Last-error codes the stand-in sets. */
#define ERROR_SUCCESS 0u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_BUSY 170u

uint32_t GetLastError(void);
void SetLastError(uint32_t code);

/* user32 */
HWND GetDesktopWindow(void);
HDC GetDC(HWND window);
int32_t ReleaseDC(HWND window, HDC dc);

/* gdi32: contexts and objects */
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int32_t index);
HPEN CreatePen(int32_t style, int32_t width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontA(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                  uint32_t italic, uint32_t underline, uint32_t strikeOut, uint32_t charSet,
                  uint32_t outPrecision, uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily,
                  const char* faceName);

/* gdi32: drawing */
BOOL MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous);
BOOL LineTo(HDC dc, int32_t x, int32_t y);
BOOL Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
BOOL Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
BOOL RoundRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height);
BOOL Pie(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xr1, int32_t yr1, int32_t xr2,
         int32_t yr2);
BOOL Arc(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xr1, int32_t yr1, int32_t xr2,
         int32_t yr2);
BOOL ExtFloodFill(HDC dc, int32_t x, int32_t y, COLORREF color, uint32_t type);
BOOL PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);

/* gdi32: text */
int32_t SetBkMode(HDC dc, int32_t mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
BOOL GetTextExtentPointA(HDC dc, const char* text, int32_t count, SIZE* size);
BOOL TextOutA(HDC dc, int32_t x, int32_t y, const char* text, int32_t count);

#endif /* not _WIN32 */

/* Surfaces: a 32-bit top-down bitmap. Each pixel is 0x00RRGGBB in a uint32_t
 * (blue in the lowest byte, as a 32-bit DIB holds it). */
typedef struct SurfacePixels {
    int32_t width;
    int32_t height;
    int32_t strideBytes;
    uint32_t* pixels;
} SurfacePixels;
/* A new bitmap of width x height (both >= 1), all white; 0 on failure. */
HBITMAP CreateSurfaceBitmap(int32_t width, int32_t height);
/* The same bitmap with its pixels left undefined, for a caller that writes
 * every pixel before anything reads one (the picture loader decodes straight
 * into it): a large picture is then written once, not filled first. */
HBITMAP CreateSurfaceBitmapUnfilled(int32_t width, int32_t height);
BOOL GetSurfacePixels(HBITMAP bitmap, SurfacePixels* out);

#ifdef __cplusplus
}
#endif

#endif
