/*
 * The built-in functions, constants and objects of the dialect. Functions
 * live in host/builtins/, one file per family (text, numbers, conversions,
 * dates, formats, tests of a value), behind one table of names with the
 * number of arguments each takes; constants (vbCrLf, vbRed, vbSunday,
 * vbString ...) in one table too. Arguments come by value.
 *
 * The host's own objects: RegExp (New RegExp, or CreateObject of
 * "VBScript.RegExp") and Scripting.Dictionary.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/value.h"

namespace host {

class ScriptObject;

// What the built-ins keep from call to call within one run: the random
// generator's state and the locale (GetLocale, SetLocale).
struct BuiltinState {
    uint32_t seed = 0x50000;
    double last = 0;
    int32_t locale = 1033;
};
using RandomState = BuiltinState;

// Names are folded (lower case).
bool isBuiltinFunction(const std::u16string& folded);
// Throws ScriptError: 450 for a wrong number of arguments, the function's own errors.
Value callBuiltin(const std::u16string& folded, const std::vector<Value>& args, BuiltinState& state);
// Whether the built-in looks at an object argument itself (IsObject,
// TypeName, IsEmpty ...) rather than at its default value.
bool builtinTakesObjects(const std::u16string& folded);
// vbCrLf, vbRed, vbTextCompare ...; false for any other name.
bool builtinConstant(const std::u16string& folded, Value& out);

// The Randomize statement: reseeds from the seed given, or from the clock when seed is null.
void randomize(BuiltinState& state, const Value* seed);

// New NAME for a class the host provides (RegExp); null for any other name.
std::shared_ptr<ScriptObject> createBuiltinClass(const std::u16string& folded);
// CreateObject of a programmatic name the host provides itself
// (Scripting.Dictionary, VBScript.RegExp); null for any other name.
std::shared_ptr<ScriptObject> createBuiltinObject(const std::u16string& progId);

} // namespace host
