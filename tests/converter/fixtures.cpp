// Writers for the converter's BMP and GIF fixtures.
#include "tests/converter/fixtures.h"

#include <fstream>
#include <iterator>
#include <map>

namespace converter_test {

namespace {

void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

uint32_t colorAt(const std::vector<uint32_t>& table, size_t i) { return i < table.size() ? table[i] : 0; }

void putRgb(RgbImage& image, int x, int y, uint32_t rgb)
{
    uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
}

} // namespace

uint32_t paletteColor(int index)
{
    uint32_t i = uint32_t(index);
    return ((i * 37 + 11) & 0xFF) << 16 | ((i * 91 + 50) & 0xFF) << 8 | ((255 - i * 3) & 0xFF);
}

Fixture makeBmp(const BmpSpec& spec)
{
    const bool eightBit = spec.bitsPerPixel == 8;
    const int entrySize = spec.headerSize == 12 ? 3 : 4;
    const int mapBytes = eightBit ? spec.paletteEntries * entrySize : 0;
    const int32_t offBits = spec.offBits.value_or(14 + spec.headerSize + mapBytes + spec.gapBytes);
    Fixture f;
    Bytes& b = f.bytes;
    b.push_back('B');
    b.push_back('M');
    put32(b, 0);
    put32(b, 0);
    put32(b, uint32_t(offBits));
    put32(b, uint32_t(spec.headerSize));
    if (spec.headerSize == 12) {
        put16(b, uint32_t(spec.width));
        put16(b, uint32_t(spec.height));
        put16(b, uint32_t(spec.planes));
        put16(b, uint32_t(spec.bitsPerPixel));
    } else {
        put32(b, uint32_t(spec.width));
        put32(b, uint32_t(spec.height));
        put16(b, uint32_t(spec.planes));
        put16(b, uint32_t(spec.bitsPerPixel));
        put32(b, uint32_t(spec.compression));
        put32(b, 0);
        put32(b, uint32_t(spec.xPelsPerMeter));
        put32(b, uint32_t(spec.yPelsPerMeter));
        put32(b, uint32_t(spec.colorsUsed));
        put32(b, 0);
        while (b.size() < size_t(14 + spec.headerSize)) b.push_back(0x5A);
    }
    if (eightBit) {
        for (int i = 0; i < spec.paletteEntries; ++i) {
            uint32_t c = paletteColor(i);
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c >> 16));
            if (entrySize == 4) b.push_back(0xA5);
        }
    }
    for (int i = 0; i < spec.gapBytes; ++i) b.push_back(uint8_t(0xC0 + i));

    if (spec.width <= 0 || spec.height <= 0 || !spec.pixel) return f;
    f.expected.width = spec.width;
    f.expected.height = spec.height;
    f.expected.rgb.assign(size_t(spec.width) * spec.height * 3, 0);
    const size_t stride = (size_t(spec.width) * (eightBit ? 1 : 3) + 3) & ~size_t(3);
    // The map length the reader uses: indexes past it must come out black.
    int mapLength = spec.headerSize == 12 || spec.colorsUsed <= 0 ? 256 : spec.colorsUsed;
    for (int row = spec.height - 1; row >= 0; --row) { // bottom row first
        size_t start = b.size();
        for (int x = 0; x < spec.width; ++x) {
            uint32_t v = spec.pixel(x, row);
            if (eightBit) {
                b.push_back(uint8_t(v));
                putRgb(f.expected, x, row, uint8_t(v) < mapLength ? paletteColor(uint8_t(v)) : 0);
            } else {
                b.push_back(uint8_t(v));
                b.push_back(uint8_t(v >> 8));
                b.push_back(uint8_t(v >> 16));
                putRgb(f.expected, x, row, v);
            }
        }
        while (b.size() - start < stride) b.push_back(0xEE); // filler must never show
    }
    return f;
}

Bytes packCodes(const std::vector<std::pair<int, int>>& codesAndWidths)
{
    Bytes out;
    uint32_t accumulator = 0;
    int bits = 0;
    for (auto [code, width] : codesAndWidths) {
        accumulator |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(uint8_t(accumulator));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) out.push_back(uint8_t(accumulator));
    return out;
}

