/*
 * The parser: tokens to a Program. Recursive descent over the statements and
 * the operator precedence of the dialect (from loosest: Xor, Or, And, Not,
 * comparisons and Is, &, + -, Mod, \, * /, unary minus, ^). Procedures are
 * collected by name as they are met, so a call may come before the Sub.
 */
#pragma once

#include <string_view>

#include "host/ast.h"

namespace host {

// Throws ScriptError with its place for the first syntax error.
Program parseProgram(std::u16string_view source, bool serverPage);

} // namespace host
