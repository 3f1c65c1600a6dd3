/*
 * The GIF decoder's LZW stage: the first image's pixel values from its data
 * sub-blocks, joined.
 *
 * It gives exactly what giflib's line reader (DGifGetLine) gives for the
 * same data, on damaged data too: the same refusals (the end code or the end
 * of the data before the last pixel, a string through an entry not yet
 * defined, a string of 4096 values or more) and the same values where
 * giflib goes on (a code past the next free one stands for the previous
 * string and the value 2). Those rules belong to the loader: a file loads
 * or is refused as it always has.
 *
 * Well-formed data never walks the table: every entry's string already lies
 * in the output, where it was written, so a code is one copy from there.
 * The first code past the next free one leaves entries whose strings lie
 * nowhere; from there on the decoder follows the table's links as giflib
 * does.
 */
#ifndef KANVO_PLATFORM_PICTURE_GIF_LZW_H
#define KANVO_PLATFORM_PICTURE_GIF_LZW_H

#include <cstddef>
#include <cstdint>

namespace picture {

// Readable bytes the data must have after its end (any values), and the
// output after its count: the decoder reads and writes whole words.
constexpr size_t kLzwDataPadding = 8;
constexpr size_t kLzwOutputSlack = 16;

// count pixel values (count > 0) into out from size bytes of LZW data with
// the file's minimum code size (0 to 8). False where giflib refuses the data.
bool decodeLzw(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, size_t count);

} // namespace picture

#endif
