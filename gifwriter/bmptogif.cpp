// The library's one export. Both names arrive as automation strings that
// hold 8-bit text: the 32-bit byte count just before the pointer says how
// long each is. The BMP file is read whole and closed, its colours are kept
// when there are at most 256 of them, else its flat colours are kept and the
// rest quantised with Wu's method, then dithered; the GIF file is written
// beside its target and renamed in.
#include "gifwriter/bmp_reader.h"
#include "gifwriter/dither.h"
#include "gifwriter/exact_palette.h"
#include "gifwriter/gif_file.h"
#include "gifwriter/palette_choice.h"
#include "platform/automation/automation.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace {

// The name a BSTR holds, or false when there is none or it cannot be a file
// name (longer than a path can be, or with a NUL inside its counted bytes).
bool nameOf(const BSTR* text, std::string& name)
{
    if (!text || !*text) return false;
    const char* bytes = reinterpret_cast<const char*>(*text);
    uint32_t length;
    std::memcpy(&length, bytes - sizeof length, sizeof length);
    if (length == 0 || length >= PATH_MAX) return false;
    if (std::memchr(bytes, '\0', length)) return false;
    name.assign(bytes, length);
    return true;
}

int convert(const std::string& bmpName, const std::string& gifName)
{
    gifwriter::RgbImage picture;
    if (int err = gifwriter::readBmpFile(bmpName.c_str(), picture)) return err;
    gifwriter::IndexedImage indexed;
    if (!gifwriter::buildExactPalette(picture, indexed)) {
        gifwriter::ditherFloydSteinberg(picture, gifwriter::choosePalette(picture), indexed);
    }
    picture = gifwriter::RgbImage{};
    return gifwriter::writeGifFile(gifName, indexed);
}

} // namespace

// 1 when the GIF file is written, 0 otherwise. On failure errno tells why
// (EINVAL for names or a BMP file we cannot take); on success it is left as
// the caller had it.
KANVO_API int32_t KANVO_STDCALL BMPTOGIF(BSTR* bmpName, BSTR* gifName)
{
    const int callerErrno = errno;
    int err;
    try {
        std::string bmp, gif;
        err = nameOf(bmpName, bmp) && nameOf(gifName, gif) ? convert(bmp, gif) : EINVAL;
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    } catch (...) {
        err = EIO;
    }
    errno = err ? err : callerErrno;
    return err ? 0 : 1;
}
