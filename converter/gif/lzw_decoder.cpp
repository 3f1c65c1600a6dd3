// The GIF LZW decoder.
//
// Codes are packed least significant bit first across data sub-blocks; the
// decoder holds one sub-block at a time behind the last two bytes of the one
// before, so a code that straddles two blocks is read through one 3-byte
// window. Strings are rebuilt backwards on the pending stack and handed out
// one byte per pixel. The hot state lives in locals for a whole run of
// pixels: stores to the output bytes would otherwise force every field to be
// reloaded.
#include <jerror.h>

#include "converter/gif/gif_reader.h"
#include "converter/messages.h"

int readSubBlock(GifReader* reader, unsigned char* destination)
{
    int length = nextFileByte(reader);
    readInputBytes(reader->cinfo, reader->pub.inputFile, destination, size_t(length));
    return length;
}

void skipSubBlocks(GifReader* reader)
{
    unsigned char scratch[256];
    while (readSubBlock(reader, scratch) != 0) {
    }
}

void resetTable(const GifReader* reader, LzwState& state)
{
    state.codeWidth = reader->minCodeSize + 1;
    state.widthLimit = reader->clearCode * 2;
    state.nextFreeCode = reader->clearCode + 2;
    state.pendingTop = reader->pendingStack;
}

namespace {

// Not enough bits for a whole code: the next sub-block, or the end of the
// data. Returns false when the data has run out (warning given).
bool refill(GifReader* reader, LzwState& c)
{
    while (c.nextBit + c.codeWidth > c.bufferedBits) {
        if (reader->dataEnded) {
            WARNMS(reader->cinfo, CVT_WRN_GIF_OUT_OF_BITS);
            return false;
        }
        unsigned char* buffer = reader->bitBuffer;
        buffer[0] = buffer[reader->bufferedBytes - 2];
        buffer[1] = buffer[reader->bufferedBytes - 1];
        int length = readSubBlock(reader, buffer + 2);
        if (length == 0) {
            reader->dataEnded = 1;
            WARNMS(reader->cinfo, CVT_WRN_GIF_OUT_OF_BITS);
            return false;
        }
        c.nextBit = c.nextBit - c.bufferedBits + 16;
        reader->bufferedBytes = 2 + length;
        c.bufferedBits = reader->bufferedBytes * 8;
    }
    return true;
}

inline int nextCode(GifReader* reader, LzwState& c)
{
    if (c.nextBit + c.codeWidth > c.bufferedBits && !refill(reader, c)) return reader->endCode;
    const unsigned char* window = reader->bitBuffer + (c.nextBit >> 3);
    uint32_t bits = uint32_t(window[0]) | uint32_t(window[1]) << 8 | uint32_t(window[2]) << 16;
    int code = int(bits >> (c.nextBit & 7)) & ((1 << c.codeWidth) - 1);
    c.nextBit += c.codeWidth;
    return code;
}

} // namespace

void decodePixels(GifReader* reader, JSAMPLE* out, JDIMENSION count)
{
    LzwState c = reader->lzw;
    const int clearCode = reader->clearCode;
    const int endCode = reader->endCode;
    uint16_t* const prefix = reader->prefixTable;
    unsigned char* const suffix = reader->suffixTable;
    unsigned char* const stackBase = reader->pendingStack;
    JSAMPLE* const outEnd = out + count;

    while (out < outEnd) {
        // Bytes of the current string still pending come first.
        while (c.pendingTop > stackBase && out < outEnd) *out++ = *--c.pendingTop;
        if (out == outEnd) break;

        int code;
        if (reader->atStart) {
            // The data need not begin with a clear code.
            reader->atStart = 0;
            code = clearCode;
        } else {
            code = nextCode(reader, c);
        }

        if (code == clearCode) {
            resetTable(reader, c);
            do {
                code = nextCode(reader, c);
            } while (code == clearCode);
            if (code > clearCode) {
                WARNMS(reader->cinfo, CVT_WRN_GIF_CORRUPT);
                code = 0;
            }
            c.firstByte = c.previousCode = code;
            *out++ = JSAMPLE(code);
            continue;
        }
        if (code == endCode) {
            if (!reader->dataEnded) {
                skipSubBlocks(reader);
                reader->dataEnded = 1;
            }
            WARNMS(reader->cinfo, CVT_WRN_GIF_EARLY_END);
            *out++ = 0;
            continue;
        }

        int incoming = code;
        if (code >= c.nextFreeCode) {
            // Not yet defined: the previous string and its own first byte.
            if (code > c.nextFreeCode) {
                WARNMS(reader->cinfo, CVT_WRN_GIF_CORRUPT);
                incoming = 0;
            }
            *c.pendingTop++ = (unsigned char)c.firstByte;
            code = c.previousCode;
        }
        while (code >= clearCode) {
            *c.pendingTop++ = suffix[code];
            code = prefix[code];
        }
        c.firstByte = code;
        if (c.nextFreeCode < kLzwTableSize) {
            prefix[c.nextFreeCode] = uint16_t(c.previousCode);
            suffix[c.nextFreeCode] = (unsigned char)c.firstByte;
            c.nextFreeCode += 1;
            if (c.nextFreeCode >= c.widthLimit && c.codeWidth < kMaxLzwCodeWidth) {
                c.codeWidth += 1;
                c.widthLimit <<= 1;
            }
        }
        c.previousCode = incoming;
        *out++ = JSAMPLE(c.firstByte);
    }
    reader->lzw = c;
}
