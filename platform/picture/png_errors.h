/*
 * libpng's error and warning handlers for the PNG decoder and writer: an
 * error jumps back to the caller's setjmp (png_jmpbuf), and neither prints
 * anything.
 */
#ifndef KANVO_PLATFORM_PICTURE_PNG_ERRORS_H
#define KANVO_PLATFORM_PICTURE_PNG_ERRORS_H

#include <png.h>

namespace picture {

[[noreturn]] inline void failPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

inline void ignorePngWarning(png_structp, png_const_charp) {}

} // namespace picture

#endif
