// kanvSaveImage for real: the JPEG is what the converter makes of the saved
// pixels, the GIF holds exactly the drawn pixels, the temporary file goes
// and failures write their log instead of failing the method.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "component/binding/entries.h"
#include "platform/picture/picture_file.h"
#include "tests/component/kanvo_fixture.h"

using namespace kanvo_test;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Image decode(const std::string& path)
{
    Image image;
    picture::LoadStatus status = picture::loadPictureFile(path.c_str(), [&](int32_t w, int32_t h, int32_t* stride) {
        image = filledImage(w, h, 0);
        *stride = w * 4;
        return image.pixels.data();
    });
    if (status != picture::LoadStatus::ok) return {};
    for (uint32_t& p : image.pixels) p &= 0xFFFFFF;
    return image;
}

// A drawing with few colours, so a GIF can hold it exactly.
void drawSome(Kanvo& k)
{
    k.rect(5, 5, 60, 40, 0x0000FF, 0xFF0000, 0);
    k.ellipse(30, 20, 110, 70, 0x00FF00, 0x00FFFF, 0);
    k.line(0, 79, 119, 0, 3, 0x000000);
    k.flood(115, 75, 0x808000, 0x996633);
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picturePath = dir.file("in.bmp");
        writeBmpFile(picturePath, filledImage(120, 80, 0x336699));
        setenv("KANVO_ERROR_DIR", logs.path().c_str(), 1);
    }
    void TearDown() override { unsetenv("KANVO_ERROR_DIR"); }

    std::vector<std::string> takeLog() { return takeOnlyLog(logs); }

    TempDir dir;
    TempDir logs;
    std::string picturePath;
};

} // namespace

TEST_F(SaveTest, JpegIsTheConvertersOutputForTheSurface)
{
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    drawSome(k);
    std::string out = dir.file("page.jpg");
    Bstr name(out);
    ASSERT_EQ(k.save(name), S_OK);
    EXPECT_EQ(name.ascii(), out) << "an untouched name comes back unchanged";
    EXPECT_TRUE(dir.namesEndingIn(".bmp").empty() || dir.namesEndingIn(".bmp") == std::vector<std::string>{"in.bmp"});
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());

    std::string pixels = dir.file("pixels.bmp");
    writeBmpFile(pixels, k.surface());
    std::string expected = dir.file("expected.jpg");
    ASSERT_EQ(binding::callEntry(binding::kanvjpeg::convertJPEG, pixels.c_str(), expected.c_str()), 243);
    std::string made = readFile(out);
    ASSERT_GT(made.size(), 100u);
    EXPECT_TRUE(made == readFile(expected));
}

TEST_F(SaveTest, GifHoldsExactlyTheDrawnPixels)
{
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    drawSome(k);
    ASSERT_EQ(k.save(dir.file("page.gif")), S_OK);
    Image saved = decode(dir.file("page.gif"));
    ASSERT_EQ(saved.width, 120);
    EXPECT_TRUE(saved.pixels == k.surface().pixels);
    EXPECT_EQ(readFile(dir.file("page.gif")).substr(0, 6), "GIF89a");
}

TEST_F(SaveTest, TheEndOfTheNameChoosesTheRoute)
{
    const std::string jpeg = "\xFF\xD8\xFF", png = "\x89PN", gif = "GIF";
    struct Row {
        const char* name;
        const std::string& head;
    } const rows[] = {{"a.jpg", jpeg}, {"b.JPG", jpeg},  {"c.Jpg", jpeg}, {"d.jpeg", jpeg}, {"D.JPEG", jpeg},
                      {"e.gif", gif},  {"f.png", png},   {"F.PNG", png},  {"g", gif},       {"hjpg", jpeg},
                      {"i.jpe", gif},  {"j.png.gif", gif}, {"kpng", png}, {"l.pngx", gif}};
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    for (const Row& row : rows) {
        std::string out = dir.file(row.name);
        ASSERT_EQ(k.save(out), S_OK) << row.name;
        std::string head = readFile(out).substr(0, 3);
        EXPECT_EQ(head, row.head) << row.name;
    }
    EXPECT_EQ(dir.namesEndingIn(".bmp"), std::vector<std::string>{"in.bmp"}) << "no temporary file left";
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());
}

