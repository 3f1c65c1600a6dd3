// Helpers for the component's tests: a ctlKanvo driven with plain values,
// owned BSTRs, picture files written on the fly, and the surface's pixels.
#pragma once

#include <cstdint>
#include <string>

#include "component/ctl_kanvo.h"
#include "platform/automation/automation.h"
#include "tests/component/test_files.h"

namespace kanvo_test {

// An owned BSTR that a method may free and replace.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text);
    explicit Bstr(const std::string& ascii);
    ~Bstr();
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* address() { return &text_; }
    std::u16string text() const;
    std::string ascii() const; // each unit below 0x80 as a byte, others as '?'

private:
    BSTR text_ = nullptr;
};

// ctlKanvo with value arguments.
class Kanvo {
public:
    ctlKanvo object;

    HRESULT load(const std::string& path);
    HRESULT clear() { return object.kanvClearBuffer(); }
    HRESULT copyBmp();
    HRESULT save(const std::string& path);
    HRESULT save(Bstr& name) { return object.kanvSaveImage(name.address()); }
    std::u16string scratchPath();

    HRESULT line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t thick, int32_t pen);
    HRESULT rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t pen, int32_t fill, int16_t hollow);
    HRESULT ellipse(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t pen, int32_t fill, int16_t hollow);
    HRESULT rrect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rw, int16_t rh, int32_t pen, int32_t fill,
                  int16_t hollow);
    HRESULT pie(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4, int16_t y4,
                int32_t pen, int32_t fill, int16_t hollow);
    HRESULT arc(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4, int16_t y4,
                int32_t pen, int32_t fill, int16_t hollow);
    HRESULT flood(int16_t x, int16_t y, int32_t fill, int32_t replace);

    HRESULT textMode(int16_t mode) { return object.kanvSetTextMode(&mode); }
    HRESULT textColor(int32_t color) { return object.kanvSetTextColor(&color); }
    HRESULT drawText(const std::string& font, int16_t size, int16_t tx, int16_t ty, const std::string& text,
                     int16_t italic = 0, int16_t underline = 0, int16_t strikeout = 0);
    // Width and height; HRESULT of the width call in *hr when given.
    int32_t textWidth(const std::string& font, int16_t size, const std::string& text, HRESULT* hr = nullptr);
    int32_t textHeight(const std::string& font, int16_t size, const std::string& text, HRESULT* hr = nullptr);

    // _ctlKanvo2's members; a property read gives -1 when the get fails.
    HRESULT newImage(int32_t width, int32_t height, int32_t color)
    {
        return object.kanvNewImage(&width, &height, &color);
    }
    int32_t width() { return read(&ctlKanvo::get_kanvWidth); }
    int32_t height() { return read(&ctlKanvo::get_kanvHeight); }
    int32_t fontWeight() { return read(&ctlKanvo::get_kanvFontWeight); }
    HRESULT fontWeight(int32_t value) { return object.put_kanvFontWeight(value); }
    int32_t textBackColor() { return read(&ctlKanvo::get_kanvTextBackColor); }
    HRESULT textBackColor(int32_t value) { return object.put_kanvTextBackColor(value); }
    int32_t jpegQuality() { return read(&ctlKanvo::get_kanvJpegQuality); }
    HRESULT jpegQuality(int32_t value) { return object.put_kanvJpegQuality(value); }

    // The surface's pixels; an empty image when there is none.
    Image surface() const;

private:
    int32_t read(HRESULT (ctlKanvo::*get)(int32_t*))
    {
        int32_t value = -1;
        return SUCCEEDED((object.*get)(&value)) ? value : -1;
    }
};

// The code and description of the thread's error information.
std::u16string errorDescription();

} // namespace kanvo_test
