// _ctlKanvo2's members on the component itself: a blank picture and the
// state rules it shares with a load, the picture's size, bold text and the
// cell colour of opaque text with the settings a load resets, the JPEG
// quality, and saves as PNG (whole or not at all) and at other qualities.
#include <cmath>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "component/binding/entries.h"
#include "platform/gdi/font/face_resolver.h"
#include "platform/gdi/gdi.h"
#include "tests/component/kanvo_fixture.h"
#include "tests/support/png_io.h"

using namespace kanvo_test;

namespace {

constexpr HRESULT kInvalidCall = static_cast<HRESULT>(0x800A0005);
constexpr uint32_t kBackground = 0x8040C0;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int countOf(const Image& image, uint32_t pixel)
{
    int n = 0;
    for (uint32_t p : image.pixels) n += p == pixel;
    return n;
}

int inkOf(const Image& image, uint32_t background) { return int(image.pixels.size()) - countOf(image, background); }

bool allOf(const Image& image, uint32_t pixel) { return countOf(image, pixel) == int(image.pixels.size()); }

// What the platform draws for text at weight, in black on a surface of the
// background, with the arguments the component passes.
Image drawnDirectly(int width, int height, const char* face, int size, int weight, const char* text)
{
    HBITMAP bitmap = CreateSurfaceBitmap(width, height);
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colorRef(kBackground));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    PatBlt(dc, 0, 0, width, height, PATCOPY);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    HFONT font = CreateFontA(-size, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 2, 0, face);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 4, 4, text, int32_t(std::char_traits<char>::length(text)));
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SurfacePixels view{};
    Image image = filledImage(width, height, 0);
    if (GetSurfacePixels(bitmap, &view))
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.at(x, y) = view.pixels[size_t(y) * width + x] & 0xFFFFFF;
    DeleteDC(dc);
    DeleteObject(bitmap);
    return image;
}

// The ink of text drawn transparent in black on the background, at weight.
int inkAtWeight(const std::string& picture, const char* family, int32_t weight, const char* text,
                Image* drawn = nullptr)
{
    Kanvo k;
    EXPECT_EQ(k.load(picture), S_OK);
    EXPECT_EQ(k.textMode(1), S_OK);
    EXPECT_EQ(k.fontWeight(weight), S_OK);
    EXPECT_EQ(k.drawText(family, 24, 4, 4, text), S_OK);
    Image surface = k.surface();
    if (drawn) *drawn = surface;
    return inkOf(surface, kBackground);
}

class LaterMembersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = dir.file("picture.bmp");
        writeBmpFile(picture, filledImage(240, 80, kBackground));
        setenv("KANVO_ERROR_DIR", logs.path().c_str(), 1);
    }
    void TearDown() override { unsetenv("KANVO_ERROR_DIR"); }

    // The first line of the one log written (the error's number), which is
    // then removed; "" when there is none.
    std::string takeLogNumber()
    {
        std::vector<std::string> names = logs.namesEndingIn(".err");
        if (names.size() != 1) return "";
        std::ifstream in(logs.file(names[0]));
        std::string line;
        std::getline(in, line);
        std::filesystem::remove(logs.file(names[0]));
        return line;
    }

    TempDir dir;
    TempDir logs;
    std::string picture;
};

} // namespace

TEST_F(LaterMembersTest, NewImageIsABlankPictureOfItsSizeAndColour)
{
    Kanvo k;
    EXPECT_EQ(k.width(), 0);
    EXPECT_EQ(k.height(), 0);
    ASSERT_EQ(k.newImage(30, 20, colorRef(0x123456)), S_OK);
    EXPECT_EQ(k.width(), 30);
    EXPECT_EQ(k.height(), 20);
    Image blank = k.surface();
    ASSERT_EQ(blank.width, 30);
    EXPECT_TRUE(allOf(blank, 0x123456));

    // Drawing lands on it, and a palette colour reference means what it means
    // to the drawing methods (index 1 of the default palette: maroon).
    ASSERT_EQ(k.rect(2, 2, 10, 10, 0, 0, 0), S_OK);
    EXPECT_EQ(k.surface().at(5, 5), 0x000000u);
    ASSERT_EQ(k.newImage(1, 1, 0x01000001), S_OK);
    EXPECT_EQ(k.surface().at(0, 0), 0x800000u);
}

