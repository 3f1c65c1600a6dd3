// Text: length, pieces, search, comparison, case, trimming, characters and
// their codes, the byte forms, Escape and Unescape, Split, Join and Filter.
#include <algorithm>

#include "host/builtins/support.h"
#include "host/script_memory.h"
#include "platform/codepage/codepage.h"

namespace host::builtins {

// Case pairs of the alphabets pages write in: Latin (ASCII, Latin-1 and
// Latin Extended-A), Greek and Cyrillic.
char16_t upperChar(char16_t c)
{
    if (c < 0x80) return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return u'I'; // dotless i
    if (c == 0x17F) return u'S'; // long s
    if (c == 0x3C2) return 0x3A3; // final sigma
    if (c >= 0x100 && c <= 0x17F) {
        bool pairFromOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178) return c;
        bool isLower = pairFromOdd ? (c % 2 == 0) : (c % 2 == 1);
        return isLower ? char16_t(c - 1) : c;
    }
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return char16_t(c - 32);
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return char16_t(c - 37);
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return char16_t(c - 63);
    if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);
    if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
    return c;
}

char16_t lowerChar(char16_t c)
{
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
    if (c == 0x178) return 0xFF;
    if (c == 0x130) return u'i'; // capital I with dot
    if (c >= 0x100 && c <= 0x17F) {
        bool pairFromOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        bool isUpper = pairFromOdd ? (c % 2 == 1) : (c % 2 == 0);
        return isUpper ? char16_t(c + 1) : c;
    }
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return char16_t(c + 32);
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return char16_t(c + 37);
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return char16_t(c + 63);
    if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
    return c;
}

std::u16string upperText(std::u16string s)
{
    for (char16_t& c : s) c = upperChar(c);
    return s;
}

std::u16string lowerText(std::u16string s)
{
    for (char16_t& c : s) c = lowerChar(c);
    return s;
}

bool textCompareArg(const Args& a, size_t i)
{
    if (!given(a, i)) return false;
    int32_t mode = a[i].toLong();
    if (mode != 0 && mode != 1) throw scriptError(kErrInvalidCall);
    return mode == 1;
}

namespace {

std::u16string text(const Value& v) { return v.toString(); }

// A count or position argument: Null is error 94 (through toLong), below min error 5.
int32_t countArg(const Value& v, int32_t min)
{
    int32_t n = v.toLong();
    if (n < min) throw scriptError(kErrInvalidCall);
    return n;
}

Value length(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) return a[0];
    return Value::longValue(int32_t(text(a[0]).size()));
}

// Left and Right.
Value side(const Args& a, bool fromLeft)
{
    int32_t n = countArg(a[1], 0);
    if (a[0].isNull()) return a[0];
    std::u16string s = text(a[0]);
    size_t count = std::min(size_t(n), s.size());
    return Value::string(fromLeft ? s.substr(0, count) : s.substr(s.size() - count));
}

Value middle(const Args& a, BuiltinState&)
{
    int32_t start = countArg(a[1], 1);
    int32_t count = given(a, 2) ? countArg(a[2], 0) : INT32_MAX;
    if (a[0].isNull()) return a[0];
    std::u16string s = text(a[0]);
    if (size_t(start) > s.size()) return Value::string({});
    return Value::string(s.substr(size_t(start) - 1, size_t(count)));
}

// InStr([start,] string1, string2[, compare]): start needs the compare to be given with it or alone.
Value inString(const Args& a, BuiltinState&)
{
    size_t first = a.size() >= 3 ? 1 : 0;
    int32_t start = first ? countArg(a[0], 1) : 1;
    bool fold = textCompareArg(a, 3);
    if (a[first].isNull() || a[first + 1].isNull()) return Value::null();
    std::u16string haystack = text(a[first]), needle = text(a[first + 1]);
    if (fold) {
        haystack = lowerText(std::move(haystack));
        needle = lowerText(std::move(needle));
    }
    if (size_t(start) > haystack.size()) return Value::longValue(0);
    if (needle.empty()) return Value::longValue(start);
    size_t at = haystack.find(needle, size_t(start) - 1);
    return Value::longValue(at == std::u16string::npos ? 0 : int32_t(at) + 1);
}

