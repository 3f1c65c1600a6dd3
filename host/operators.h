/*
 * The dialect's operators on variants (objects already given as their
 * default values). Arithmetic takes the wider of its operands' types (Byte,
 * Integer, Long, Single, Double; Currency and Date by their own rules) and
 * widens instead of overflowing (Byte to Integer to Long to Double);
 * "/" and "^" give Doubles; "\" and Mod round their operands to Long first;
 * And, Or, Xor, Eqv, Imp and Not are logical on Booleans and bitwise on
 * numbers; Null mostly propagates.
 *
 * Comparing a number with a string: when one side is a literal the other is
 * converted to the literal's type; between two variables the number is the
 * smaller.
 */
#pragma once

#include "host/ast.h"
#include "host/value.h"

namespace host {

struct Operand {
    const Value& value;
    bool literal = false;
};

// Throws ScriptError.
Value binaryOperation(BinaryOp op, Operand left, Operand right);
Value unaryOperation(UnaryOp op, const Value& operand);

// -1, 0, 1 for left <, =, > right; false when either is Null.
bool compareValues(Operand left, Operand right, int& order);

} // namespace host
