// The dialect's operators on variants.
#include "host/operators.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "host/date_serial.h"
#include "host/script_error.h"
#include "host/script_memory.h"
#include "host/script_object.h"

namespace host {
namespace {

// Numeric ranks, narrowest first; Currency and Date have rules of their own.
enum class Rank { Byte, Integer, Long, Single, Double, Currency, Date };

Rank rankOf(const Value& v)
{
    switch (v.type()) {
    case VarType::Byte: return Rank::Byte;
    case VarType::Long: return Rank::Long;
    case VarType::Single: return Rank::Single;
    case VarType::Double:
    case VarType::String: return Rank::Double;
    case VarType::Currency: return Rank::Currency;
    case VarType::Date: return Rank::Date;
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer: return Rank::Integer;
    default: throw scriptError(kErrTypeMismatch);
    }
}

// Byte, Integer, Boolean or Empty: what 16-bit results come from.
bool small(const Value& v)
{
    switch (v.type()) {
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Boolean:
    case VarType::Empty: return true;
    default: return false;
    }
}

// A date result outside the dialect's calendar overflows.
Value dateResult(double serial)
{
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    return Value::date(serial);
}

Value currencyResult(double units)
{
    units = std::nearbyint(units);
    if (!(units >= -9.2233720368547758e18 && units < 9.2233720368547758e18)) throw scriptError(kErrOverflow);
    return Value::currency(int64_t(units));
}

// n in the type of rank, or the next wider one that holds it.
Value widened(double n, Rank rank)
{
    if (!std::isfinite(n)) throw scriptError(kErrOverflow);
    switch (rank) {
    case Rank::Byte:
        if (n >= 0 && n <= 255) return Value::byteValue(uint8_t(n));
        [[fallthrough]];
    case Rank::Integer:
        if (n >= -32768 && n <= 32767) return Value::integer(int16_t(n));
        [[fallthrough]];
    case Rank::Long:
        if (n >= -2147483648.0 && n <= 2147483647.0) return Value::longValue(int32_t(n));
        return Value::dbl(n);
    case Rank::Single:
        if (std::fabs(n) <= double(FLT_MAX)) return Value::single(float(n));
        return Value::dbl(n);
    case Rank::Double: return Value::dbl(n);
    case Rank::Currency: return currencyResult(n * 10000.0);
    case Rank::Date: return dateResult(n);
    }
    return Value::dbl(n);
}

// The type of l op r for + - *.
Rank arithmeticRank(BinaryOp op, const Value& l, const Value& r)
{
    Rank a = rankOf(l), b = rankOf(r);
    if (a == Rank::Date || b == Rank::Date) {
        if (op == BinaryOp::Multiply) return Rank::Double;
        if (op == BinaryOp::Subtract && a == Rank::Date && b == Rank::Date) return Rank::Double;
        return Rank::Date;
    }
    if (a == Rank::Currency || b == Rank::Currency) {
        Rank other = a == Rank::Currency ? b : a;
        return other == Rank::Single || other == Rank::Double ? Rank::Double : Rank::Currency;
    }
    // Boolean with Boolean, or with Byte, makes an Integer.
    if ((l.type() == VarType::Boolean || r.type() == VarType::Boolean) && std::max(a, b) == Rank::Byte)
        return Rank::Integer;
    if ((a == Rank::Single && b == Rank::Long) || (a == Rank::Long && b == Rank::Single)) return Rank::Double;
    if (l.type() == VarType::Boolean && r.type() == VarType::Boolean) return Rank::Integer;
    return std::max(a, b);
}

Value arithmetic(BinaryOp op, const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull()) return Value::null();
    if (op == BinaryOp::Add) {
        if (l.isString() && r.isString()) {
            checkStringLength(l.stringRaw().size() + r.stringRaw().size());
            return Value::string(l.stringRaw() + r.stringRaw());
        }
        if (l.isString() && r.isEmpty()) return l;
        if (l.isEmpty() && r.isString()) return r;
    }
    Rank rank = arithmeticRank(op, l, r);
    if (rank == Rank::Currency && l.type() != VarType::Date && r.type() != VarType::Date) {
        // Exact in ten-thousandths where the operands are.
        if (op != BinaryOp::Multiply) {
            double sum = double(l.toCurrency()) + (op == BinaryOp::Add ? 1.0 : -1.0) * double(r.toCurrency());
            return currencyResult(sum);
        }
        return currencyResult(double(l.toCurrency()) * double(r.toCurrency()) / 10000.0);
    }
    double a = l.toDouble(), b = r.toDouble();
    double n = op == BinaryOp::Add ? a + b : op == BinaryOp::Subtract ? a - b : a * b;
    return widened(n, rank);
}

Value divide(const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull()) return Value::null();
    double a = l.toDouble(), b = r.toDouble();
    if (b == 0) throw scriptError(a == 0 ? kErrOverflow : kErrDivisionByZero);
    // Single by Single (or by a 16-bit number) stays Single.
    bool single = (l.type() == VarType::Single || r.type() == VarType::Single) &&
                  (small(l) || l.type() == VarType::Single) && (small(r) || r.type() == VarType::Single);
    return widened(a / b, single ? Rank::Single : Rank::Double);
}