TEST_F(LaterMembersTest, NewImageRefusesSizesBelowOneAndBeyondThePixelLimit)
{
    struct Size {
        int32_t width, height;
    } const refused[] = {{0, 5}, {5, 0}, {-3, 5}, {5, -1}, {INT32_MIN, 1}, {20000, 20000}, {INT32_MAX, 1}};
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    for (const Size& size : refused) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        EXPECT_EQ(k.newImage(size.width, size.height, 0), kInvalidCall);
        EXPECT_EQ(errorDescription(), u"Invalid procedure call or argument");
        // The picture loaded before stays, drawable.
        EXPECT_EQ(k.width(), 240);
        EXPECT_EQ(k.height(), 80);
    }
    ASSERT_EQ(k.rect(0, 0, 4, 4, 0, 0, 0), S_OK);
    EXPECT_EQ(k.surface().at(1, 1), 0x000000u);
}

TEST_F(LaterMembersTest, SizeFollowsTheLoadedPicture)
{
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    EXPECT_EQ(k.width(), 240);
    EXPECT_EQ(k.height(), 80);
    EXPECT_NE(k.load(dir.file("missing.bmp")), S_OK);
    EXPECT_EQ(k.width(), 240) << "a failed load changes nothing";
    ASSERT_EQ(k.copyBmp(), S_OK);
    EXPECT_EQ(k.width(), 240) << "the picture is still there to save";
    ASSERT_EQ(k.clear(), S_OK);
    EXPECT_EQ(k.width(), 0);
    EXPECT_EQ(k.height(), 0);
}

TEST_F(LaterMembersTest, TextSettingsBelongToThePicture)
{
    Kanvo k;
    // With no picture, a setting in range changes nothing; out of range it
    // is refused in every state.
    EXPECT_EQ(k.fontWeight(700), S_OK);
    EXPECT_EQ(k.textBackColor(0x0000FF), S_OK);
    EXPECT_EQ(k.fontWeight(), 0);
    EXPECT_EQ(k.textBackColor(), 0xFFFFFF);
    for (int32_t weight : {-1, 1001, INT32_MAX}) {
        EXPECT_EQ(k.fontWeight(weight), kInvalidCall) << weight;
        EXPECT_EQ(errorDescription(), u"Invalid procedure call or argument");
    }

    ASSERT_EQ(k.load(picture), S_OK);
    for (int32_t weight : {0, 1, 400, 700, 1000}) {
        EXPECT_EQ(k.fontWeight(weight), S_OK);
        EXPECT_EQ(k.fontWeight(), weight);
    }
    EXPECT_EQ(k.fontWeight(1001), kInvalidCall);
    EXPECT_EQ(k.fontWeight(), 1000) << "a refused value leaves the setting";
    ASSERT_EQ(k.textBackColor(0x00FF00), S_OK);
    EXPECT_EQ(k.textBackColor(), 0x00FF00);

    // A new picture, loaded or blank, and a clear bring the defaults back.
    auto reset = [&](const char* what, auto step) {
        ASSERT_EQ(k.fontWeight(700), S_OK);
        ASSERT_EQ(k.textBackColor(0x00FF00), S_OK);
        ASSERT_EQ(step(), S_OK);
        EXPECT_EQ(k.fontWeight(), 0) << what;
        EXPECT_EQ(k.textBackColor(), 0xFFFFFF) << what;
    };
    reset("load", [&] { return k.load(picture); });
    reset("new image", [&] { return k.newImage(10, 10, 0); });
    reset("clear", [&] { return k.clear(); });
}

TEST_F(LaterMembersTest, NewImageBringsBackTheTextDefaultsAsALoadDoes)
{
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    ASSERT_EQ(k.textMode(1), S_OK);
    ASSERT_EQ(k.textColor(0x0000FF), S_OK);
    ASSERT_EQ(k.newImage(240, 80, colorRef(kBackground)), S_OK);
    ASSERT_EQ(k.drawText("Arial", 20, 4, 4, "Opaque"), S_OK);
    Image drawn = k.surface();
    EXPECT_GT(countOf(drawn, 0xFFFFFF), 0) << "opaque again: a white cell";
    EXPECT_GT(countOf(drawn, 0x000000), 0) << "black again";
    EXPECT_EQ(countOf(drawn, 0xFF0000), 0);
}