TEST_F(SaveTest, BareNameSavesInTheCurrentDirectory)
{
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    EXPECT_EQ(k.save("jpg"), S_OK);
    EXPECT_EQ(k.scratchPath(), u"");
    std::string head = readFile(dir.file("jpg")).substr(0, 2);
    std::filesystem::current_path(previous);
    EXPECT_EQ(head, "\xFF\xD8");
    EXPECT_EQ(dir.namesEndingIn(".bmp"), std::vector<std::string>{"in.bmp"});
}

TEST_F(SaveTest, NamesOutsideTheCodePageSaveAndComeBackUnchanged)
{
    // File names are UTF-8 here: a folder a page can load from, it can save
    // into, whatever characters its name holds.
    std::filesystem::path folder = dir.path() / u8"\u65E5\u672C \u00FCn\u00EF";
    std::filesystem::create_directories(folder);
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    for (const char* leaf : {"logo.jpg", "logo.gif"}) {
        std::u16string wanted = (folder / leaf).u16string();
        Bstr name(wanted);
        ASSERT_EQ(k.save(name), S_OK) << leaf;
        EXPECT_EQ(name.text(), wanted) << leaf;
        EXPECT_GT(std::filesystem::file_size(folder / leaf), 100u) << leaf;
    }
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());
    EXPECT_EQ(k.scratchPath(), (folder / "").u16string());
}

TEST_F(SaveTest, ScratchPathFollowsEverySave)
{
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    std::string out = dir.file("x.gif");
    ASSERT_EQ(k.save(out), S_OK);
    std::string directory = dir.path().string() + "/";
    EXPECT_EQ(k.scratchPath(), std::u16string(directory.begin(), directory.end()));
    ASSERT_EQ(k.save("/nonexistent-kanvo-dir/y.gif"), S_OK) << "a failed save still moves scratchPath";
    EXPECT_EQ(k.scratchPath(), u"/nonexistent-kanvo-dir/");
    takeLog();
}

TEST_F(SaveTest, NoPictureWritesALogAndNoFile)
{
    for (bool cleared : {false, true}) {
        Kanvo k;
        if (cleared) {
            ASSERT_EQ(k.load(picturePath), S_OK);
            ASSERT_EQ(k.clear(), S_OK);
        }
        ASSERT_EQ(k.save(dir.file("none.jpg")), S_OK);
        EXPECT_FALSE(std::filesystem::exists(dir.file("none.jpg")));
        EXPECT_EQ(dir.namesEndingIn(".bmp"), std::vector<std::string>{"in.bmp"});
        std::vector<std::string> log = takeLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], "91");
        EXPECT_FALSE(log[1].empty());
        EXPECT_EQ(log[1].find_first_not_of("0123456789"), std::string::npos);
    }
}

TEST_F(SaveTest, AfterCopyBmpTheWhiteSquareIsSaved)
{
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    drawSome(k);
    ASSERT_EQ(k.copyBmp(), S_OK);
    ASSERT_EQ(k.save(dir.file("copy.gif")), S_OK);
    Image saved = decode(dir.file("copy.gif"));
    ASSERT_EQ(saved.width, 120);
    EXPECT_EQ(saved.at(99, 79), 0xFFFFFFu);
    EXPECT_EQ(saved.at(100, 0), k.surface().at(100, 0));
    EXPECT_TRUE(saved.pixels == k.surface().pixels);
}

