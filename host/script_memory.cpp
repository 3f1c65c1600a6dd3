// The per-value memory bound of scripts.
#include "host/script_memory.h"

#include <cstdlib>
#include <cstring>

#include "host/script_error.h"

namespace host {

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

void checkScriptMemory(size_t bytes)
{
    if (bytes > scriptMemoryLimit()) throw scriptError(kErrOutOfMemory);
}

void checkStringLength(size_t units)
{
    if (units > scriptMemoryLimit() / sizeof(char16_t)) throw scriptError(kErrOutOfMemory);
}

} // namespace host
