/*
 * The built-in functions and constants of the dialect that pages use:
 * conversions (CInt, CLng, CDbl, CStr, CBool), numbers (Int, Fix, Abs, Rnd,
 * Randomize, Sin, Cos, Atn, Sqr, Hex, RGB), text (Len, Left, Right, Mid,
 * InStr, UCase, LCase, Trim, Replace, Chr, Asc), dates (Now, Date, Time,
 * Year ... Second) and tests (IsEmpty, IsNumeric, TypeName). Arguments come
 * by value.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/value.h"

namespace host {

// The random generator's state; one per run.
struct RandomState {
    uint32_t seed = 0x50000;
    double last = 0;
};

// Names are folded (lower case).
bool isBuiltinFunction(const std::u16string& folded);
// Throws ScriptError: 450 for a wrong number of arguments, the function's own errors.
Value callBuiltin(const std::u16string& folded, const std::vector<Value>& args, RandomState& random);
// vbCrLf, vbLf, vbCr, vbTab; false for any other name.
bool builtinConstant(const std::u16string& folded, Value& out);

} // namespace host
