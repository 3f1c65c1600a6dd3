/*
 * A font object: what CreateFontA asked for and the font the engine resolved
 * for it, shared with the engine's caches.
 */
#ifndef KANVO_PLATFORM_GDI_FONT_OBJECT_H
#define KANVO_PLATFORM_GDI_FONT_OBJECT_H

#include "platform/gdi/font/font_engine.h"
#include "platform/gdi/gdi_object.h"

#include <memory>

namespace gdi {

struct FontObject : GdiObject {
    static constexpr ObjectType kType = ObjectType::Font;
    FontObject(font::FontRequest r, std::shared_ptr<const font::Font> f)
        : GdiObject(kType), request(std::move(r)), font(std::move(f))
    {
    }
    font::FontRequest request;
    std::shared_ptr<const font::Font> font;
};

} // namespace gdi

#endif
