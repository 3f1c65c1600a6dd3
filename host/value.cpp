// Conversions of the script's variant: to numbers, text, booleans, objects.
#include "host/value.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "host/date_serial.h"
#include "host/deferred_release.h"
#include "host/script_error.h"
#include "host/script_memory.h"
#include "host/script_object.h"

namespace host {

Value::Value(const Value& other) : type_(other.type_) { copyFrom(other); }

Value::Value(Value&& other) noexcept : type_(other.type_) { moveFrom(other); }

Value& Value::operator=(const Value& other)
{
    if (this != &other) *this = Value(other);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other) return *this;
    destroy();
    type_ = other.type_;
    moveFrom(other);
    return *this;
}

Value::~Value() { destroy(); }

void Value::copyFrom(const Value& other)
{
    switch (type_) {
    case VarType::String:
        s_ = other.s_;
        if (s_) s_->references.fetch_add(1, std::memory_order_relaxed);
        break;
    case VarType::Object: new (&o_) std::shared_ptr<ScriptObject>(other.o_); break;
    case VarType::Array: new (&a_) std::shared_ptr<ScriptArray>(other.a_); break;
    default: n_ = other.n_; break;
    }
}

// Takes other's content, leaving it Empty.
void Value::moveFrom(Value& other) noexcept
{
    switch (type_) {
    case VarType::String: s_ = other.s_; break;
    case VarType::Object:
        new (&o_) std::shared_ptr<ScriptObject>(std::move(other.o_));
        other.o_.~shared_ptr();
        break;
    case VarType::Array:
        new (&a_) std::shared_ptr<ScriptArray>(std::move(other.a_));
        other.a_.~shared_ptr();
        break;
    default: n_ = other.n_; break;
    }
    other.type_ = VarType::Empty;
    other.n_ = 0;
}

void Value::destroy() noexcept
{
    switch (type_) {
    case VarType::String:
        if (s_ && s_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            releaseScriptMemory(s_->text.size() * sizeof(char16_t));
            delete s_;
        }
        break;
    case VarType::Object: o_.~shared_ptr(); break;
    case VarType::Array: a_.~shared_ptr(); break;
    default: break;
    }
    type_ = VarType::Empty;
    n_ = 0;
}

const std::u16string& Value::emptyText()
{
    static const std::u16string empty;
    return empty;
}

const std::shared_ptr<ScriptObject>& Value::noObject()
{
    static const std::shared_ptr<ScriptObject> none;
    return none;
}

Value Value::string(std::u16string s)
{
    Value v(VarType::String);
    v.s_ = nullptr;
    if (!s.empty()) {
        chargeScriptMemory(s.size() * sizeof(char16_t));
        v.s_ = new Text;
        v.s_->text = std::move(s);
    }
    return v;
}

Value Value::byteString(std::string_view bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    Value v = string(std::move(units));
    if (bytes.size() % 2) {
        if (!v.s_) v.s_ = new Text;
        v.s_->oddByte = int16_t(uint8_t(bytes.back()));
    }
    return v;
}

std::string stringBytes(const Value& v)
{
    const std::u16string& units = v.stringRaw();
    std::string bytes;
    bytes.reserve(units.size() * 2 + 1);
    for (char16_t unit : units) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    if (v.oddByte() >= 0) bytes += char(v.oddByte());
    return bytes;
}

Value Value::fitting(double n)
{
    if (n == std::trunc(n) && n >= -32768 && n <= 32767) return integer(int16_t(n));
    if (n == std::trunc(n) && n >= -2147483648.0 && n <= 2147483647.0) return longValue(int32_t(n));
    return dbl(n);
}

Value Value::array(std::shared_ptr<ScriptArray> a)
{
    Value v;
    v.type_ = VarType::Array;
    new (&v.a_) std::shared_ptr<ScriptArray>(std::move(a));
    return v;
}

Value Value::array(ScriptArray a)
{
    return array(std::shared_ptr<ScriptArray>(new ScriptArray(std::move(a)), ReleaseInTurn<ScriptArray>()));
}

