// The lexer for plain scripts and server pages.
#include "host/lexer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "host/date_serial.h"

#include "host/script_error.h"

namespace host {
namespace {

struct KeywordEntry {
    const char16_t* folded;
    Keyword keyword;
    const char* text;
};

#define KANVO_KEYWORDS(X)                                                                                      \
    X(And) X(ByRef) X(ByVal) X(Call) X(Case) X(Class) X(Const) X(Dim) X(Do) X(Each) X(Else) X(ElseIf) X(Empty) \
    X(End) X(Eqv) X(Exit) X(False) X(For) X(Function) X(Get) X(GoTo) X(If) X(Imp) X(In) X(Is) X(Let) X(Loop)   \
    X(Me) X(Mod) X(New) X(Next) X(Not) X(Nothing) X(Null) X(On) X(Option) X(Or) X(Preserve) X(Private)        \
    X(Property) X(Public) X(ReDim) X(Resume) X(Select) X(Set) X(Stop) X(Sub) X(Then) X(To) X(True) X(Until)    \
    X(Wend) X(While) X(With) X(Xor) X(Default) X(Erase) X(Error) X(Explicit) X(Step)

const std::unordered_map<std::u16string, Keyword>& keywordTable()
{
    static const std::unordered_map<std::u16string, Keyword> table = [] {
        std::unordered_map<std::u16string, Keyword> t;
#define KANVO_KEYWORD_ENTRY(name) t[foldCase(u"" #name)] = Keyword::name;
        KANVO_KEYWORDS(KANVO_KEYWORD_ENTRY)
#undef KANVO_KEYWORD_ENTRY
        return t;
    }();
    return table;
}

// The words that scripts may use as names too.
bool alsoAName(Keyword k)
{
    return k == Keyword::Default || k == Keyword::Erase || k == Keyword::Error || k == Keyword::Explicit ||
           k == Keyword::Property || k == Keyword::Step;
}

bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The text of a date literal: a date (m/d/y, m-d-y, or y-m-d with a
// four-digit year first), a time (h[:mm[:ss]] [AM|PM]) or both. Two-digit
// years 0-29 are 2000-2029, 30-99 are 1930-1999.
bool parseDateLiteral(std::u16string_view text, double& serial)
{
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    };
    auto number = [&](int& out, int& digits) {
        out = 0;
        digits = 0;
        while (i < text.size() && isDigit(text[i]) && digits < 6) out = out * 10 + (text[i++] - u'0'), ++digits;
        return digits > 0;
    };
    CivilTime t;
    bool haveDate = false, haveTime = false;
    skipSpace();
    size_t mark = i;
    int a, b, c, da, db, dc;
    if (number(a, da) && i < text.size() && (text[i] == u'/' || text[i] == u'-')) {
        char16_t sep = text[i++];
        if (!number(b, db) || i >= text.size() || text[i] != sep) return false;
        ++i;
        if (!number(c, dc)) return false;
        if (da == 4) {
            t.year = a, t.month = b, t.day = c;
        } else {
            t.month = a, t.day = b, t.year = c;
            if (dc <= 2) t.year += t.year < 30 ? 2000 : 1900;
        }
        haveDate = true;
    } else {
        i = mark;
    }
    skipSpace();
    if (i < text.size()) {
        int h, m = 0, sec = 0, dh, dm, ds;
        if (!number(h, dh)) return false;
        if (i < text.size() && text[i] == u':') {
            ++i;
            if (!number(m, dm)) return false;
            if (i < text.size() && text[i] == u':') {
                ++i;
                if (!number(sec, ds)) return false;
            }
        }
        skipSpace();
        if (i < text.size()) {
            std::u16string rest = foldCase(text.substr(i));
            if (rest == u"am" || rest == u"a") {
                if (h > 12) return false;
                if (h == 12) h = 0;
            } else if (rest == u"pm" || rest == u"p") {
                if (h > 12) return false;
                if (h < 12) h += 12;
            } else {
                return false;
            }
            i = text.size();
        }
        if (h > 23 || m > 59 || sec > 59) return false;
        t.hour = h, t.minute = m, t.second = sec;
        haveTime = true;
    }
    skipSpace();
    if (i != text.size() || (!haveDate && !haveTime)) return false;
    if (haveDate) {
        static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1]) return false;
        bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
        if (t.month == 2 && t.day == 29 && !leap) return false;
        if (t.year < 100 || t.year > 9999) return false;
    }
    serial = serialFromCivil(t);
    return true;
}

