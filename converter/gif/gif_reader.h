// GifReader: the ImageSource for the first image of a GIF87a or GIF89a
// file. Shared between the header and row code (gif_reader.cpp) and the LZW
// decoder (lzw_decoder.cpp); nothing outside converter/gif/ includes it.
#pragma once

#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "converter/image_source.h"

constexpr int kGifColorTableSize = 256;
constexpr int kLzwTableSize = 4096;
constexpr int kMaxLzwCodeWidth = 12;
// 2 bytes carried from the previous sub-block, up to 255 of the current
// one, and room for the 3-byte window reaching past the data.
constexpr int kBitBufferSize = 260;

// The LZW decoder's changing state: copied whole into a local at the start
// of a run of pixels and back at its end (libjpeg's savable_state), never
// field by field.
struct LzwState {
    int nextBit;      // of bitBuffer's bits, the first not yet taken
    int bufferedBits; // bits in bitBuffer
    int codeWidth;
    int widthLimit;   // the next free code at which codes grow a bit
    int nextFreeCode;
    int previousCode;
    int firstByte;    // of the string decoded last
    unsigned char* pendingTop;
};

struct GifReader {
    ImageSource pub;
    j_compress_ptr cinfo;
    unsigned char bitBuffer[kBitBufferSize];
    int bufferedBytes;
    int dataEnded;
    int minCodeSize;
    int clearCode;
    int endCode;
    int atStart;
    LzwState lzw;
    uint16_t* prefixTable;
    unsigned char* suffixTable;
    unsigned char* pendingStack; // last byte of the string lowest
    int interlaced;
    jvirt_sarray_ptr wholeImage; // interlaced: colour indexes in file order
    JDIMENSION outputRow;
    JDIMENSION pass2Start;
    JDIMENSION pass3Start;
    JDIMENSION pass4Start;
    // The colour table, one packed colour per pixel value for one-load
    // lookups; entries that no table of the file sets stay black, as the
    // reader starts zeroed.
    uint32_t packedColors[kGifColorTableSize];
};

// One byte of the file; JERR_INPUT_EOF at its end.
int nextFileByte(GifReader* reader);

// One sub-block into destination: length byte, then that many bytes in one
// read. Returns the length; 0 is the terminator.
int readSubBlock(GifReader* reader, unsigned char* destination);
void skipSubBlocks(GifReader* reader);

// Restarts the code table in state: at the start and at every clear code.
void resetTable(const GifReader* reader, LzwState& state);

// The next count pixel values (low 8 bits each) of the image, exactly as
// that many successive single-pixel decoding steps would give them, with the
// same warnings in the same order.
void decodePixels(GifReader* reader, JSAMPLE* out, JDIMENSION count);
