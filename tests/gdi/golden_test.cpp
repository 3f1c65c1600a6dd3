// Every reference case with a picture, replayed through the graphics calls
// and compared pixel for pixel; the calls' results against calls.tsv.
//
// Text pixels come from a different rasteriser, so cases that draw text are
// compared outside the text: the reference's changed box joined with the
// measured extent box, both widened by 2 pixels, are left out.
#include "tests/gdi/gdi_replayer.h"
#include "tests/support/image_compare.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace testing_support;

namespace {

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream in(line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1));
    std::string field;
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

struct Reference {
    std::vector<GdiCase> cases;
    std::map<std::string, std::map<int, std::string>> calls;    // case, step -> result
    std::map<std::string, std::vector<IgnoreBox>> textBoxes;    // case -> boxes to leave out
};

const Reference& reference()
{
    static const Reference ref = [] {
        Reference r;
        std::string error;
        if (!parseGdiCases(gdiGoldenDir() / "cases.txt", r.cases, error)) ADD_FAILURE() << error;
        std::ifstream calls(gdiGoldenDir() / "calls.tsv");
        std::string line;
        while (std::getline(calls, line)) {
            auto f = splitTabs(line);
            if (f.size() == 4 && f[1] != "-" && f[1] != "step") r.calls[f[0]][std::stoi(f[1])] = f[3];
        }
        std::ifstream metrics(gdiGoldenDir() / "metrics.tsv");
        while (std::getline(metrics, line)) {
            auto f = splitTabs(line);
            if (f.size() < 30 || f[2] != "textout") continue;
            const int tx = std::stoi(f[24]), ty = std::stoi(f[25]);
            const int cx = std::stoi(f[10]), cy = std::stoi(f[11]);
            auto& boxes = r.textBoxes[f[0]];
            boxes.push_back({tx - 2, ty - 2, tx + cx + 2, ty + cy + 2});
            if (f[26] != "-")
                boxes.push_back({std::stoi(f[26]) - 2, std::stoi(f[27]) - 2, std::stoi(f[28]) + 3,
                                 std::stoi(f[29]) + 3});
        }
        return r;
    }();
    return ref;
}

// The cases with a reference picture (those with a picture that the set
// does not keep out; each must have its PNG), grouped by the word their name
// starts with (line, rect, ellipse, rrect, pie, pieh, arc, flood, color,
// white, textout).
std::map<std::string, std::vector<const GdiCase*>> pictureGroups()
{
    static const std::map<std::string, std::string> keptOut = casesKeptOut(gdiGoldenDir());
    std::map<std::string, std::vector<const GdiCase*>> groups;
    for (const GdiCase& c : reference().cases)
        if (comparedCase(c, keptOut)) groups[c.name.substr(0, c.name.find('_'))].push_back(&c);
    return groups;
}

std::vector<std::string> groupNames()
{
    std::vector<std::string> names;
    for (const auto& [name, cases] : pictureGroups()) names.push_back(name);
    return names;
}

void expectCaseMatches(const GdiCase& c)
{
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(std::filesystem::exists(gdiGoldenDir() / "png" / (c.name + ".png"))) << "reference lost";
    GdiReplayer replayer;
    replayCase(c, replayer);
    ASSERT_TRUE(replayer.setupError.empty()) << replayer.setupError;
    std::vector<IgnoreBox> ignore;
    if (c.hasText()) {
        auto found = reference().textBoxes.find(c.name);
        if (found != reference().textBoxes.end()) ignore = found->second;
    }
    expectImageMatches(replayer.image(), gdiGoldenDir() / "png" / (c.name + ".png"), c.name, 0, ignore);

    // Results: exact for shapes, fills and settings; TextOutA's success only
    // (the reference's changed-pixel count belongs to its rasteriser).
    auto expected = reference().calls.find(c.name);
    ASSERT_NE(expected, reference().calls.end());
    for (const auto& [step, result] : expected->second) {
        auto actual = replayer.results().find(step);
        ASSERT_NE(actual, replayer.results().end()) << "step " << step;
        const GdiStepKind kind = c.steps[size_t(step - 1)].kind;
        if (kind == GdiStepKind::TextOut) {
            EXPECT_EQ(actual->second, result.substr(0, actual->second.size())) << "step " << step;
        } else if (kind != GdiStepKind::TextExtent) {
            EXPECT_EQ(actual->second, result) << "step " << step;
        }
    }
}

class GoldenGroup : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(GoldenGroup, MatchesReference)
{
    const auto groups = pictureGroups();
    ASSERT_TRUE(groups.count(GetParam()));
    for (const GdiCase* c : groups.at(GetParam())) expectCaseMatches(*c);
}

INSTANTIATE_TEST_SUITE_P(Reference, GoldenGroup, ::testing::ValuesIn(groupNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The extents GetTextExtentPointA gives with the engine's fonts, against the
// reference's (same font files, so the same advance widths).
TEST(GoldenText, ExtentsMatchReference)
{
    for (const GdiCase& c : reference().cases) {
        bool measures = false;
        for (const GdiStep& s : c.steps) measures |= s.kind == GdiStepKind::TextExtent;
        if (!measures) continue;
        GdiReplayer replayer;
        replayCase(c, replayer);
        const auto& expected = reference().calls.at(c.name);
        for (const auto& [step, result] : expected) {
            if (c.steps[size_t(step - 1)].kind == GdiStepKind::TextExtent) {
                EXPECT_EQ(replayer.results().at(step), result) << c.name << " step " << step;
            }
        }
    }
}
