// Fuzz target: a page's text through the page splitter, the lexer and the
// parser. The first byte chooses a server page (odd) or a plain script
// (even); the rest is the page as UTF-8 (invalid bytes included). A syntax
// error is a defined result; anything else that escapes is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/parser.h"
#include "host/script_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    bool serverPage = (data[0] & 1) != 0;
    std::u16string source = host::fromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        host::Program program = host::parseProgram(source, serverPage);
    } catch (const host::ScriptError& e) {
        if (e.line < 1 || e.column < 1) __builtin_trap(); // every syntax error names its place
    }
    return 0;
}
