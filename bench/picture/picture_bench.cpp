/*
 * Speed of the picture savers and loader on an 800x600 picture, the size of
 * a typical page's image. Each row is the median of the rounds, beside its
 * floor: the same bytes written with one write(2), libpng's simplified
 * writer encoding the same pixels from a plain RGB buffer, or the library
 * decoding the same file into a plain buffer with nothing around it.
 */
#include "platform/picture/picture_file.h"
#include "platform/picture/picture_memory.h"

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

double medianMicros(int rounds, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::vector<uint8_t> fdContents(int fd)
{
    std::vector<uint8_t> out(size_t(lseek(fd, 0, SEEK_END)));
    if (pread(fd, out.data(), out.size(), 0) != ssize_t(out.size())) out.clear();
    return out;
}

std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgb)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kWidth, cinfo.image_height = kHeight, cinfo.input_components = 3, cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[cinfo.next_scanline * kWidth * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

void decodeJpegPlain(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgb)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &rgb[cinfo.output_scanline * kWidth * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth, image.height = kHeight, image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
}

void decodePngPlain(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_RGB;
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
}

struct MemoryReader {
    const std::vector<uint8_t>* file;
    size_t at;
};

int readMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    size_t n = std::min(size_t(length), reader->file->size() - reader->at);
    std::memcpy(out, reader->file->data() + reader->at, n);
    reader->at += n;
    return int(n);
}

void decodeGifPlain(const std::vector<uint8_t>& file)
{
    MemoryReader reader{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readMemory, &error);
    if (gif) {
        DGifSlurp(gif);
        DGifCloseFile(gif, &error);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint32_t p = uint32_t(x * 255 / kWidth) << 16 | uint32_t(y * 255 / kHeight) << 8 | uint32_t((x + y) & 0xFF);
            pixels[size_t(y) * kWidth + x] = p;
            rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    std::vector<uint32_t> target(pixels.size());
    auto allocate = [&](int32_t width, int32_t height, int32_t* stride) {
        target.resize(size_t(width) * size_t(height));
        *stride = width * 4;
        return target.data();
    };

    int fd = memfd_create("bench", 0);
    if (fd < 0 || !picture::writeBmp24(fd, kWidth, kHeight, pixels.data(), kWidth * 4)) {
        std::fprintf(stderr, "cannot write the BMP\n");
        return 1;
    }
    const std::vector<uint8_t> bmp = fdContents(fd);
    const std::vector<uint8_t> jpeg = encodeJpeg(rgb);
    const std::vector<uint8_t> png = encodePng(rgb);
    std::vector<uint8_t> gif;
    {
        std::ifstream in(KANVO_SHARED_BENCH_DIR "/logo_800x600.gif", std::ios::binary);
        gif.assign(std::istreambuf_iterator<char>(in), {});
    }

    struct Row {
        const char* name;
        double ours, floor;
        const char* floorName;
    };
    std::vector<Row> table;
    auto rewind = [&] {
        ftruncate(fd, 0);
        lseek(fd, 0, SEEK_SET);
    };
    table.push_back({"writeBmp24 800x600 (memfd)",
                     medianMicros(rounds, [&] { rewind(), picture::writeBmp24(fd, kWidth, kHeight, pixels.data(), kWidth * 4); }),
                     medianMicros(rounds, [&] { rewind(), (void)!write(fd, bmp.data(), bmp.size()); }), "one write(2) of the file"});
    int null = open("/dev/null", O_WRONLY);
    table.push_back({"writeBmp24 800x600 (/dev/null)",
                     medianMicros(rounds, [&] { picture::writeBmp24(null, kWidth, kHeight, pixels.data(), kWidth * 4); }),
                     medianMicros(rounds, [&] { (void)!write(null, bmp.data(), bmp.size()); }), "one write(2) of the file"});
    close(null);
    FILE* nullStream = std::fopen("/dev/null", "wb");
    table.push_back({"writePng24 800x600 (/dev/null)",
                     medianMicros(rounds, [&] { picture::writePng24(nullStream, kWidth, kHeight, pixels.data(), kWidth * 4); }),
                     medianMicros(rounds, [&] {
                         png_image image{};
                         image.version = PNG_IMAGE_VERSION;
                         image.width = kWidth, image.height = kHeight, image.format = PNG_FORMAT_RGB;
                         png_image_write_to_stdio(&image, nullStream, 0, rgb.data(), 0, nullptr);
                     }),
                     "libpng simplified from RGB"});
    std::fclose(nullStream);
    table.push_back({"load BMP 24-bit 800x600",
                     medianMicros(rounds, [&] { picture::loadPictureMemory(bmp.data(), bmp.size(), allocate); }),
                     medianMicros(rounds, [&] { std::memcpy(target.data(), bmp.data() + 54, std::min(bmp.size() - 54, target.size() * 4)); }),
                     "memcpy of the pixel bytes"});
    table.push_back({"load JPEG 800x600",
                     medianMicros(rounds, [&] { picture::loadPictureMemory(jpeg.data(), jpeg.size(), allocate); }),
                     medianMicros(rounds, [&] { decodeJpegPlain(jpeg, rgb); }), "libjpeg to RGB"});
    table.push_back({"load PNG 800x600",
                     medianMicros(rounds, [&] { picture::loadPictureMemory(png.data(), png.size(), allocate); }),
                     medianMicros(rounds, [&] { decodePngPlain(png, rgb); }), "libpng simplified to RGB"});
    if (!gif.empty())
        table.push_back({"load GIF logo_800x600",
                         medianMicros(rounds, [&] { picture::loadPictureMemory(gif.data(), gif.size(), allocate); }),
                         medianMicros(rounds, [&] { decodeGifPlain(gif); }), "giflib DGifSlurp from memory"});
    close(fd);

    std::printf("%-30s %12s %12s %7s  %s\n", "case (median of rounds)", "ours us", "floor us", "ratio", "floor");
    for (const Row& r : table)
        std::printf("%-30s %12.1f %12.1f %7.2f  %s\n", r.name, r.ours, r.floor, r.floor > 0 ? r.ours / r.floor : 0.0, r.floorName);
    return 0;
}
