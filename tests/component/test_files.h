// Files for the component's tests: scratch folders in the build tree,
// pictures written as BMP files, colours both ways.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kanvo_test {

// A fresh directory under the build tree, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> namesEndingIn(const std::string& suffix) const;

private:
    std::filesystem::path path_;
};

// Pixels as 0x00RRGGBB, rows top first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

// The lines of the one error log ("a" + digits + ".err") in logs, which is
// then removed; fails the current test unless there is exactly one.
std::vector<std::string> takeOnlyLog(const TempDir& logs);

Image filledImage(int width, int height, uint32_t pixel);
// Writes a 24-bit BMP; fails the current test when it cannot.
void writeBmpFile(const std::string& path, const Image& image);

// The colour reference (0x00BBGGRR) of a pixel (0x00RRGGBB) and back.
constexpr int32_t colorRef(uint32_t pixel)
{
    return int32_t(((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF));
}
constexpr uint32_t pixelOf(int32_t ref)
{
    uint32_t r = uint32_t(ref);
    return ((r & 0xFF) << 16) | (r & 0xFF00) | ((r >> 16) & 0xFF);
}

} // namespace kanvo_test
