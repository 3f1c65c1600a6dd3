// Face names to families: the Windows names with metric-compatible faces,
// families asked for by their own names, and the fallback for everything
// else (generic names too, which fontconfig would answer with another face).
#include "platform/gdi/font/face_resolver.h"
#include "platform/gdi/font/font_engine.h"
#include "text_fonts.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Resolution {
    const char* name;
    bool italic;
    const char* family;
};

const Resolution kResolutions[] = {
    {"Arial", false, "Liberation Sans"},          {"ARIAL", true, "Liberation Sans"},
    {"tImEs NeW rOmAn", false, "Liberation Serif"}, {"Times New Roman", true, "Liberation Serif"},
    {"Courier New", true, "Liberation Mono"},     {"Verdana", true, "DejaVu Sans"},
    {"Liberation Mono", false, "Liberation Mono"}, {"DejaVu Sans Mono", false, "DejaVu Sans Mono"},
    {"Courier", false, "Liberation Sans"},        {"Helvetica", false, "Liberation Sans"},
    {"monospace", false, "Liberation Sans"},      {"sans-serif", true, "Liberation Sans"},
    {"Arial ", false, "Liberation Sans"},         {"Wingdings", false, "Liberation Sans"},
};

TEST(FaceResolution, NamesResolveAsThePlatformMapsThem)
{
    text_test::requireReferenceFaces();
    for (const Resolution& r : kResolutions) {
        SCOPED_TRACE(testing::Message() << '"' << r.name << "\" italic " << r.italic);
        font::FontRequest request;
        request.faceName = r.name;
        request.italic = r.italic;
        request.height = -12;
        auto font = font::openFont(request);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->familyName(), r.family);
    }
}

TEST(FaceResolution, ItalicAndBoldPickTheFacesThatHaveThem)
{
    text_test::requireReferenceFaces();
    for (const char* name : {"Arial", "Times New Roman", "Courier New", "Verdana", "NoSuchFont"}) {
        SCOPED_TRACE(name);
        auto italic = font::resolveFace(name, 400, true);
        auto bold = font::resolveFace(name, 700, false);
        ASSERT_TRUE(italic && bold);
        EXPECT_FALSE(italic->synthItalic) << italic->file;
        EXPECT_FALSE(bold->synthBold) << bold->file;
        EXPECT_NE(italic->file, font::resolveFace(name, 400, false)->file);
        EXPECT_NE(bold->file, font::resolveFace(name, 400, false)->file);
    }
}

TEST(FaceResolution, KnownAliasesAreOnlyTheMetricCompatibleOnes)
{
    EXPECT_TRUE(font::isKnownAlias("arial", "liberation sans"));
    EXPECT_TRUE(font::isKnownAlias("courier new", "liberation mono"));
    EXPECT_FALSE(font::isKnownAlias("courier", "liberation mono"));
    EXPECT_FALSE(font::isKnownAlias("arial", "dejavu sans"));
}

TEST(FontThreads, ManyThreadsOpenMeasureAndRenderAlike)
{
    // Every thread opens fonts (some new, some shared, sizes on both sides
    // of the glyph cache limit) and draws; all must get what one thread
    // gets alone.
    text_test::requireReferenceFaces();
    const char* faces[] = {"Arial", "Times New Roman", "Courier New", "Verdana", "NoSuchFont"};
    const int32_t heights[] = {-9, -11, -17, -23, 19, -31, -350};
    const std::string text = "Thread \xE9t\xE9 W|g";
    auto fingerprint = [&](const char* face, int32_t height, bool italic) {
        font::FontRequest r;
        r.faceName = face;
        r.height = height;
        r.italic = italic;
        r.underline = true;
        auto font = font::openFont(r);
        if (!font) return uint64_t{0};
        int32_t cx, cy;
        font->measure(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &cx, &cy);
        uint64_t sum = uint64_t(cx) << 40 | uint64_t(cy) << 20;
        const font::Bar clip{0, 0, 512, 400};
        font->render(
            reinterpret_cast<const uint8_t*>(text.data()), text.size(), clip,
            [&](const font::GlyphMask& m) {
                for (int32_t j = 0; j < m.height; ++j)
                    for (int32_t i = 0; i < m.width; ++i)
                        sum += uint64_t(m.coverage[size_t(j) * m.pitch + i]) * (m.left + i + 7 * (m.top + j) + 1);
            },
            [&](const font::Bar& b) { sum += uint64_t(b.top) * 131 + b.bottom; });
        return sum;
    };

    constexpr int kThreads = 8;
    constexpr int kRounds = 3;
    std::vector<std::vector<uint64_t>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
                for (size_t f = 0; f < std::size(faces); ++f)
                    for (size_t h = 0; h < std::size(heights); ++h)
                        results[t].push_back(fingerprint(faces[(f + t) % std::size(faces)],
                                                         heights[(h + t) % std::size(heights)], (t + round) % 2));
        });
    }
    for (auto& th : threads) th.join();

    for (int t = 0; t < kThreads; ++t) {
        size_t i = 0;
        for (int round = 0; round < kRounds; ++round)
            for (size_t f = 0; f < std::size(faces); ++f)
                for (size_t h = 0; h < std::size(heights); ++h, ++i)
                    ASSERT_EQ(results[t][i], fingerprint(faces[(f + t) % std::size(faces)],
                                                         heights[(h + t) % std::size(heights)], (t + round) % 2))
                        << "thread " << t << " item " << i;
    }
}

} // namespace
