// Counting colours with a small open-addressed table: 512 slots for at most
// 257 keys keeps probes short, and the scan stops at the 257th colour, so a
// photograph costs little more than its first few rows.
#include "gifwriter/exact_palette.h"

#include "gifwriter/color_key.h"

#include <array>

namespace gifwriter {
namespace {

constexpr uint32_t kEmpty = 0xFFFFFFFF;
constexpr size_t kSlots = 512;

struct ColorTable {
    std::array<uint32_t, kSlots> keys;
    std::array<uint8_t, kSlots> values;
    ColorTable() { keys.fill(kEmpty); }
};

} // namespace

bool buildExactPalette(const RgbImage& image, IndexedImage& out)
{
    ColorTable table;
    out.width = image.width;
    out.height = image.height;
    out.palette.clear();
    const size_t pixels = size_t(image.width) * size_t(image.height);
    out.indices.resize(pixels);

    const uint8_t* p = image.rgb.data();
    uint32_t lastKey = kEmpty;
    uint8_t lastIndex = 0;
    for (size_t i = 0; i < pixels; ++i, p += 3) {
        const uint32_t key = colorKey(p);
        // Drawn pictures come in runs of one colour.
        if (key == lastKey) {
            out.indices[i] = lastIndex;
            continue;
        }
        size_t slot = firstSlot(key, kSlots);
        while (table.keys[slot] != kEmpty && table.keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
        if (table.keys[slot] == kEmpty) {
            if (out.palette.size() == kMaxColors) return false;
            table.keys[slot] = key;
            table.values[slot] = uint8_t(out.palette.size());
            out.palette.push_back(Rgb{p[0], p[1], p[2]});
        }
        lastKey = key;
        lastIndex = table.values[slot];
        out.indices[i] = lastIndex;
    }
    return true;
}

} // namespace gifwriter
