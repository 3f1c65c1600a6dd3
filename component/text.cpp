/*
 * Text: measuring (kanvTextWidth, kanvTextHeight), drawing (kanvDrawText),
 * the two settings of memoryDC (kanvSetTextMode, kanvSetTextColor) and the
 * two text properties (kanvFontWeight, kanvTextBackColor).
 *
 * Each measuring or drawing call makes its font from the arguments, uses
 * it, selects the displaced font back and deletes it. Text reaches the
 * platform's 8-bit functions in the system code page; the face name and the
 * string are written back to the caller's variables through that code page,
 * so a character it cannot hold comes back as its default character. The
 * character count is the number of 16-bit units, which the code page keeps.
 */
#include <string>

#include "component/bstr_text.h"
#include "component/kanvo_state.h"
#include "component/method_guard.h"
#include "platform/codepage/codepage.h"

using namespace binding;
using kanvo::anyNull;

namespace {

struct FontArguments {
    BSTR* outFont;
    int16_t outSize;
    int16_t italic;
    int16_t underline;
    int16_t strikeout;
};

constexpr int32_t kMaxFontWeight = 1000;

// A font made for one call and selected into the context; the destructor
// selects the old font back and deletes it.
class CallFont {
public:
    // weight is kanvFontWeight's: 0 unless the page set it.
    CallFont(HDC dc, const FontArguments& font, int32_t weight) : dc_(dc)
    {
        std::string face = codepage::toAnsi(kanvo::viewOf(*font.outFont));
        // -outSize in 16 bits, widened; the flags widened with their sign,
        // so -1 reaches the platform as all ones.
        int32_t height = -static_cast<int32_t>(font.outSize);
        font_ = callEntry(gdi32::CreateFontA, height, 0, 0, 0, weight, static_cast<int32_t>(font.italic),
                          static_cast<int32_t>(font.underline), static_cast<int32_t>(font.strikeout), ANSI_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          face.c_str());
        kanvo::replaceBstr(font.outFont, codepage::fromAnsi(face));
        old_ = callEntry(gdi32::SelectObject, dc_, font_);
    }
    CallFont(const CallFont&) = delete;
    CallFont& operator=(const CallFont&) = delete;
    ~CallFont()
    {
        try {
            release();
        } catch (...) {
        }
    }

    void release()
    {
        if (!font_) return;
        HFONT font = font_;
        font_ = 0;
        callEntry(gdi32::SelectObject, dc_, old_);
        callEntry(gdi32::DeleteObject, font);
    }

private:
    HDC dc_;
    HFONT font_ = 0;
    HGDIOBJ old_ = 0;
};

// The overflow of -outSize, raised before any font is made.
constexpr bool negationOverflows(int16_t size) { return size == INT16_MIN; }

// Width and height of outStr in the font of the arguments; (0, 0) when
// nothing is loaded or the platform cannot measure.
HRESULT measure(ctlKanvo::State& s, BSTR* outStr, const FontArguments& font, SIZE* size)
{
    *size = SIZE{0, 0};
    if (!s.guardPasses()) return S_OK;
    s.selectSurface();
    if (negationOverflows(font.outSize)) return raiseError(KANVO_E_OVERFLOW, u"Overflow");
    CallFont made(s.memoryDC, font, s.fontWeight); // read under the lock, like all state
    std::u16string_view text = kanvo::viewOf(*outStr);
    std::string bytes = codepage::toAnsi(text);
    callEntry(gdi32::GetTextExtentPointA, s.memoryDC, bytes.c_str(), static_cast<int32_t>(bytes.size()), size);
    kanvo::replaceBstr(outStr, codepage::fromAnsi(bytes));
    made.release();
    return S_OK;
}

// kanvTextWidth and kanvTextHeight: one side of the measured size, 0 when
// the measurement fails.
HRESULT measureMember(ctlKanvo::State& s, BSTR* outStr, const FontArguments& font, decltype(SIZE::cx) SIZE::*side,
                      int32_t* result)
{
    return kanvo::runMethod(s.lock, [&] {
        SIZE size;
        *result = 0;
        HRESULT hr = measure(s, outStr, font, &size);
        if (SUCCEEDED(hr)) *result = size.*side;
        return hr;
    });
}

} // namespace

