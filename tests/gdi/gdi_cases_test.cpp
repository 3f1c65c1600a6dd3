// The case-file parser: the whole reference set parses, every picture case
// has its reference or is kept out, and malformed lines are refused with
// their line number.
#include "tests/support/gdi_cases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace testing_support;

TEST(GdiCases, ParsesTheReferenceSet)
{
    std::vector<GdiCase> cases;
    std::string error;
    ASSERT_TRUE(parseGdiCases(gdiGoldenDir() / "cases.txt", cases, error)) << error;
    ASSERT_EQ(cases.size(), 1374u);
    const GdiCase& first = cases.front();
    EXPECT_EQ(first.name, "line_t0_e");
    EXPECT_EQ(first.width, 40);
    ASSERT_EQ(first.steps.size(), 1u);
    EXPECT_EQ(first.steps[0].kind, GdiStepKind::Line);
    EXPECT_EQ(first.steps[0].n, (std::vector<int64_t>{20, 20, 32, 20, 0, 0}));
    bool sawEscape = false, sawNoImage = false;
    for (const GdiCase& c : cases) {
        sawNoImage |= !c.hasImage;
        for (const GdiStep& s : c.steps)
            if (s.kind == GdiStepKind::TextOut && s.text == "caf\xE9 \xC4\xD6\xDC") sawEscape = true;
    }
    EXPECT_TRUE(sawEscape);
    EXPECT_TRUE(sawNoImage);
}

// Every case with a picture has exactly one of a reference PNG or a place
// in suspect.txt or unstable.txt, and nothing else is there: a lost PNG, or
// one without its case, cannot shrink what the golden tests compare.
TEST(GdiCases, EveryPictureCaseHasAReferenceOrIsKeptOut)
{
    std::vector<GdiCase> cases;
    std::string error;
    ASSERT_TRUE(parseGdiCases(gdiGoldenDir() / "cases.txt", cases, error)) << error;
    const std::map<std::string, std::string> keptOut = casesKeptOut(gdiGoldenDir());
    std::set<std::string> pngs;
    for (const auto& entry : std::filesystem::directory_iterator(gdiGoldenDir() / "png"))
        pngs.insert(entry.path().filename().string());
    std::set<std::string> pictureCases;
    size_t compared = 0;
    for (const GdiCase& c : cases) {
        if (!c.hasImage) {
            EXPECT_FALSE(pngs.count(c.name + ".png")) << c.name << " has no picture but a PNG";
            EXPECT_FALSE(keptOut.count(c.name)) << c.name << " has no picture but is kept out";
            continue;
        }
        pictureCases.insert(c.name);
        const auto kept = keptOut.find(c.name);
        const int places = int(pngs.count(c.name + ".png")) + (kept == keptOut.end() ? 0 : 1);
        EXPECT_EQ(places, 1) << c.name << ": PNG " << pngs.count(c.name + ".png") << ", kept out in "
                             << (kept == keptOut.end() ? "none" : kept->second);
        if (kept != keptOut.end()) {
            EXPECT_EQ(kept->second.find(','), std::string::npos) << c.name << " is in " << kept->second;
        }
        compared += comparedCase(c, keptOut);
    }
    for (const std::string& png : pngs)
        EXPECT_TRUE(pictureCases.count(std::filesystem::path(png).stem().string()) && png.ends_with(".png"))
            << "png/" << png << " belongs to no picture case";
    for (const auto& [name, lists] : keptOut) EXPECT_TRUE(pictureCases.count(name)) << lists << " names " << name;
    EXPECT_EQ(compared, pngs.size());
    EXPECT_EQ(compared + keptOut.size(), pictureCases.size());
}

TEST(GdiCases, RefusesMalformedLines)
{
    struct Bad {
        const char* text;
        int line;
    };
    const Bad kBad[] = {
        {"case a 4 4\n  line 1 2 3\nend\n", 2},
        {"case a 4 4\n  wobble 1\nend\n", 2},
        {"case a 4 4\n  textout \"Arial\" 12 0 0 0 2 2 \"open\nend\n", 2},
        {"case a 0 4\nend\n", 1},
        {"case a 4 4\n  line 1 2 3 4 5 0x00GG\nend\n", 2},
        {"case a 4 4\n  rect 0 0 2 2 0 0 0\n  pset 1 1 0\nend\n", 3},
        {"case a 4 4\n", 1},
        {"  white\n", 1},
    };
    std::filesystem::path file = std::filesystem::temp_directory_path() / "kanvo_bad_cases.txt";
    for (const Bad& bad : kBad) {
        std::ofstream(file, std::ios::binary) << bad.text;
        std::vector<GdiCase> cases;
        std::string error;
        EXPECT_FALSE(parseGdiCases(file, cases, error)) << bad.text;
        EXPECT_NE(error.find(":" + std::to_string(bad.line) + ":"), std::string::npos) << error;
    }
    std::filesystem::remove(file);
}

TEST(GdiCases, BackgroundAppliesSetupSteps)
{
    std::vector<GdiCase> cases;
    std::string error;
    std::filesystem::path file = std::filesystem::temp_directory_path() / "kanvo_bg_cases.txt";
    std::ofstream(file, std::ios::binary) << "case a 4 3\n  bg checker 2 0x000000FF 0x00FF0000\n"
                                             "  pset 3 2 0x0000FF00\n  pbox -5 -5 1 1 0x00010203\n"
                                             "  pset 9 9 0\nend\n";
    ASSERT_TRUE(parseGdiCases(file, cases, error)) << error;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(backgroundPixels(cases[0], gdiGoldenDir(), pixels, error)) << error;
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0x030201, 0xFF0000, 0x0000FF, 0x0000FF,
                                             0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF,
                                             0x0000FF, 0x0000FF, 0xFF0000, 0x00FF00}));
    std::filesystem::remove(file);
}