class Lexer {
public:
    Lexer(std::u16string_view source) : src_(source)
    {
        lineStarts_.push_back(0);
        for (size_t i = 0; i < src_.size(); ++i)
            if (src_[i] == u'\n') lineStarts_.push_back(i + 1);
    }

    std::vector<Token> plain()
    {
        code(0, src_.size());
        finish();
        return std::move(tokens_);
    }

    std::vector<Token> page()
    {
        size_t pos = 0;
        while (pos < src_.size()) {
            size_t open = src_.find(u"<%", pos);
            size_t textEnd = open == std::u16string_view::npos ? src_.size() : open;
            if (textEnd > pos) {
                add(TokenKind::Text, pos, std::u16string(src_.substr(pos, textEnd - pos)));
                add(TokenKind::Newline, textEnd);
            }
            if (open == std::u16string_view::npos) break;
            bool block = open + 2 < src_.size() && src_[open + 2] == kScriptBlockOpen;
            size_t close = block ? src_.find(std::u16string{kScriptBlockClose, u'%', u'>'}, open + 3)
                                 : src_.find(u"%>", open + 2);
            if (close == std::u16string_view::npos)
                throw placed(ScriptError(kErrSyntax, "Missing close of script delimiter '%>'"), open);
            size_t begin = open + 2 + block;
            size_t after = close + 2 + block;
            if (block) {
                code(begin, close);
            } else if (begin < close && src_[begin] == u'@') {
                // A page directive (<%@ Language=... %>): nothing to run.
            } else {
                if (begin < close && src_[begin] == u'=') {
                    add(TokenKind::WriteMark, open);
                    ++begin;
                }
                code(begin, close);
            }
            add(TokenKind::Newline, close);
            pos = after;
        }
        finish();
        return std::move(tokens_);
    }

private:
    void finish()
    {
        add(TokenKind::Newline, src_.size());
        add(TokenKind::End, src_.size());
    }

    void place(int& line, int& column, size_t offset) const
    {
        auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
        size_t index = size_t(it - lineStarts_.begin()) - 1;
        line = int(index) + 1;
        column = int(offset - lineStarts_[index]) + 1;
    }

    ScriptError placed(ScriptError error, size_t offset) const
    {
        place(error.line, error.column, offset);
        return error;
    }

    Token& add(TokenKind kind, size_t offset, std::u16string text = {})
    {
        Token token;
        token.kind = kind;
        token.text = std::move(text);
        place(token.line, token.column, offset);
        tokens_.push_back(std::move(token));
        return tokens_.back();
    }

    bool afterDot() const
    {
        return !tokens_.empty() && tokens_.back().kind == TokenKind::Operator && tokens_.back().op == Op::Dot;
    }

    Token& addOp(Op op, size_t offset)
    {
        Token& t = add(TokenKind::Operator, offset);
        t.op = op;
        t.spaceBefore = offset == 0 || src_[offset - 1] == u' ' || src_[offset - 1] == u'\t' ||
                        src_[offset - 1] == u'\n' || src_[offset - 1] == u':';
        return t;
    }

