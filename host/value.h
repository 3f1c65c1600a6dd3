/*
 * The script's one data type: a variant holding nothing yet (Empty), Null, a
 * 16-bit Integer, a 32-bit Long, a Double, a Date (a day count as a double),
 * a String of 16-bit units, a Boolean or an Object reference (Nothing when it
 * refers to no object). Conversions follow the dialect: Empty reads as 0 or
 * "", Booleans as -1 and 0, strings convert to numbers when they look like
 * one and fail with "Type mismatch" when they do not.
 */
#pragma once

#include "platform/codepage/utf8.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {

class ScriptObject;

enum class VarType { Empty, Null, Integer, Long, Double, Date, String, Boolean, Object };

class Value {
public:
    Value() = default;
    static Value null() { Value v; v.type_ = VarType::Null; return v; }
    static Value integer(int16_t n) { Value v; v.type_ = VarType::Integer; v.n_ = n; return v; }
    static Value longValue(int32_t n) { Value v; v.type_ = VarType::Long; v.n_ = n; return v; }
    static Value dbl(double d) { Value v; v.type_ = VarType::Double; v.d_ = d; return v; }
    static Value date(double d) { Value v; v.type_ = VarType::Date; v.d_ = d; return v; }
    static Value boolean(bool b) { Value v; v.type_ = VarType::Boolean; v.n_ = b ? -1 : 0; return v; }
    static Value string(std::u16string s) { Value v; v.type_ = VarType::String; v.s_ = std::move(s); return v; }
    static Value object(std::shared_ptr<ScriptObject> o) { Value v; v.type_ = VarType::Object; v.o_ = std::move(o); return v; }
    static Value nothing() { return object(nullptr); }
    // The narrowest of Integer, Long and Double that holds n.
    static Value fitting(double n);

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isString() const { return type_ == VarType::String; }
    bool isObject() const { return type_ == VarType::Object; }

    // Raw access for the type at hand.
    int32_t intRaw() const { return n_; }
    double doubleRaw() const { return d_; }
    const std::u16string& stringRaw() const { return s_; }
    const std::shared_ptr<ScriptObject>& objectRaw() const { return o_; }

    // Conversions in the dialect's way; they throw ScriptError.
    double toDouble() const;            // 13 for non-numeric text and objects, 94 for Null
    int16_t toInteger() const;          // CInt: half to even, 6 out of range
    int32_t toLong() const;             // CLng: half to even, 6 out of range
    bool toBool() const;                // CBool
    std::u16string toString() const;    // CStr; Empty gives "", Null fails with 94

private:
    VarType type_ = VarType::Empty;
    int32_t n_ = 0;
    double d_ = 0;
    std::u16string s_;
    std::shared_ptr<ScriptObject> o_;
};

// The dialect's name of the value's type ("Integer", "String", "Nothing", ...).
std::u16string typeName(const Value& v);

// Text that reads as a number the way the dialect reads it (spaces around,
// sign, digits, a decimal point, an exponent, or &H / &O notation); false
// otherwise.
bool parseNumber(std::u16string_view text, double& out);

// The dialect's text for a double: up to 15 significant digits, exponent form
// for very large and very small magnitudes.
std::u16string formatDouble(double d);

// Round half to even, as CInt, CLng and integer division round.
double roundHalfEven(double d);

// UTF-8 and back, bytes that are not UTF-8 included (platform/codepage).
using codepage::fromUtf8;
using codepage::toUtf8;
inline std::u16string u16(std::string_view ascii) { return fromUtf8(ascii); }

// Lower-case form of an identifier, for case-insensitive lookups.
std::u16string foldCase(std::u16string_view name);

} // namespace host
