// The converter's own message codes, which extend libjpeg's, and the error
// manager that carries a failed conversion back to the driver.
//
// Codes 1000 to 1032 are looked up in converterMessageTable by libjpeg's
// standard format_message once the table is installed. Several texts are
// raised by nothing; they keep their places so every other code keeps its
// number.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

enum ConverterMessageCode {
    CVT_FIRST_CODE = 1000,
    CVT_ERR_BMP_COLORMAP,
    CVT_ERR_BMP_DEPTH,
    CVT_ERR_BMP_HEADER,
    CVT_ERR_BMP_PLANES,
    CVT_ERR_BMP_OUT_COLORSPACE,
    CVT_ERR_BMP_COMPRESSED,
    CVT_ERR_BMP_SIGNATURE,
    CVT_TRC_BMP_24,
    CVT_TRC_BMP_8,
    CVT_TRC_BMP_OS2_24,
    CVT_TRC_BMP_OS2_8,
    CVT_ERR_GIF_OUT_CONFUSED,
    CVT_ERR_GIF_CODESIZE,
    CVT_ERR_GIF_OUT_COLORSPACE,
    CVT_ERR_GIF_NO_IMAGE,
    CVT_ERR_GIF_SIGNATURE,
    CVT_TRC_GIF_IMAGE,
    CVT_TRC_GIF_VERSION,
    CVT_TRC_GIF_EXTENSION,
    CVT_TRC_GIF_NONSQUARE,
    CVT_WRN_GIF_CORRUPT,
    CVT_WRN_GIF_BAD_CHAR,
    CVT_WRN_GIF_EARLY_END,
    CVT_WRN_GIF_OUT_OF_BITS,
    CVT_ERR_TARGA_ABSENT,
    CVT_ERR_COLORMAP_FILE,
    CVT_ERR_TOO_MANY_COLORS,
    CVT_ERR_UNGETC,
    CVT_ERR_UNRECOGNIZED_INPUT,
    CVT_ERR_UNSUPPORTED_OUTPUT,
    CVT_ERR_TOO_MANY_PIXELS, // the picture is over the pixel limit (KANVO_MAX_PIXELS)
    CVT_LAST_CODE,
};

// Entry i is the text of code 1000 + i; 1000 and 1032 have none, so
// format_message reports them as bogus codes.
extern const char* const converterMessageTable[CVT_LAST_CODE - CVT_FIRST_CODE + 1];

// The error manager of one conversion: libjpeg's standard one plus the point
// in runConversion that converterErrorExit jumps back to, and errno as the
// error was raised (for a failed read or write, the system's reason).
struct ConverterErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf returnPoint;
    int systemError = 0;
};

// Writes the error's text, destroys the compression object (the readers'
// memory goes with its image pool) and jumps back to runConversion. Never
// returns to the code that raised the error.
[[noreturn]] void converterErrorExit(j_common_ptr cinfo);

// Installs the message table in an error manager attached to a live object.
void installConverterMessages(jpeg_error_mgr& errorManager);
