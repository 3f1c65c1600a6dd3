/*
 * Face names to font files, through fontconfig, the way the platform's font
 * mapper treats them: a name is found when fontconfig's match carries that
 * family (compared without regard to case) or is the known metric-compatible
 * stand-in for it ("Arial" and Liberation Sans); anything else falls back to
 * the face that "Arial" resolves to, with the same weight and slant. The
 * answer for each name, weight and slant is kept, since matching is slow.
 */
#ifndef KANVO_PLATFORM_GDI_FONT_FACE_RESOLVER_H
#define KANVO_PLATFORM_GDI_FONT_FACE_RESOLVER_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace font {

struct FaceChoice {
    std::string file;
    int index = 0;
    std::string family;       // the matched face's family, e.g. "Liberation Sans"
    bool synthItalic = false; // italic asked for, the face is upright
    bool synthBold = false;   // bold asked for, the face is not
};

// name is UTF-8; weight 1..1000 as CreateFont takes it. Empty only when
// fontconfig has no font at all.
std::optional<FaceChoice> resolveFace(std::string_view name, int32_t weight, bool italic);

// Whether fontconfig's family is the stand-in for the Windows face name
// (both lower case ASCII).
bool isKnownAlias(std::string_view requested, std::string_view family);

// Names as the resolver compares them: ASCII letters in lower case, every
// other byte as it is.
std::string lowerAscii(std::string_view s);

} // namespace font

#endif
