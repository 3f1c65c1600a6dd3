// Fuzz target: a page's text through page preparation (includes, which
// find no files here, server script blocks, the language directive), the
// page splitter, the lexer and the parser. The first byte chooses a server page (odd) or a plain script
// (even); the rest is the page as UTF-8 (invalid bytes included). A syntax
// error is a defined result; anything else that escapes is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/page_source.h"
#include "host/parser.h"
#include "host/script_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    bool serverPage = (data[0] & 1) != 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        host::PageSource page(text, serverPage, "fuzz.asp", "/nonexistent/fuzz.asp", "/nonexistent");
        try {
            host::Program program = host::parseProgram(page.text(), serverPage);
        } catch (host::ScriptError& e) {
            page.locate(e);
            if (e.line < 1 || e.column < 1) __builtin_trap(); // every syntax error names its place
        }
    } catch (const host::ScriptError& e) {
        if (e.line < 1 || e.column < 1) __builtin_trap(); // so does every error of the page's preparation
    }
    return 0;
}
