// Parser of metrics.tsv: tab-separated, a header line, strings in double
// quotes with \" \\ \n \t \xHH escapes, "-" for a field that does not apply.
#include "reference_metrics.h"

#include "tests/support/test_paths.h"

#include <fstream>
#include <sstream>

namespace text_test {
namespace {

std::string unquote(const std::string& field)
{
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return field;
    std::string out;
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        char c = field[i];
        if (c != '\\' || i + 2 >= field.size()) {
            out.push_back(c);
            continue;
        }
        char e = field[++i];
        if (e == 'n') out.push_back('\n');
        else if (e == 't') out.push_back('\t');
        else if (e == 'x' && i + 2 < field.size()) {
            out.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else out.push_back(e);
    }
    return out;
}

int32_t number(const std::string& field) { return field == "-" ? 0 : std::stoi(field); }

} // namespace

std::vector<ReferenceLine> readReferenceMetrics()
{
    std::vector<ReferenceLine> lines;
    std::ifstream in(testing_support::sourceDir() / "tests/golden/text/metrics.tsv");
    std::string row;
    std::getline(in, row); // header
    while (std::getline(in, row)) {
        std::vector<std::string> f;
        std::stringstream fields(row);
        for (std::string cell; std::getline(fields, cell, '\t');) f.push_back(cell);
        if (f.size() < 30 || f[5] == "overflow") continue;
        ReferenceLine l;
        l.caseName = f[0] + (f[1] == "1" || f[1] == "2" ? "" : "_step" + f[1]);
        l.op = f[2];
        l.font = unquote(f[3]);
        l.height = number(f[5]);
        l.italic = number(f[6]) != 0;
        l.underline = number(f[7]) != 0;
        l.strikeOut = number(f[8]) != 0;
        l.text = unquote(f[9]);
        l.cx = number(f[10]);
        l.cy = number(f[11]);
        l.tmHeight = number(f[12]);
        l.tmAscent = number(f[13]);
        l.tmDescent = number(f[14]);
        l.tmInternalLeading = number(f[15]);
        l.tmExternalLeading = number(f[16]);
        l.tmAveCharWidth = number(f[17]);
        l.tmMaxCharWidth = number(f[18]);
        l.tmWeight = number(f[19]);
        l.face = unquote(f[23]);
        if (l.op == "textout") {
            l.tx = number(f[24]);
            l.ty = number(f[25]);
            l.x0 = number(f[26]);
            l.y0 = number(f[27]);
            l.x1 = number(f[28]);
            l.y1 = number(f[29]);
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

} // namespace text_test