// A plain LZW encoder. It defines one entry per code after the first, one
// step ahead of the decoder, so it widens its codes one entry later; it
// sends a clear code when the table is full.
Bytes lzwEncode(const std::vector<uint8_t>& indexes, int minCodeSize, bool clearWhenFull)
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::vector<std::pair<int, int>> codes;
    std::map<std::pair<int, int>, int> table;
    int width = minCodeSize + 1;
    int next = clear + 2;
    codes.push_back({clear, width});
    int current = -1;
    for (uint8_t value : indexes) {
        if (current < 0) {
            current = value;
            continue;
        }
        auto found = table.find({current, value});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        codes.push_back({current, width});
        if (next < 4096) {
            table[{current, value}] = next++;
            if (next - 1 >= (1 << width) && width < 12) ++width;
        }
        if (next == 4096 && clearWhenFull) {
            codes.push_back({clear, width});
            table.clear();
            width = minCodeSize + 1;
            next = clear + 2;
        }
        current = value;
    }
    if (current >= 0) codes.push_back({current, width});
    codes.push_back({end, width});
    return packCodes(codes);
}

Bytes makeGif(const GifSpec& spec)
{
    Bytes b(spec.signature.begin(), spec.signature.end());
    put16(b, uint32_t(spec.width));
    put16(b, uint32_t(spec.height));
    auto sizeBits = [](size_t entries) {
        int bits = 0;
        while ((size_t(2) << bits) < entries) ++bits;
        return bits;
    };
    int globalBits = spec.globalSizeBits >= 0 ? spec.globalSizeBits : sizeBits(spec.globalTable.size());
    b.push_back(uint8_t((spec.globalTable.empty() ? 0 : 0x80) | 0x70 | globalBits));
    b.push_back(0);
    b.push_back(spec.aspect);
    auto putTable = [&b](const std::vector<uint32_t>& table, int bits) {
        for (size_t i = 0; i < (size_t(2) << bits); ++i) {
            uint32_t c = colorAt(table, i);
            b.push_back(uint8_t(c >> 16));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c));
        }
    };
    if (!spec.globalTable.empty()) putTable(spec.globalTable, globalBits);
    b.insert(b.end(), spec.beforeImage.begin(), spec.beforeImage.end());
    b.push_back(',');
    put16(b, 0);
    put16(b, 0);
    put16(b, uint32_t(spec.width));
    put16(b, uint32_t(spec.height));
    int localBits = sizeBits(spec.localTable.size());
    b.push_back(uint8_t((spec.localTable.empty() ? 0 : 0x80 | localBits) | (spec.interlaced ? 0x40 : 0)));
    if (!spec.localTable.empty()) putTable(spec.localTable, localBits);
    b.push_back(uint8_t(spec.minCodeSize));
    Bytes data = spec.data ? *spec.data : lzwEncode(spec.indexes, spec.minCodeSize);
    for (size_t at = 0; at < data.size(); at += size_t(spec.subBlockSize)) {
        size_t n = std::min(size_t(spec.subBlockSize), data.size() - at);
        b.push_back(uint8_t(n));
        b.insert(b.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    if (spec.terminate) {
        b.push_back(0);
        b.push_back(';');
    }
    return b;
}

RgbImage gifPicture(const GifSpec& spec, const std::vector<uint8_t>& fileOrder)
{
    // The reader's colour table: global entries, then the local table over
    // the first entries; everything else black.
    std::vector<uint32_t> table(256, 0);
    for (size_t i = 0; i < spec.globalTable.size(); ++i) table[i] = spec.globalTable[i];
    for (size_t i = 0; i < spec.localTable.size(); ++i) table[i] = spec.localTable[i];
    std::vector<int> displayRowOfFileRow;
    if (spec.interlaced) {
        for (int start : {0, 4, 2, 1}) {
            int step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
            for (int y = start; y < spec.height; y += step) displayRowOfFileRow.push_back(y);
        }
    } else {
        for (int y = 0; y < spec.height; ++y) displayRowOfFileRow.push_back(y);
    }
    RgbImage image;
    image.width = spec.width;
    image.height = spec.height;
    image.rgb.assign(size_t(spec.width) * spec.height * 3, 0);
    for (int fileRow = 0; fileRow < spec.height; ++fileRow)
        for (int x = 0; x < spec.width; ++x) {
            size_t i = size_t(fileRow) * spec.width + x;
            putRgb(image, x, displayRowOfFileRow[size_t(fileRow)], table[i < fileOrder.size() ? fileOrder[i] : 0]);
        }
    return image;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace converter_test
