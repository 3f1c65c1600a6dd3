// The dialect's operators on variants.
#include "host/operators.h"

#include <cmath>
#include <cstdint>

#include "host/date_serial.h"
#include "host/script_error.h"
#include "host/script_object.h"

namespace host {
namespace {

enum class Rank { Integer, Long, Double, Date };

Rank rankOf(const Value& v)
{
    switch (v.type()) {
    case VarType::Long: return Rank::Long;
    case VarType::Double:
    case VarType::String: return Rank::Double;
    case VarType::Date: return Rank::Date;
    default: return Rank::Integer;
    }
}

bool smallInteger(const Value& v) { return rankOf(v) == Rank::Integer && !v.isString(); }

// A date result outside the dialect's calendar overflows.
Value dateResult(double serial)
{
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    return Value::date(serial);
}

Value widened(double n, Rank rank)
{
    if (!std::isfinite(n)) throw scriptError(kErrOverflow);
    if (rank == Rank::Double) return Value::dbl(n);
    if (rank == Rank::Date) return dateResult(n);
    if (rank == Rank::Integer && n >= -32768 && n <= 32767) return Value::integer(int16_t(n));
    if (n >= -2147483648.0 && n <= 2147483647.0) return Value::longValue(int32_t(n));
    return Value::dbl(n);
}

Value arithmetic(char16_t op, const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull()) return Value::null();
    if (op == u'+') {
        if (l.isString() && r.isString()) return Value::string(l.stringRaw() + r.stringRaw());
        if (l.isString() && r.isEmpty()) return l;
        if (l.isEmpty() && r.isString()) return r;
    }
    double a = l.toDouble(), b = r.toDouble();
    Rank rank = std::max(rankOf(l), rankOf(r));
    double n = op == u'+' ? a + b : op == u'-' ? a - b : a * b;
    if (rank == Rank::Date && (op == u'*' || (op == u'-' && l.type() == VarType::Date && r.type() == VarType::Date)))
        rank = Rank::Double;
    return widened(n, rank);
}

Value divide(const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull()) return Value::null();
    double a = l.toDouble(), b = r.toDouble();
    if (b == 0) throw scriptError(a == 0 ? kErrOverflow : kErrDivisionByZero);
    return widened(a / b, Rank::Double);
}

Value integerDivide(bool modulo, const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull()) return Value::null();
    int64_t a = l.toLong(), b = r.toLong();
    if (b == 0) throw scriptError(kErrDivisionByZero);
    int64_t n = modulo ? a % b : a / b;
    Rank rank = smallInteger(l) && smallInteger(r) ? Rank::Integer : Rank::Long;
    if (n > INT32_MAX) throw scriptError(kErrOverflow);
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
    std::u16string text = l.isNull() ? std::u16string() : l.toString();
    text += r.isNull() ? std::u16string() : r.toString();
    return Value::string(std::move(text));
}

bool isFalse(const Value& v) { return v.type() == VarType::Boolean && v.intRaw() == 0; }
bool isTrue(const Value& v) { return v.type() == VarType::Boolean && v.intRaw() != 0; }

Value logical(std::u16string_view op, const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull()) {
        const Value& other = l.isNull() ? r : l;
        if (op == u"and" && isFalse(other)) return Value::boolean(false);
        if (op == u"or" && isTrue(other)) return Value::boolean(true);
        return Value::null();
    }
    if (l.type() == VarType::Boolean && r.type() == VarType::Boolean) {
        bool a = l.intRaw() != 0, b = r.intRaw() != 0;
        return Value::boolean(op == u"and" ? a && b : op == u"or" ? a || b : a != b);
    }
    int32_t a = l.toLong(), b = r.toLong();
    int32_t n = op == u"and" ? a & b : op == u"or" ? a | b : a ^ b;
    if (smallInteger(l) && smallInteger(r)) return Value::integer(int16_t(n));
    return Value::longValue(n);
}

} // namespace

bool compareValues(Operand left, Operand right, int& order)
{
    const Value& l = left.value;
    const Value& r = right.value;
    if (l.isNull() || r.isNull()) return false;
    if (l.isObject() || r.isObject()) throw scriptError(kErrTypeMismatch);
    auto byText = [&order](const std::u16string& a, const std::u16string& b) {
        int c = a.compare(b);
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
        return true;
    };
    auto byNumber = [&order](double a, double b) {
        order = a < b ? -1 : a > b ? 1 : 0;
        return true;
    };
    if (l.isString() && r.isString()) return byText(l.stringRaw(), r.stringRaw());
    if (l.isString() && r.isEmpty()) return byText(l.stringRaw(), {});
    if (l.isEmpty() && r.isString()) return byText({}, r.stringRaw());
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

Value binaryOperation(std::u16string_view op, Operand left, Operand right)
{
    const Value& l = left.value;
    const Value& r = right.value;
    if (op == u"+" || op == u"-" || op == u"*") return arithmetic(op[0], l, r);
    if (op == u"/") return divide(l, r);
    if (op == u"\\") return integerDivide(false, l, r);
    if (op == u"mod") return integerDivide(true, l, r);
    if (op == u"^") return power(l, r);
    if (op == u"&") return concatenate(l, r);
    if (op == u"and" || op == u"or" || op == u"xor") return logical(op, l, r);
    if (op == u"is") {
        if (!l.isObject() || !r.isObject()) throw scriptError(kErrObjectRequired);
        const void* a = l.objectRaw() ? l.objectRaw()->identity() : nullptr;
        const void* b = r.objectRaw() ? r.objectRaw()->identity() : nullptr;
        return Value::boolean(a == b);
    }
    int order = 0;
    if (!compareValues(left, right, order)) return Value::null();
    if (op == u"=") return Value::boolean(order == 0);
    if (op == u"<>") return Value::boolean(order != 0);
    if (op == u"<") return Value::boolean(order < 0);
    if (op == u">") return Value::boolean(order > 0);
    if (op == u"<=") return Value::boolean(order <= 0);
    if (op == u">=") return Value::boolean(order >= 0);
    throw scriptError(kErrSyntax);
}

Value unaryOperation(std::u16string_view op, const Value& v)
{
    if (v.isNull()) return Value::null();
    if (op == u"-") {
        switch (v.type()) {
        case VarType::Empty: return Value::integer(0);
        case VarType::Boolean:
        case VarType::Integer: return widened(-double(v.intRaw()), Rank::Integer);
        case VarType::Long: return widened(-double(v.intRaw()), Rank::Long);
        case VarType::Date: return dateResult(-v.doubleRaw());
        default: return Value::dbl(-v.toDouble());
        }
    }
    switch (v.type()) {
    case VarType::Boolean: return Value::boolean(v.intRaw() == 0);
    case VarType::Empty: return Value::integer(-1);
    case VarType::Integer: return Value::integer(int16_t(~v.intRaw()));
    default: return Value::longValue(~v.toLong());
    }
}

} // namespace host