Value integerDivide(bool modulo, const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull()) return Value::null();
    int64_t a = l.toLong(), b = r.toLong();
    if (b == 0) throw scriptError(kErrDivisionByZero);
    int64_t n = modulo ? a % b : a / b;
    if (n > INT32_MAX) throw scriptError(kErrOverflow);
    Rank rank = l.type() == VarType::Byte && r.type() == VarType::Byte ? Rank::Byte
                : small(l) && small(r)                               ? Rank::Integer
                                                                     : Rank::Long;
    return widened(double(n), rank);
}

Value power(const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull()) return Value::null();
    double a = l.toDouble(), b = r.toDouble();
    if (a == 0 && b < 0) throw scriptError(kErrDivisionByZero);
    double n = std::pow(a, b);
    if (std::isnan(n)) throw scriptError(kErrInvalidCall);
    return widened(n, Rank::Double);
}

Value concatenate(const Value& l, const Value& r)
{
    if (l.isNull() && r.isNull()) return Value::null();
    if (l.oddByte() >= 0 || r.oddByte() >= 0) {
        // A string of odd bytes joins byte by byte, as the platform's
        // strings do.
        auto bytes = [](const Value& v) { return v.isNull() ? std::string() : stringBytes(v.isString() ? v : Value::string(v.toString())); };
        std::string joined = bytes(l) + bytes(r);
        checkStringLength(joined.size() / 2 + 1);
        return Value::byteString(joined);
    }
    // Strings are read in place; only other types are turned into text.
    std::u16string leftText, rightText;
    const std::u16string& left = l.isString() ? l.stringRaw() : (l.isNull() ? leftText : (leftText = l.toString()));
    const std::u16string& right = r.isString() ? r.stringRaw() : (r.isNull() ? rightText : (rightText = r.toString()));
    checkStringLength(left.size() + right.size());
    std::u16string out;
    out.reserve(left.size() + right.size());
    out += left;
    out += right;
    return Value::string(std::move(out));
}

bool isFalse(const Value& v) { return v.type() == VarType::Boolean && v.intRaw() == 0; }
bool isTrue(const Value& v) { return v.type() == VarType::Boolean && v.intRaw() != 0; }

int32_t bitwise(BinaryOp op, int32_t a, int32_t b)
{
    switch (op) {
    case BinaryOp::And: return a & b;
    case BinaryOp::Or: return a | b;
    case BinaryOp::Xor: return a ^ b;
    case BinaryOp::Eqv: return ~(a ^ b);
    default: return ~a | b; // Imp
    }
}

// The operand's bits as a logical operator reads them: a Boolean is all
// ones or zero.
int32_t bitsOf(const Value& v) { return v.type() == VarType::Boolean ? v.intRaw() : v.toLong(); }

Value logical(BinaryOp op, const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull()) {
        const Value& other = l.isNull() ? r : l;
        bool otherFalse = !other.isNull() && (isFalse(other) || (!other.isString() && other.toDouble() == 0));
        bool otherTrue = !other.isNull() && (isTrue(other) || (other.isNumber() && bitsOf(other) == -1));
        switch (op) {
        case BinaryOp::And:
            if (otherFalse) return other.type() == VarType::Boolean ? Value::boolean(false) : Value::integer(0);
            break;
        case BinaryOp::Or:
            if (otherTrue) return other;
            break;
        case BinaryOp::Imp:
            // False Imp Null and Null Imp True are True.
            if ((r.isNull() && !l.isNull() && otherFalse) || (l.isNull() && !r.isNull() && otherTrue))
                return other.type() == VarType::Boolean ? Value::boolean(true) : Value::integer(-1);
            break;
        default: break;
        }
        return Value::null();
    }
    if (l.type() == VarType::Boolean && r.type() == VarType::Boolean)
        return Value::boolean(bitwise(op, l.intRaw(), r.intRaw()) != 0);
    int32_t n = bitwise(op, bitsOf(l), bitsOf(r));
    if (l.type() == VarType::Byte && r.type() == VarType::Byte) return Value::byteValue(uint8_t(n));
    if (small(l) && small(r)) return Value::integer(int16_t(n));
    return Value::longValue(n);
}

} // namespace

