// Test harness for the converter.
#include "tests/converter/harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "tests/support/test_paths.h"

extern "C" int32_t convertJPEG(const char* inputName, const char* outputName);

namespace converter_test {

int openDescriptorCount()
{
    int n = 0;
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

std::filesystem::path scratchDir()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    for (char& c : name)
        if (c == '/') c = '_';
    auto dir = testing_support::binaryDir() / "converter-scratch" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

Outcome convertCaptured(const char* input, const char* output)
{
    std::fflush(stderr);
    char capturePath[] = "/tmp/kanvjpeg-stderr-XXXXXX";
    int capture = mkstemp(capturePath);
    EXPECT_GE(capture, 0);
    int saved = dup(2);
    dup2(capture, 2);
    close(capture);

    const int before = openDescriptorCount();
    Outcome outcome;
    outcome.result = convertJPEG(input, output);
    const int after = openDescriptorCount();

    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(before, after) << "a file was left open";

    std::ifstream in(capturePath);
    std::string line;
    while (std::getline(in, line)) outcome.messages.push_back(line);
    std::remove(capturePath);
    return outcome;
}

Outcome convertCaptured(const std::string& input, const std::string& output)
{
    return convertCaptured(input.c_str(), output.c_str());
}

void PrintTo(const RefusedFile& c, std::ostream* os) { *os << c.name; }

void expectRefused(const RefusedFile& c, const std::filesystem::path& dir)
{
    writeFile(dir / "in", c.bytes);
    Outcome outcome = convertCaptured(dir / "in", dir / "out.jpg");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.messages, std::vector<std::string>{c.message});
}

Bytes referenceJpeg(const RgbImage& image, int densityUnit, int xDensity, int yDensity)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (densityUnit != 0) {
        cinfo.density_unit = UINT8(densityUnit);
        cinfo.X_density = UINT16(xDensity);
        cinfo.Y_density = UINT16(yDensity);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row;
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* p = &image.rgb[size_t(cinfo.next_scanline) * image.width * 3];
        row.assign(p, p + size_t(image.width) * 3);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace converter_test
