// The flat colours of a picture of many colours: colours that fill runs of
// pixels, as drawn shapes, flood fills and text do on top of a photograph.
// The quantiser gives each its own exact palette entry, so a filled shape
// comes out as one clean colour instead of a dithered approximation.
#pragma once

#include "gifwriter/images.h"

namespace gifwriter {

// Colours that appear in horizontal runs of at least four pixels and, by
// the pixels in those runs, make up at least 1/500 of the picture; the
// largest first, at most maxColors of them.
std::vector<Rgb> findFlatColors(const RgbImage& image, size_t maxColors);

// A small set of colours (up to 512; more are not taken), asked once per
// pixel.
class ColorSet {
public:
    explicit ColorSet(const std::vector<Rgb>& colors);
    bool empty() const { return size_ == 0; }
    bool contains(const uint8_t* rgb) const;

private:
    static constexpr size_t kSlots = 1024;
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;
    uint32_t keys_[kSlots];
    size_t size_ = 0;
};

} // namespace gifwriter
