// What a save does to the folders it touches, which others may share: names
// that are not regular files, links planted at the output or the log name,
// the temporary file kept out of the output's folder, outputs that appear
// whole, and failures of the converters and of the disk, each logged.
#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "component/name_generator.h"
#include "platform/files/private_folder.h"
#include "platform/picture/picture_file.h"
#include "tests/component/kanvo_fixture.h"

using namespace kanvo_test;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool decodes(const std::string& path)
{
    std::vector<uint32_t> pixels;
    return picture::loadPictureFile(path.c_str(), [&](int32_t w, int32_t h, int32_t* stride) {
               pixels.assign(size_t(w) * size_t(h), 0);
               *stride = w * 4;
               return pixels.data();
           }) == picture::LoadStatus::ok;
}

fs::file_type typeOf(const std::string& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}

class SaveFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picturePath = pictures.file("in.bmp");
        writeBmpFile(picturePath, filledImage(120, 80, 0x336699));
        setenv("KANVO_ERROR_DIR", logs.path().c_str(), 1);
    }
    void TearDown() override { unsetenv("KANVO_ERROR_DIR"); }

    std::vector<std::string> takeLog() { return takeOnlyLog(logs); }

    TempDir pictures;
    TempDir dir;
    TempDir logs;
    std::string picturePath;
};

} // namespace

// A folder, a FIFO or a device under the output's name is refused and
// logged, and stays what it was; so is a name part no file name can be.
// A FIFO must not be opened: a reader is held open so that a save that did
// open it would not hang but show in what it wrote.
TEST_F(SaveFilesTest, NamesThatAreNotRegularFilesAreRefusedAndLogged)
{
    fs::create_directory(dir.file("folder.jpg"));
    fs::create_directory(dir.file("folder.gif"));
    ASSERT_EQ(mkfifo(dir.file("fifo.jpg").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo.gif").c_str(), 0666), 0);
    int readers[] = {open(dir.file("fifo.jpg").c_str(), O_RDONLY | O_NONBLOCK),
                     open(dir.file("fifo.gif").c_str(), O_RDONLY | O_NONBLOCK)};
    struct Row {
        std::string name;
        const char* number;
    } const rows[] = {
        {dir.file("folder.jpg"), "75"}, {dir.file("folder.gif"), "75"},
        {dir.file("fifo.jpg"), "75"},   {dir.file("fifo.gif"), "75"},
        {dir.file("device.jpg"), "75"}, {dir.file("device.gif"), "75"},
        {dir.file(std::string(252, 'n') + ".jpg"), "52"}, {dir.file(std::string(252, 'n') + ".gif"), "52"},
    };
    // Device nodes of our own, like the system's full device: a faulty save
    // replaces these, not the system's.
    bool devices = mknod(dir.file("device.jpg").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 &&
                   mknod(dir.file("device.gif").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    for (const Row& row : rows) {
        if (!devices && row.name.find("device") != std::string::npos) continue; // only the superuser makes devices
        SCOPED_TRACE(row.name);
        fs::file_type before = typeOf(row.name);
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(k.save(row.name), S_OK);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(typeOf(row.name), before);
        std::vector<std::string> log = takeLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], row.number);
    }
    char byte;
    for (int reader : readers) {
        EXPECT_LE(read(reader, &byte, 1), 0) << "nothing was written into a FIFO";
        close(reader);
    }
    EXPECT_TRUE(fs::is_empty(dir.file("folder.jpg")));
    EXPECT_EQ(dir.namesEndingIn("").size(), devices ? 6u : 4u) << "nothing is left beside them";
}

// Someone who can write the output's folder plants a link to a file of the
// server's at the output's name: the save replaces the link, and the file
// keeps its bytes.
TEST_F(SaveFilesTest, ALinkAtTheOutputIsReplacedNotFollowed)
{
    writeText(dir.file("victim"), "the server's own file");
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    for (const char* leaf : {"out.jpg", "out.gif"}) {
        fs::create_symlink(dir.file("victim"), dir.file(leaf));
        ASSERT_EQ(k.save(dir.file(leaf)), S_OK) << leaf;
        EXPECT_EQ(typeOf(dir.file(leaf)), fs::file_type::regular) << leaf;
        EXPECT_TRUE(decodes(dir.file(leaf))) << leaf;
        EXPECT_EQ(readFile(dir.file("victim")), "the server's own file") << leaf;
    }
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());
}

// The temporary BMP file is never made in the output's folder, where
// others could swap it between its writing and the converter's reading:
// only the private folder and the converter's own temporary appear there.
TEST_F(SaveFilesTest, TheTemporaryFileStaysOutOfTheOutputFolder)
{
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    Kanvo k;
    ASSERT_EQ(k.load(picturePath), S_OK);
    ASSERT_EQ(k.save(dir.file("out.jpg")), S_OK);
    ASSERT_EQ(k.save(dir.file("out.gif")), S_OK);
    std::vector<std::string> folders, files;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            std::string name = event->len ? event->name : "";
            if (event->mask & IN_CREATE) (event->mask & IN_ISDIR ? folders : files).push_back(name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    files::PrivateFolder probe;
    ASSERT_EQ(probe.create(dir.file("out.jpg")), 0);
    // The temporary BMP files are in memory where the system allows.
    EXPECT_EQ(folders.size(), probe.inMemory() ? 0u : 2u) << "one private folder per save on disk";
    for (const std::string& name : folders) EXPECT_EQ(name.rfind(".kanvo-", 0), 0u) << name;
    EXPECT_EQ(files.size(), 2u) << "one temporary output per save";
    for (const std::string& name : files) {
        EXPECT_EQ(name.rfind(".kanvo-", 0), 0u) << name;
        EXPECT_NE(name.find(".tmp"), std::string::npos) << name;
    }
    std::vector<std::string> left = dir.namesEndingIn("");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"out.gif", "out.jpg"}));
}

