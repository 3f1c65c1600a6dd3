// convertJPEGQuality: at 75 the very file convertJPEG writes (libjpeg's
// defaults), at other qualities a different file that decodes to the picture
// more closely as the quality rises; a quality outside 1 to 100 is refused
// before either file is opened.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "tests/converter/harness.h"

extern "C" {
int32_t convertJPEG(const char* inputName, const char* outputName);
int32_t convertJPEGQuality(const char* inputName, const char* outputName, int32_t quality);
}

namespace fs = std::filesystem;
using namespace converter_test;

namespace {

// A picture with detail at every scale, so the quality shows.
Fixture detailedBmp()
{
    BmpSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.pixel = [](int x, int y) {
        uint32_t r = uint32_t(128 + 120 * std::sin(x * 0.7)), g = uint32_t((x * y * 7) & 0xFF);
        uint32_t b = uint32_t(((x / 4 + y / 4) % 2) * 200 + 20);
        return r << 16 | g << 8 | b;
    };
    return makeBmp(spec);
}

// The pixels of a baseline JPEG as RGB; empty when libjpeg cannot read it.
std::vector<uint8_t> decodeJpeg(const Bytes& file, int* width, int* height)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    std::vector<uint8_t> rgb;
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        *width = int(cinfo.output_width);
        *height = int(cinfo.output_height);
        rgb.resize(size_t(*width) * *height * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &rgb[size_t(cinfo.output_scanline) * *width * 3];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return rgb;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

} // namespace

TEST(ConverterQuality, SeventyFiveIsConvertJpegAndOthersDecodeCloserAsTheyRise)
{
    fs::path dir = scratchDir();
    Fixture f = detailedBmp();
    const std::string input = (dir / "in.bmp").string();
    writeFile(input, f.bytes);

    const std::string plain = (dir / "plain.jpg").string();
    ASSERT_EQ(convertJPEG(input.c_str(), plain.c_str()), 243);
    ASSERT_EQ(readFile(plain), referenceJpeg(f.expected));

    double previous = 0;
    for (int quality : {10, 75, 90, 100}) {
        SCOPED_TRACE(quality);
        const std::string out = (dir / ("q" + std::to_string(quality) + ".jpg")).string();
        ASSERT_EQ(convertJPEGQuality(input.c_str(), out.c_str(), quality), 243);
        Bytes written = readFile(out);
        if (quality == 75) {
            EXPECT_EQ(written, readFile(plain)) << "quality 75 is convertJPEG's file, byte for byte";
        } else {
            EXPECT_NE(written, readFile(plain));
        }
        int width = 0, height = 0;
        std::vector<uint8_t> decoded = decodeJpeg(written, &width, &height);
        ASSERT_EQ(width, 64);
        ASSERT_EQ(height, 48);
        double closeness = psnr(decoded, f.expected.rgb);
        EXPECT_GT(closeness, previous);
        previous = closeness;
    }
}

TEST(ConverterQuality, OutOfRangeIsRefusedBeforeAnyFileIsOpened)
{
    fs::path dir = scratchDir();
    Fixture f = detailedBmp();
    const std::string input = (dir / "in.bmp").string();
    writeFile(input, f.bytes);
    const std::string out = (dir / "out.jpg").string();
    writeFile(out, Bytes{'o', 'l', 'd'});
    for (int quality : {0, -1, 101, 1000}) {
        errno = 0;
        EXPECT_EQ(convertJPEGQuality(input.c_str(), out.c_str(), quality), 1) << quality;
        EXPECT_EQ(errno, EINVAL) << quality;
        EXPECT_EQ(readFile(out), (Bytes{'o', 'l', 'd'})) << quality;
    }
    EXPECT_EQ(convertJPEGQuality(input.c_str(), out.c_str(), 1), 243) << "1 is the lowest quality, and allowed";
}
