// The converter's message table and its error exit.
#include "converter/messages.h"

#include <cerrno>

const char* const converterMessageTable[CVT_LAST_CODE - CVT_FIRST_CODE + 1] = {
    nullptr,
    "Unsupported BMP colormap format",
    "Only 8- and 24-bit BMP files are supported",
    "Invalid BMP file: bad header length",
    "Invalid BMP file: biPlanes not equal to 1",
    "BMP output must be grayscale or RGB",
    "Sorry, compressed BMPs not yet supported",
    "Not a BMP file - does not start with BM",
    "%ux%u 24-bit BMP image",
    "%ux%u 8-bit colormapped BMP image",
    "%ux%u 24-bit OS2 BMP image",
    "%ux%u 8-bit colormapped OS2 BMP image",
    "GIF output got confused",
    "Bogus GIF codesize %d",
    "GIF output must be grayscale or RGB",
    "Too few images in GIF file",
    "Not a GIF file",
    "%ux%ux%d GIF image",
    "Warning: unexpected GIF version number '%c%c%c'",
    "Ignoring GIF extension block of type 0x%02x",
    "Caution: nonsquare pixels in input",
    "Corrupt data in GIF file",
    "Bogus char 0x%02x in GIF file, ignoring",
    "Premature end of GIF image",
    "Ran out of GIF bits",
    "Targa support was not compiled",
    "Color map file is invalid or of unsupported format",
    "Output file format cannot handle %d colormap entries",
    "ungetc failed",
    "Unrecognized input file format",
    "Unsupported output file format",
    "Image of %ux%u pixels is over the pixel limit (KANVO_MAX_PIXELS)",
    nullptr,
};

void installConverterMessages(jpeg_error_mgr& errorManager)
{
    errorManager.addon_message_table = converterMessageTable;
    errorManager.first_addon_message = CVT_FIRST_CODE;
    errorManager.last_addon_message = CVT_LAST_CODE;
}

void converterErrorExit(j_common_ptr cinfo)
{
    // The manager outlives the object: it lives in runConversion's frame.
    ConverterErrorManager* manager = reinterpret_cast<ConverterErrorManager*>(cinfo->err);
    manager->systemError = errno;
    (*cinfo->err->output_message)(cinfo);
    jpeg_destroy(cinfo);
    std::longjmp(manager->returnPoint, 1);
}
