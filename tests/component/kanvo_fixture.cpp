// The test helpers' bodies.
#include <gtest/gtest.h>

#include "component/surface_view.h"
#include "tests/component/kanvo_fixture.h"

namespace kanvo_test {

Bstr::Bstr(std::u16string_view text) : text_(SysAllocStringLen(text.data(), UINT(text.size()))) {}

Bstr::Bstr(const std::string& ascii) : Bstr(std::u16string(ascii.begin(), ascii.end())) {}

Bstr::~Bstr() { SysFreeString(text_); }

std::u16string Bstr::text() const { return text_ ? std::u16string(text_, SysStringLen(text_)) : std::u16string(); }

std::string Bstr::ascii() const
{
    std::string out;
    for (char16_t c : text()) out += c < 0x80 ? char(c) : '?';
    return out;
}

HRESULT Kanvo::load(const std::string& path)
{
    Bstr name(path);
    return object.kanvLoadImage(name.address());
}

HRESULT Kanvo::copyBmp()
{
    Bstr in, out;
    return object.kanvCopyBMP(in.address(), out.address());
}

HRESULT Kanvo::save(const std::string& path)
{
    Bstr name(path);
    return object.kanvSaveImage(name.address());
}

std::u16string Kanvo::scratchPath()
{
    BSTR value = nullptr;
    EXPECT_EQ(object.get_scratchPath(&value), S_OK);
    std::u16string text = value ? std::u16string(value, SysStringLen(value)) : std::u16string();
    SysFreeString(value);
    return text;
}

HRESULT Kanvo::line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t thick, int32_t pen)
{
    return object.kanvDrawLine(&x1, &y1, &x2, &y2, &thick, &pen);
}

HRESULT Kanvo::rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t pen, int32_t fill, int16_t hollow)
{
    return object.kanvDrawRect(&x1, &y1, &x2, &y2, &pen, &fill, &hollow);
}

HRESULT Kanvo::ellipse(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t pen, int32_t fill, int16_t hollow)
{
    return object.kanvDrawEllipse(&x1, &y1, &x2, &y2, &pen, &fill, &hollow);
}

HRESULT Kanvo::rrect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rw, int16_t rh, int32_t pen,
                     int32_t fill, int16_t hollow)
{
    return object.kanvDrawRRect(&x1, &y1, &x2, &y2, &rw, &rh, &pen, &fill, &hollow);
}

HRESULT Kanvo::pie(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4, int16_t y4,
                   int32_t pen, int32_t fill, int16_t hollow)
{
    return object.kanvDrawPie(&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4, &pen, &fill, &hollow);
}

HRESULT Kanvo::arc(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4, int16_t y4,
                   int32_t pen, int32_t fill, int16_t hollow)
{
    return object.kanvDrawArc(&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4, &pen, &fill, &hollow);
}

HRESULT Kanvo::flood(int16_t x, int16_t y, int32_t fill, int32_t replace)
{
    return object.kanvFloodFill(&x, &y, &fill, &replace);
}

HRESULT Kanvo::drawText(const std::string& font, int16_t size, int16_t tx, int16_t ty, const std::string& text,
                        int16_t italic, int16_t underline, int16_t strikeout)
{
    Bstr str(text), face(font);
    int32_t params = 0;
    return object.kanvDrawText(str.address(), face.address(), &size, &italic, &underline, &strikeout, &tx, &ty,
                               &params);
}

int32_t Kanvo::textWidth(const std::string& font, int16_t size, const std::string& text, HRESULT* hr)
{
    Bstr str(text), face(font);
    int16_t off = 0;
    int32_t params = 0, result = -1;
    HRESULT got = object.kanvTextWidth(str.address(), face.address(), &size, &off, &off, &off, &params, &result);
    if (hr) *hr = got;
    return result;
}

int32_t Kanvo::textHeight(const std::string& font, int16_t size, const std::string& text, HRESULT* hr)
{
    Bstr str(text), face(font);
    int16_t off = 0;
    int32_t params = 0, result = -1;
    HRESULT got = object.kanvTextHeight(str.address(), face.address(), &size, &off, &off, &off, &params, &result);
    if (hr) *hr = got;
    return result;
}

Image Kanvo::surface() const
{
    SurfacePixels view{};
    if (!KanvoSurfaceView::pixels(object, &view)) return {};
    Image image{view.width, view.height, {}};
    image.pixels.resize(size_t(view.width) * view.height);
    for (int y = 0; y < view.height; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(view.pixels) + size_t(y) * view.strideBytes);
        for (int x = 0; x < view.width; ++x) image.at(x, y) = row[x] & 0xFFFFFF;
    }
    return image;
}

std::u16string errorDescription()
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return u"(no error info)";
    BSTR description = nullptr;
    info->GetDescription(&description);
    std::u16string text = description ? std::u16string(description, SysStringLen(description)) : u"";
    SysFreeString(description);
    info->Release();
    return text;
}

} // namespace kanvo_test
