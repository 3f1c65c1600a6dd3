/*
 * The memory a page's script may hold: its strings (two bytes a character,
 * each copy counted) and its arrays (the slots of their elements), counted
 * while the page runs. KANVO_SCRIPT_MEMORY (bytes, read once per process)
 * sets the budget; 0 or text that is not a number gives the default of
 * 256 MiB. Growing past it is error 7 "Out of memory" in the script, long
 * before the process itself would run out.
 *
 * The count belongs to the thread running the page: ScriptMemoryScope
 * makes a page's budget the current one while its script runs. Outside
 * such a scope nothing is counted.
 */
#pragma once

#include <cstddef>

namespace host {

constexpr size_t kDefaultScriptMemory = size_t(256) << 20;

size_t scriptMemoryLimit();

struct ScriptMemoryBudget {
    size_t used = 0;
    size_t limit = scriptMemoryLimit();
};

class ScriptMemoryScope {
public:
    explicit ScriptMemoryScope(ScriptMemoryBudget& budget);
    ~ScriptMemoryScope();
    ScriptMemoryScope(const ScriptMemoryScope&) = delete;
    ScriptMemoryScope& operator=(const ScriptMemoryScope&) = delete;

private:
    ScriptMemoryBudget* outer_;
};

// Counts bytes against the current budget; throws ScriptError 7 (counting
// nothing) when they would pass it.
void chargeScriptMemory(size_t bytes);
void releaseScriptMemory(size_t bytes) noexcept;

// Throws ScriptError 7 when a value of this many bytes, or a string of this
// many 16-bit units, would not fit what is left of the budget: a check
// before making it, so that memory past the budget is never taken.
void checkScriptMemory(size_t bytes);
void checkStringLength(size_t units);

} // namespace host