HRESULT ctlKanvo::kanvTextHeight(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                 int16_t* underline, int16_t* strikeout, int32_t*, int32_t* result)
{
    if (anyNull(outStr, outFont, outSize, italic, underline, strikeout, result)) return E_POINTER;
    return measureMember(*state_, outStr, {outFont, *outSize, *italic, *underline, *strikeout}, &SIZE::cy, result);
}

HRESULT ctlKanvo::kanvTextWidth(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic, int16_t* underline,
                                int16_t* strikeout, int32_t*, int32_t* result)
{
    if (anyNull(outStr, outFont, outSize, italic, underline, strikeout, result)) return E_POINTER;
    return measureMember(*state_, outStr, {outFont, *outSize, *italic, *underline, *strikeout}, &SIZE::cx, result);
}

// Draws outStr with its reference point (tx, ty) at the top left, in the
// context's text colour; in opaque mode the cell is filled first with the
// context's background colour. params is never read.
HRESULT ctlKanvo::kanvDrawText(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic, int16_t* underline,
                               int16_t* strikeout, int16_t* tx, int16_t* ty, int32_t*)
{
    if (anyNull(outStr, outFont, outSize, italic, underline, strikeout, tx, ty)) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        State& s = *state_;
        if (!s.guardPasses()) return S_OK;
        s.selectSurface();
        if (negationOverflows(*outSize)) return raiseError(KANVO_E_OVERFLOW, u"Overflow");
        CallFont made(s.memoryDC, {outFont, *outSize, *italic, *underline, *strikeout}, s.fontWeight);
        std::string bytes = codepage::toAnsi(kanvo::viewOf(*outStr));
        callEntry(gdi32::TextOutA, s.memoryDC, *tx, *ty, bytes.c_str(), static_cast<int32_t>(bytes.size()));
        kanvo::replaceBstr(outStr, codepage::fromAnsi(bytes));
        made.release();
        return S_OK;
    });
}

// Non-zero: transparent (the pixels between strokes keep their colour);
// 0: opaque. Lasts until memoryDC is replaced by the next load.
HRESULT ctlKanvo::kanvSetTextMode(int16_t* textmode)
{
    if (!textmode) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        State& s = *state_;
        if (!s.guardPasses()) return S_OK;
        s.selectSurface();
        callEntry(gdi32::SetBkMode, s.memoryDC, *textmode != 0 ? TRANSPARENT : OPAQUE);
        return S_OK;
    });
}

HRESULT ctlKanvo::kanvSetTextColor(int32_t* textColor)
{
    if (!textColor) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        State& s = *state_;
        if (!s.guardPasses()) return S_OK;
        s.selectSurface();
        callEntry(gdi32::SetTextColor, s.memoryDC, static_cast<COLORREF>(*textColor));
        return S_OK;
    });
}

// Like the text mode and colour these belong to the picture: set while no
// picture is loaded they change nothing, and the next load brings back the
// defaults. A value out of range is refused first, in every state.

HRESULT ctlKanvo::get_kanvFontWeight(int32_t* result)
{
    if (!result) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        *result = state_->fontWeight;
        return S_OK;
    });
}

// 0 to 1000, as CreateFont takes it: 0 the face's regular weight, 400
// regular, 700 bold (the family's bold face where it has one, emboldened
// outlines otherwise).
HRESULT ctlKanvo::put_kanvFontWeight(int32_t value)
{
    return kanvo::runMethod(state_->lock, [&] {
        if (value < 0 || value > kMaxFontWeight) return raiseError(kanvo::kInvalidCall, kanvo::kInvalidCallText);
        State& s = *state_;
        if (s.guardPasses()) s.fontWeight = value;
        return S_OK;
    });
}

HRESULT ctlKanvo::get_kanvTextBackColor(int32_t* result)
{
    if (!result) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        *result = static_cast<int32_t>(state_->textBackColor);
        return S_OK;
    });
}

// The context's background colour: what opaque text fills its cell with.
// Any colour reference is taken, as kanvSetTextColor takes any.
HRESULT ctlKanvo::put_kanvTextBackColor(int32_t value)
{
    return kanvo::runMethod(state_->lock, [&] {
        State& s = *state_;
        if (!s.guardPasses()) return S_OK;
        s.textBackColor = static_cast<COLORREF>(value);
        s.selectSurface();
        callEntry(gdi32::SetBkColor, s.memoryDC, s.textBackColor);
        return S_OK;
    });
}
