// Fuzz target: short scripts run, not only parsed. The input is a plain
// script as UTF-8. The run has a 16 MiB memory budget and 100 ms: a watchdog
// thread raises the page's cancel flag when the time is up. Whatever the
// script does, the run ends with its output or a ScriptError; anything else
// that escapes (or a crash, a leak, undefined behaviour) is a fault.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "host/interpreter.h"
#include "host/parser.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> cancel{false};
std::atomic<int64_t> deadline{INT64_MAX};

void watchdog()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (Clock::now().time_since_epoch().count() > deadline.load()) cancel.store(true);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KANVO_SCRIPT_MEMORY", "16777216", 1);
    std::thread(watchdog).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0; // short scripts: the interest is in what they do
    std::u16string source = host::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    host::PageServices services;
    size_t written = 0;
    services.write = [&written](std::u16string_view text) { written += text.size(); };
    services.createObject = [](const std::u16string& progId) -> std::shared_ptr<host::ScriptObject> {
        throw host::scriptError(host::kErrCannotCreateObject, host::toUtf8(progId));
    };
    services.cancel = &cancel;
    cancel.store(false);
    deadline.store((Clock::now() + std::chrono::milliseconds(100)).time_since_epoch().count());
    try {
        host::Program program = host::parseProgram(source, false);
        host::Interpreter interpreter(program, services);
        interpreter.run();
    } catch (const host::ScriptError& e) {
        if (e.line < 1 || e.column < 1) __builtin_trap(); // every error names its place
    }
    deadline.store(INT64_MAX);
    return 0;
}