Value Value::arrayOf(std::vector<Value> items) { return array(ScriptArray::vector(std::move(items))); }

ScriptArray& Value::mutableArray()
{
    // Pins (For Each, elements passed by reference) hold the array too, and
    // lock it once each; only other Values make it shared.
    if (a_.use_count() > 1 + a_->lockCount())
        a_ = std::shared_ptr<ScriptArray>(new ScriptArray(a_->copy()), ReleaseInTurn<ScriptArray>());
    return *a_;
}

bool Value::isNumber() const
{
    switch (type_) {
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: return true;
    default: return false;
    }
}

double Value::toDouble() const
{
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: throw scriptError(kErrInvalidUseOfNull);
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Boolean: return double(n_);
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: return d_;
    case VarType::Currency: return double(n_) / 10000.0;
    case VarType::String: {
        double d;
        if (!parseNumber(stringRaw(), d)) throw scriptError(kErrTypeMismatch);
        return d;
    }
    default: break;
    }
    throw scriptError(kErrTypeMismatch);
}

double roundHalfEven(double d) { return std::nearbyint(d); }

uint8_t Value::toByte() const
{
    if (type_ == VarType::Byte) return uint8_t(n_);
    double r = roundHalfEven(toDouble());
    if (!(r >= 0 && r <= 255)) throw scriptError(kErrOverflow);
    return uint8_t(r);
}

int16_t Value::toInteger() const
{
    if (type_ == VarType::Integer || type_ == VarType::Boolean || type_ == VarType::Byte) return int16_t(n_);
    double r = roundHalfEven(toDouble());
    if (!(r >= -32768 && r <= 32767)) throw scriptError(kErrOverflow);
    return int16_t(r);
}

int32_t Value::toLong() const
{
    if (type_ == VarType::Integer || type_ == VarType::Long || type_ == VarType::Boolean || type_ == VarType::Byte)
        return int32_t(n_);
    if (type_ == VarType::Currency) {
        // Currency rounds its own fixed point, half to even.
        int64_t whole = n_ / 10000, rest = n_ % 10000;
        if (rest > 5000 || (rest == 5000 && (whole & 1))) ++whole;
        if (rest < -5000 || (rest == -5000 && (whole & 1))) --whole;
        if (whole < INT32_MIN || whole > INT32_MAX) throw scriptError(kErrOverflow);
        return int32_t(whole);
    }
    double r = roundHalfEven(toDouble());
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw scriptError(kErrOverflow);
    return int32_t(r);
}

float Value::toSingle() const
{
    if (type_ == VarType::Single) return float(d_);
    double d = toDouble();
    if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX)) throw scriptError(kErrOverflow);
    return float(d);
}

int64_t Value::toCurrency() const
{
    if (type_ == VarType::Currency) return n_;
    if (type_ == VarType::Integer || type_ == VarType::Long || type_ == VarType::Boolean || type_ == VarType::Byte)
        return n_ * 10000;
    double r = roundHalfEven(toDouble() * 10000.0);
    // The largest Currency is 922,337,203,685,477.5807.
    if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) throw scriptError(kErrOverflow);
    return int64_t(r);
}

bool Value::toBool() const
{
    if (type_ == VarType::String) {
        std::u16string folded = foldCase(stringRaw());
        if (folded == u"true") return true;
        if (folded == u"false") return false;
    }
    return toDouble() != 0;
}

std::u16string Value::toString() const
{
    switch (type_) {
    case VarType::Empty: return {};
    case VarType::Null: throw scriptError(kErrInvalidUseOfNull);
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long: return u16(std::to_string(n_));
    case VarType::Single: return formatSingle(float(d_));
    case VarType::Double: return formatDouble(d_);
    case VarType::Currency: return formatCurrency(n_);
    case VarType::Date: return u16(formatSerial(d_));
    case VarType::Boolean: return n_ ? u"True" : u"False";
    case VarType::String: return stringRaw();
    case VarType::Error: return u"Error " + u16(std::to_string(n_));
    default: break;
    }
    throw scriptError(kErrTypeMismatch);
}

