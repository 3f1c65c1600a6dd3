// runConversion and format detection.
//
// The error exit longjmps back to the single setjmp here. Both files are
// open before that point is set and nothing the error path reads changes
// after it, so no local needs to be volatile; nothing with a destructor
// lives in the frames the jump crosses.
//
// The JPEG file is written beside its target and published by a rename only
// when it is complete (platform/files/atomic_output.h): a failed conversion
// leaves the target as it was, and a reader never sees half a file. On
// failure errno tells why: that of the failing file operation, ENOMEM when
// memory ran out, EINVAL when the input could not be converted.
#include "converter/conversion.h"

#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>

#include <jerror.h>

#include "converter/messages.h"
#include "platform/files/atomic_output.h"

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

FILE* openInput(const char* inputName)
{
    FILE* inputFile = std::fopen(inputName, "rb");
    if (inputFile && isDirectory(inputFile)) {
        std::fclose(inputFile);
        errno = EISDIR;
        return nullptr;
    }
    return inputFile;
}

int32_t failWith(int error)
{
    errno = error;
    return kConvertFailed;
}

// Why an error exit ended the conversion, as an errno value.
int causeOf(const ConverterErrorManager& errorManager)
{
    switch (errorManager.pub.msg_code) {
    case JERR_FILE_WRITE:
    case JERR_FILE_READ: return errorManager.systemError ? errorManager.systemError : EIO;
    case JERR_OUT_OF_MEMORY: return ENOMEM;
    default: return EINVAL;
    }
}

} // namespace

int32_t runConversion(const char* inputName, const char* outputName, int quality)
{
    if (inputName == nullptr || outputName == nullptr) return failWith(EINVAL);
    if (quality < 1 || quality > 100) return failWith(EINVAL);

    FILE* inputFile = openInput(inputName);
    if (!inputFile) return kConvertFailed;
    files::AtomicOutput output;
    int opened = output.open(outputName);
    FILE* outputFile = opened == 0 ? output.stream() : nullptr;
    if (!outputFile) {
        int error = opened ? opened : errno;
        std::fclose(inputFile);
        return failWith(error);
    }

    ConverterErrorManager errorManager;
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&errorManager.pub);
    errorManager.pub.error_exit = converterErrorExit;
    if (setjmp(errorManager.returnPoint)) {
        // The error exit has written the message and destroyed cinfo; the
        // unpublished output goes with `output`.
        int cause = causeOf(errorManager);
        std::fclose(inputFile);
        return failWith(cause);
    }

    jpeg_create_compress(&cinfo);
    installConverterMessages(errorManager.pub);
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (quality != kDefaultQuality) jpeg_set_quality(&cinfo, quality, TRUE);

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
    if (std::fflush(outputFile) != 0 || std::ferror(outputFile)) {
        int error = errno ? errno : EIO;
        std::fprintf(stderr, "Output file write error --- out of disk space?\n");
        return failWith(error);
    }
    if (int error = output.publish()) return failWith(error);
    return kConvertOk;
}