// InStrRev(string1, string2[, start[, compare]]): start -1 is the last character.
Value inStringReverse(const Args& a, BuiltinState&)
{
    int32_t start = given(a, 2) ? a[2].toLong() : -1;
    if (start == 0 || start < -1) throw scriptError(kErrInvalidCall);
    bool fold = textCompareArg(a, 3);
    if (a[0].isNull() || a[1].isNull()) return Value::null();
    std::u16string haystack = text(a[0]), needle = text(a[1]);
    if (fold) {
        haystack = lowerText(std::move(haystack));
        needle = lowerText(std::move(needle));
    }
    if (start == -1) start = int32_t(haystack.size());
    if (size_t(start) > haystack.size()) return Value::longValue(0);
    if (needle.empty()) return Value::longValue(start);
    if (needle.size() > size_t(start)) return Value::longValue(0);
    size_t at = haystack.rfind(needle, size_t(start) - needle.size());
    return Value::longValue(at == std::u16string::npos ? 0 : int32_t(at) + 1);
}

Value compareStrings(const Args& a, BuiltinState&)
{
    bool fold = textCompareArg(a, 2);
    if (a[0].isNull() || a[1].isNull()) return Value::null();
    std::u16string x = text(a[0]), y = text(a[1]);
    if (fold) {
        x = lowerText(std::move(x));
        y = lowerText(std::move(y));
    }
    int order = x.compare(y);
    // Strings whose units agree differ by an odd last byte.
    if (order == 0 && a[0].oddByte() != a[1].oddByte()) order = a[0].oddByte() - a[1].oddByte();
    return Value::integer(int16_t(order < 0 ? -1 : order > 0 ? 1 : 0));
}

Value replaceText(const Args& a, BuiltinState&)
{
    int32_t start = given(a, 3) ? countArg(a[3], 1) : 1;
    int32_t count = given(a, 4) ? countArg(a[4], -1) : -1;
    bool fold = textCompareArg(a, 5);
    for (size_t i = 0; i < 3; ++i)
        if (a[i].isNull()) throw scriptError(kErrInvalidUseOfNull);
    std::u16string s = text(a[0]), find = text(a[1]), with = text(a[2]);
    // The result begins at start, as the dialect has it.
    s = size_t(start) > s.size() ? std::u16string() : s.substr(size_t(start) - 1);
    if (find.empty() || count == 0) return Value::string(s);
    std::u16string haystack = fold ? lowerText(s) : s;
    std::u16string needle = fold ? lowerText(find) : find;
    std::u16string out;
    size_t pos = 0;
    for (int32_t done = 0; count < 0 || done < count; ++done) {
        size_t at = haystack.find(needle, pos);
        if (at == std::u16string::npos) break;
        checkStringLength(out.size() + (at - pos) + with.size());
        out.append(s, pos, at - pos);
        out += with;
        pos = at + needle.size();
    }
    out.append(s, pos);
    return Value::string(std::move(out));
}

Value reverse(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) throw scriptError(kErrInvalidUseOfNull);
    std::u16string s = text(a[0]);
    std::reverse(s.begin(), s.end());
    return Value::string(std::move(s));
}

Value repeat(const Args& a, BuiltinState&)
{
    if (a[0].isNull() || a[1].isNull()) return Value::null();
    int32_t n = countArg(a[0], 0);
    char16_t c;
    if (a[1].isString()) {
        if (a[1].stringRaw().empty()) throw scriptError(kErrInvalidCall);
        c = a[1].stringRaw()[0];
    } else {
        int32_t code = a[1].toLong();
        c = codepage::unicodeOf(uint8_t(((code % 256) + 256) % 256));
    }
    checkStringLength(size_t(n));
    return Value::string(std::u16string(size_t(n), c));
}

