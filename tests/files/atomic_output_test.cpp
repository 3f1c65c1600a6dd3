// AtomicOutput: what is at the target name before, and what is there after
// a publish, a failure or a refusal; many writers and readers of one name.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/atomic_output.h"
#include "tests/files/scratch.h"

using namespace files_test;
namespace fs = std::filesystem;

namespace {

int writeAndPublish(const std::string& target, const std::string& text)
{
    files::AtomicOutput output;
    if (int err = output.open(target)) return err;
    if (::write(output.descriptor(), text.data(), text.size()) != ssize_t(text.size())) return errno;
    return output.publish();
}

mode_t modeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

} // namespace

// Whatever stood at a replaceable name, the name ends up a regular file with
// the new bytes and a new file's mode; a file it linked to is not touched.
TEST(AtomicOutput, ReplacesWhatStandsAtTheName)
{
    struct Row {
        const char* what;
        std::function<void(const Scratch&)> plant;
    } const rows[] = {
        {"nothing", [](const Scratch&) {}},
        {"a regular file", [](const Scratch& s) { writeFile(s.file("out"), "old"); }},
        {"a hard link to another file", [](const Scratch& s) { fs::create_hard_link(s.file("victim"), s.file("out")); }},
        {"a symbolic link to another file", [](const Scratch& s) { fs::create_symlink(s.file("victim"), s.file("out")); }},
        {"a dangling symbolic link", [](const Scratch& s) { fs::create_symlink(s.file("nowhere"), s.file("out")); }},
        {"a symbolic link to a folder", [](const Scratch& s) {
             fs::create_directory(s.file("folder"));
             fs::create_symlink(s.file("folder"), s.file("out"));
         }},
    };
    for (const Row& row : rows) {
        Scratch s;
        writeFile(s.file("victim"), "victim's own bytes");
        row.plant(s);
        ASSERT_EQ(writeAndPublish(s.file("out"), "new bytes"), 0) << row.what;
        EXPECT_TRUE(S_ISREG(modeOf(s.file("out")))) << row.what;
        EXPECT_EQ(modeOf(s.file("out")) & 07777, files::newFileMode()) << row.what;
        EXPECT_EQ(readFile(s.file("out")), "new bytes") << row.what;
        EXPECT_EQ(readFile(s.file("victim")), "victim's own bytes") << row.what;
        EXPECT_FALSE(fs::exists(s.file("nowhere"))) << row.what;
        EXPECT_EQ(s.entriesBesides({"out", "victim", "folder"}), 0) << row.what << ": a temporary is left";
        if (fs::exists(s.file("folder"))) {
            EXPECT_TRUE(fs::is_empty(s.file("folder"))) << row.what;
        }
    }
}

// A folder, a FIFO, a socket or a device at the name is refused at once and
// stays what it was; nothing is left beside it. A FIFO must not be opened:
// with no reader that would hang.
TEST(AtomicOutput, RefusesWhatIsNotARegularFile)
{
    Scratch s;
    fs::create_directory(s.file("folder"));
    ASSERT_EQ(::mkfifo(s.file("fifo").c_str(), 0666), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketName = s.file("socket");
    ASSERT_LT(socketName.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.c_str(), socketName.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Row {
        std::string target;
        int error;
    } const rows[] = {
        {s.file("folder"), EISDIR},
        {s.file("fifo"), EEXIST},
        {socketName, EEXIST},
        {s.file("device"), EEXIST},
    };
    // A device node of our own, like the system's full device: a faulty
    // writer replaces this one, not the system's.
    bool device = ::mknod(s.file("device").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    for (const Row& row : rows) {
        if (row.target == s.file("device") && !device) continue; // only the superuser makes devices
        mode_t before = modeOf(row.target);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(writeAndPublish(row.target, "bytes"), row.error) << row.target;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << row.target;
        EXPECT_EQ(modeOf(row.target), before) << row.target;
    }
    ::close(sock);
    EXPECT_TRUE(fs::is_empty(s.file("folder")));
    EXPECT_EQ(s.entriesBesides({"folder", "fifo", "socket", "device"}), 0);
}

// Anything short of a publish leaves the name as it was: an output let go
// unpublished, a write that fails because the file may grow no further, a
// folder that is not there.
TEST(AtomicOutput, FailureLeavesTheTargetAsItWas)
{
    Scratch s;
    std::string target = s.file("out");
    writeFile(target, "old");
    {
        files::AtomicOutput output;
        ASSERT_EQ(output.open(target), 0);
        ASSERT_EQ(::write(output.descriptor(), "partial", 7), 7);
        EXPECT_TRUE(fs::exists(output.temporaryName()));
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(s.entriesBesides({"out"}), 0);

    // A limit on file size stands for a full disk: the stream's flush fails.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int published;
    {
        files::AtomicOutput output;
        ASSERT_EQ(output.open(target), 0);
        FILE* stream = output.stream();
        ASSERT_NE(stream, nullptr);
        std::string big(20000, 'x');
        std::fwrite(big.data(), 1, big.size(), stream);
        published = output.publish();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(published, EFBIG);
    EXPECT_TRUE(readFile(target) == "old");
    EXPECT_EQ(s.entriesBesides({"out"}), 0);

    EXPECT_EQ(writeAndPublish(s.file("missing/out"), "bytes"), ENOENT);
    EXPECT_EQ(writeAndPublish(s.file("out/inside"), "bytes"), ENOTDIR);
    EXPECT_EQ(writeAndPublish(s.file(std::string(256, 'n')), "bytes"), ENAMETOOLONG);
}

TEST(AtomicOutput, PublishedModeFollowsTheUmaskOrTheCaller)
{
    Scratch s;
    mode_t previous = ::umask(027);
    EXPECT_EQ(files::newFileMode(), mode_t(0640));
    EXPECT_EQ(writeAndPublish(s.file("a"), "x"), 0);
    ::umask(previous);
    EXPECT_EQ(modeOf(s.file("a")) & 07777, mode_t(0640));
    files::AtomicOutput output;
    ASSERT_EQ(output.open(s.file("b")), 0);
    EXPECT_EQ(modeOf(output.temporaryName()) & 07777, mode_t(0600)) << "private until published";
    ASSERT_EQ(output.publish(0604), 0);
    EXPECT_EQ(modeOf(s.file("b")) & 07777, mode_t(0604));
}

// Writers of one name each publish whole files while a reader keeps reading
// it: every read is one writer's whole file.
TEST(AtomicOutput, WritersOfOneNameAtOnceLeaveWholeFilesToReaders)
{
    Scratch s;
    std::string target = s.file("shared");
    constexpr int kWriters = 8, kRounds = 40;
    constexpr size_t kBytes = 96 * 1024;
    writeFile(target, std::string(kBytes, 'a'));
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, torn{0}, reads{0};
    std::thread reader([&] {
        while (!done) {
            std::string seen = readFile(target);
            ++reads;
            if (seen.size() != kBytes || seen.find_first_not_of(seen[0]) != std::string::npos) ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            std::string text(kBytes, char('b' + w));
            for (int round = 0; round < kRounds; ++round)
                if (writeAndPublish(target, text) != 0) ++failures;
        });
    }
    for (auto& writer : writers) writer.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(s.entriesBesides({"shared"}), 0);
}
