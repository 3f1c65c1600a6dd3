/*
 * The dialect's operators on variants. Integer arithmetic widens instead of
 * overflowing (Integer to Long to Double); "/" and "^" give Doubles; "\" and
 * Mod round their operands to Long first; And, Or, Xor and Not are logical on
 * Booleans and bitwise on numbers; Null mostly propagates.
 *
 * Comparing a number with a string: when one side is a literal the other is
 * converted to the literal's type; between two variables the number is the
 * smaller.
 */
#pragma once

#include <string_view>

#include "host/value.h"

namespace host {

struct Operand {
    const Value& value;
    bool literal = false;
};

// op: + - * / \ mod ^ & = <> < > <= >= and or xor is. Throws ScriptError.
Value binaryOperation(std::u16string_view op, Operand left, Operand right);
// op: "-" or "not".
Value unaryOperation(std::u16string_view op, const Value& operand);

// -1, 0, 1 for left <, =, > right; false when either is Null.
bool compareValues(Operand left, Operand right, int& order);

} // namespace host
