/*
 * Parsing and formatting of numeric automation text (see number_text.h).
 */
#include "platform/automation/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace automation {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view trimmed(std::u16string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// &H1F, &O17: up to 64 bits of value.
std::optional<NumberText> parseRadix(std::u16string_view digits, unsigned radix, NumberTextError* error)
{
    if (digits.empty()) {
        *error = NumberTextError::NotANumber;
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char16_t c : digits) {
        unsigned digit;
        if (isDigit(c)) digit = c - u'0';
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else digit = radix;
        if (digit >= radix) {
            *error = NumberTextError::NotANumber;
            return std::nullopt;
        }
        if (value > (UINT64_MAX - digit) / radix) {
            *error = NumberTextError::OutOfRange;
            return std::nullopt;
        }
        value = value * radix + digit;
    }
    NumberText number;
    number.kind = NumberText::Kind::Radix;
    number.bits = value;
    return number;
}

} // namespace

std::optional<NumberText> parseNumberText(std::u16string_view text, NumberTextError* error)
{
    NumberTextError ignored;
    if (!error) error = &ignored;
    text = trimmed(text);
    if (text.size() >= 2 && text[0] == u'&') {
        if (text[1] == u'H' || text[1] == u'h') return parseRadix(text.substr(2), 16, error);
        if (text[1] == u'O' || text[1] == u'o') return parseRadix(text.substr(2), 8, error);
    }

    // Check the shape while copying it into ASCII for from_chars, which takes
    // no leading '+'.
    std::string ascii;
    size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') ascii += '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    bool point = false, exponent = false;
    for (; i < text.size() && (isDigit(text[i]) || (text[i] == u'.' && !point)); ++i) {
        if (text[i] == u'.') point = true;
        else ++mantissaDigits;
        ascii += static_cast<char>(text[i]);
    }
    if (mantissaDigits > 0 && i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        exponent = true;
        ascii += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ascii += static_cast<char>(text[i++]);
        size_t exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i, ++exponentDigits) ascii += static_cast<char>(text[i]);
        if (exponentDigits == 0) mantissaDigits = 0;
    }
    if (mantissaDigits == 0 || i != text.size()) {
        *error = NumberTextError::NotANumber;
        return std::nullopt;
    }

    NumberText number;
    const char* first = ascii.data();
    const char* last = ascii.data() + ascii.size();
    if (!point && !exponent) {
        auto [end, ec] = std::from_chars(first, last, number.integer);
        if (ec == std::errc() && end == last) return number;
    }
    number.kind = NumberText::Kind::Real;
    auto [end, ec] = std::from_chars(first, last, number.real);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; only a magnitude beyond a double is an error.
        if (exponent && ascii.find("e-") != std::string::npos) {
            number.real = 0;
            return number;
        }
        *error = NumberTextError::OutOfRange;
        return std::nullopt;
    }
    if (ec != std::errc() || end != last) {
        *error = NumberTextError::NotANumber;
        return std::nullopt;
    }
    return number;
}

std::u16string formatReal(double value, int digits)
{
    if (std::isnan(value)) return u"NaN";
    if (std::isinf(value)) return value < 0 ? u"-1.#INF" : u"1.#INF";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    // Negative zero reads as plain 0.
    const char* start = buffer[0] == '-' && buffer[1] == '0' && buffer[2] == 0 ? buffer + 1 : buffer;
    std::u16string text;
    for (const char* p = start; *p; ++p) {
        // A locale set by the host may give another decimal point.
        char c = *p;
        if (c == ',') c = '.';
        text += static_cast<char16_t>(c);
    }
    return text;
}

std::u16string formatInteger(int64_t value)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::u16string(buffer, end);
}

} // namespace automation
