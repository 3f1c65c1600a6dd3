// Built only while the font engine is absent from the build: no fonts, so
// CreateFontA fails and text calls fail cleanly.
#include "platform/gdi/font/font_engine.h"

namespace font {

std::shared_ptr<const Font> openFont(const FontRequest&) { return nullptr; }

} // namespace font
