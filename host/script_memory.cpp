// The memory budget of a page's script.
#include "host/script_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/script_error.h"

namespace host {
namespace {

thread_local ScriptMemoryBudget* current = nullptr;

} // namespace

size_t scriptMemoryLimit()
{
    static const size_t limit = [] {
        const char* text = std::getenv("KANVO_SCRIPT_MEMORY");
        if (!text || !*text) return kDefaultScriptMemory;
        char* end = nullptr;
        unsigned long long n = std::strtoull(text, &end, 10);
        if (*end || n == 0 || std::strchr(text, '-')) return kDefaultScriptMemory;
        return size_t(n);
    }();
    return limit;
}

ScriptMemoryScope::ScriptMemoryScope(ScriptMemoryBudget& budget) : outer_(current) { current = &budget; }

ScriptMemoryScope::~ScriptMemoryScope() { current = outer_; }

void chargeScriptMemory(size_t bytes)
{
    ScriptMemoryBudget* b = current;
    if (!b) return;
    if (bytes > b->limit || b->used > b->limit - bytes) throw scriptError(kErrOutOfMemory);
    b->used += bytes;
}

void releaseScriptMemory(size_t bytes) noexcept
{
    // A value made under another page's budget may end under this one.
    if (ScriptMemoryBudget* b = current) b->used = b->used > bytes ? b->used - bytes : 0;
}

void checkScriptMemory(size_t bytes)
{
    size_t limit = current ? current->limit : scriptMemoryLimit();
    size_t used = current ? current->used : 0;
    if (bytes > limit || used > limit - bytes) throw scriptError(kErrOutOfMemory);
}

void checkStringLength(size_t units)
{
    if (units > SIZE_MAX / sizeof(char16_t)) throw scriptError(kErrOutOfMemory);
    checkScriptMemory(units * sizeof(char16_t));
}

} // namespace host
