// The shared corpus of outside files: every file loads or is refused as an
// invalid picture, never anything else; where a suite ships its expected
// pictures, the good files decode to them.
#include "tests/picture/fixtures.h"

#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace picture_test;
using picture::LoadStatus;
namespace fs = std::filesystem;

namespace {

class CorpusFolder : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusFolder, EveryFileLoadsOrIsInvalid)
{
    const fs::path folder = testing_support::corpusDir() / GetParam();
    NEED_CORPUS_PATH(folder);
    int files = 0, loaded = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        Loaded result = loadFile(entry.path().string());
        EXPECT_TRUE(result.status == LoadStatus::ok || result.status == LoadStatus::invalidPicture) << entry.path();
        EXPECT_LE(result.allocations, 1) << entry.path();
        if (result.status == LoadStatus::ok) {
            ++loaded;
            EXPECT_EQ(result.allocations, 1) << entry.path();
            EXPECT_GT(result.width, 0);
            EXPECT_GT(result.height, 0);
            // Every pixel written, none with its fourth byte set.
            for (uint32_t p : result.pixels) {
                if (p >> 24) {
                    ADD_FAILURE() << entry.path() << ": pixel " << std::hex << p;
                    break;
                }
            }
        }
    }
    RecordProperty("files", files);
    RecordProperty("loaded", loaded);
    EXPECT_GT(files, 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFolder, ::testing::Values("bmp", "gif", "jpeg", "png"),
                         [](const auto& info) { return std::string(info.param); });

::testing::AssertionResult samePictures(const Loaded& actual, const Loaded& expected, int tolerance)
{
    if (actual.status != LoadStatus::ok || expected.status != LoadStatus::ok)
        return ::testing::AssertionFailure() << "not loaded: " << int(actual.status) << " " << int(expected.status);
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << actual.width << "x" << actual.height << " vs " << expected.width << "x"
                                             << expected.height;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            int d = std::abs(int(actual.pixels[i] >> shift & 0xFF) - int(expected.pixels[i] >> shift & 0xFF));
            if (d > tolerance)
                return ::testing::AssertionFailure() << "pixel " << i % size_t(actual.width) << ","
                                                     << i / size_t(actual.width) << ": " << std::hex
                                                     << actual.pixels[i] << " vs " << expected.pixels[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The BMP suite's page pairs each file with its reference picture (a PNG,
// composed over white by the same loader, whose PNG path is tested apart).
TEST(CorpusReference, BmpSuiteFilesMatchTheirReferencePictures)
{
    const fs::path suite = testing_support::corpusDir() / "bmp/bmpsuite-2.8";
    NEED_CORPUS_PATH(suite / "html/bmpsuite.html");
    std::ifstream page(suite / "html/bmpsuite.html");
    std::stringstream text;
    text << page.rdbuf();
    const std::string html = text.str();
    // A table row: its first image is the reference, the last the BMP file.
    const std::regex row("<tr>([\\s\\S]*?)</tr>");
    const std::regex image("src=\"([^\"]+)\"");
    // Files the suite itself calls unusual, which we refuse (Huffman, JPEG
    // and PNG compression, 64-bit pixels, bitmap arrays) or which need
    // colour management or a second reference.
    const std::vector<std::string> skipped = {"pal1huffmsb", "rgb24jpeg", "rgb24png", "rgba64",
                                              "ba-bm", "rgb24prof2", "pal8nonsquare"};
    int compared = 0;
    for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string cells = (*r)[1];
        std::vector<std::string> sources;
        for (auto i = std::sregex_iterator(cells.begin(), cells.end(), image); i != std::sregex_iterator(); ++i)
            sources.push_back((*i)[1]);
        if (sources.size() < 2 || sources.back().find(".bmp") == std::string::npos) continue;
        const std::string stem = fs::path(sources.back()).stem();
        if (std::find(skipped.begin(), skipped.end(), stem) != skipped.end()) continue;
        // One 32-bit layout with 11-bit channels rounds differently in the reference.
        const int tolerance = stem == "rgb32-111110" ? 1 : 0;
        EXPECT_TRUE(samePictures(loadFile((suite / "html" / sources.back()).string()),
                                 loadFile((suite / "html" / sources.front()).string()), tolerance))
            << sources.back();
        ++compared;
    }
    EXPECT_GE(compared, 60);
}

// PngSuite: each interlaced file equals its plain twin, and each primary
// file equals the RGBA decode shipped beside it, composed over white.
TEST(CorpusReference, PngSuiteMatchesItsChecksAndTwins)
{
    const fs::path suite = testing_support::corpusDir() / "png/pngsuite";
    NEED_CORPUS_PATH(suite / "primary");
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(suite / "primary")) {
        const std::string name = entry.path().filename();
        const fs::path check = suite / "primary_check" / name;
        if (fs::exists(check)) {
            EXPECT_TRUE(samePictures(loadFile(entry.path()), loadFile(check), 0)) << name;
            ++compared;
        }
        if (name.size() > 4 && name[3] == 'i') {
            std::string twin = name;
            twin[3] = 'n';
            if (fs::exists(suite / "primary" / twin)) {
                EXPECT_TRUE(samePictures(loadFile(entry.path()), loadFile(suite / "primary" / twin), 0)) << name;
            }
        }
    }
    EXPECT_GE(compared, 60);
}

// The JPEG decoder suite ships a reference PNG for most of its pictures,
// decoded by another decoder: inverse transforms and upsampling differ by a
// few levels, colour spaces (CMYK, YCCK, grey) not at all.
TEST(CorpusReference, JpegReferencePicturesMatchWithinDecoderRounding)
{
    const fs::path suite = testing_support::corpusDir() / "jpeg/jpeg-decoder/reftest";
    NEED_CORPUS_PATH(suite);
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(suite)) {
        const fs::path path = entry.path();
        fs::path reference = path;
        reference.replace_extension(".png");
        // Lossless JPEG is not in the library; the partial file is truncated on purpose.
        if (path.extension() != ".jpg" || !fs::exists(reference) || path.string().find("lossless") != std::string::npos ||
            path.filename() == "partial_progressive.jpg")
            continue;
        EXPECT_TRUE(samePictures(loadFile(path), loadFile(reference), 3)) << path;
        ++compared;
    }
    EXPECT_GE(compared, 30);
}

} // namespace
