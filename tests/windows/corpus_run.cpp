// corpus_run LIST OUTDIR: runs the converter, the GIF writer and the
// picture loader over many files in one process, for comparing one
// platform's results with another's (scripts/test-windows.sh builds it for
// Linux and for Windows). Each line of LIST is "jpeg INPUT" (convertJPEG),
// "gif INPUT" (BMPTOGIF) or "load INPUT" (the picture loader); line n writes
// OUTDIR/n.jpg, OUTDIR/n.gif or OUTDIR/n.px (width and height, 32 bits each,
// little-endian, then the 0x00RRGGBB pixels top row first) and prints
// "n kind result" on standard output. Before each call "== n" goes to standard error, so the
// converter's messages can be told apart.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kanvo/kanvo.h"
#include "platform/picture/picture_file.h"

namespace {

BSTR byteString(const std::string& text) { return SysAllocStringByteLen(text.data(), UINT(text.size())); }

int32_t writeGif(const std::string& input, const std::string& output)
{
    BSTR bmp = byteString(input);
    BSTR gif = byteString(output);
    int32_t result = bmp && gif ? BMPTOGIF(&bmp, &gif) : -1;
    SysFreeString(bmp);
    SysFreeString(gif);
    return result;
}

// The loader's status (0 loaded, 1 file not found, 2 invalid picture); the
// pixels of a loaded picture go to output.
int32_t loadPicture(const std::string& input, const std::string& output)
{
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    auto allocate = [&](int32_t w, int32_t h, int32_t* strideBytes) -> uint32_t* {
        width = w, height = h;
        pixels.assign(size_t(w) * size_t(h), 0);
        *strideBytes = w * 4;
        return pixels.data();
    };
    picture::LoadStatus status = picture::loadPictureFile(input.c_str(), allocate);
    if (status != picture::LoadStatus::ok) return status == picture::LoadStatus::fileNotFound ? 1 : 2;
    FILE* file = std::fopen(output.c_str(), "wb");
    if (!file) return -1;
    const uint32_t size[2] = {uint32_t(width), uint32_t(height)};
    bool written = std::fwrite(size, sizeof size, 1, file) == 1 &&
                   std::fwrite(pixels.data(), 4, pixels.size(), file) == pixels.size();
    return std::fclose(file) == 0 && written ? 0 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: corpus_run LIST OUTDIR\n");
        return 2;
    }
    FILE* list = std::fopen(argv[1], "rb");
    if (!list) {
        std::perror(argv[1]);
        return 2;
    }
    const std::string folder = std::string(argv[2]) + "/";
    char line[4096];
    for (long n = 1; std::fgets(line, sizeof line, list); ++n) {
        line[std::strcspn(line, "\r\n")] = '\0';
        const char* space = std::strchr(line, ' ');
        if (!space) continue;
        const std::string kind(line, size_t(space - line));
        const std::string input(space + 1);
        std::fprintf(stderr, "== %ld\n", n);
        std::fflush(stderr);
        int32_t result = -1;
        if (kind == "jpeg") result = convertJPEG(input.c_str(), (folder + std::to_string(n) + ".jpg").c_str());
        else if (kind == "gif") result = writeGif(input, folder + std::to_string(n) + ".gif");
        else if (kind == "load") result = loadPicture(input, folder + std::to_string(n) + ".px");
        std::fflush(stderr);
        std::printf("%ld %s %d\n", n, kind.c_str(), int(result));
    }
    std::fclose(list);
    return 0;
}
