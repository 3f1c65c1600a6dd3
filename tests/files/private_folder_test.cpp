// PrivateFolder: on disk, made beside its target, closed to others, reached
// through its descriptor even when its name is taken over, gone afterwards;
// in memory, nothing made anywhere, its files reached by their descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/files/private_folder.h"
#include "tests/files/scratch.h"

using namespace files_test;
namespace fs = std::filesystem;

TEST(PrivateFolder, IsMadeBesideTheTargetForItsOwnerOnly)
{
    Scratch s;
    files::PrivateFolder folder;
    ASSERT_EQ(folder.create(s.file("out.jpg"), files::PrivateFolder::Backing::disk), 0);
    EXPECT_EQ(fs::path(folder.path()).parent_path(), s.path());
    struct stat info;
    ASSERT_EQ(::lstat(folder.path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
    EXPECT_EQ(info.st_uid, ::geteuid());

    int fd = -1;
    ASSERT_EQ(folder.createFile("1234.bmp", &fd), 0);
    ASSERT_EQ(::write(fd, "pixels", 6), 6);
    ::close(fd);
    EXPECT_EQ(folder.createFile("1234.bmp", &fd), EEXIST) << "never an existing file";
    EXPECT_EQ(readFile(folder.pathOf("1234.bmp")), "pixels");
    EXPECT_EQ(folder.removeFile("1234.bmp"), 0);
    EXPECT_EQ(folder.removeFile("1234.bmp"), ENOENT);
    ASSERT_EQ(folder.createFile("1234.bmp", &fd), 0);
    ::close(fd);
    ASSERT_EQ(::fstatat(folder.descriptor(), "1234.bmp", &info, 0), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600));

    EXPECT_EQ(files::PrivateFolder().create(s.file("missing/out.jpg"), files::PrivateFolder::Backing::disk), ENOENT);
}

// Someone who can write the folder around renames ours away and puts a
// folder of their own, with a file of their choosing, under its name: the
// name handed on still reaches our file, and removal leaves theirs alone.
TEST(PrivateFolder, NameTakenOverMeanwhileChangesNothingRead)
{
    Scratch s;
    files::PrivateFolder folder;
    ASSERT_EQ(folder.create(s.file("out.gif"), files::PrivateFolder::Backing::disk), 0);
    if (folder.pathOf("x").rfind("/proc/self/fd/", 0) != 0) GTEST_SKIP() << "/proc is not mounted";
    int fd = -1;
    ASSERT_EQ(folder.createFile("1.bmp", &fd), 0);
    ASSERT_EQ(::write(fd, "ours", 4), 4);
    ::close(fd);
    std::string name = folder.path();
    fs::rename(name, s.file("moved"));
    fs::create_directory(name);
    writeFile(name + "/1.bmp", "theirs");

    EXPECT_EQ(readFile(folder.pathOf("1.bmp")), "ours");
    folder.remove();
    EXPECT_EQ(readFile(name + "/1.bmp"), "theirs");
    EXPECT_TRUE(fs::is_empty(s.file("moved"))) << "what was inside ours goes";
}

TEST(PrivateFolder, GoesWithEverythingInside)
{
    Scratch s;
    std::string name;
    {
        files::PrivateFolder folder;
        ASSERT_EQ(folder.create(s.file("out.jpg"), files::PrivateFolder::Backing::disk), 0);
        name = folder.path();
        int fd = -1;
        ASSERT_EQ(folder.createFile("1.bmp", &fd), 0);
        ::close(fd);
        writeFile(folder.pathOf("left by a converter"), "x");
        fs::create_directory(folder.pathOf("a folder"));
    }
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(fs::is_empty(s.path()));
}

// In memory: nothing beside the target, each file reached by its own name
// from its first byte, made once, and gone when removed; a file that takes
// the place of a longer one ends where it was written.
TEST(PrivateFolder, InMemoryMakesNothingOnDisk)
{
    Scratch s;
    for (const char* text : {"a longer picture", "pixels"}) {
        files::PrivateFolder folder;
        ASSERT_EQ(folder.create(s.file("out.jpg")), 0);
        if (!folder.inMemory()) GTEST_SKIP() << "no memory files here";
        int fd = -1;
        ASSERT_EQ(folder.createFile("1.bmp", &fd), 0);
        ASSERT_EQ(::write(fd, text, std::strlen(text)), ssize_t(std::strlen(text)));
        ::close(fd);
        EXPECT_EQ(folder.createFile("1.bmp", &fd), EEXIST);
        ASSERT_EQ(folder.createFile("2.bmp", &fd), 0);
        ASSERT_EQ(::write(fd, "more", 4), 4);
        ::close(fd);
        EXPECT_EQ(readFile(folder.pathOf("1.bmp")), text);
        EXPECT_EQ(readFile(folder.pathOf("1.bmp")), text) << "each open reads from the start";
        EXPECT_EQ(readFile(folder.pathOf("2.bmp")), "more");
        EXPECT_EQ(folder.pathOf("3.bmp"), "");
        EXPECT_TRUE(fs::is_empty(s.path()));
        EXPECT_EQ(folder.removeFile("1.bmp"), 0);
        EXPECT_EQ(folder.removeFile("1.bmp"), ENOENT);
        EXPECT_EQ(folder.pathOf("1.bmp"), "");
    }
}
