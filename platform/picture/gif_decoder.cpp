/*
 * The GIF decoder: giflib reads the records and the image's data
 * sub-blocks; our LZW decoder (gif_lzw.h) turns the data into pixel values
 * exactly as giflib's own would, refusals included. The first image of the
 * file only; later frames are never read.
 *
 * The picture has the logical screen's size, widened where the first image
 * reaches past the screen (or the screen is given as 0), so that no pixel of
 * that image is lost. The image sits at its position on the screen; what it
 * does not cover, and its transparent pixels, are white (not the file's
 * background colour: transparency is composed over white throughout).
 * Indexes past the colour table are black. An image with no colour table at
 * all is refused.
 *
 * Before the picture is allocated, the image's size is held against the
 * bytes left in the file: LZW data cannot hold more than kMaxPixelsPerByte
 * pixels a byte, so a tiny file that promises a large image is refused
 * without costing its memory. (The screen around the image costs no data;
 * only the pixel limit bounds it.)
 */
#include "platform/picture/decoders.h"
#include "platform/picture/gif_lzw.h"
#include "platform/picture/pixel_target.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace picture {

namespace {

// A code of w bits stands for at most 2^w + 1 pixels (the table holds fewer
// than 2^w strings, each one pixel longer than an earlier one at most), so
// the most a bit can hold is 4097 / 12 pixels, at w = 12.
constexpr uint64_t kMaxPixelsPerByte = 4097 * 8 / 12 + 1;

int readFromStream(GifFileType* gif, GifByteType* out, int length)
{
    return int(std::fread(out, 1, size_t(length), static_cast<std::FILE*>(gif->UserData)));
}

struct GifCloser {
    GifFileType* gif;
    ~GifCloser()
    {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// Reads records up to the first image's descriptor; the transparent index
// of a graphic control extension before it, or -1.
bool findFirstImage(GifFileType* gif, int& transparent)
{
    transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE) return false; // the trailer, or junk: no image
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            transparent = (block[1] & 0x01) ? block[4] : -1;
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
        }
    }
}

// The image's data sub-blocks, joined, with the decoder's padding after
// them. giflib reads them as its line reader would: every sub-block up to
// the terminator, which must be there, as that reader reads them after the
// last pixel; a sub-block cut short ends the data before it. Data that
// cannot be held refuses the picture, as a pixel buffer that cannot be made
// does.
bool readImageData(GifFileType* gif, uint64_t dataBytes, std::vector<uint8_t>& data, int& minCodeSize)
{
    GifByteType* block = nullptr;
    bool whole = DGifGetCode(gif, &minCodeSize, &block) != GIF_ERROR;
    try {
        data.reserve(size_t(std::min<uint64_t>(dataBytes, uint64_t(1) << 20)) + kLzwDataPadding);
        while (whole && block) {
            data.insert(data.end(), block + 1, block + 1 + block[0]);
            whole = DGifGetCodeNext(gif, &block) != GIF_ERROR;
        }
        data.resize(data.size() + kLzwDataPadding);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return whole;
}

} // namespace

LoadStatus decodeGif(const PictureStream& stream, const PixelAllocator& allocate)
{
    int error = 0;
    GifCloser closer{DGifOpen(stream.file, readFromStream, &error)};
    GifFileType* gif = closer.gif;
    if (!gif) return LoadStatus::invalidPicture;
    int transparent;
    if (!findFirstImage(gif, transparent)) return LoadStatus::invalidPicture;

    const GifImageDesc& image = gif->Image;
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || image.Width < 1 || image.Height < 1 || image.Left < 0 || image.Top < 0)
        return LoadStatus::invalidPicture;
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        if (i == transparent) {
            palette[i] = kWhite;
        } else if (i < map->ColorCount) {
            const GifColorType& c = map->Colors[i];
            palette[i] = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        } else {
            palette[i] = kBlack;
        }
    }

    const off_t position = ftello(stream.file);
    const uint64_t dataBytes = position >= 0 && uint64_t(position) < stream.size ? stream.size - uint64_t(position) : 0;
    if (uint64_t(image.Width) * uint64_t(image.Height) > dataBytes * kMaxPixelsPerByte) return LoadStatus::invalidPicture;

    const int64_t width = std::max<int64_t>(gif->SWidth, int64_t(image.Left) + image.Width);
    const int64_t height = std::max<int64_t>(gif->SHeight, int64_t(image.Top) + image.Height);
    PixelTarget target(allocate);
    if (!target.begin(width, height)) return LoadStatus::invalidPicture;
    target.fillAround(image.Left, image.Top, image.Left + image.Width, image.Top + image.Height, kWhite);

    std::vector<uint8_t> data;
    int minCodeSize = 0;
    if (!readImageData(gif, dataBytes, data, minCodeSize)) return LoadStatus::invalidPicture;
    const size_t count = size_t(image.Width) * size_t(image.Height);
    std::unique_ptr<uint8_t[]> indexes(new (std::nothrow) uint8_t[count + kLzwOutputSlack]);
    if (!indexes || !decodeLzw(data.data(), data.size() - kLzwDataPadding, minCodeSize, indexes.get(), count))
        return LoadStatus::invalidPicture;

    // Interlaced images store every 8th row from 0, every 8th from 4, every
    // 4th from 2, then every 2nd from 1.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    const int passes = image.Interlace ? 4 : 1;
    const uint8_t* line = indexes.get();
    for (int pass = 0; pass < passes; ++pass) {
        const int start = image.Interlace ? kStart[pass] : 0;
        const int step = image.Interlace ? kStep[pass] : 1;
        for (int y = start; y < image.Height; y += step) {
            uint32_t* out = target.row(image.Top + y) + image.Left;
            for (int x = 0; x < image.Width; ++x) out[x] = palette[line[x]];
            line += image.Width;
        }
    }
    return LoadStatus::ok;
}

} // namespace picture