// Objects saving one name at once while a reader keeps reading it: every
// read is one saver's whole file, which decodes.
TEST_F(SaveFilesTest, SaversOfOneNameAtOnceLeaveWholeFiles)
{
    constexpr int kSavers = 6, kRounds = 8;
    for (const char* leaf : {"shared.jpg", "shared.gif"}) {
        SCOPED_TRACE(leaf);
        std::string target = dir.file(leaf);
        std::string extension = fs::path(leaf).extension().string();
        std::vector<std::string> whole(kSavers);
        std::vector<std::thread> savers;
        std::atomic<int> ready{0}, failures{0};
        std::atomic<bool> go{false};
        for (int t = 0; t < kSavers; ++t) {
            savers.emplace_back([&, t] {
                Kanvo k;
                if (k.load(picturePath) != S_OK) {
                    ++failures;
                    ++ready;
                    return;
                }
                k.rect(0, 0, 120, 80, colorRef(0x100000u * uint32_t(t + 1)), colorRef(0x1000u * uint32_t(t + 3)), 0);
                std::string own = dir.file("own" + std::to_string(t) + extension);
                if (k.save(own) != S_OK) ++failures;
                whole[size_t(t)] = readFile(own);
                ++ready;
                while (!go) std::this_thread::yield();
                for (int round = 0; round < kRounds; ++round)
                    if (k.save(target) != S_OK) ++failures;
            });
        }
        while (ready < kSavers) std::this_thread::yield();
        std::set<std::string> wholeFiles(whole.begin(), whole.end());
        ASSERT_EQ(wholeFiles.size(), size_t(kSavers)) << "each saver's file differs";
        for (const std::string& bytes : wholeFiles) ASSERT_GT(bytes.size(), 100u);
        writeText(target, whole[0]);
        go = true;
        std::atomic<bool> done{false};
        int reads = 0, torn = 0;
        std::thread reader([&] {
            while (!done) {
                std::string seen = readFile(target);
                ++reads;
                if (!wholeFiles.count(seen)) ++torn;
            }
        });
        for (auto& saver : savers) saver.join();
        done = true;
        reader.join();
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(torn, 0) << "of " << reads << " reads";
        EXPECT_TRUE(decodes(target));
        EXPECT_TRUE(wholeFiles.count(readFile(target)));
    }
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());
    EXPECT_EQ(dir.namesEndingIn(".tmp").size() + dir.namesEndingIn(".bmp").size(), 0u);
}

