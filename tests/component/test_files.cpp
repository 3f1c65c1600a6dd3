// Scratch folders and picture files for the component's tests.
#include <atomic>
#include <fstream>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/picture/picture_file.h"
#include "tests/component/test_files.h"
#include "tests/support/test_paths.h"

namespace kanvo_test {

TempDir::TempDir()
{
    static std::atomic<int> counter{0};
    path_ = testing_support::binaryDir() / "tests" / "component" / "scratch" /
            (std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::namesEndingIn(const std::string& suffix) const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> takeOnlyLog(const TempDir& logs)
{
    std::vector<std::string> names = logs.namesEndingIn(".err");
    EXPECT_EQ(names.size(), 1u);
    if (names.size() != 1) return {};
    EXPECT_EQ(names[0][0], 'a');
    std::ifstream in(logs.file(names[0]));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(logs.file(names[0]));
    return lines;
}

Image filledImage(int width, int height, uint32_t pixel)
{
    return Image{width, height, std::vector<uint32_t>(size_t(width) * height, pixel)};
}

void writeBmpFile(const std::string& path, const Image& image)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    bool written = picture::writeBmp24(fd, image.width, image.height, image.pixels.data(), image.width * 4);
    ::close(fd);
    ASSERT_TRUE(written) << path;
}

} // namespace kanvo_test