TEST_F(LaterMembersTest, OpaqueTextFillsItsCellWithTheBackColour)
{
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    int32_t cx = k.textWidth("Arial", 20, "Cell"), cy = k.textHeight("Arial", 20, "Cell");
    ASSERT_EQ(k.textBackColor(colorRef(0x20A040)), S_OK);
    ASSERT_EQ(k.drawText("Arial", 20, 10, 5, "Cell"), S_OK);
    Image drawn = k.surface();
    int cellColour = countOf(drawn, 0x20A040);
    EXPECT_GT(cellColour, cx * cy / 2) << "most of the cell is the back colour";
    EXPECT_LE(cellColour, cx * cy);
    EXPECT_EQ(countOf(drawn, 0xFFFFFF), 0) << "no white cell";
    EXPECT_EQ(drawn.at(10, 5), 0x20A040u);
    EXPECT_EQ(drawn.at(10 + cx, 5 + cy), kBackground) << "nothing beyond the cell";

    // Transparent text leaves the cell alone whatever the back colour.
    Kanvo clear;
    ASSERT_EQ(clear.load(picture), S_OK);
    ASSERT_EQ(clear.textBackColor(colorRef(0x20A040)), S_OK);
    ASSERT_EQ(clear.textMode(1), S_OK);
    ASSERT_EQ(clear.drawText("Arial", 20, 10, 5, "Cell"), S_OK);
    EXPECT_EQ(countOf(clear.surface(), 0x20A040), 0);
}

TEST_F(LaterMembersTest, BoldIsTheFamilysBoldFaceWithMoreInk)
{
    // The faces the setup installs: each family's own bold file, no
    // synthesis.
    struct Family {
        const char* name;
        const char* boldFile;
    } const families[] = {{"Arial", "LiberationSans-Bold.ttf"}, {"DejaVu Sans", "DejaVuSans-Bold.ttf"}};
    const char* text = "Bold watermark";
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        auto face = font::resolveFace(family.name, 700, false);
        ASSERT_TRUE(face.has_value());
        EXPECT_TRUE(face->file.ends_with(family.boldFile)) << face->file;
        EXPECT_FALSE(face->synthBold);

        int ink[2] = {};
        for (int bold = 0; bold < 2; ++bold) {
            Image drawn;
            ink[bold] = inkAtWeight(picture, family.name, bold ? 700 : 0, text, &drawn);
            // The component asks the platform for exactly that weight.
            EXPECT_TRUE(drawn.pixels == drawnDirectly(240, 80, family.name, 24, bold ? 700 : 0, text).pixels);
        }
        EXPECT_GT(ink[1], ink[0] * 11 / 10) << "bold has more ink than regular";

        Kanvo k;
        ASSERT_EQ(k.load(picture), S_OK);
        int32_t regular = k.textWidth(family.name, 24, text);
        ASSERT_EQ(k.fontWeight(700), S_OK);
        EXPECT_GT(k.textWidth(family.name, 24, text), regular) << "the bold face is wider";
    }
}

TEST_F(LaterMembersTest, FamilyWithoutABoldFaceIsEmboldened)
{
    const char* family = "DejaVu Math TeX Gyre"; // a single regular face
    auto face = font::resolveFace(family, 700, false);
    ASSERT_TRUE(face && face->family == family) << family << " is not installed: install fonts-dejavu-extra";
    EXPECT_TRUE(face->synthBold);
    EXPECT_GT(inkAtWeight(picture, family, 700, "Emboldened"), inkAtWeight(picture, family, 0, "Emboldened") * 11 / 10);
}

TEST_F(LaterMembersTest, JpegQualityIsTheObjectsInEveryState)
{
    Kanvo k;
    EXPECT_EQ(k.jpegQuality(), 75);
    for (int32_t quality : {0, -1, 101, INT32_MIN}) {
        EXPECT_EQ(k.jpegQuality(quality), kInvalidCall) << quality;
        EXPECT_EQ(errorDescription(), u"Invalid procedure call or argument");
        EXPECT_EQ(k.jpegQuality(), 75);
    }
    ASSERT_EQ(k.jpegQuality(1), S_OK);
    ASSERT_EQ(k.jpegQuality(100), S_OK);
    ASSERT_EQ(k.jpegQuality(90), S_OK) << "set before any picture";
    ASSERT_EQ(k.load(picture), S_OK);
    ASSERT_EQ(k.newImage(5, 5, 0), S_OK);
    ASSERT_EQ(k.clear(), S_OK);
    EXPECT_EQ(k.jpegQuality(), 90) << "no load or clear touches it";
}

