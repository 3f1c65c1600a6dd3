// Parser and replay driver for the graphics reference cases.
#include "tests/support/gdi_cases.h"

#include "tests/support/test_paths.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace testing_support {

namespace {

struct KindInfo {
    GdiStepKind kind;
    int numbers;     // numeric arguments
    bool hasFont;    // a quoted face name first
    bool hasText;    // a quoted string last
};

const std::map<std::string, KindInfo>& kindTable()
{
    static const std::map<std::string, KindInfo> table = {
        {"line", {GdiStepKind::Line, 6, false, false}},
        {"rect", {GdiStepKind::Rect, 7, false, false}},
        {"ellipse", {GdiStepKind::Ellipse, 7, false, false}},
        {"rrect", {GdiStepKind::RRect, 9, false, false}},
        {"pie", {GdiStepKind::Pie, 11, false, false}},
        {"arc", {GdiStepKind::Arc, 11, false, false}},
        {"flood", {GdiStepKind::Flood, 4, false, false}},
        {"white", {GdiStepKind::White, 0, false, false}},
        {"textcolor", {GdiStepKind::TextColor, 1, false, false}},
        {"bkmode", {GdiStepKind::BkMode, 1, false, false}},
        {"textmode", {GdiStepKind::TextMode, 1, false, false}},
        {"textextent", {GdiStepKind::TextExtent, 4, true, true}},
        {"textout", {GdiStepKind::TextOut, 6, true, true}},
        {"pset", {GdiStepKind::Pset, 3, false, false}},
        {"pbox", {GdiStepKind::Pbox, 5, false, false}},
    };
    return table;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into blank-separated tokens; "#" outside quotes ends it.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q != '\\') {
                    token.text += q;
                    continue;
                }
                if (i >= line.size()) break;
                char e = line[i++];
                switch (e) {
                case '"': token.text += '"'; break;
                case '\\': token.text += '\\'; break;
                case 'n': token.text += '\n'; break;
                case 't': token.text += '\t'; break;
                case 'x': {
                    int hi = i < line.size() ? hexDigit(line[i]) : -1;
                    int lo = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
                    if (hi < 0 || lo < 0) {
                        error = "bad \\x escape";
                        return false;
                    }
                    token.text += char(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default: error = std::string("unknown escape \\") + e; return false;
                }
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token.text += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

bool parseNumber(const Token& token, int64_t& value)
{
    if (token.quoted || token.text.empty()) return false;
    const std::string& s = token.text;
    size_t i = 0;
    bool negative = false;
    if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
    int base = 10;
    if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        int d = hexDigit(s[i]);
        if (d < 0 || d >= base) return false;
        v = v * base + d;
        if (v > (int64_t(1) << 40)) return false;
    }
    value = negative ? -v : v;
    return true;
}

bool parseStep(const std::vector<Token>& t, GdiStep& step, std::string& error)
{
    const std::string& word = t[0].text;
    size_t at = 1;
    auto numbers = [&](int count) {
        for (int k = 0; k < count; ++k, ++at) {
            int64_t v;
            if (at >= t.size() || !parseNumber(t[at], v)) {
                error = "expected a number as argument " + std::to_string(at) + " of " + word;
                return false;
            }
            step.n.push_back(v);
        }
        return true;
    };
    if (word == "bg") {
        if (t.size() < 2) {
            error = "bg without a kind";
            return false;
        }
        const std::string& what = t[1].text;
        at = 2;
        if (what == "fill") {
            step.kind = GdiStepKind::BgFill;
            if (!numbers(1)) return false;
        } else if (what == "checker") {
            step.kind = GdiStepKind::BgChecker;
            if (!numbers(3)) return false;
        } else if (what == "ramp") {
            step.kind = GdiStepKind::BgRamp;
        } else if (what == "file") {
            step.kind = GdiStepKind::BgFile;
            if (t.size() < 3) {
                error = "bg file without a name";
                return false;
            }
            step.text = t[2].text;
            at = 3;
        } else {
            error = "unknown bg kind " + what;
            return false;
        }
    } else {
        auto found = kindTable().find(word);
        if (found == kindTable().end()) {
            error = "unknown step " + word;
            return false;
        }
        const KindInfo& info = found->second;
        step.kind = info.kind;
        if (info.hasFont) {
            if (at >= t.size() || !t[at].quoted) {
                error = word + ": expected a quoted face name";
                return false;
            }
            step.font = t[at++].text;
        }
        if (!numbers(info.numbers)) return false;
        if (info.hasText) {
            if (at >= t.size() || !t[at].quoted) {
                error = word + ": expected a quoted string";
                return false;
            }
            step.text = t[at++].text;
        }
    }
    if (at != t.size()) {
        error = "extra arguments to " + word;
        return false;
    }
    return true;
}

uint32_t colorToPixel(int64_t colorRef)
{
    uint32_t c = uint32_t(colorRef);
    return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

} // namespace

bool GdiCase::hasText() const
{
    for (const GdiStep& s : steps)
        if (s.kind == GdiStepKind::TextOut) return true;
    return false;
}

bool parseGdiCases(const std::filesystem::path& file, std::vector<GdiCase>& out, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    std::string line;
    int lineNumber = 0;
    GdiCase current;
    bool inCase = false;
    auto fail = [&](const std::string& what) {
        error = file.filename().string() + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<Token> tokens;
        std::string why;
        if (!tokenize(line, tokens, why)) return fail(why);
        if (tokens.empty()) continue;
        const std::string& word = tokens[0].text;
        if (word == "case") {
            if (inCase) return fail("case inside case " + current.name);
            int64_t w, h;
            if (tokens.size() < 4 || !parseNumber(tokens[2], w) || !parseNumber(tokens[3], h) || w < 1 || h < 1 ||
                w > 65536 || h > 65536)
                return fail("expected: case NAME W H [noimage]");
            current = GdiCase{};
            current.name = tokens[1].text;
            current.width = int(w);
            current.height = int(h);
            if (tokens.size() == 5 && tokens[4].text == "noimage")
                current.hasImage = false;
            else if (tokens.size() != 4)
                return fail("unexpected words after the case size");
            inCase = true;
        } else if (word == "end") {
            if (!inCase) return fail("end outside a case");
            out.push_back(std::move(current));
            inCase = false;
        } else {
            if (!inCase) return fail("step outside a case");
            GdiStep step;
            step.line = lineNumber;
            if (!parseStep(tokens, step, why)) return fail(why);
            if (step.isSetup() && !current.steps.empty() && !current.steps.back().isSetup())
                return fail("set-up step after a drawing step");
            current.steps.push_back(std::move(step));
        }
    }
    if (inCase) return fail("case " + current.name + " has no end");
    return true;
}

void replayCase(const GdiCase& c, CaseReplayer& r)
{
    r.begin(c);
    int number = 0;
    for (const GdiStep& s : c.steps) {
        r.stepStarts(++number, s);
        auto i = [&](size_t k) { return int(s.n[k]); };
        auto u = [&](size_t k) { return uint32_t(s.n[k]); };
        switch (s.kind) {
        case GdiStepKind::BgFill:
        case GdiStepKind::BgChecker:
        case GdiStepKind::BgRamp:
        case GdiStepKind::BgFile:
        case GdiStepKind::Pset:
        case GdiStepKind::Pbox: break; // in the start picture begin() was given
        case GdiStepKind::Line: r.line(i(0), i(1), i(2), i(3), i(4), u(5)); break;
        case GdiStepKind::Rect: r.rect(i(0), i(1), i(2), i(3), u(4), u(5), i(6)); break;
        case GdiStepKind::Ellipse: r.ellipse(i(0), i(1), i(2), i(3), u(4), u(5), i(6)); break;
        case GdiStepKind::RRect: r.rrect(i(0), i(1), i(2), i(3), i(4), i(5), u(6), u(7), i(8)); break;
        case GdiStepKind::Pie:
            r.pie(i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7), u(8), u(9), i(10));
            break;
        case GdiStepKind::Arc:
            r.arc(i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7), u(8), u(9), i(10));
            break;
        case GdiStepKind::Flood: r.flood(i(0), i(1), u(2), u(3)); break;
        case GdiStepKind::White: r.white(); break;
        case GdiStepKind::TextColor: r.textColor(u(0)); break;
        case GdiStepKind::BkMode: r.bkMode(i(0)); break;
        case GdiStepKind::TextMode: r.textMode(i(0)); break;
        case GdiStepKind::TextExtent: r.textExtent(s.font, i(0), i(1), i(2), i(3), s.text); break;
        case GdiStepKind::TextOut: r.textOut(s.font, i(0), i(1), i(2), i(3), i(4), i(5), s.text); break;
        }
    }
}