    // Tokens of the code in [begin, end).
    void code(size_t begin, size_t end)
    {
        size_t i = begin;
        while (i < end) {
            char16_t c = src_[i];
            if (c == u' ' || c == u'\t' || c == u'\r' || c == 0xFEFF) {
                ++i;
            } else if (c == u'\n') {
                add(TokenKind::Newline, i);
                ++i;
            } else if (c == u'\'') {
                while (i < end && src_[i] != u'\n') ++i;
            } else if (c == u'_' && continuation(i, end)) {
                while (src_[i] != u'\n') ++i;
                ++i;
            } else if (c == u'#') {
                i = dateLiteral(i, end);
            } else if (c == u':') {
                add(TokenKind::Colon, i);
                ++i;
            } else if (c == u'"') {
                i = string(i, end);
            } else if (isDigit(c) || (c == u'.' && i + 1 < end && isDigit(src_[i + 1]) && !afterName())) {
                i = decimal(i, end);
            } else if (c == u'&' && i + 2 < end && (src_[i + 1] == u'H' || src_[i + 1] == u'h') &&
                       isHexDigit(src_[i + 2])) {
                i = radix(i, end, 16);
            } else if (c == u'&' && i + 2 < end && (src_[i + 1] == u'O' || src_[i + 1] == u'o') &&
                       src_[i + 2] >= u'0' && src_[i + 2] <= u'7') {
                i = radix(i, end, 8);
            } else if (isLetter(c)) {
                size_t start = i;
                while (i < end && (isLetter(src_[i]) || isDigit(src_[i]) || src_[i] == u'_')) ++i;
                std::u16string word(src_.substr(start, i - start));
                std::u16string folded = foldCase(word);
                auto known = keywordTable().find(folded);
                Keyword keyword = known == keywordTable().end() ? Keyword::None : known->second;
                if (afterDot()) {
                    add(TokenKind::Identifier, start, word);
                } else if (folded == u"rem") {
                    while (i < end && src_[i] != u'\n') ++i;
                } else if (keyword != Keyword::None && !alsoAName(keyword)) {
                    add(TokenKind::Keyword, start).keyword = keyword;
                } else {
                    add(TokenKind::Identifier, start, word).keyword = keyword;
                }
            } else {
                i = punctuation(i, end);
            }
        }
    }

    // Operators and punctuation; "=>", "=<" and "><" are the dialect's other
    // spellings of ">=", "<=" and "<>".
    size_t punctuation(size_t i, size_t end)
    {
        static const struct {
            std::u16string_view text;
            Op op;
        } kOps[] = {
            {u"<>", Op::NotEqual}, {u"><", Op::NotEqual}, {u"<=", Op::LessEqual}, {u"=<", Op::LessEqual},
            {u">=", Op::GreaterEqual}, {u"=>", Op::GreaterEqual}, {u"+", Op::Plus}, {u"-", Op::Minus},
            {u"*", Op::Star}, {u"/", Op::Slash}, {u"\\", Op::Backslash}, {u"^", Op::Caret},
            {u"&", Op::Ampersand}, {u"=", Op::Equal}, {u"<", Op::Less}, {u">", Op::Greater},
            {u"(", Op::OpenParen}, {u")", Op::CloseParen}, {u",", Op::Comma}, {u".", Op::Dot},
        };
        for (const auto& entry : kOps) {
            if (i + entry.text.size() <= end && src_.substr(i, entry.text.size()) == entry.text) {
                addOp(entry.op, i);
                return i + entry.text.size();
            }
        }
        throw placed(scriptError(kErrInvalidCharacter), i);
    }

    // #1/2/2003#, #2003-01-02 10:30#, #10:30 PM#: a Date.
    size_t dateLiteral(size_t i, size_t end)
    {
        size_t start = i++;
        size_t close = i;
        while (close < end && src_[close] != u'#' && src_[close] != u'\n') ++close;
        if (close >= end || src_[close] != u'#') throw placed(scriptError(kErrInvalidCharacter), start);
        double serial;
        if (!parseDateLiteral(src_.substr(i, close - i), serial))
            throw placed(scriptError(kErrSyntax), start);
        add(TokenKind::Date, start).number = Value::date(serial);
        return close + 1;
    }

    bool afterName() const
    {
        if (tokens_.empty()) return false;
        const Token& t = tokens_.back();
        return t.kind == TokenKind::Identifier || (t.kind == TokenKind::Operator && t.op == Op::CloseParen);
    }