Value spaces(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) return a[0];
    size_t n = size_t(countArg(a[0], 0));
    checkStringLength(n);
    return Value::string(std::u16string(n, u' '));
}

enum Sides { kLeading = 1, kTrailing = 2 };

Value trimmed(const Value& v, int sides)
{
    if (v.isNull()) return v;
    std::u16string s = text(v);
    size_t b = 0, e = s.size();
    if (sides & kLeading)
        while (b < e && s[b] == u' ') ++b;
    if (sides & kTrailing)
        while (e > b && s[e - 1] == u' ') --e;
    return Value::string(s.substr(b, e - b));
}

Value character(const Args& a, BuiltinState&)
{
    int32_t n = a[0].toLong();
    if (n < 0 || n > 255) throw scriptError(kErrInvalidCall);
    return Value::string(std::u16string(1, codepage::unicodeOf(uint8_t(n))));
}

Value wideCharacter(const Args& a, BuiltinState&)
{
    int32_t n = a[0].toLong();
    if (n < -32768 || n > 65535) throw scriptError(kErrInvalidCall);
    return Value::string(std::u16string(1, char16_t(uint16_t(n))));
}

char16_t firstChar(const Value& v)
{
    std::u16string s = text(v);
    if (s.empty()) throw scriptError(kErrInvalidCall);
    return s[0];
}

Value code(const Args& a, BuiltinState&) { return Value::integer(int16_t(uint8_t(codepage::ansiOf(firstChar(a[0]))))); }

Value wideCode(const Args& a, BuiltinState&) { return Value::integer(int16_t(firstChar(a[0]))); }

// The byte forms see a string as its bytes, two a unit, low byte first,
// with a string's odd last byte (Value::byteString); an array of Bytes (what
// Request.BinaryRead gives) is its bytes too, as the platform turns one into
// text.
std::string bytesArg(const Value& v)
{
    if (v.isString()) return stringBytes(v);
    if (v.isArray() && v.arrayRaw().dims() == 1) {
        std::string bytes;
        bytes.reserve(v.arrayRaw().size());
        for (const Value& item : v.arrayRaw().elements()) {
            if (item.type() != VarType::Byte) throw scriptError(kErrTypeMismatch);
            bytes += char(item.intRaw());
        }
        return bytes;
    }
    return stringBytes(Value::string(text(v)));
}

Value byteLength(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) return a[0];
    if (a[0].isString()) return Value::longValue(int32_t(a[0].stringRaw().size() * 2 + (a[0].oddByte() >= 0)));
    return Value::longValue(int32_t(bytesArg(a[0]).size()));
}

Value byteSide(const Args& a, bool fromLeft)
{
    int32_t n = countArg(a[1], 0);
    if (a[0].isNull()) return a[0];
    std::string bytes = bytesArg(a[0]);
    size_t count = std::min(size_t(n), bytes.size());
    return Value::byteString(fromLeft ? std::string_view(bytes).substr(0, count)
                                      : std::string_view(bytes).substr(bytes.size() - count));
}

Value byteMiddle(const Args& a, BuiltinState&)
{
    int32_t start = countArg(a[1], 1);
    int32_t count = given(a, 2) ? countArg(a[2], 0) : INT32_MAX;
    if (a[0].isNull()) return a[0];
    std::string bytes = bytesArg(a[0]);
    if (size_t(start) > bytes.size()) return Value::byteString({});
    return Value::byteString(std::string_view(bytes).substr(size_t(start) - 1, size_t(count)));
}

Value byteCode(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) throw scriptError(kErrInvalidUseOfNull);
    std::string bytes = bytesArg(a[0]);
    if (bytes.empty()) throw scriptError(kErrInvalidCall);
    return Value::integer(int16_t(uint8_t(bytes[0])));
}

