// The reference mapping of face names, and the check that this machine has
// the fonts behind it.
#include "text_fonts.h"

#include "platform/gdi/font/font_engine.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    for (const char* name : {"Arial", "Times New Roman", "Courier New", "Verdana"}) {
        font::FontRequest request;
        request.height = -12;
        request.faceName = name;
        auto font = font::openFont(request);
        ASSERT_NE(font, nullptr) << "no font installed at all";
        ASSERT_EQ(font->familyName(), familyFor(name))
            << "\"" << name << "\" should resolve to " << familyFor(name)
            << ": install fonts-liberation2 and fonts-dejavu-core";
    }
}

} // namespace text_test
