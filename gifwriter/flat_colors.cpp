// Run lengths are summed per colour in a fixed open-addressed table. A
// photograph has few runs, a drawing few colours, so the table rarely
// fills; when it does, colours that come later are not counted, which can
// only make the list shorter.
#include "gifwriter/flat_colors.h"

#include "gifwriter/color_key.h"

#include <algorithm>
#include <cstring>

namespace gifwriter {
namespace {

constexpr int kMinRun = 4;
constexpr size_t kMinShareDivisor = 500;
constexpr size_t kTableSlots = 8192;
constexpr uint32_t kNoColor = 0xFFFFFFFF;

} // namespace

std::vector<Rgb> findFlatColors(const RgbImage& image, size_t maxColors)
{
    std::vector<uint32_t> keys(kTableSlots, kNoColor);
    std::vector<uint64_t> counts(kTableSlots, 0);
    size_t used = 0;
    auto add = [&](uint32_t key, uint64_t run) {
        size_t slot = firstSlot(key, kTableSlots);
        while (keys[slot] != kNoColor && keys[slot] != key) slot = (slot + 1) & (kTableSlots - 1);
        if (keys[slot] == kNoColor) {
            if (used * 2 >= kTableSlots) return; // keep probes short
            keys[slot] = key;
            ++used;
        }
        counts[slot] += run;
    };

    const size_t width = size_t(image.width);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rgb.data() + size_t(y) * width * 3;
        for (size_t x = 0; x < width;) {
            const uint32_t key = colorKey(row + x * 3);
            size_t end = x + 1;
            while (end < width && colorKey(row + end * 3) == key) ++end;
            if (end - x >= size_t(kMinRun)) add(key, end - x);
            x = end;
        }
    }

    const uint64_t threshold = std::max<uint64_t>(1, uint64_t(width) * uint64_t(image.height) / kMinShareDivisor);
    std::vector<std::pair<uint64_t, uint32_t>> flat;
    for (size_t i = 0; i < kTableSlots; ++i)
        if (keys[i] != kNoColor && counts[i] >= threshold) flat.emplace_back(counts[i], keys[i]);
    std::sort(flat.begin(), flat.end(), [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    if (flat.size() > maxColors) flat.resize(maxColors);

    std::vector<Rgb> colors;
    for (const auto& [count, key] : flat) colors.push_back(Rgb{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)});
    return colors;
}

ColorSet::ColorSet(const std::vector<Rgb>& colors)
{
    std::fill(std::begin(keys_), std::end(keys_), kEmpty);
    for (const Rgb& c : colors) {
        if (size_ == kSlots / 2) break; // half full keeps every probe short
        const uint32_t key = colorKey(c);
        size_t slot = firstSlot(key, kSlots);
        while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
        if (keys_[slot] == kEmpty) ++size_;
        keys_[slot] = key;
    }
}

bool ColorSet::contains(const uint8_t* rgb) const
{
    const uint32_t key = colorKey(rgb);
    for (size_t slot = firstSlot(key, kSlots);; slot = (slot + 1) & (kSlots - 1)) {
        if (keys_[slot] == key) return true;
        if (keys_[slot] == kEmpty) return false;
    }
}

} // namespace gifwriter
