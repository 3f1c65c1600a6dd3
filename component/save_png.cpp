// savePng (save_png.h).
#include "component/save_png.h"

#include <cerrno>

#include "component/save_errors.h"
#include "platform/files/atomic_output.h"
#include "platform/picture/picture_file.h"

namespace kanvo {

int32_t savePng(const Picture& picture, const std::string& path)
{
    SurfacePixels surface{};
    if (!picture.pixels(&surface)) return kSaveInvalidPicture;
    files::AtomicOutput output;
    if (int error = output.open(path)) return saveErrorOf(error);
    FILE* stream = output.stream();
    if (!stream) return saveErrorOf(errno);
    errno = 0;
    if (!picture::writePng24(stream, surface.width, surface.height, surface.pixels, surface.strideBytes))
        return errno == ENOMEM ? kSaveOutOfMemory : saveErrorOf(errno ? errno : EIO);
    if (int error = output.publish()) return saveErrorOf(error);
    return 0;
}

} // namespace kanvo