// Destinations made here, so that no file can be made there by anyone, root
// included, on any machine.
TEST_F(SaveTest, UnwritableDestinationsAreLogged)
{
    std::ofstream(dir.file("plain")) << "a file, not a folder";
    std::filesystem::create_directory_symlink("loop", dir.path() / "loop");
    struct Row {
        std::string name;
        const char* number;
    } const rows[] = {
        {dir.file("cut") + std::string("\0/cut.jpg", 9), "52"}, // a NUL must not cut the name short
        {dir.file("missing/out.jpg"), "76"},
        {dir.file("plain/out.gif"), "76"}, // a directory part that is a file
        {dir.file("plain/deeper/out.jpg"), "76"},
        {dir.file("loop/out.jpg"), "75"}, // a directory part that leads to itself
    };
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    for (const Row& row : rows) {
        ASSERT_EQ(k.save(row.name), S_OK) << row.name;
        EXPECT_FALSE(std::filesystem::exists(dir.file("cut"))) << row.name;
        std::vector<std::string> log = takeLog();
        ASSERT_EQ(log.size(), 2u) << row.name;
        EXPECT_EQ(log[0], row.number) << row.name;
    }
    ASSERT_EQ(k.save(dir.file("fine.jpg")), S_OK) << "the object is savable again";
    EXPECT_TRUE(std::filesystem::exists(dir.file("fine.jpg")));
}

TEST_F(SaveTest, LogThatCannotBeWrittenFailsTheMethod)
{
    setenv("KANVO_ERROR_DIR", "/nonexistent-kanvo-logs", 1);
    Kanvo k;
    EXPECT_EQ(k.save(dir.file("none.jpg")), static_cast<HRESULT>(0x800A004C));
    EXPECT_EQ(errorDescription(), u"Path not found");
}

// Without KANVO_ERROR_DIR the log goes to the temporary folder, TMPDIR,
// whether or not its name ends in a slash.
TEST_F(SaveTest, LogGoesToTmpdirWithoutTheSetting)
{
    unsetenv("KANVO_ERROR_DIR");
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    for (const std::string& folder : {logs.path().string(), logs.path().string() + "/"}) {
        setenv("TMPDIR", folder.c_str(), 1);
        Kanvo k;
        EXPECT_EQ(k.save(dir.file("nothing.jpg")), S_OK) << folder;
        std::vector<std::string> log = takeLog();
        ASSERT_EQ(log.size(), 2u) << folder;
        EXPECT_EQ(log[0], "91") << folder;
    }
    if (before) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

TEST_F(SaveTest, ExtremeNameOverflowsBeforeAnything)
{
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    std::string name(32766, 'a');
    name += "/x.jpg";
    EXPECT_EQ(k.save(name), KANVO_E_OVERFLOW);
    EXPECT_EQ(k.scratchPath(), u"C:\\");
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());
}

TEST_F(SaveTest, ManyObjectsSaveIntoOneDirectoryAtOnce)
{
    constexpr int kThreads = 8, kSaves = 6;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Kanvo k;
            if (k.load(picturePath) != S_OK) {
                failures[t] = -1;
                return;
            }
            k.rect(0, 0, 10, 10, t, t, 0);
            for (int i = 0; i < kSaves; ++i) {
                std::string out = dir.file("t" + std::to_string(t) + "_" + std::to_string(i) + (i % 2 ? ".gif" : ".jpg"));
                if (k.save(out) != S_OK || !std::filesystem::exists(out)) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(dir.namesEndingIn(".bmp"), std::vector<std::string>{"in.bmp"});
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());
}

TEST_F(SaveTest, WithoutTheConvertersTheSaveIsLoggedAndNothingStays)
{
    // save_probe has no search path to the converter or the GIF writer.
    for (const char* output : {"lost.jpg", "lost.gif"}) {
        std::string command = "KANVO_ERROR_DIR='" + logs.path().string() + "' '" + KANVO_SAVE_PROBE + "' '" +
                              picturePath + "' '" + dir.file(output) + "' > /dev/null";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save returns normally";
        EXPECT_FALSE(std::filesystem::exists(dir.file(output)));
        std::vector<std::string> log = takeLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], "53") << "library not found";
        EXPECT_EQ(dir.namesEndingIn(""), std::vector<std::string>{"in.bmp"}) << "the temporary goes with its folder";
    }
}