bool compareValues(Operand left, Operand right, int& order)
{
    const Value& l = left.value;
    const Value& r = right.value;
    if (l.isNull() || r.isNull()) return false;
    if (l.isObject() || r.isObject() || l.isArray() || r.isArray()) throw scriptError(kErrTypeMismatch);
    auto byText = [&order](const std::u16string& a, const std::u16string& b) {
        int c = a.compare(b);
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
        return true;
    };
    auto byNumber = [&order](double a, double b) {
        order = a < b ? -1 : a > b ? 1 : 0;
        return true;
    };
    if (l.isString() && r.isString()) {
        byText(l.stringRaw(), r.stringRaw());
        // Strings whose units agree differ by an odd last byte.
        if (order == 0 && l.oddByte() != r.oddByte()) order = l.oddByte() < r.oddByte() ? -1 : 1;
        return true;
    }
    if (l.isString() && r.isEmpty()) return byText(l.stringRaw(), {});
    if (l.isEmpty() && r.isString()) return byText({}, r.stringRaw());
    if (l.type() == VarType::Currency && r.type() == VarType::Currency) {
        order = l.currencyRaw() < r.currencyRaw() ? -1 : l.currencyRaw() > r.currencyRaw() ? 1 : 0;
        return true;
    }
    if (!l.isString() && !r.isString()) return byNumber(l.toDouble(), r.toDouble());
    // A number and a string.
    bool numberLeft = !l.isString();
    const Operand& number = numberLeft ? left : right;
    const Operand& text = numberLeft ? right : left;
    if (number.literal) {
        double d;
        if (parseNumber(text.value.stringRaw(), d))
            return numberLeft ? byNumber(number.value.toDouble(), d) : byNumber(d, number.value.toDouble());
    } else if (text.literal) {
        return numberLeft ? byText(number.value.toString(), text.value.stringRaw())
                          : byText(text.value.stringRaw(), number.value.toString());
    }
    order = numberLeft ? -1 : 1;
    return true;
}

Value binaryOperation(BinaryOp op, Operand left, Operand right)
{
    const Value& l = left.value;
    const Value& r = right.value;
    switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Subtract:
    case BinaryOp::Multiply: return arithmetic(op, l, r);
    case BinaryOp::Divide: return divide(l, r);
    case BinaryOp::IntDivide: return integerDivide(false, l, r);
    case BinaryOp::Mod: return integerDivide(true, l, r);
    case BinaryOp::Power: return power(l, r);
    case BinaryOp::Concat: return concatenate(l, r);
    case BinaryOp::And:
    case BinaryOp::Or:
    case BinaryOp::Xor:
    case BinaryOp::Eqv:
    case BinaryOp::Imp: return logical(op, l, r);
    case BinaryOp::Is: {
        if (!l.isObject() || !r.isObject()) throw scriptError(kErrObjectRequired);
        const void* a = l.objectRaw() ? l.objectRaw()->identity() : nullptr;
        const void* b = r.objectRaw() ? r.objectRaw()->identity() : nullptr;
        return Value::boolean(a == b);
    }
    default: break;
    }
    int order = 0;
    if (!compareValues(left, right, order)) return Value::null();
    switch (op) {
    case BinaryOp::Equal: return Value::boolean(order == 0);
    case BinaryOp::NotEqual: return Value::boolean(order != 0);
    case BinaryOp::Less: return Value::boolean(order < 0);
    case BinaryOp::Greater: return Value::boolean(order > 0);
    case BinaryOp::LessEqual: return Value::boolean(order <= 0);
    default: return Value::boolean(order >= 0);
    }
}

Value unaryOperation(UnaryOp op, const Value& v)
{
    if (v.isNull()) return Value::null();
    if (op == UnaryOp::Negate) {
        switch (v.type()) {
        case VarType::Empty: return Value::integer(0);
        case VarType::Byte:
        case VarType::Boolean:
        case VarType::Integer: return widened(-double(v.intRaw()), Rank::Integer);
        case VarType::Long: return widened(-double(v.intRaw()), Rank::Long);
        case VarType::Single: return Value::single(-float(v.doubleRaw()));
        case VarType::Currency:
            if (v.currencyRaw() == INT64_MIN) throw scriptError(kErrOverflow);
            return Value::currency(-v.currencyRaw());
        case VarType::Date: return dateResult(-v.doubleRaw());
        default: return Value::dbl(-v.toDouble());
        }
    }
    switch (v.type()) {
    case VarType::Boolean: return Value::boolean(v.intRaw() == 0);
    case VarType::Empty: return Value::integer(-1);
    case VarType::Byte: return Value::byteValue(uint8_t(~v.intRaw()));
    case VarType::Integer: return Value::integer(int16_t(~v.intRaw()));
    default: return Value::longValue(~v.toLong());
    }
}

} // namespace host
