// ImageSource: how a reader feeds rows to the conversion driver.
//
// A record of operation slots and buffers in the style of libjpeg's own
// source managers. A reader embeds it as its first member and extends it with
// its own fields; every reader object and buffer comes from the compression
// object's image pool, so neither the normal end nor the error exit frees
// anything by hand. Readers report problems only through the error manager
// (ERREXIT and friends); an error never returns to the reader.
#pragma once

#include <cstdio>

#include <jpeglib.h>

struct ImageSource {
    // Reads the header from the file's first byte, sets the image geometry
    // and allocates rowBuffer; requests any whole-image array. Runs before
    // jpeg_start_compress.
    void (*beginInput)(j_compress_ptr cinfo, ImageSource* source);
    // Fills the first rows of rowBuffer with the next rows, top first, and
    // returns how many (at least 1). Looked up afresh for every call: a
    // reader may swap it after the first.
    JDIMENSION (*readRows)(j_compress_ptr cinfo, ImageSource* source);
    // Runs after the last row, while the image pool still exists.
    void (*endInput)(j_compress_ptr cinfo, ImageSource* source);
    // Set by the driver before beginInput; the reader never closes it.
    FILE* inputFile;
    JSAMPARRAY rowBuffer;
};

// The largest width or height libjpeg compresses (its JPEG_MAX_DIMENSION,
// which the public headers do not carry).
constexpr JDIMENSION kMaxJpegDimension = 65500;

// Raises libjpeg's own "Maximum supported image dimension" error when a
// non-empty image exceeds what the compressor accepts, and the converter's
// CVT_ERR_TOO_MANY_PIXELS when it has more pixels than the pixel limit
// (KANVO_MAX_PIXELS, the picture loader's setting), so that a tiny file
// cannot make a reader allocate, or the compressor work, for a huge one.
// Readers call it before they request any image memory. Empty images are
// left to the compressor, which names them as such when compression starts.
void refuseOversizedImage(j_compress_ptr cinfo, JDIMENSION width, JDIMENSION height);

// Reads exactly count bytes or raises JERR_INPUT_EOF.
void readInputBytes(j_compress_ptr cinfo, FILE* file, void* destination, size_t count);

// Reads and drops count bytes (the reader never seeks); JERR_INPUT_EOF at the
// end of the file.
void skipInputBytes(j_compress_ptr cinfo, FILE* file, size_t count);
