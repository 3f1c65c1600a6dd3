// Reading dates and times from text, the way the default (English, United
// States) locale writes them: month before day, a year of two digits taken
// as 1950 to 2049, month and day names in full or in three letters.
#include <cmath>
#include <vector>

#include "host/builtins/support.h"
#include "host/date_serial.h"

namespace host::builtins {
namespace {

struct Token {
    enum Kind { Number, Month, Weekday, AM, PM, Colon, Separator } kind;
    int value = 0;
    int digits = 0;
};

const char16_t* const kMonths[] = {u"january", u"february", u"march",     u"april",   u"may",      u"june",
                                   u"july",    u"august",   u"september", u"october", u"november", u"december"};
const char16_t* const kDays[] = {u"sunday", u"monday", u"tuesday", u"wednesday", u"thursday", u"friday", u"saturday"};

// A name matches in full or by its first three letters ("Sep", not "Sept").
bool nameMatches(const std::u16string& word, std::u16string_view name)
{
    return word == name || (word.size() == 3 && name.compare(0, 3, word) == 0);
}

bool tokenize(std::u16string_view text, std::vector<Token>& out)
{
    size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            Token t{Token::Number};
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
                if (t.digits < 9) t.value = t.value * 10 + (text[i] - u'0');
                ++t.digits;
                ++i;
            }
            if (t.digits > 4) return false;
            out.push_back(t);
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            std::u16string word;
            while (i < text.size() && ((text[i] >= u'a' && text[i] <= u'z') || (text[i] >= u'A' && text[i] <= u'Z')))
                word += lowerChar(text[i++]);
            if (word == u"am") out.push_back({Token::AM});
            else if (word == u"pm") out.push_back({Token::PM});
            else {
                bool found = false;
                for (int m = 0; m < 12 && !found; ++m)
                    if (nameMatches(word, kMonths[m])) {
                        out.push_back({Token::Month, m + 1});
                        found = true;
                    }
                for (int d = 0; d < 7 && !found; ++d)
                    if (nameMatches(word, kDays[d])) {
                        out.push_back({Token::Weekday, d + 1});
                        found = true;
                    }
                if (!found) return false;
            }
        } else if (c == u':') {
            out.push_back({Token::Colon});
            ++i;
        } else if (c == u'/' || c == u'-' || c == u',' || c == u'.' || c == u' ' || c == u'\t') {
            if (c != u' ' && c != u'\t') out.push_back({Token::Separator});
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

int fullYear(const Token& t) { return t.digits <= 2 ? twoDigitYear(t.value) : t.value; }

bool validDate(int y, int m, int d)
{
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= (m == 2 && leap ? 29 : kDays[m - 1]);
}

int currentYear() { return civilFromSerial(serialNow()).year; }

// Month, day and year from the numbers and month name of the date part.
bool readDate(const std::vector<Token>& numbers, int monthName, int& y, int& m, int& d)
{
    if (monthName) {
        m = monthName;
        if (numbers.size() == 1) {
            // "January 2003" is its first day; "Jan 2" a day of this year.
            if (numbers[0].value > 31 || numbers[0].digits > 2) {
                y = fullYear(numbers[0]);
                d = 1;
            } else {
                d = numbers[0].value;
                y = currentYear();
            }
        } else if (numbers.size() == 2) {
            if (numbers[0].digits > 2) {
                y = fullYear(numbers[0]);
                d = numbers[1].value;
            } else {
                d = numbers[0].value;
                y = fullYear(numbers[1]);
            }
        } else {
            return false;
        }
        return validDate(y, m, d);
    }
    if (numbers.size() == 3) {
        if (numbers[0].digits > 2) { // 2003/1/2, else 1993-13-7 with the day before the month
            y = numbers[0].value;
            m = numbers[1].value;
            d = numbers[2].value;
            if (validDate(y, m, d)) return true;
            std::swap(m, d);
            return validDate(y, m, d);
        }
        // Month first; else year first (13/12/14 is 14 December 2013); else day first (25/1/2003).
        m = numbers[0].value;
        d = numbers[1].value;
        y = fullYear(numbers[2]);
        if (validDate(y, m, d)) return true;
        y = fullYear(numbers[0]);
        m = numbers[1].value;
        d = numbers[2].value;
        if (numbers[2].digits <= 2 && validDate(y, m, d)) return true;
        m = numbers[1].value;
        d = numbers[0].value;
        y = fullYear(numbers[2]);
        return validDate(y, m, d);
    }
    if (numbers.size() == 2) {
        if (numbers[1].digits > 2 || numbers[1].value > 31) { // 1/2003
            m = numbers[0].value;
            y = fullYear(numbers[1]);
            d = 1;
            return validDate(y, m, d);
        }
        m = numbers[0].value;
        d = numbers[1].value;
        y = currentYear();
        if (validDate(y, m, d)) return true;
        std::swap(m, d);
        return validDate(y, m, d);
    }
    return false;
}

} // namespace

bool parseDateText(std::u16string_view text, double& serial)
{
    std::vector<Token> tokens;
    if (!tokenize(text, tokens) || tokens.empty()) return false;

    // The time: numbers joined by colons, or an hour with AM or PM.
    int hour = -1, minute = 0, second = 0;
    size_t timeStart = tokens.size(), timeEnd = tokens.size();
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Number &&
            (tokens[i + 1].kind == Token::Colon || tokens[i + 1].kind == Token::AM || tokens[i + 1].kind == Token::PM)) {
            timeStart = i;
            break;
        }
    }
    if (timeStart < tokens.size()) {
        size_t i = timeStart;
        int parts[3] = {0, 0, 0};
        int count = 0;
        for (;;) {
            if (i >= tokens.size() || tokens[i].kind != Token::Number || count == 3) return false;
            parts[count++] = tokens[i++].value;
            if (i < tokens.size() && tokens[i].kind == Token::Colon) {
                ++i;
                continue;
            }
            break;
        }
        hour = parts[0];
        minute = parts[1];
        second = parts[2];
        // AM and PM apply to the hours 0 to 12; a later hour keeps its own.
        if (i < tokens.size() && (tokens[i].kind == Token::AM || tokens[i].kind == Token::PM)) {
            if (tokens[i].kind == Token::AM && hour == 12) hour = 0;
            if (tokens[i].kind == Token::PM && hour < 12) hour += 12;
            ++i;
        }
        if (hour > 23 || minute > 59 || second > 59) return false;
        timeEnd = i;
    }

    std::vector<Token> numbers;
    int monthName = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i >= timeStart && i < timeEnd) continue;
        const Token& t = tokens[i];
        switch (t.kind) {
        case Token::Number: numbers.push_back(t); break;
        case Token::Month:
            if (monthName) return false;
            monthName = t.value;
            break;
        case Token::Weekday:
        case Token::Separator: break;
        default: return false;
        }
    }
    double time = hour < 0 ? 0 : (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    if (numbers.empty() && !monthName) {
        if (hour < 0) return false;
        serial = time;
        return true;
    }
    int y, m, d;
    if (!readDate(numbers, monthName, y, m, d)) return false;
    double day = serialFromCivil({y, m, d, 0, 0, 0});
    serial = day < 0 ? day - time : day + time;
    return true;
}

} // namespace host::builtins
