// giflib writes through our output function into a buffer of our own, so a
// full disk or a failed write reaches us with its errno rather than as a
// stdio flag found only at close.
#include "gifwriter/gif_file.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/files/atomic_output.h"

namespace gifwriter {
namespace {

constexpr size_t kBufferBytes = 64 * 1024;

class OutputFile {
public:
    explicit OutputFile(int fd) : fd_(fd) { buffer_.reserve(kBufferBytes); }

    bool put(const uint8_t* bytes, size_t count)
    {
        if (error_) return false;
        if (buffer_.size() + count > kBufferBytes && !flush()) return false;
        if (count >= kBufferBytes) return writeAll(bytes, count);
        buffer_.insert(buffer_.end(), bytes, bytes + count);
        return true;
    }
    bool flush()
    {
        if (error_) return false;
        bool ok = writeAll(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }
    int error() const { return error_; }

private:
    bool writeAll(const uint8_t* bytes, size_t count)
    {
        while (count > 0) {
            ssize_t put = write(fd_, bytes, count);
            if (put < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            bytes += put;
            count -= size_t(put);
        }
        return true;
    }

    int fd_;
    int error_ = 0;
    std::vector<uint8_t> buffer_;
};

int writeToGif(GifFileType* gif, const GifByteType* bytes, int count)
{
    auto* output = static_cast<OutputFile*>(gif->UserData);
    return count >= 0 && output->put(bytes, size_t(count)) ? count : 0;
}

int colorMapBits(size_t colors)
{
    int bits = 1;
    while ((size_t(1) << bits) < colors) ++bits;
    return bits;
}

// The encoder's handle, closed on every path, a throwing allocation too;
// close() reports whether the trailer went out.
class GifEncoder {
public:
    GifEncoder(OutputFile& output, int& gifError) : gif_(EGifOpen(&output, writeToGif, &gifError)) {}
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;
    ~GifEncoder()
    {
        int ignored = 0;
        if (gif_) EGifCloseFile(gif_, &ignored);
    }
    GifFileType* get() const { return gif_; }
    bool close(int& gifError)
    {
        GifFileType* gif = std::exchange(gif_, nullptr);
        return EGifCloseFile(gif, &gifError) == GIF_OK;
    }

private:
    GifFileType* gif_;
};

// Encodes image into the open descriptor; 0 or an errno value.
int encode(int fd, const IndexedImage& image)
{
    OutputFile output(fd);
    int gifError = 0;
    GifEncoder encoder(output, gifError);
    GifFileType* gif = encoder.get();
    if (!gif) return gifError == E_GIF_ERR_NOT_ENOUGH_MEM ? ENOMEM : EIO;
    EGifSetGifVersion(gif, true);

    const int bits = colorMapBits(image.palette.size());
    GifColorType colors[kMaxColors] = {};
    for (size_t i = 0; i < image.palette.size(); ++i)
        colors[i] = GifColorType{image.palette[i].r, image.palette[i].g, image.palette[i].b};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors);
    bool ok = map && EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    GifFreeMapObject(map);

    // The encoder masks the line it is given in place, so it gets a copy.
    std::vector<GifPixelType> row(size_t(image.width));
    for (int y = 0; ok && y < image.height; ++y) {
        std::memcpy(row.data(), image.indices.data() + size_t(y) * size_t(image.width), row.size());
        ok = EGifPutLine(gif, row.data(), image.width) == GIF_OK;
    }
    if (!encoder.close(gifError)) ok = false;
    if (ok && !output.flush()) ok = false;
    if (ok) return 0;
    return output.error() ? output.error() : EIO;
}

} // namespace

int writeGifFile(const std::string& path, const IndexedImage& image)
{
    files::AtomicOutput output;
    if (int err = output.open(path)) return err;
    int err = 0;
    try {
        err = encode(output.descriptor(), image);
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    // Unpublished, the temporary goes with `output`.
    return err ? err : output.publish();
}

} // namespace gifwriter
