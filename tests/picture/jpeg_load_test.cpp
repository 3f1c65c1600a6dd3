// The JPEG decoder: grey, colour, CMYK plain and Adobe-inverted, YCCK,
// progressive; damaged files that libjpeg decodes with warnings loaded as it
// decodes them, files it cannot decode refused. Pictures are solid 8x8 blocks, which
// JPEG keeps to within a few levels, so colours compare with a tolerance.
#include "tests/picture/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

using namespace picture_test;
using picture::LoadStatus;

namespace {

constexpr int kTolerance = 4;

// Two 8x8 blocks side by side, each of one sample value (components bytes).
JpegSpec twoBlocks(int components, const std::vector<uint8_t>& left, const std::vector<uint8_t>& right)
{
    JpegSpec spec{16, 8, components};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::vector<uint8_t>& block = x < 8 ? left : right;
            spec.samples.insert(spec.samples.end(), block.begin(), block.end());
        }
    return spec;
}

::testing::AssertionResult near(uint32_t actual, uint32_t expected)
{
    if (actual >> 24) return ::testing::AssertionFailure() << "the fourth byte is set: " << std::hex << actual;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF));
        if (d > kTolerance)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

struct JpegCase {
    const char* name;
    JpegSpec spec;
    uint32_t left, right;
};
// Test names and failure messages show the case by its name.
void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }


JpegSpec progressive(JpegSpec spec)
{
    spec.progressive = true;
    return spec;
}

JpegSpec adobe(JpegSpec spec)
{
    spec.adobe = true;
    return spec;
}

JpegSpec ycck(JpegSpec spec)
{
    spec.ycck = true;
    return spec;
}

const JpegCase kCases[] = {
    {"grey", twoBlocks(1, {77}, {200}), 0x4D4D4D, 0xC8C8C8},
    {"colour", twoBlocks(3, {255, 0, 0}, {20, 200, 90}), 0xFF0000, 0x14C85A},
    {"colour_progressive", progressive(twoBlocks(3, {255, 0, 0}, {20, 200, 90})), 0xFF0000, 0x14C85A},
    // Ink amounts: full magenta and yellow make red; half black alone is grey.
    {"cmyk_plain", twoBlocks(4, {0, 255, 255, 0}, {0, 0, 0, 128}), 0xFF0000, 0x7F7F7F},
    // Adobe's files store 255 - ink: the same colours from inverted samples.
    {"cmyk_adobe_inverted", adobe(twoBlocks(4, {255, 0, 0, 255}, {255, 255, 255, 127})), 0xFF0000, 0x7F7F7F},
    {"ycck_inverted", ycck(twoBlocks(4, {255, 0, 0, 255}, {255, 255, 255, 127})), 0xFF0000, 0x7F7F7F},
};

