// The converter's own message codes, which extend libjpeg's, and the error
// manager that carries a failed conversion back to the driver.
//
// One list, expanded twice (as libjpeg's jerror.h does): into the codes and
// into the table that libjpeg's standard format_message looks codes 1000 to
// 1032 up in once it is installed. Each row keeps the number it has always
// had; numbers whose message nothing raises have no row, and format_message
// reports them, like 1000 and 1032, as bogus codes.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#define CONVERTER_MESSAGES(X)                                                              \
    X(CVT_ERR_BMP_COLORMAP, 1001, "Unsupported BMP colormap format")                       \
    X(CVT_ERR_BMP_DEPTH, 1002, "Only 8- and 24-bit BMP files are supported")               \
    X(CVT_ERR_BMP_HEADER, 1003, "Invalid BMP file: bad header length")                     \
    X(CVT_ERR_BMP_PLANES, 1004, "Invalid BMP file: biPlanes not equal to 1")               \
    X(CVT_ERR_BMP_COMPRESSED, 1006, "Sorry, compressed BMPs not yet supported")            \
    X(CVT_ERR_BMP_SIGNATURE, 1007, "Not a BMP file - does not start with BM")              \
    X(CVT_TRC_BMP_24, 1008, "%ux%u 24-bit BMP image")                                      \
    X(CVT_TRC_BMP_8, 1009, "%ux%u 8-bit colormapped BMP image")                            \
    X(CVT_TRC_BMP_OS2_24, 1010, "%ux%u 24-bit OS2 BMP image")                              \
    X(CVT_TRC_BMP_OS2_8, 1011, "%ux%u 8-bit colormapped OS2 BMP image")                    \
    X(CVT_ERR_GIF_CODESIZE, 1013, "Bogus GIF codesize %d")                                 \
    X(CVT_ERR_GIF_NO_IMAGE, 1015, "Too few images in GIF file")                            \
    X(CVT_ERR_GIF_SIGNATURE, 1016, "Not a GIF file")                                       \
    X(CVT_TRC_GIF_IMAGE, 1017, "%ux%ux%d GIF image")                                       \
    X(CVT_TRC_GIF_VERSION, 1018, "Warning: unexpected GIF version number '%c%c%c'")        \
    X(CVT_TRC_GIF_EXTENSION, 1019, "Ignoring GIF extension block of type 0x%02x")          \
    X(CVT_TRC_GIF_NONSQUARE, 1020, "Caution: nonsquare pixels in input")                   \
    X(CVT_WRN_GIF_CORRUPT, 1021, "Corrupt data in GIF file")                               \
    X(CVT_WRN_GIF_BAD_CHAR, 1022, "Bogus char 0x%02x in GIF file, ignoring")               \
    X(CVT_WRN_GIF_EARLY_END, 1023, "Premature end of GIF image")                           \
    X(CVT_WRN_GIF_OUT_OF_BITS, 1024, "Ran out of GIF bits")                                \
    X(CVT_ERR_UNGETC, 1028, "ungetc failed")                                               \
    X(CVT_ERR_UNRECOGNIZED_INPUT, 1029, "Unrecognized input file format")                  \
    X(CVT_ERR_TOO_MANY_PIXELS, 1031, "Image of %ux%u pixels is over the pixel limit (KANVO_MAX_PIXELS)")

enum ConverterMessageCode {
    CVT_FIRST_CODE = 1000,
#define CVT_CODE_(code, number, text) code = number,
    CONVERTER_MESSAGES(CVT_CODE_)
#undef CVT_CODE_
    CVT_LAST_CODE = 1032,
};

// Entry i is the text of code 1000 + i, null where no row has that number.
extern const char* const* const converterMessageTable;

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
