// The reference mapping of face names, and the check that this machine has
// the fonts behind it.
#include "text_fonts.h"

#include "platform/gdi/font/face_resolver.h"
#include "platform/gdi/font/font_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace text_test {
namespace {

struct Mapping {
    const char* name;
    const char* family;
};
const Mapping kMappings[] = {
    {"arial", "Liberation Sans"},         {"times new roman", "Liberation Serif"},
    {"courier new", "Liberation Mono"},   {"verdana", "DejaVu Sans"},
    {"liberation sans", "Liberation Sans"}, {"dejavu sans", "DejaVu Sans"},
};

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

std::string familyFor(const std::string& name)
{
    for (const Mapping& m : kMappings) {
        if (lower(name) == m.name) return m.family;
    }
    return "Liberation Sans";
}

void requireReferenceFaces()
{
    const char* packages = "install fonts-liberation2, fonts-dejavu-core and fonts-dejavu-extra (scripts/setup.sh)";
    for (const char* name : {"Arial", "Times New Roman", "Courier New", "Verdana"}) {
        font::FontRequest request;
        request.height = -12;
        request.faceName = name;
        auto font = font::openFont(request);
        ASSERT_NE(font, nullptr) << "no font installed at all";
        ASSERT_EQ(font->familyName(), familyFor(name))
            << "\"" << name << "\" should resolve to " << familyFor(name) << ": " << packages;
        // The references drew italic and bold with the families' own faces.
        for (const auto& [weight, italic] : {std::pair{400, true}, std::pair{700, false}, std::pair{700, true}}) {
            auto choice = font::resolveFace(name, weight, italic);
            ASSERT_TRUE(choice && !choice->synthItalic && !choice->synthBold)
                << familyFor(name) << (weight == 700 ? " bold" : "") << (italic ? " italic" : "")
                << " has no face of its own: " << packages;
        }
    }
}

} // namespace text_test
