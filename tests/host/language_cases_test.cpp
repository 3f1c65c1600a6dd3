// The language tables: one file per family of constructs in language/, each
// a list of small scripts with the output the dialect gives (or the output
// up to an error and the error's report). The format:
//
//   == case_name
//   script lines ...
//   --> expected output, with \n \r \t \\ escapes; an error report follows a "|"
//
// A line "#needs NAME ..." before a case names built-in functions it calls;
// without them in the build the case is skipped, not failed.
// The same files run under another engine of the dialect with
// compare_with_reference.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdlib>

#include "host/builtins.h"
#include "host/page_runner.h"

namespace {

struct Case {
    std::string file, name, source, expected;
    std::vector<std::string> needs;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file << "/" << c.name; }

std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

std::vector<Case> loadCases()
{
    std::vector<Case> cases;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KANVO_LANGUAGE_CASES))
        if (entry.path().extension() == ".cases") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path);
        std::string line;
        Case* current = nullptr;
        std::vector<std::string> needs;
        while (std::getline(in, line)) {
            if (line.rfind("#needs ", 0) == 0) {
                std::istringstream words(line.substr(7));
                for (std::string w; words >> w;) needs.push_back(w);
            } else if (line.rfind("== ", 0) == 0) {
                cases.push_back({path.stem().string(), line.substr(3), "", "", needs});
                needs.clear();
                current = &cases.back();
            } else if (current && line.rfind("-->", 0) == 0) {
                current->expected = unescape(line.size() > 4 ? line.substr(4) : "");
                current = nullptr;
            } else if (current) {
                current->source += line + "\n";
            }
        }
    }
    return cases;
}

// The tables run under a 32 MiB memory budget, so that the bounds cases
// reach it quickly.
class SmallBudget : public testing::Environment {
public:
    void SetUp() override { setenv("KANVO_SCRIPT_MEMORY", "33554432", 1); }
};
const testing::Environment* const kSmallBudget = testing::AddGlobalTestEnvironment(new SmallBudget);

class LanguageTable : public testing::TestWithParam<Case> {};

TEST_P(LanguageTable, MatchesDialect)
{
    const Case& c = GetParam();
    for (const std::string& name : c.needs)
        if (!host::isBuiltinFunction(host::foldCase(host::fromUtf8(name)))) GTEST_SKIP() << "needs " << name;
    host::PageRun options;
    host::PageResult r = host::runSource(c.source, false, "t.vbs", "/pages", options);
    std::string got = r.exitCode == 0 ? r.output : r.output + "|" + r.error;
    EXPECT_EQ(got, c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageTable, testing::ValuesIn(loadCases()), [](const auto& info) {
    return info.param.file + "_" + info.param.name;
});

} // namespace
