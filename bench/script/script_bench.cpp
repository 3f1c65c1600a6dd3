/*
 * Speed of the script engine: each workload is a script run in-process
 * (parse and run, its output collected), the median of the rounds. When
 * wine is on the PATH, the same scripts run under Wine's cscript (the
 * output written with WScript.Echo), timed from outside less the time of an
 * empty script there (starting the process), best of three: the reference
 * engine's own work beside ours.
 *
 * The scripts are the workloads of a page: counting, building text, filling
 * and walking arrays, calling procedures and methods.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/page_runner.h"

namespace {

struct Workload {
    const char* name;
    const char* source; // writes its result with Out
};

const Workload kWorkloads[] = {
    {"loop: 1,000,000 additions", "For i = 1 To 1000000\n  x = x + i\nNext\nOut x\n"},
    {"strings: 200,000 concatenations and lengths",
     "For i = 1 To 200000\n  t = \"item \" & i & \";\"\n  n = n + Len(t)\nNext\ns = \"\"\nFor i = 1 To 20000\n"
     "  s = s & \"ab\"\nNext\nOut n & \" \" & Len(s)\n"},
    {"arrays: fill, sum, grow and walk 100,000",
     "Dim a(100000)\nFor i = 0 To 100000\n  a(i) = i * 2\nNext\nFor i = 0 To 100000\n  t = t + a(i)\nNext\n"
     "b = Array(0)\nFor i = 1 To 20000\n  ReDim Preserve b(i)\n  b(i) = i\nNext\nFor Each v In a\n  u = u + v\nNext\n"
     "m = Array(1, 2, 3)\nFor i = 1 To 100000\n  w = w + m(i Mod 3)\nNext\nOut t & \" \" & u & \" \" & UBound(b) & \" \" & w\n"},
    {"calls: 300,000 function calls (recursive Fib 25)",
     "Function Fib(n)\n  If n < 2 Then\n    Fib = n\n  Else\n    Fib = Fib(n - 1) + Fib(n - 2)\n  End If\nEnd Function\n"
     "Out Fib(25)\n"},
    {"classes: 200,000 method and property calls",
     "Class Counter\n  Private total\n  Public Sub Add(n)\n    total = total + n\n  End Sub\n"
     "  Public Property Get Value()\n    Value = total\n  End Property\nEnd Class\nSet c = New Counter\n"
     "For i = 1 To 100000\n  c.Add i\n  v = c.Value\nNext\nOut v\n"},
};

// Out, for each engine: ours writes to the page, cscript echoes.
const char kOurOut[] = "\nSub Out(x)\n  Response.Write x\nEnd Sub\n";
const char kWineOut[] = "\nSub Out(x)\n  WScript.Echo x\nEnd Sub\n";

double ours(const Workload& w, int rounds, std::string& output)
{
    std::vector<double> times;
    host::PageRun options;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        host::PageResult r = host::runSource(std::string(w.source) + kOurOut, false, "bench.vbs", "/tmp", options);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        output = r.exitCode == 0 ? r.output : r.error;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool haveWine() { return std::system("command -v wine >/dev/null 2>&1") == 0; }

// Milliseconds of one cscript run of source, best of three; negative if it failed.
double wineRun(const std::string& source, std::string& output)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "kanvo-script-bench";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "bench.vbs") << source;
    std::string prefix = std::getenv("WINEPREFIX") ? "" : "WINEPREFIX=" + (folder / "prefix").string() + " ";
    std::string command = "cd " + folder.string() + " && " + prefix +
                          "WINEDEBUG=-all timeout 600 wine cscript //nologo bench.vbs 2>/dev/null > out.txt";
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) return -1;
        if (best < 0 || ms < best) best = ms;
    }
    std::ifstream in(folder / "out.txt");
    std::getline(in, output);
    if (!output.empty() && output.back() == '\r') output.pop_back();
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bool wine = haveWine();
    double startup = 0;
    if (wine) {
        std::string ignored;
        startup = wineRun("x = 1\n", ignored);
        if (startup < 0) wine = false;
    }
    std::printf("| Workload | Kanvo (ms) | Wine cscript (ms, less %.0f ms of start) | Ratio |\n|---|---|---|---|\n",
                wine ? startup : 0.0);
    for (const Workload& w : kWorkloads) {
        std::string ourOutput, wineOutput;
        double ms = ours(w, rounds, ourOutput);
        if (!wine) {
            std::printf("| %s | %.1f | - | - |\n", w.name, ms);
            continue;
        }
        double theirs = wineRun(std::string(w.source) + kWineOut, wineOutput);
        if (theirs < 0 || wineOutput.empty()) {
            std::printf("| %s | %.1f | failed | - |\n", w.name, ms);
            continue;
        }
        double net = std::max(0.0, theirs - startup);
        std::printf("| %s | %.1f | %.0f | %.1f |%s\n", w.name, ms, net, net / ms,
                    wineOutput == ourOutput ? "" : (" outputs differ: " + ourOutput + " / " + wineOutput).c_str());
    }
    return 0;
}
