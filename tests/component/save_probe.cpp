// A program that loads a picture, draws on it and saves it, built without a
// search path to the converter and the GIF writer, so that the save finds
// neither. Prints the save's HRESULT; exits 0 when it was S_OK.
#include <cstdio>

#include "tests/component/kanvo_fixture.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_probe PICTURE OUTPUT\n");
        return 2;
    }
    kanvo_test::Kanvo k;
    if (k.load(argv[1]) != S_OK) return 3;
    k.rect(1, 1, 20, 20, 0xFF, 0xFF0000, 0);
    HRESULT hr = k.save(argv[2]);
    std::printf("0x%08X\n", static_cast<unsigned>(hr));
    return hr == S_OK ? 0 : 1;
}
