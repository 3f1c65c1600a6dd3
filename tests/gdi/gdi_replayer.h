// Replays a reference case through the graphics calls exactly as the
// component's methods make them, and records each call's result in the form
// of calls.tsv.
#pragma once

#include "platform/gdi/gdi.h"
#include "tests/support/gdi_cases.h"
#include "tests/support/png_io.h"

#include <map>
#include <string>

class GdiReplayer : public testing_support::CaseReplayer {
public:
    ~GdiReplayer() override { finish(); }
    void begin(const testing_support::GdiCase& c) override;
    void line(int tx1, int ty1, int tx2, int ty2, int thick, uint32_t penColor) override;
    void rect(int x1, int y1, int x2, int y2, uint32_t penColor, uint32_t fillColor, int hollow) override;
    void ellipse(int x1, int y1, int x2, int y2, uint32_t penColor, uint32_t fillColor, int hollow) override;
    void rrect(int x1, int y1, int x2, int y2, int rW, int rH, uint32_t penColor, uint32_t fillColor,
               int hollow) override;
    void pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t penColor, uint32_t fillColor,
             int hollow) override;
    void arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t penColor, uint32_t fillColor,
             int hollow) override;
    void flood(int x, int y, uint32_t fillColor, uint32_t replaceColor) override;
    void white() override;
    void textColor(uint32_t color) override;
    void bkMode(int mode) override;
    void textMode(int mode) override;
    void textExtent(const std::string& font, int size, int italic, int underline, int strikeOut,
                    const std::string& text) override;
    void textOut(const std::string& font, int size, int italic, int underline, int strikeOut, int tx, int ty,
                 const std::string& text) override;
    void stepStarts(int number, const testing_support::GdiStep&) override { step_ = number; }

    // The surface as RGB, and the results by step number.
    testing_support::RgbImage image() const;
    const std::map<int, std::string>& results() const { return results_; }
    std::string setupError;

private:
    template <class Draw>
    void shape(uint32_t penColor, uint32_t fillColor, int hollow, Draw draw);
    HFONT makeFont(const std::string& font, int size, int italic, int underline, int strikeOut, bool& overflow);
    void finish();

    HDC dc_ = 0;
    HBITMAP surface_ = 0;
    HGDIOBJ previousBitmap_ = 0;
    int step_ = 0;
    std::map<int, std::string> results_;
};
