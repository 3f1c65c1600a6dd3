// The reference cases of the platform graphics (tests/golden/gdi/cases.txt):
// a parser that turns the case file into a list of cases with their steps,
// and a replayer interface with one method per step kind, so that the same
// cases can be driven through the raw graphics calls or through the
// component's methods.
//
// Set-up steps (bg, pset, pbox) write pixels directly and always come first;
// backgroundPixels() applies them to a white surface, and a replayer starts
// from that picture as a whole (the component's replayers load it as a file).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

enum class GdiStepKind {
    BgFill,     // color
    BgChecker,  // cell c1 c2
    BgRamp,     //
    BgFile,     // text = file name relative to the case file's folder, e.g. "bg/stairs.ppm"
    Pset,       // x y color
    Pbox,       // x1 y1 x2 y2 color
    Line,       // tx1 ty1 tx2 ty2 thick penColor
    Rect,       // x1 y1 x2 y2 penColor fillColor hollow
    Ellipse,    // x1 y1 x2 y2 penColor fillColor hollow
    RRect,      // x1 y1 x2 y2 rW rH penColor fillColor hollow
    Pie,        // x1 y1 x2 y2 x3 y3 x4 y4 penColor fillColor hollow
    Arc,        // x1 y1 x2 y2 x3 y3 x4 y4 penColor fillColor hollow
    Flood,      // x y fillColor replaceColor
    White,      //
    TextColor,  // color
    BkMode,     // mode
    TextMode,   // mode
    TextExtent, // font=face; size italic underline strikeOut; text
    TextOut,    // font=face; size italic underline strikeOut tx ty; text
};

struct GdiStep {
    GdiStepKind kind{};
    int line = 0;                // line in the case file
    std::vector<int64_t> n;      // the numeric arguments in file order (colours as 0..0xFFFFFFFF)
    std::string font;            // TextExtent, TextOut: face name (8-bit bytes)
    std::string text;            // TextExtent, TextOut: the string (8-bit bytes); BgFile: file name
    bool isSetup() const { return kind <= GdiStepKind::Pbox; }
};

struct GdiCase {
    std::string name;
    int width = 0;
    int height = 0;
    bool hasImage = true;        // false for "noimage" cases
    std::vector<GdiStep> steps;  // step i is numbered i + 1 in calls.tsv and metrics.tsv
    bool hasText() const;        // any TextOut step
};

// Parses a case file. On a malformed line returns false with a message
// naming the line; cases parsed before it stay in out.
bool parseGdiCases(const std::filesystem::path& file, std::vector<GdiCase>& out, std::string& error);

// One method per step kind. Colours are COLORREF values as the file gives them.
class CaseReplayer {
public:
    virtual ~CaseReplayer() = default;
    // A fresh context and a width x height surface holding the case's start
    // picture, backgroundPixels(): the set-up steps are not replayed one by
    // one (they write pixels, which no replayer draws with its own calls).
    virtual void begin(const GdiCase& c) = 0;
    virtual void line(int tx1, int ty1, int tx2, int ty2, int thick, uint32_t penColor) = 0;
    virtual void rect(int x1, int y1, int x2, int y2, uint32_t penColor, uint32_t fillColor, int hollow) = 0;
    virtual void ellipse(int x1, int y1, int x2, int y2, uint32_t penColor, uint32_t fillColor, int hollow) = 0;
    virtual void rrect(int x1, int y1, int x2, int y2, int rW, int rH, uint32_t penColor, uint32_t fillColor,
                       int hollow) = 0;
    virtual void pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t penColor,
                     uint32_t fillColor, int hollow) = 0;
    virtual void arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t penColor,
                     uint32_t fillColor, int hollow) = 0;
    virtual void flood(int x, int y, uint32_t fillColor, uint32_t replaceColor) = 0;
    virtual void white() = 0;
    virtual void textColor(uint32_t color) = 0;
    virtual void bkMode(int mode) = 0;
    virtual void textMode(int mode) = 0;
    virtual void textExtent(const std::string& font, int size, int italic, int underline, int strikeOut,
                            const std::string& text) = 0;
    virtual void textOut(const std::string& font, int size, int italic, int underline, int strikeOut, int tx,
                         int ty, const std::string& text) = 0;
    // Called before each step with its number (1-based, as in calls.tsv).
    virtual void stepStarts(int /*number*/, const GdiStep& /*step*/) {}
};

// Calls begin(), then the method of every step after the set-up ones, in
// order.
void replayCase(const GdiCase& c, CaseReplayer& replayer);

// The picture the set-up steps make, row by row, each pixel 0x00RRGGBB.
// caseDir is the folder of the case file (bg files are relative to it).
// False (with a message) when a bg file cannot be read or has the wrong size.
bool backgroundPixels(const GdiCase& c, const std::filesystem::path& caseDir, std::vector<uint32_t>& pixels,
                      std::string& error);

// Reads a binary PPM (P6, maxval 255) as 0x00RRGGBB pixels.
bool readPpm(const std::filesystem::path& file, int& width, int& height, std::vector<uint32_t>& pixels);

// The reference set in the source tree: tests/golden/gdi.
std::filesystem::path gdiGoldenDir();

// The picture cases the reference set keeps out for want of a trustworthy
// reference (suspect.txt, unstable.txt in caseDir), each with the lists that
// name it ("suspect.txt", "suspect.txt,unstable.txt"). An unreadable list is
// an entry "<missing LIST>", which names no case.
std::map<std::string, std::string> casesKeptOut(const std::filesystem::path& caseDir);

// A case with a picture that is not kept out: its reference is png/NAME.png,
// which must exist.
bool comparedCase(const GdiCase& c, const std::map<std::string, std::string>& keptOut);

} // namespace testing_support
