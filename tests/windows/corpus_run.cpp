// corpus_run LIST OUTDIR: runs the converter and the GIF writer over many
// files in one process, for comparing one platform's results with
// another's (scripts/test-windows.sh builds it for Linux and for Windows).
// Each line of LIST is "jpeg INPUT" (convertJPEG) or "gif INPUT" (BMPTOGIF);
// line n writes OUTDIR/n.jpg or OUTDIR/n.gif and prints "n kind result" on
// standard output. Before each call "== n" goes to standard error, so the
// converter's messages can be told apart.
#include <cstdio>
#include <cstring>
#include <string>

#include "kanvo/kanvo.h"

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
        std::fflush(stderr);
        std::printf("%ld %s %d\n", n, kind.c_str(), int(result));
    }
    std::fclose(list);
    return 0;
}