Value byteCharacter(const Args& a, BuiltinState&)
{
    int32_t n = a[0].toLong();
    if (n < 0 || n > 255) throw scriptError(kErrInvalidCall);
    return Value::byteString(std::string(1, char(n)));
}

// InStrB([start,] string1, string2[, compare]): byte positions, a match at
// any byte, odd or even.
Value byteInString(const Args& a, BuiltinState&)
{
    size_t first = a.size() >= 3 ? 1 : 0;
    int32_t start = first ? countArg(a[0], 1) : 1;
    textCompareArg(a, 3);
    if (a[first].isNull() || a[first + 1].isNull()) return Value::null();
    std::string haystack = bytesArg(a[first]), needle = bytesArg(a[first + 1]);
    if (size_t(start) > haystack.size()) return Value::longValue(0);
    if (needle.empty()) return Value::longValue(start);
    size_t at = haystack.find(needle, size_t(start) - 1);
    return Value::longValue(at == std::string::npos ? 0 : int32_t(at) + 1);
}

// Escape: letters, digits and @*_+-./ stay; other characters below 256 become
// %XX, the rest %uXXXX.
Value escape(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) return a[0];
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (char16_t c : text(a[0])) {
        bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                     std::u16string_view(u"@*_+-./").find(c) != std::u16string_view::npos;
        if (plain) {
            out += c;
        } else if (c < 256) {
            out += u'%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += u"%u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
        }
        checkStringLength(out.size());
    }
    return Value::string(std::move(out));
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Unescape: %XX and %uXXXX back to characters; a % that starts neither stays.
Value unescape(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) return a[0];
    std::u16string s = text(a[0]), out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'%') {
            if (i + 5 < s.size() && (s[i + 1] == u'u' || s[i + 1] == u'U')) {
                int d[4] = {hexDigit(s[i + 2]), hexDigit(s[i + 3]), hexDigit(s[i + 4]), hexDigit(s[i + 5])};
                if (d[0] >= 0 && d[1] >= 0 && d[2] >= 0 && d[3] >= 0) {
                    out += char16_t(d[0] << 12 | d[1] << 8 | d[2] << 4 | d[3]);
                    i += 5;
                    continue;
                }
            }
            if (i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
                out += char16_t(hexDigit(s[i + 1]) << 4 | hexDigit(s[i + 2]));
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return Value::string(std::move(out));
}

// Split(expression[, delimiter[, count[, compare]]]): count -1 splits at
// every delimiter, otherwise the last piece keeps the rest.
Value split(const Args& a, BuiltinState&)
{
    std::u16string delimiter = given(a, 1) ? text(a[1]) : u" ";
    int32_t count = given(a, 2) ? a[2].toLong() : -1;
    if (count < -1) throw scriptError(kErrInvalidCall);
    bool fold = textCompareArg(a, 3);
    if (a[0].isNull()) throw scriptError(kErrInvalidUseOfNull);
    std::u16string s = text(a[0]);
    std::vector<Value> pieces;
    if (s.empty() || count == 0) return Value::arrayOf(std::move(pieces));
    if (delimiter.empty()) {
        pieces.push_back(Value::string(std::move(s)));
        return Value::arrayOf(std::move(pieces));
    }
    std::u16string haystack = fold ? lowerText(s) : s;
    std::u16string needle = fold ? lowerText(delimiter) : delimiter;
    size_t pos = 0;
    while (count < 0 || int32_t(pieces.size()) < count - 1) {
        size_t at = haystack.find(needle, pos);
        if (at == std::u16string::npos) break;
        pieces.push_back(Value::string(s.substr(pos, at - pos)));
        pos = at + needle.size();
    }
    pieces.push_back(Value::string(s.substr(pos)));
    return Value::arrayOf(std::move(pieces));
}

// The elements of a one-dimensional array argument (13 for anything else, 5 for more dimensions).
const std::vector<Value>& vectorArg(const Value& v)
{
    if (!v.isArray()) throw scriptError(kErrTypeMismatch);
    if (v.arrayRaw().dims() != 1) throw scriptError(kErrInvalidCall);
    return v.arrayRaw().elements();
}

Value join(const Args& a, BuiltinState&)
{
    const std::vector<Value>& items = vectorArg(a[0]);
    std::u16string delimiter = given(a, 1) ? text(a[1]) : u" ";
    std::u16string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += delimiter;
        if (!items[i].isNull()) out += text(items[i]);
        checkStringLength(out.size());
    }
    return Value::string(std::move(out));
}