TEST_F(LaterMembersTest, JpegAtSeventyFiveIsTodaysFileAndOtherQualitiesDiffer)
{
    auto saved = [&](int32_t quality, bool set, const std::string& name) {
        Kanvo k;
        EXPECT_EQ(k.load(picture), S_OK);
        EXPECT_EQ(k.ellipse(20, 10, 200, 70, 0x0000FF, 0x00FFFF, 0), S_OK);
        EXPECT_EQ(k.drawText("Arial", 18, 30, 30, "Quality"), S_OK);
        if (set) {
            EXPECT_EQ(k.jpegQuality(quality), S_OK);
        }
        EXPECT_EQ(k.save(dir.file(name)), S_OK);
        return std::make_pair(readFile(dir.file(name)), k.surface());
    };
    auto [unset, pixels] = saved(75, false, "unset.jpg");
    // What convertJPEG makes of the surface: the file a save always wrote.
    writeBmpFile(dir.file("pixels.bmp"), pixels);
    std::string expected = dir.file("expected.jpg");
    ASSERT_EQ(binding::callEntry(binding::kanvjpeg::convertJPEG, dir.file("pixels.bmp").c_str(), expected.c_str()),
              243);
    EXPECT_TRUE(unset == readFile(expected));
    EXPECT_TRUE(saved(75, true, "set75.jpg").first == unset) << "75 set by the page is the same file";

    std::string q90 = saved(90, true, "q90.jpg").first;
    EXPECT_NE(q90, unset);
    EXPECT_EQ(q90.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_GT(q90.size(), unset.size()) << "finer quantisation, more data";
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());
}

TEST_F(LaterMembersTest, PngHoldsExactlyTheDrawnPixels)
{
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    ASSERT_EQ(k.ellipse(20, 10, 200, 70, 0x0000FF, 0x00FFFF, 0), S_OK);
    ASSERT_EQ(k.drawText("Arial", 18, 30, 30, "Every pixel"), S_OK);
    std::string out = dir.file("page.png");
    Bstr name(out);
    ASSERT_EQ(k.save(name), S_OK);
    EXPECT_EQ(name.ascii(), out);

    testing_support::RgbImage saved;
    ASSERT_TRUE(testing_support::readPng(out, saved));
    Image drawn = k.surface();
    ASSERT_EQ(saved.width, drawn.width);
    ASSERT_EQ(saved.height, drawn.height);
    int differing = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) differing += saved.pixel(x, y) != drawn.at(x, y);
    EXPECT_EQ(differing, 0);
    std::string bytes = readFile(out);
    EXPECT_EQ(uint8_t(bytes[25]), 2u) << "colour type 2: RGB, no alpha, no palette";
    EXPECT_EQ(uint8_t(bytes[24]), 8u) << "8 bits a sample";
    EXPECT_EQ(dir.namesEndingIn(".bmp"), std::vector<std::string>{"picture.bmp"}) << "no temporary BMP";
    EXPECT_TRUE(dir.namesEndingIn(".tmp").empty());
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());
}

TEST_F(LaterMembersTest, PngIsWrittenWholeOrNotAtAll)
{
    Kanvo k;
    ASSERT_EQ(k.newImage(64, 48, colorRef(0x336699)), S_OK);

    // Over an older file: replaced by a whole new one.
    std::string out = dir.file("again.png");
    std::ofstream(out) << "older";
    ASSERT_EQ(k.save(out), S_OK);
    testing_support::RgbImage saved;
    ASSERT_TRUE(testing_support::readPng(out, saved));
    EXPECT_EQ(saved.pixel(63, 47), 0x336699u);

    // Failures: logged, nothing left behind, what was there untouched.
    std::filesystem::create_directory(dir.file("folder.png"));
    std::filesystem::create_directory(dir.file("locked"));
    std::ofstream(dir.file("locked/kept.png")) << "kept";
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    struct Failure {
        std::string name;
        const char* number;
    } const failures[] = {{dir.file("missing/out.png"), "76"},
                          {dir.file("folder.png"), "75"},
                          {dir.file("locked/kept.png"), "75"}};
    bool root = geteuid() == 0; // root writes into any folder
    for (const Failure& f : failures) {
        if (root && f.name.find("locked") != std::string::npos) continue;
        SCOPED_TRACE(f.name);
        ASSERT_EQ(k.save(f.name), S_OK) << "a failed save is not the page's";
        EXPECT_EQ(takeLogNumber(), f.number);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.png")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder.png")));
    EXPECT_EQ(readFile(dir.file("locked/kept.png")), "kept");
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_all);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << "left behind: " << entry.path();

    // Nothing loaded: the save's usual "no picture" failure.
    ASSERT_EQ(k.clear(), S_OK);
    ASSERT_EQ(k.save(dir.file("none.png")), S_OK);
    EXPECT_EQ(takeLogNumber(), "91");
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.png")));
}