int32_t varTypeCode(const Value& v)
{
    if (v.isArray()) return int32_t(VarType::Array) + kVarTypeVariant;
    return int32_t(v.type());
}

std::u16string typeName(const Value& v)
{
    switch (v.type()) {
    case VarType::Empty: return u"Empty";
    case VarType::Null: return u"Null";
    case VarType::Byte: return u"Byte";
    case VarType::Integer: return u"Integer";
    case VarType::Long: return u"Long";
    case VarType::Single: return u"Single";
    case VarType::Double: return u"Double";
    case VarType::Currency: return u"Currency";
    case VarType::Date: return u"Date";
    case VarType::String: return u"String";
    case VarType::Boolean: return u"Boolean";
    case VarType::Error: return u"Error";
    case VarType::Array: return u"Variant()";
    case VarType::Object: return v.objectRaw() ? v.objectRaw()->typeName() : u"Nothing";
    }
    return u"Unknown";
}

bool parseNumber(std::u16string_view text, double& out)
{
    size_t i = 0, end = text.size();
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (i < end && space(text[i])) ++i;
    while (end > i && space(text[end - 1])) --end;
    if (i == end) return false;
    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-') {
        negative = text[i] == u'-';
        ++i;
    }
    if (i + 1 < end && text[i] == u'&' && (text[i + 1] == u'H' || text[i + 1] == u'h' || text[i + 1] == u'O' ||
                                          text[i + 1] == u'o')) {
        int base = (text[i + 1] == u'H' || text[i + 1] == u'h') ? 16 : 8;
        i += 2;
        if (i == end || end - i > 11) return false;
        uint64_t n = 0;
        for (; i < end; ++i) {
            char16_t c = text[i];
            int digit = c >= u'0' && c <= u'9' ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : 99;
            if (digit >= base) return false;
            n = n * base + digit;
        }
        if (n > 0xFFFFFFFFull) return false;
        // As a literal: four hex digits or fewer are a 16-bit pattern.
        double value = n <= 0xFFFF ? double(int16_t(uint16_t(n))) : double(int32_t(uint32_t(n)));
        out = negative ? -value : value;
        return true;
    }
    std::string ascii;
    bool digits = false;
    for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i, digits = true) ascii += char(text[i]);
    if (i < end && text[i] == u'.') {
        ascii += '.';
        for (++i; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i, digits = true) ascii += char(text[i]);
    }
    if (!digits) return false;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) ascii += char(text[i++]);
        bool exponentDigits = false;
        for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i, exponentDigits = true) ascii += char(text[i]);
        if (!exponentDigits) return false;
    }
    if (i != end) return false;
    double value = std::strtod(ascii.c_str(), nullptr);
    if (!std::isfinite(value)) return false;
    out = negative ? -value : value;
    return true;
}

std::u16string formatDouble(double d)
{
    if (std::isnan(d)) return u"NaN";
    if (std::isinf(d)) return d < 0 ? u"-Infinity" : u"Infinity";
    char text[40];
    std::snprintf(text, sizeof text, "%.15G", d);
    std::string s = text;
    if (s == "-0") s = "0";
    return u16(s);
}

std::u16string formatSingle(float f)
{
    if (std::isnan(f) || std::isinf(f)) return formatDouble(f);
    char text[40];
    std::snprintf(text, sizeof text, "%.7G", double(f));
    std::string s = text;
    if (s == "-0") s = "0";
    return u16(s);
}

std::u16string formatCurrency(int64_t units)
{
    uint64_t magnitude = units < 0 ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    std::string s = std::to_string(magnitude / 10000);
    unsigned fraction = unsigned(magnitude % 10000);
    if (fraction) {
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%04u", fraction);
        std::string f = digits;
        while (f.back() == '0') f.pop_back();
        s += f;
    }
    return u16(units < 0 ? "-" + s : s);
}

std::u16string foldCase(std::u16string_view name)
{
    std::u16string out(name);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return out;
}

} // namespace host
