/*
 * Faces by file: the process's FreeType library, the cache of open faces, and
 * what each face tells us once at opening (design metrics, the glyph of every
 * code page byte).
 */
#include "platform/gdi/font/font_face.h"

#include "platform/codepage/codepage.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
#include <utility>

namespace font {
namespace {

// The library and the open faces. Faces stay open for the life of the
// process: there are only as many as there are font files the pages name.
struct FaceRegistry {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool initFailed = false;
    std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> faces;
};

FaceRegistry& registry()
{
    // Never destroyed: fonts held in other statics may be released after
    // this translation unit's destructors would have run.
    static FaceRegistry* instance = new FaceRegistry;
    return *instance;
}

DesignMetrics readDesignMetrics(FT_Face face)
{
    DesignMetrics d;
    d.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    d.bboxXMin = static_cast<int32_t>(face->bbox.xMin);
    d.bboxYMin = static_cast<int32_t>(face->bbox.yMin);
    d.bboxXMax = static_cast<int32_t>(face->bbox.xMax);
    d.bboxYMax = static_cast<int32_t>(face->bbox.yMax);
    d.winAscent = face->ascender;
    d.winDescent = -face->descender;
    d.lineGap = std::max(0, face->height - (face->ascender - face->descender));
    d.underlinePosition = face->underline_position + face->underline_thickness / 2;
    d.underlineThickness = face->underline_thickness;
    d.strikeoutPosition = d.unitsPerEm * 3 / 10;
    d.strikeoutSize = face->underline_thickness;
    d.avgCharWidth = d.unitsPerEm / 2;

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (os2 && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            d.winAscent = os2->usWinAscent;
            d.winDescent = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0) d.avgCharWidth = os2->xAvgCharWidth;
        if (os2->yStrikeoutSize > 0) {
            d.strikeoutPosition = os2->yStrikeoutPosition;
            d.strikeoutSize = os2->yStrikeoutSize;
        }
        if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) d.weightClass = os2->usWeightClass;
    }
    if (hhea) {
        // The line spacing the face asks for beyond the cell of its
        // Windows ascent and descent.
        const int32_t hheaLine = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
        d.lineGap = std::max(0, hheaLine - (d.winAscent + d.winDescent));
    }
    if (post && post->underlineThickness > 0) {
        d.underlinePosition = static_cast<int32_t>(post->underlinePosition);
        d.underlineThickness = static_cast<int32_t>(post->underlineThickness);
    }
    if (d.underlineThickness <= 0) d.underlineThickness = std::max(1, d.unitsPerEm / 20);
    if (d.strikeoutSize <= 0) d.strikeoutSize = d.underlineThickness;
    return d;
}

} // namespace

FontFace::FontFace(FT_Library library, FT_Face face) : library_(library), face_(face), design_(readDesignMetrics(face))
{
    // Unicode first; a symbol font puts the code page's bytes at U+F000 up.
    if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) == 0) {
        for (int b = 0; b < 256; ++b) glyphIndex_[b] = FT_Get_Char_Index(face_, codepage::unicodeOf(uint8_t(b)));
    } else if (FT_Select_Charmap(face_, FT_ENCODING_MS_SYMBOL) == 0) {
        for (int b = 0; b < 256; ++b) glyphIndex_[b] = FT_Get_Char_Index(face_, 0xF000u + b);
    } else if (face_->num_charmaps > 0 && FT_Set_Charmap(face_, face_->charmaps[0]) == 0) {
        for (int b = 0; b < 256; ++b) glyphIndex_[b] = FT_Get_Char_Index(face_, b);
    }
}

FontFace::~FontFace()
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    FT_Done_Face(face_);
}

std::shared_ptr<FontFace> FontFace::open(const std::string& file, int index)
{
    FaceRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto key = std::make_pair(file, index);
    if (auto found = reg.faces.find(key); found != reg.faces.end()) return found->second;
    if (!reg.library) {
        if (reg.initFailed || FT_Init_FreeType(&reg.library) != 0) {
            reg.initFailed = true;
            reg.library = nullptr;
            return nullptr;
        }
    }
    FT_Face face = nullptr;
    if (FT_New_Face(reg.library, file.c_str(), index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    std::shared_ptr<FontFace> opened(new FontFace(reg.library, face));
    reg.faces.emplace(std::move(key), opened);
    return opened;
}

} // namespace font

