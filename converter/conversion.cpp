// runConversion and format detection.
//
// The error exit longjmps back to the single setjmp here. Nothing with a
// destructor lives in the frames the jump crosses, and the two file handles,
// the only locals the error path reads, are volatile.
#include "converter/conversion.h"

#include <sys/stat.h>

#include <csetjmp>

#include <jerror.h>

#include "converter/messages.h"

ImageSource* selectImageSource(j_compress_ptr cinfo, FILE* inputFile)
{
    int first = std::getc(inputFile);
    if (first == EOF) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    if (std::ungetc(first, inputFile) == EOF) ERREXIT(cinfo, CVT_ERR_UNGETC);
    switch (first) {
    case 'B': return createBmpReader(cinfo);
    case 'G': return createGifReader(cinfo);
    default: ERREXIT(cinfo, CVT_ERR_UNRECOGNIZED_INPUT);
    }
    return nullptr; // not reached: ERREXIT does not return
}

namespace {

// Here a folder opens for reading like a file and then holds no bytes;
// it is an input that cannot be opened, as where opening it fails.
bool isDirectory(FILE* file)
{
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int32_t runConversion(const char* inputName, const char* outputName)
{
    if (inputName == nullptr || outputName == nullptr) return kConvertFailed;

    ConverterErrorManager errorManager;
    jpeg_compress_struct cinfo;
    FILE* volatile inputFile = nullptr;
    FILE* volatile outputFile = nullptr;

    cinfo.err = jpeg_std_error(&errorManager.pub);
    errorManager.pub.error_exit = converterErrorExit;
    if (setjmp(errorManager.returnPoint)) {
        // The error exit has written the message and destroyed cinfo.
        if (inputFile) std::fclose(inputFile);
        if (outputFile) std::fclose(outputFile);
        return kConvertFailed;
    }

    jpeg_create_compress(&cinfo);
    installConverterMessages(errorManager.pub);
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);

    inputFile = std::fopen(inputName, "rb");
    if (inputFile && isDirectory(inputFile)) {
        std::fclose(inputFile);
        inputFile = nullptr;
    }
    if (!inputFile) {
        jpeg_destroy_compress(&cinfo);
        return kConvertFailed;
    }
    outputFile = std::fopen(outputName, "wb");
    if (!outputFile) {
        std::fclose(inputFile);
        jpeg_destroy_compress(&cinfo);
        return kConvertFailed;
    }

    ImageSource* source = selectImageSource(&cinfo, inputFile);
    source->inputFile = inputFile;
    (*source->beginInput)(&cinfo, source);
    jpeg_default_colorspace(&cinfo);
    jpeg_stdio_dest(&cinfo, outputFile);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JDIMENSION rows = (*source->readRows)(&cinfo, source);
        jpeg_write_scanlines(&cinfo, source->rowBuffer, rows);
    }
    (*source->endInput)(&cinfo, source);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    std::fclose(inputFile);
    // A failed final flush means a truncated JPEG; report it like libjpeg's
    // own write errors rather than as success.
    if (std::fclose(outputFile) != 0) {
        std::fprintf(stderr, "Output file write error --- out of disk space?\n");
        return kConvertFailed;
    }
    return kConvertOk;
}
