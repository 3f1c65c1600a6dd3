// The converter's entry points and driver: results, files, format
// detection, the message table, error recovery and parallel calls.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <jerror.h>

#include "converter/messages.h"
#include "tests/converter/harness.h"

extern "C" {
int32_t MyFirstDLLFunction(int32_t a, int32_t b);
int32_t testJPEG(int32_t, int32_t);
int32_t convertJPEG(const char* inputName, const char* outputName);
}

namespace fs = std::filesystem;
using namespace converter_test;

namespace {

mode_t umaskNow()
{
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

Fixture smallBmp()
{
    BmpSpec spec;
    spec.width = 19;
    spec.height = 11;
    spec.pixel = [](int x, int y) { return uint32_t(x * 13) << 16 | uint32_t(y * 23) << 8 | uint32_t(x * y); };
    return makeBmp(spec);
}

TEST(ConverterEntry, MultipliesInLow32Bits)
{
    EXPECT_EQ(MyFirstDLLFunction(6, 7), 42);
    EXPECT_EQ(MyFirstDLLFunction(65536, 65536), 0);
    EXPECT_EQ(MyFirstDLLFunction(-3, 5), -15);
    EXPECT_EQ(MyFirstDLLFunction(0x7FFFFFFF, 2), -2);
}

TEST(ConverterDriver, NullNamesFailWithoutWriting)
{
    fs::path dir = scratchDir();
    fs::path input = dir / "in.bmp";
    writeFile(input, smallBmp().bytes);
    fs::path output = dir / "out.jpg";
    EXPECT_EQ(convertCaptured(nullptr, output.c_str()).result, 1);
    EXPECT_EQ(convertCaptured(input.c_str(), nullptr).result, 1);
    EXPECT_FALSE(fs::exists(output));
}

// A missing input, and a folder, which the system opens for reading but
// which holds no bytes: no message, and the output is not touched.
TEST(ConverterDriver, InputThatCannotBeOpenedLeavesOutputAlone)
{
    fs::path dir = scratchDir();
    fs::create_directory(dir / "folder");
    writeFile(dir / "kept.jpg", {'k', 'e', 'p', 't'});
    for (const char* input : {"absent.bmp", "folder"}) {
        SCOPED_TRACE(input);
        Outcome outcome = convertCaptured(dir / input, dir / "out.jpg");
        EXPECT_EQ(outcome.result, 1);
        EXPECT_TRUE(outcome.messages.empty());
        EXPECT_FALSE(fs::exists(dir / "out.jpg"));
        EXPECT_EQ(convertCaptured(dir / input, dir / "kept.jpg").result, 1);
        EXPECT_EQ(readFile(dir / "kept.jpg"), (Bytes{'k', 'e', 'p', 't'}));
    }
}

TEST(ConverterDriver, OutputInMissingFolderClosesInput)
{
    fs::path dir = scratchDir();
    writeFile(dir / "in.bmp", smallBmp().bytes);
    Outcome outcome = convertCaptured(dir / "in.bmp", dir / "no" / "such" / "out.jpg");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(outcome.messages.empty());
}

class FormatDetection : public testing::TestWithParam<RefusedFile> {};

// An output that was there before stays as it was, and nothing is left
// beside it.
TEST_P(FormatDetection, FailsWithMessageAndLeavesOutputAlone)
{
    fs::path dir = scratchDir();
    writeFile(dir / "out.jpg", {'o', 'l', 'd'});
    expectRefused(GetParam(), dir);
    EXPECT_EQ(readFile(dir / "out.jpg"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(errno, EINVAL);
    // The input is closed: it can go at once.
    EXPECT_TRUE(fs::remove(dir / "in"));
    EXPECT_TRUE(fs::remove(dir / "out.jpg"));
    EXPECT_TRUE(fs::is_empty(dir));
}

Bytes bx() // "B" then not "M", 14 bytes and more
{
    Bytes b = smallBmp().bytes;
    b[1] = 'X';
    return b;
}

INSTANTIATE_TEST_SUITE_P(Converter, FormatDetection,
    testing::Values(RefusedFile{"empty", {}, "Empty input file"},
        RefusedFile{"lowercase_b", {'b', 'M', 0, 0}, "Unrecognized input file format"},
        RefusedFile{"png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, "Unrecognized input file format"},
        RefusedFile{"b_not_bm", bx(), "Not a BMP file - does not start with BM"},
        RefusedFile{"g_alone", {'G'}, "Not a GIF file"}),
    CaseName());

TEST(ConverterMessages, FormatsByTheLibraryRules)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    installConverterMessages(err);
    char text[JMSG_LENGTH_MAX];
    struct Case {
        int code;
        int parm;
        const char* expected;
    };
    const Case cases[] = {
        {CVT_FIRST_CODE, 0, "Bogus message code 1000"},
        {CVT_LAST_CODE, 0, "Bogus message code 1032"},
        {CVT_ERR_GIF_CODESIZE, 12, "Bogus GIF codesize 12"},
        {CVT_WRN_GIF_BAD_CHAR, 0x0A, "Bogus char 0x0a in GIF file, ignoring"},
        {CVT_ERR_UNGETC, 0, "ungetc failed"},
        {1005, 0, "Bogus message code 1005"}, // a number no row has
        {JERR_INPUT_EOF, 0, "Premature end of input file"},
    };
    for (const Case& c : cases) {
        err.msg_code = c.code;
        err.msg_parm.i[0] = c.parm;
        (*err.format_message)(reinterpret_cast<j_common_ptr>(&cinfo), text);
        EXPECT_STREQ(text, c.expected) << c.code;
    }
    jpeg_destroy_compress(&cinfo);
}

// A file that may grow no further stands for a full disk: libjpeg's write
// error, a failed result with the system's reason, the old output kept, and
// the next call works as if nothing happened.
TEST(ConverterDriver, WriteErrorFailsAndNextCallConverts)
{
    fs::path dir = scratchDir();
    BmpSpec spec;
    spec.width = 400;
    spec.height = 300;
    spec.pixel = [](int x, int y) { return uint32_t(x * 2654435761u ^ y * 40503u) & 0xFFFFFF; };
    Fixture noisy = makeBmp(spec);
    writeFile(dir / "noisy.bmp", noisy.bytes);
    writeFile(dir / "out.jpg", {'o', 'l', 'd'});
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Outcome full = convertCaptured(dir / "noisy.bmp", dir / "out.jpg");
    int cause = errno;
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(full.result, 1);
    EXPECT_EQ(cause, EFBIG);
    EXPECT_EQ(full.messages, std::vector<std::string>{"Output file write error --- out of disk space?"});
    EXPECT_EQ(readFile(dir / "out.jpg"), (Bytes{'o', 'l', 'd'}));

    Fixture f = smallBmp();
    writeFile(dir / "in.bmp", f.bytes);

    Outcome next = convertCaptured(dir / "in.bmp", dir / "out.jpg");
    EXPECT_EQ(next.result, 243);
    EXPECT_TRUE(next.messages.empty());
    EXPECT_EQ(readFile(dir / "out.jpg"), referenceJpeg(f.expected));
}

// A name that is not a regular file is refused at once, untouched and
// without a message; a link planted at the name is replaced, and the file it
// pointed to keeps its bytes.
TEST(ConverterDriver, OutputIsPublishedWholeOverRegularFilesOnly)
{
    fs::path dir = scratchDir();
    Fixture f = smallBmp();
    writeFile(dir / "in.bmp", f.bytes);
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    // A reader held open: a converter that opened the FIFO would not hang
    // but show in what it wrote.
    int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    struct Row {
        fs::path target;
        int error;
    } const rows[] = {{dir / "folder", EISDIR}, {dir / "fifo", EEXIST}, {dir / "device", EEXIST},
                      {dir / std::string(256, 'n'), ENAMETOOLONG}, {dir / "none" / "out.jpg", ENOENT}};
    // A device node of our own, like the system's full device: a faulty
    // converter replaces this one, not the system's.
    bool device = mknod((dir / "device").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    for (const Row& row : rows) {
        if (row.target == dir / "device" && !device) continue; // only the superuser makes devices
        SCOPED_TRACE(row.target.string());
        std::error_code ec;
        auto before = fs::symlink_status(row.target, ec).type();
        Outcome outcome = convertCaptured(dir / "in.bmp", row.target);
        EXPECT_EQ(errno, row.error);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_TRUE(outcome.messages.empty());
        EXPECT_EQ(fs::symlink_status(row.target, ec).type(), before);
    }
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    close(reader);

    writeFile(dir / "victim", {'v'});
    fs::create_symlink(dir / "victim", dir / "link.jpg");
    EXPECT_EQ(convertCaptured(dir / "in.bmp", dir / "link.jpg").result, 243);
    EXPECT_EQ(readFile(dir / "victim"), Bytes{'v'});
    EXPECT_FALSE(fs::is_symlink(dir / "link.jpg"));
    EXPECT_EQ(readFile(dir / "link.jpg"), referenceJpeg(f.expected));
    EXPECT_EQ(fs::status(dir / "link.jpg").permissions(), fs::perms(0666 & ~umaskNow()));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    left.erase(std::remove(left.begin(), left.end(), "device"), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"fifo", "folder", "in.bmp", "link.jpg", "victim"}));
}

TEST(ConverterEntry, TestJpegConvertsInTheCurrentDirectory)
{
    fs::path dir = scratchDir();
    fs::path previous = fs::current_path();
    fs::current_path(dir);
    EXPECT_EQ(testJPEG(0, 0), 1);
    Fixture f = smallBmp();
    writeFile("a56.bmp", f.bytes);
    EXPECT_EQ(testJPEG(12, -5), 243);
    EXPECT_EQ(readFile("a56.jpg"), referenceJpeg(f.expected));
    fs::current_path(previous);
}

// Parallel calls share nothing: every thread's outputs match the reference.
TEST(ConverterDriver, ParallelConversionsAreIndependent)
{
    fs::path dir = scratchDir();
    constexpr int kThreads = 8;
    constexpr int kRounds = 6;
    std::vector<Fixture> fixtures;
    std::vector<Bytes> references;
    for (int t = 0; t < kThreads; ++t) {
        BmpSpec spec;
        spec.width = 40 + t * 7;
        spec.height = 30 + t;
        spec.bitsPerPixel = t % 2 ? 8 : 24;
        spec.pixel = [t](int x, int y) { return uint32_t((x * 7 + y * 3 + t * 50) & 0xFFFFFF) * 2654435761u % 0xFFFFFF; };
        if (spec.bitsPerPixel == 8) spec.pixel = [t](int x, int y) { return uint32_t(x + y + t) & 0xFF; };
        fixtures.push_back(makeBmp(spec));
        references.push_back(referenceJpeg(fixtures.back().expected));
        writeFile(dir / ("in" + std::to_string(t) + ".bmp"), fixtures.back().bytes);
    }
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                std::string in = (dir / ("in" + std::to_string(t) + ".bmp")).string();
                std::string out = (dir / ("out" + std::to_string(t) + "_" + std::to_string(round) + ".jpg")).string();
                if (convertJPEG(in.c_str(), out.c_str()) != 243 || readFile(out) != references[size_t(t)])
                    ++failures[size_t(t)];
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
}

// The command-line tool: exit status and usage line.
TEST(KanvjpegTool, ExitStatusAndUsage)
{
#ifndef KANVJPEG_TOOL
    GTEST_SKIP() << "kanvjpeg is not part of this build";
#else
    const fs::path tool = KANVJPEG_TOOL;
    fs::path dir = scratchDir();
    writeFile(dir / "in.bmp", smallBmp().bytes);
    writeFile(dir / "bad.bmp", bx());
    auto run = [&](const std::string& args) {
        std::string command = tool.string() + " " + args + " 2>" + (dir / "err.txt").string();
        int status = std::system(command.c_str());
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(run((dir / "in.bmp").string() + " " + (dir / "out.jpg").string()), 0);
    EXPECT_EQ(readFile(dir / "out.jpg"), referenceJpeg(smallBmp().expected));
    EXPECT_EQ(run((dir / "bad.bmp").string() + " " + (dir / "out2.jpg").string()), 1);
    Bytes err = readFile(dir / "err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()), "Not a BMP file - does not start with BM\n");
    writeFile(dir / "existing.jpg", {'o', 'l', 'd'});
    EXPECT_EQ(run((dir / "bad.bmp").string() + " " + (dir / "existing.jpg").string()), 1);
    EXPECT_EQ(readFile(dir / "existing.jpg"), (Bytes{'o', 'l', 'd'})) << "a failed conversion leaves the old file";
    EXPECT_EQ(run((dir / "in.bmp").string()), 1);
    err = readFile(dir / "err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()).rfind("usage: kanvjpeg", 0), 0u);
#endif
}

// The converter's pixel limit is the picture loader's setting.
TEST(KanvjpegTool, PixelLimitComesFromTheSetting)
{
#ifndef KANVJPEG_TOOL
    GTEST_SKIP() << "kanvjpeg is not part of this build";
#else
    const fs::path tool = KANVJPEG_TOOL;
    fs::path dir = scratchDir();
    const Fixture small = smallBmp();
    writeFile(dir / "in.bmp", small.bytes);
    const RgbImage& picture = small.expected;
    auto run = [&](uint64_t limit) {
        std::string command = "KANVO_MAX_PIXELS=" + std::to_string(limit) + " " + tool.string() + " " +
                              (dir / "in.bmp").string() + " " + (dir / "out.jpg").string() + " 2>" +
                              (dir / "err.txt").string();
        return WEXITSTATUS(std::system(command.c_str()));
    };
    const uint64_t pixels = uint64_t(picture.width) * picture.height;
    EXPECT_EQ(run(pixels), 0);
    EXPECT_EQ(run(pixels - 1), 1);
    Bytes err = readFile(dir / "err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()), "Image of " + std::to_string(picture.width) + "x" +
                                                       std::to_string(picture.height) +
                                                       " pixels is over the pixel limit (KANVO_MAX_PIXELS)\n");
#endif
}

} // namespace