    // A "_" that ends its line (not part of a name) joins the next line to this one.
    bool continuation(size_t i, size_t end) const
    {
        for (size_t k = i + 1; k < end; ++k) {
            if (src_[k] == u'\n') return true;
            if (src_[k] != u' ' && src_[k] != u'\t' && src_[k] != u'\r') return false;
        }
        return false;
    }

    size_t string(size_t i, size_t end)
    {
        size_t start = i++;
        std::u16string text;
        for (;;) {
            if (i >= end || src_[i] == u'\n') throw placed(scriptError(kErrUnterminatedString), start);
            if (src_[i] == u'"') {
                if (i + 1 < end && src_[i + 1] == u'"') {
                    text += u'"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            text += src_[i++];
        }
        add(TokenKind::String, start, std::move(text));
        return i;
    }

    size_t decimal(size_t i, size_t end)
    {
        size_t start = i;
        std::string ascii;
        bool fraction = false;
        while (i < end && isDigit(src_[i])) ascii += char(src_[i++]);
        if (i < end && src_[i] == u'.' && !(i + 1 < end && isLetter(src_[i + 1]))) {
            // "10." is a Double; "10.5" too. A letter after the dot is a member.
            fraction = true;
            ascii += '.';
            ++i;
            while (i < end && isDigit(src_[i])) ascii += char(src_[i++]);
        }
        if (i < end && (src_[i] == u'e' || src_[i] == u'E')) {
            size_t k = i + 1;
            if (k < end && (src_[k] == u'+' || src_[k] == u'-')) ++k;
            if (k < end && isDigit(src_[k])) {
                // The sign belongs to the exponent only right after the "e":
                // in 1e5-3 the "-" is the operator.
                fraction = true;
                ascii += 'e';
                ascii.append(src_.begin() + i + 1, src_.begin() + k);
                for (i = k; i < end && isDigit(src_[i]); ++i) ascii += char(src_[i]);
            }
        }
        double d = std::strtod(ascii.c_str(), nullptr);
        if (!std::isfinite(d)) throw placed(scriptError(kErrOverflow), start);
        Token& token = add(TokenKind::Number, start);
        if (!fraction && i < end && src_[i] == u'&') {
            ++i;
            if (d > 2147483647.0) throw placed(scriptError(kErrOverflow), start);
            token.number = Value::longValue(int32_t(d));
        } else {
            token.number = fraction ? Value::dbl(d) : Value::fitting(d);
        }
        return i;
    }

    // &H and &O literals: up to four hex digits make a 16-bit pattern
    // (&H8000 is -32768), more a 32-bit one; a trailing "&" makes a Long.
    size_t radix(size_t i, size_t end, int base)
    {
        size_t start = i;
        i += 2;
        uint64_t n = 0;
        while (i < end && (base == 16 ? isHexDigit(src_[i]) : (src_[i] >= u'0' && src_[i] <= u'7'))) {
            char16_t c = src_[i++];
            int digit = isDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
            n = n * base + digit;
            if (n > 0xFFFFFFFFull) throw placed(scriptError(kErrOverflow), start);
        }
        Token& token = add(TokenKind::Number, start);
        bool forceLong = i < end && src_[i] == u'&';
        if (forceLong) ++i;
        if (!forceLong && n <= 0xFFFF)
            token.number = Value::integer(int16_t(uint16_t(n)));
        else
            token.number = Value::longValue(int32_t(uint32_t(n)));
        return i;
    }

    std::u16string_view src_;
    std::vector<size_t> lineStarts_;
    std::vector<Token> tokens_;
};

} // namespace

const char* keywordText(Keyword k)
{
    switch (k) {
#define KANVO_KEYWORD_TEXT(name) \
    case Keyword::name: return #name;
        KANVO_KEYWORDS(KANVO_KEYWORD_TEXT)
#undef KANVO_KEYWORD_TEXT
    case Keyword::None: break;
    }
    return "";
}

std::vector<Token> tokenize(std::u16string_view source, bool serverPage)
{
    Lexer lexer(source);
    return serverPage ? lexer.page() : lexer.plain();
}

} // namespace host