// Filter(strings, value[, include[, compare]]): the elements that hold value
// (or, with include False, those that do not).
Value filter(const Args& a, BuiltinState&)
{
    const std::vector<Value>& items = vectorArg(a[0]);
    if (a[1].isNull()) throw scriptError(kErrInvalidUseOfNull);
    bool include = given(a, 2) ? a[2].toBool() : true;
    bool fold = textCompareArg(a, 3);
    std::u16string needle = fold ? lowerText(text(a[1])) : text(a[1]);
    std::vector<Value> kept;
    for (const Value& item : items) {
        if (item.isNull()) throw scriptError(kErrTypeMismatch);
        std::u16string s = text(item);
        bool holds = (fold ? lowerText(s) : s).find(needle) != std::u16string::npos;
        if (holds == include) kept.push_back(Value::string(std::move(s)));
    }
    return Value::arrayOf(std::move(kept));
}

Value upperCase(const Args& a, BuiltinState&) { return a[0].isNull() ? a[0] : Value::string(upperText(text(a[0]))); }
Value lowerCase(const Args& a, BuiltinState&) { return a[0].isNull() ? a[0] : Value::string(lowerText(text(a[0]))); }

const Entry kEntries[] = {
    {u"len", 1, 1, length},
    {u"left", 2, 2, [](const Args& a, BuiltinState&) { return side(a, true); }},
    {u"right", 2, 2, [](const Args& a, BuiltinState&) { return side(a, false); }},
    {u"mid", 2, 3, middle},
    {u"instr", 2, 4, inString},
    {u"instrrev", 2, 4, inStringReverse},
    {u"strcomp", 2, 3, compareStrings},
    {u"replace", 3, 6, replaceText},
    {u"strreverse", 1, 1, reverse},
    {u"string", 2, 2, repeat},
    {u"space", 1, 1, spaces},
    {u"trim", 1, 1, [](const Args& a, BuiltinState&) { return trimmed(a[0], kLeading | kTrailing); }},
    {u"ltrim", 1, 1, [](const Args& a, BuiltinState&) { return trimmed(a[0], kLeading); }},
    {u"rtrim", 1, 1, [](const Args& a, BuiltinState&) { return trimmed(a[0], kTrailing); }},
    {u"ucase", 1, 1, upperCase},
    {u"lcase", 1, 1, lowerCase},
    {u"chr", 1, 1, character},
    {u"chrw", 1, 1, wideCharacter},
    {u"asc", 1, 1, code},
    {u"ascw", 1, 1, wideCode},
    {u"lenb", 1, 1, byteLength},
    {u"leftb", 2, 2, [](const Args& a, BuiltinState&) { return byteSide(a, true); }},
    {u"rightb", 2, 2, [](const Args& a, BuiltinState&) { return byteSide(a, false); }},
    {u"midb", 2, 3, byteMiddle},
    {u"ascb", 1, 1, byteCode},
    {u"chrb", 1, 1, byteCharacter},
    {u"instrb", 2, 4, byteInString},
    {u"split", 1, 4, split},
    {u"join", 1, 2, join},
    {u"filter", 2, 4, filter},
    {u"escape", 1, 1, escape},
    {u"unescape", 1, 1, unescape},
};

} // namespace

std::span<const Entry> stringFunctions() { return kEntries; }

} // namespace host::builtins
