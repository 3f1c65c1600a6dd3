/*
 * The script's one data type, a variant: Empty (nothing assigned yet), Null,
 * Byte, Integer (16-bit), Long (32-bit), Single, Double, Currency (a 64-bit
 * count of ten-thousandths), Date (a day count as a double), String (16-bit
 * units), Boolean, Object (Nothing when it refers to no object), Error (an
 * error code as a value) and Array (an array of variants, see
 * script_array.h). Conversions follow the dialect: Empty reads as 0 or "",
 * Booleans as -1 and 0, strings convert to numbers when they look like one
 * and fail with "Type mismatch" when they do not.
 *
 * Arrays have value semantics, as the dialect copies them on assignment; a
 * Value shares its array until one of the holders changes it
 * (mutableArray() copies a shared array first). Strings never change once
 * made, so copies of a Value share one text (counted across threads).
 *
 * A Value is 24 bytes: its type and one of a number, a text, an object or
 * an array.
 */
#pragma once

#include "platform/codepage/utf8.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class ScriptObject;
class ScriptArray;

// The dialect's VarType numbers (vbEmpty ... vbByte); an array is Array.
enum class VarType : uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Byte = 17,
    Array = 8192,
};

// VarType's vbVariant: what an array of variants adds to vbArray.
constexpr int32_t kVarTypeVariant = 12;

class Value {
public:
    Value() noexcept : n_(0) {}
    // Copies of strings count against the page's memory (script_memory.h).
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();
    static Value null() { return Value(VarType::Null); }
    static Value byteValue(uint8_t n) { Value v(VarType::Byte); v.n_ = n; return v; }
    static Value integer(int16_t n) { Value v(VarType::Integer); v.n_ = n; return v; }
    static Value longValue(int32_t n) { Value v(VarType::Long); v.n_ = n; return v; }
    static Value single(float f) { Value v(VarType::Single); v.d_ = f; return v; }
    static Value dbl(double d) { Value v(VarType::Double); v.d_ = d; return v; }
    // units: the amount times 10,000 (Currency's fixed point).
    static Value currency(int64_t units) { Value v(VarType::Currency); v.n_ = units; return v; }
    static Value date(double d) { Value v(VarType::Date); v.d_ = d; return v; }
    static Value boolean(bool b) { Value v(VarType::Boolean); v.n_ = b ? -1 : 0; return v; }
    static Value string(std::u16string s);
    // A string of any number of bytes, as the byte functions (ChrB, MidB
    // ...) make them: two bytes a unit, low byte first; an odd last byte
    // is kept beside the units, which every function of characters sees
    // alone (Len counts whole units, as the platform's string length does).
    static Value byteString(std::string_view bytes);
    static Value object(std::shared_ptr<ScriptObject> o)
    {
        Value v;
        v.type_ = VarType::Object;
        new (&v.o_) std::shared_ptr<ScriptObject>(std::move(o));
        return v;
    }
    static Value nothing() { return object(nullptr); }
    // An error code held as a value (vbError), e.g. CVErr's result.
    static Value error(int32_t code) { Value v(VarType::Error); v.n_ = code; return v; }
    static Value array(std::shared_ptr<ScriptArray> a);
    static Value array(ScriptArray a);
    // A one-dimensional array, 0 to items.size() - 1 (what Array() and Split give).
    static Value arrayOf(std::vector<Value> items);
    // The narrowest of Integer, Long and Double that holds n.
    static Value fitting(double n);

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isString() const { return type_ == VarType::String; }
    bool isObject() const { return type_ == VarType::Object; }
    bool isArray() const { return type_ == VarType::Array; }
    // Byte, Integer, Long, Single, Double, Currency (not Date, Boolean or Empty).
    bool isNumber() const;

    // Raw access for the type at hand.
    int32_t intRaw() const { return int32_t(n_); }  // Byte, Integer, Long, Boolean (-1/0), Error
    double doubleRaw() const { return d_; }         // Single, Double, Date
    int64_t currencyRaw() const { return n_; }      // Currency, in ten-thousandths
    const std::u16string& stringRaw() const { return type_ == VarType::String && s_ ? s_->text : emptyText(); }
    // A string's odd last byte, -1 when its length in bytes is even.
    int oddByte() const { return type_ == VarType::String && s_ ? s_->oddByte : -1; }
    const std::shared_ptr<ScriptObject>& objectRaw() const { return type_ == VarType::Object ? o_ : noObject(); }
    const ScriptArray& arrayRaw() const { return *a_; }
    const std::shared_ptr<ScriptArray>& arrayPtr() const { return a_; }
    // The array to change in place: a shared one is copied first.
    ScriptArray& mutableArray();

    // Conversions in the dialect's way; they throw ScriptError.
    double toDouble() const;            // 13 for non-numeric text, objects and arrays, 94 for Null
    uint8_t toByte() const;             // CByte: half to even, 6 out of range
    int16_t toInteger() const;          // CInt: half to even, 6 out of range
    int32_t toLong() const;             // CLng: half to even, 6 out of range
    float toSingle() const;             // CSng: 6 out of range
    int64_t toCurrency() const;         // CCur, in ten-thousandths: half to even, 6 out of range
    bool toBool() const;                // CBool
    std::u16string toString() const;    // CStr; Empty gives "", Null fails with 94

private:
    // A string's text, shared by the Values that hold it.
    struct Text {
        std::atomic<uint32_t> references{1};
        std::u16string text;
        int16_t oddByte = -1;
    };
    explicit Value(VarType t) noexcept : type_(t), n_(0) {}
    void destroy() noexcept;
    void copyFrom(const Value& other);
    void moveFrom(Value& other) noexcept;
    static const std::u16string& emptyText();
    static const std::shared_ptr<ScriptObject>& noObject();

    VarType type_ = VarType::Empty;
    union {
        int64_t n_;
        double d_;
        Text* s_; // null for ""
        std::shared_ptr<ScriptObject> o_;
        std::shared_ptr<ScriptArray> a_;
    };
};

// A string's bytes (byteString's layout), its odd byte last.
std::string stringBytes(const Value& v);

// VarType(v): the type's number, vbArray + vbVariant (8204) for an array.
int32_t varTypeCode(const Value& v);

// The dialect's name of the value's type ("Integer", "String", "Nothing",
// "Variant()", ...).
std::u16string typeName(const Value& v);

// Text that reads as a number the way the dialect reads it (spaces around,
// sign, digits, a decimal point, an exponent, or &H / &O notation); false
// otherwise.
bool parseNumber(std::u16string_view text, double& out);

// The dialect's text for a double: up to 15 significant digits, exponent form
// for very large and very small magnitudes; a Single's with 7.
std::u16string formatDouble(double d);
std::u16string formatSingle(float f);
// Currency's text: up to four decimals, no trailing zeros.
std::u16string formatCurrency(int64_t units);

// Round half to even, as CInt, CLng and integer division round.
double roundHalfEven(double d);

// UTF-8 and back, bytes that are not UTF-8 included (platform/codepage).
using codepage::fromUtf8;
using codepage::toUtf8;
inline std::u16string u16(std::string_view ascii) { return fromUtf8(ascii); }

// Lower-case form of an identifier, for case-insensitive lookups.
std::u16string foldCase(std::u16string_view name);

} // namespace host

#include "host/script_array.h"
