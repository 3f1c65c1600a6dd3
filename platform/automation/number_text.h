/*
 * Numbers as automation text: the forms a numeric string may take when a
 * variant is coerced to a number, and the text a number becomes.
 *
 * Accepted: blanks around the number, an optional sign, decimal digits with
 * an optional decimal point and an optional exponent (e or E, optional
 * sign, digits), or a hexadecimal (&H) or octal (&O) literal without sign.
 * The decimal point is always '.', whatever the C library's locale.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace automation {

struct NumberText {
    enum class Kind { Integer, Real, Radix };
    Kind kind = Kind::Integer;
    int64_t integer = 0; // Kind::Integer: a decimal number without point or exponent
    double real = 0;     // Kind::Real, and too large decimal integers
    uint64_t bits = 0;   // Kind::Radix: the literal's value, unsigned
};

enum class NumberTextError { NotANumber, OutOfRange };

// Reads text as a number; an error when it is not one or is beyond a double.
std::optional<NumberText> parseNumberText(std::u16string_view text, NumberTextError* error);

// The shortest text of a double with at most `digits` significant digits,
// switching to exponent form (1E+15, 1E-05) as the platform's conversion does.
std::u16string formatReal(double value, int digits);

std::u16string formatInteger(int64_t value);

} // namespace automation
