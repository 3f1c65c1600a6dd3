// Fixture builders and the loading helper shared by the picture tests.
#include "tests/picture/fixtures.h"

#include "platform/picture/picture_memory.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>

namespace picture_test {

namespace {

picture::PixelAllocator collectInto(Loaded& out)
{
    return [&out](int32_t width, int32_t height, int32_t* strideBytes) -> uint32_t* {
        ++out.allocations;
        out.width = width;
        out.height = height;
        // A sentinel, so that a pixel the decoder never writes shows.
        out.pixels.assign(size_t(width) * size_t(height), 0xDEADBEEF);
        *strideBytes = width * 4;
        return out.pixels.data();
    };
}

} // namespace

Loaded loadBytes(const Bytes& bytes)
{
    Loaded out;
    out.status = picture::loadPictureMemory(bytes.data(), bytes.size(), collectInto(out));
    return out;
}

Loaded loadFile(const std::string& path)
{
    Loaded out;
    out.status = picture::loadPictureFile(path.c_str(), collectInto(out));
    return out;
}

Loaded loadAsFile(const std::string& name, const Bytes& bytes)
{
    std::string path = ::testing::TempDir() + "picture_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Loaded loaded = loadFile(path);
    std::remove(path.c_str());
    return loaded;
}

void put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

Bytes makeBmp(const Bytes& infoHeader, const Bytes& extra, const Bytes& pixels, int64_t pixelOffset)
{
    Bytes out{'B', 'M'};
    size_t offset = 14 + infoHeader.size() + extra.size();
    put32(out, uint32_t(offset + pixels.size()));
    put32(out, 0);
    put32(out, uint32_t(pixelOffset >= 0 ? uint64_t(pixelOffset) : offset));
    out.insert(out.end(), infoHeader.begin(), infoHeader.end());
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes windowsInfoHeader(uint32_t size, int32_t width, int32_t height, int bits, uint32_t compression,
                        uint32_t colorsUsed, const std::vector<uint32_t>& masks)
{
    Bytes out;
    put32(out, size);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, uint32_t(bits));
    put32(out, compression);
    put32(out, 0);       // image size
    put32(out, 2835);    // resolution
    put32(out, 2835);
    put32(out, colorsUsed);
    put32(out, 0);
    for (size_t i = 0; i < masks.size() && out.size() < size; ++i) put32(out, masks[i]);
    out.resize(size, 0);
    return out;
}

namespace {

// LZW codes of 9 bits, least significant bit first, in sub-blocks.
class GifCodeWriter {
public:
    void code(unsigned value)
    {
        bits_ |= uint64_t(value) << count_;
        count_ += 9;
        while (count_ >= 8) {
            data_.push_back(uint8_t(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void finish(Bytes& out)
    {
        if (count_ > 0) data_.push_back(uint8_t(bits_));
        for (size_t i = 0; i < data_.size(); i += 255) {
            size_t n = std::min<size_t>(255, data_.size() - i);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data_.begin() + long(i), data_.begin() + long(i + n));
        }
        out.push_back(0);
    }

private:
    Bytes data_;
    uint64_t bits_ = 0;
    int count_ = 0;
};

void putGifImage(Bytes& out, int left, int top, int width, int height, bool interlaced, const std::vector<uint8_t>& indexes)
{
    out.push_back(0x2C);
    put16(out, uint32_t(left));
    put16(out, uint32_t(top));
    put16(out, uint32_t(width));
    put16(out, uint32_t(height));
    out.push_back(interlaced ? 0x40 : 0x00);
    out.push_back(8); // LZW minimum code size
    // Only literal codes, with a clear code often enough that the code
    // width never grows past 9 bits.
    GifCodeWriter codes;
    codes.code(256);
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (i > 0 && i % 250 == 0) codes.code(256);
        codes.code(indexes[i]);
    }
    codes.code(257);
    codes.finish(out);
}

} // namespace

Bytes makeGif(const GifSpec& spec)
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    put16(out, uint32_t(spec.screenWidth));
    put16(out, uint32_t(spec.screenHeight));
    out.push_back(spec.tableBits ? uint8_t(0xF0 | (spec.tableBits - 1)) : 0x70);
    out.push_back(0);
    out.push_back(0);
    if (spec.tableBits) {
        for (int i = 0; i < 1 << spec.tableBits; ++i) {
            uint32_t c = i < int(spec.colors.size()) ? spec.colors[size_t(i)] : 0;
            out.push_back(uint8_t(c >> 16));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c));
        }
    }
    if (spec.transparent >= 0) {
        out.insert(out.end(), {0x21, 0xF9, 4, 0x01, 0, 0, uint8_t(spec.transparent), 0});
    }
    // A comment before the image, which the decoder must step over.
    out.insert(out.end(), {0x21, 0xFE, 2, 'h', 'i', 0});
    putGifImage(out, spec.left, spec.top, spec.width, spec.height, spec.interlaced, spec.indexes);
    if (spec.secondFrame) {
        std::vector<uint8_t> other(spec.indexes.size(), 0);
        putGifImage(out, spec.left, spec.top, spec.width, spec.height, false, other);
    }
    out.push_back(0x3B);
    return out;
}

namespace {

void appendPngData(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

} // namespace

Bytes makePng(const PngSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(png, &out, appendPngData, nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (uint32_t c : spec.palette) palette.push_back(png_color{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_color_16 key{};
    if (!spec.paletteAlpha.empty()) {
        png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
    } else if (spec.transparentGrey >= 0) {
        key.gray = png_uint_16(spec.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &key);
    } else if (spec.transparentRgb[0] >= 0) {
        key.red = png_uint_16(spec.transparentRgb[0]);
        key.green = png_uint_16(spec.transparentRgb[1]);
        key.blue = png_uint_16(spec.transparentRgb[2]);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    std::vector<Bytes> rows = spec.rows;
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes makeJpeg(const JpegSpec& spec)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(spec.width);
    cinfo.image_height = JDIMENSION(spec.height);
    cinfo.input_components = spec.components;
    cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    if (spec.components == 4) {
        jpeg_set_colorspace(&cinfo, spec.ycck ? JCS_YCCK : JCS_CMYK);
        cinfo.write_Adobe_marker = spec.adobe || spec.ycck ? TRUE : FALSE;
    }
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    if (spec.progressive) jpeg_simple_progression(&cinfo);
    std::vector<jpeg_scan_info> scans;
    if (spec.acBands > 0) {
        for (int band = 0; band <= spec.acBands; ++band) {
            scans.push_back(jpeg_scan_info{1, {0}, band, band, 0, 10});
            for (int bit = 9; bit >= 0; --bit) scans.push_back(jpeg_scan_info{1, {0}, band, band, bit + 1, bit});
        }
        cinfo.scan_info = scans.data();
        cinfo.num_scans = int(scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(spec.width) * size_t(spec.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(spec.samples.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes bmp24Of(int width, int height, const std::vector<uint32_t>& pixels)
{
    int fd = memfd_create("bmp24", 0);
    if (fd < 0) return {};
    Bytes out;
    if (picture::writeBmp24(fd, width, height, pixels.data(), width * 4)) {
        off_t size = lseek(fd, 0, SEEK_END);
        out.resize(size_t(size));
        if (pread(fd, out.data(), out.size(), 0) != ssize_t(out.size())) out.clear();
    }
    close(fd);
    return out;
}

} // namespace picture_test
