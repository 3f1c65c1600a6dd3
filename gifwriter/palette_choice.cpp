#include "gifwriter/palette_choice.h"

#include "gifwriter/flat_colors.h"
#include "gifwriter/wu_quantizer.h"

namespace gifwriter {

std::vector<Rgb> choosePalette(const RgbImage& image)
{
    std::vector<Rgb> palette = findFlatColors(image, kMaxFlatColors);
    const ColorSet flat(palette);
    std::vector<Rgb> rest = wuQuantize(image, kMaxColors - int(palette.size()), flat);
    palette.insert(palette.end(), rest.begin(), rest.end());
    if (palette.empty()) palette.push_back(Rgb{}); // only for a picture without pixels
    return palette;
}

} // namespace gifwriter