class JpegVariants : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegVariants, DecodeTheirColours)
{
    const JpegCase& c = GetParam();
    Loaded loaded = loadBytes(makeJpeg(c.spec));
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(loaded.allocations, 1);
    ASSERT_EQ(loaded.width, 16);
    ASSERT_EQ(loaded.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_TRUE(near(loaded.at(x, y), x < 8 ? c.left : c.right)) << "pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(ColourSpaces, JpegVariants, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What libjpeg itself reports over a whole decode of a file: the codes of
// its warnings, and whether it gave up with an error.
struct LibjpegReport {
    std::vector<int> warnings;
    bool fatal = false;
    bool warned(int code) const { return std::find(warnings.begin(), warnings.end(), code) != warnings.end(); }
};

struct ReportingErrors {
    jpeg_error_mgr manager; // first: libjpeg sees a jpeg_error_mgr*
    std::jmp_buf jump;
    LibjpegReport* report;
};

LibjpegReport libjpegReport(const Bytes& file)
{
    LibjpegReport report;
    jpeg_decompress_struct cinfo;
    ReportingErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.report = &report;
    errors.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<ReportingErrors*>(c->err)->jump, 1); };
    errors.manager.emit_message = [](j_common_ptr c, int level) {
        if (level < 0) reinterpret_cast<ReportingErrors*>(c->err)->report->warnings.push_back(c->err->msg_code);
    };
    jpeg_create_decompress(&cinfo);
    if (setjmp(errors.jump)) {
        report.fatal = true;
    } else {
        jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        std::vector<JSAMPLE> row(size_t(cinfo.output_width) * size_t(cinfo.output_components));
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return report;
}

// The offset of the first marker FF code at or after from.
size_t markerAt(const Bytes& file, uint8_t code, size_t from = 2)
{
    for (size_t i = from; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == code) return i;
    return file.size();
}

Bytes inserted(Bytes file, size_t at, const Bytes& bytes)
{
    file.insert(file.begin() + long(at), bytes.begin(), bytes.end());
    return file;
}

Bytes cut(const Bytes& file, size_t length, const Bytes& then = {})
{
    Bytes out(file.begin(), file.begin() + long(length));
    out.insert(out.end(), then.begin(), then.end());
    return out;
}

JpegSpec gradient64()
{
    JpegSpec spec{64, 64, 3};
    for (int i = 0; i < 64 * 64; ++i)
        spec.samples.insert(spec.samples.end(), {uint8_t(i), uint8_t(i / 64 * 4), uint8_t(i * 7)});
    return spec;
}

// Damage that libjpeg only warns about: the picture is what it decodes, as
// every viewer shows it. Stray bytes leave every pixel as it was; a scan
// that stops early keeps the rows decoded before the damage.
TEST(JpegLoad, LoadsWhatTheLibraryDecodesDespiteItsWarnings)
{
    const Bytes baseline = makeJpeg(gradient64());
    const Bytes progressiveFile = makeJpeg(progressive(gradient64()));
    const Loaded intact = loadBytes(baseline);
    ASSERT_EQ(intact.status, LoadStatus::ok);
    const size_t scan = markerAt(baseline, 0xDA), end = markerAt(baseline, 0xD9, scan);
    ASSERT_LT(end, baseline.size());
    const Bytes stray = {0x00, 0x5A, 0x13};
    const size_t middle = scan + (end - scan) / 2;
    Bytes strayRestart = baseline;
    strayRestart[middle] = 0xFF, strayRestart[middle + 1] = 0xD0;
    const struct {
        const char* name;
        Bytes file;
        std::vector<int> warnings; // the libjpeg warnings the file raises
        int intactRows;            // the top rows that decode as in the whole file
    } cases[] = {
        {"stray bytes before the scan", inserted(baseline, scan, stray), {JWRN_EXTRANEOUS_DATA}, 64},
        {"stray bytes before the end marker", inserted(baseline, end, stray), {JWRN_EXTRANEOUS_DATA}, 64},
        {"stray bytes after the start marker", inserted(baseline, 2, stray), {JWRN_EXTRANEOUS_DATA}, 64},
        {"no end marker", cut(baseline, end), {JWRN_JPEG_EOF}, 64},
        {"the end marker in the middle of the scan", cut(baseline, middle, {0xFF, 0xD9}), {JWRN_HIT_MARKER}, 8},
        // The scan stops at the marker; the rest of its bytes are skipped.
        {"a restart marker in the middle of the scan", strayRestart, {JWRN_HIT_MARKER, JWRN_EXTRANEOUS_DATA}, 8},
        {"cut in its scan", cut(baseline, middle), {JWRN_JPEG_EOF}, 8},
        {"progressive, cut in a scan", cut(progressiveFile, progressiveFile.size() * 2 / 3), {JWRN_JPEG_EOF}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LibjpegReport report = libjpegReport(c.file);
        ASSERT_FALSE(report.fatal);
        for (int warning : c.warnings) EXPECT_TRUE(report.warned(warning)) << "warning " << warning;
        Loaded loaded = loadBytes(c.file);
        EXPECT_EQ(loaded.status, LoadStatus::ok);
        if (loaded.status != LoadStatus::ok) continue;
        EXPECT_EQ(loaded.allocations, 1);
        ASSERT_EQ(loaded.width, 64);
        ASSERT_EQ(loaded.height, 64);
        int changed = 0, fourthByte = 0;
        for (int y = 0; y < c.intactRows; ++y)
            for (int x = 0; x < 64; ++x) changed += loaded.at(x, y) != intact.at(x, y);
        for (uint32_t p : loaded.pixels) fourthByte += p >> 24 != 0;
        EXPECT_EQ(changed, 0) << "pixels of the intact rows";
        EXPECT_EQ(fourthByte, 0);
    }
}

// What libjpeg cannot decode at all is refused: no frame, no scan, data
// that is no JPEG stream past its first marker.
TEST(JpegLoad, RefusesFilesWithoutAPicture)
{
    const Bytes baseline = makeJpeg(gradient64());
    const size_t frame = markerAt(baseline, 0xC0), scan = markerAt(baseline, 0xDA);
    ASSERT_LT(scan, baseline.size());
    Bytes scanWithoutFrame = baseline;
    scanWithoutFrame[frame + 1] = 0xFE; // the frame header becomes a comment
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"headers only", cut(baseline, scan)},
        {"headers and an end marker", cut(baseline, scan, {0xFF, 0xD9})},
        {"headers cut short", cut(baseline, frame + 5)},
        {"a scan without a frame", scanWithoutFrame},
        {"start marker then junk", Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34, 0x56}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(libjpegReport(c.file).fatal);
        Loaded loaded = loadBytes(c.file);
        EXPECT_EQ(loaded.status, LoadStatus::invalidPicture);
        EXPECT_LE(loaded.allocations, 1);
    }
}

// Each progressive scan costs a pass over the picture; a file of hundreds
// of them is refused, a long but sensible one is not.
TEST(JpegLoad, RefusesFilesWithTooManyScans)
{
    JpegSpec spec{8, 8, 1};
    for (int i = 0; i < 64; ++i) spec.samples.push_back(uint8_t(i * 4));
    spec.acBands = 40; // 451 scans
    EXPECT_EQ(loadBytes(makeJpeg(spec)).status, LoadStatus::ok);
    spec.acBands = 46; // 517 scans
    EXPECT_EQ(loadBytes(makeJpeg(spec)).status, LoadStatus::invalidPicture);
}

} // namespace
