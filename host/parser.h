/*
 * The parser: tokens to a Program. Recursive descent: statement()
 * dispatches on the keyword to one function per statement; expressions
 * climb a table of binary operator levels (from loosest: Imp, Eqv, Xor, Or,
 * And, then Not, the comparisons and Is, &, + -, Mod, \, * /, ^, and unary
 * minus tightest: -3 ^ 2 is 9). Procedures and classes are collected as
 * they are met, so a call may come before the Sub; Dim and Const are
 * collected per scope, since they apply to the whole of it.
 */
#pragma once

#include <string_view>

#include "host/ast.h"

namespace host {

// Throws ScriptError with its place for the first syntax error.
Program parseProgram(std::u16string_view source, bool serverPage);

// One expression alone (what Eval reads); throws ScriptError as above.
ExprPtr parseExpression(std::u16string_view source);

} // namespace host