// A converter that fails is noticed: a picture wider than a JPEG can be.
TEST_F(SaveFilesTest, AConverterThatFailsIsLogged)
{
    std::string wide = pictures.file("wide.bmp");
    writeBmpFile(wide, filledImage(65501, 1, 0x808080));
    Kanvo k;
    ASSERT_EQ(k.load(wide), S_OK);
    writeText(dir.file("wide.jpg"), "old");
    ASSERT_EQ(k.save(dir.file("wide.jpg")), S_OK);
    std::vector<std::string> log = takeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "481");
    EXPECT_EQ(log[1], std::to_string(EINVAL));
    EXPECT_EQ(readFile(dir.file("wide.jpg")), "old");
    EXPECT_EQ(dir.namesEndingIn("").size(), 1u);
}

// The disk fills while the converter writes: a small file system of its
// own, in a mount namespace, holds the old outputs and (where it is not in
// memory) the temporary BMP file, and nothing more.
TEST_F(SaveFilesTest, ADiskFillingDuringTheConversionIsLogged)
{
    constexpr int kNoFileSystem = 77;
    std::string small = dir.file("small");
    fs::create_directory(small);
    files::PrivateFolder probe;
    ASSERT_EQ(probe.create(small + "/out.jpg"), 0);
    const char* size = probe.inMemory() ? "size=8k" : "size=40k";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            // Not the superuser: a user namespace of its own may mount.
            uid_t uid = geteuid();
            gid_t gid = getegid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(kNoFileSystem);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        // Two pages for the two old outputs, then the 8 that the BMP file of
        // 120 x 80 pixels takes on disk: all there is.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", small.c_str(), "tmpfs", 0, size) != 0)
            _exit(kNoFileSystem);
        int wrong = 0;
        Kanvo k;
        if (k.load(picturePath) != S_OK) _exit(kNoFileSystem);
        for (const char* leaf : {"/out.jpg", "/out.gif"}) writeText(small + leaf, "old");
        for (const char* leaf : {"/out.jpg", "/out.gif"}) {
            if (k.save(small + leaf) != S_OK) wrong |= 1;
            if (readFile(small + leaf) != "old") wrong |= 2;
        }
        if (std::distance(fs::directory_iterator(small), fs::directory_iterator()) != 2) wrong |= 4;
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoFileSystem) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 1: a save failed, 2: the old file changed, 4: files were left";
    std::vector<std::string> names = logs.namesEndingIn(".err");
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        std::ifstream in(logs.file(name));
        std::string number, libraryError;
        std::getline(in, number);
        std::getline(in, libraryError);
        EXPECT_EQ(number, "61") << name;
        EXPECT_EQ(libraryError, std::to_string(ENOSPC)) << name << ": the converter's own reason";
    }
}

// The log never opens a name that is taken: a FIFO there would hang the
// page, a hard link would truncate another file, a link would be followed.
// The next names are chosen, so that each of those stands in the way.
TEST_F(SaveFilesTest, TheLogTakesANewNameNeverAnOldOne)
{
    writeText(dir.file("victim"), "victim");
    ASSERT_EQ(mkfifo(logs.file("a11.err").c_str(), 0666), 0);
    fs::create_hard_link(dir.file("victim"), logs.file("a12.err"));
    fs::create_symlink(dir.file("linked"), logs.file("a13.err"));
    writeText(logs.file("a14.err"), "an earlier log");
    kanvo::queueFileNumbersForTests({11, 12, 13, 14, 15});
    Kanvo k;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(k.save(dir.file("none.jpg")), S_OK) << "no picture: a log";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(readFile(logs.file("a15.err")).substr(0, 3), "91\n");
    struct stat info;
    ASSERT_EQ(stat(logs.file("a15.err").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
    EXPECT_EQ(typeOf(logs.file("a11.err")), fs::file_type::fifo);
    EXPECT_EQ(readFile(dir.file("victim")), "victim");
    EXPECT_FALSE(fs::exists(dir.file("linked")));
    EXPECT_EQ(readFile(logs.file("a14.err")), "an earlier log");
}