bool readPpm(const std::filesystem::path& file, int& width, int& height, std::vector<uint32_t>& pixels)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    if (!in || magic != "P6" || maxValue != 255 || width < 1 || height < 1 || width > 65536 || height > 65536)
        return false;
    in.get(); // the one blank after the header
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()))) return false;
    pixels.resize(size_t(width) * height);
    for (size_t k = 0; k < pixels.size(); ++k)
        pixels[k] = uint32_t(rgb[3 * k]) << 16 | uint32_t(rgb[3 * k + 1]) << 8 | rgb[3 * k + 2];
    return true;
}

bool backgroundPixels(const GdiCase& c, const std::filesystem::path& caseDir, std::vector<uint32_t>& pixels,
                      std::string& error)
{
    const int w = c.width, h = c.height;
    pixels.assign(size_t(w) * h, 0x00FFFFFFu);
    auto put = [&](int64_t x, int64_t y, uint32_t p) {
        if (x >= 0 && y >= 0 && x < w && y < h) pixels[size_t(y) * w + size_t(x)] = p;
    };
    for (const GdiStep& s : c.steps) {
        if (!s.isSetup()) break;
        switch (s.kind) {
        case GdiStepKind::BgFill:
            pixels.assign(pixels.size(), colorToPixel(s.n[0]));
            break;
        case GdiStepKind::BgChecker: {
            int64_t cell = s.n[0] < 1 ? 1 : s.n[0];
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) put(x, y, colorToPixel((x / cell + y / cell) % 2 ? s.n[2] : s.n[1]));
            break;
        }
        case GdiStepKind::BgRamp:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) put(x, y, uint32_t(4 * x & 0xFF) << 16 | uint32_t(4 * y & 0xFF) << 8 | 0x80);
            break;
        case GdiStepKind::BgFile: {
            int fw, fh;
            std::vector<uint32_t> file;
            if (!readPpm(caseDir / s.text, fw, fh, file)) {
                error = "cannot read " + (caseDir / s.text).string();
                return false;
            }
            if (fw != w || fh != h) {
                error = s.text + " is not " + std::to_string(w) + "x" + std::to_string(h);
                return false;
            }
            pixels = std::move(file);
            break;
        }
        case GdiStepKind::Pset: put(s.n[0], s.n[1], colorToPixel(s.n[2])); break;
        case GdiStepKind::Pbox: {
            int64_t x0 = std::max<int64_t>(s.n[0], 0), x1 = std::min<int64_t>(s.n[2], w);
            int64_t y0 = std::max<int64_t>(s.n[1], 0), y1 = std::min<int64_t>(s.n[3], h);
            for (int64_t y = y0; y < y1; ++y)
                for (int64_t x = x0; x < x1; ++x) put(x, y, colorToPixel(s.n[4]));
            break;
        }
        default: break;
        }
    }
    return true;
}

std::filesystem::path gdiGoldenDir() { return sourceDir() / "tests" / "golden" / "gdi"; }

std::map<std::string, std::string> casesKeptOut(const std::filesystem::path& caseDir)
{
    std::map<std::string, std::string> keptOut;
    for (const char* list : {"suspect.txt", "unstable.txt"}) {
        std::ifstream in(caseDir / list);
        if (!in) keptOut["<missing " + std::string(list) + ">"] = list;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            const std::string name = line.substr(0, line.find_first_of("\t \r"));
            // A name in both lists is recorded under both.
            std::string& lists = keptOut[name];
            lists += lists.empty() ? list : std::string(",") + list;
        }
    }
    return keptOut;
}

bool comparedCase(const GdiCase& c, const std::map<std::string, std::string>& keptOut)
{
    return c.hasImage && !keptOut.count(c.name);
}

} // namespace testing_support
