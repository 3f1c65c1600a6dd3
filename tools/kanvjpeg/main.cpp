// kanvjpeg INPUT OUTPUT: converts one BMP or GIF file to JPEG through the
// KANVjpeg library. The converter writes its messages to standard error as
// it goes; the exit status is 0 when the JPEG file was written, 1 otherwise.
#include <cstdint>
#include <cstdio>

#include "kanvo/kanvo.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kanvjpeg INPUT.bmp|INPUT.gif OUTPUT.jpg\n");
        return 1;
    }
    return convertJPEG(argv[1], argv[2]) == KANVJPEG_CONVERT_OK ? 0 : 1;
}
