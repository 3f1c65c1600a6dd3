// The lexer for plain scripts and server pages.
#include "host/lexer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "host/script_error.h"

namespace host {
namespace {

const std::unordered_set<std::u16string> kKeywords = {
    u"and", u"byref", u"byval", u"call", u"case", u"dim", u"do", u"each", u"else", u"elseif", u"empty",
    u"end", u"error", u"exit", u"explicit", u"false", u"for", u"function", u"goto", u"if", u"is", u"loop",
    u"mod", u"next", u"not", u"nothing", u"null", u"on", u"option", u"or", u"resume", u"select", u"set",
    u"step", u"sub", u"then", u"to", u"true", u"until", u"wend", u"while", u"xor",
};

bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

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
            size_t close = src_.find(u"%>", open + 2);
            if (close == std::u16string_view::npos)
                throw placed(ScriptError(kErrSyntax, "Missing close of script delimiter '%>'"), open);
            size_t begin = open + 2;
            if (begin < close && src_[begin] == u'@') {
                // A page directive (<%@ Language=... %>): nothing to run.
            } else {
                if (begin < close && src_[begin] == u'=') {
                    add(TokenKind::WriteMark, open);
                    ++begin;
                }
                code(begin, close);
            }
            add(TokenKind::Newline, close);
            pos = close + 2;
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
        return !tokens_.empty() && tokens_.back().kind == TokenKind::Operator && tokens_.back().text == u".";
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
                if (!afterDot() && folded == u"rem" && (i == end || !isLetter(src_[i]))) {
                    while (i < end && src_[i] != u'\n') ++i;
                } else if (!afterDot() && kKeywords.count(folded)) {
                    add(TokenKind::Keyword, start, folded);
                } else {
                    add(TokenKind::Identifier, start, word);
                }
            } else {
                static const std::u16string_view kTwo[] = {u"<>", u"<=", u">="};
                bool two = false;
                for (auto op : kTwo)
                    if (src_.substr(i, 2) == op && i + 1 < end) two = true;
                if (two) {
                    add(TokenKind::Operator, i, std::u16string(src_.substr(i, 2)));
                    i += 2;
                } else if (std::u16string_view(u"+-*/\\^&=<>(),.").find(c) != std::u16string_view::npos) {
                    add(TokenKind::Operator, i, std::u16string(1, c));
                    ++i;
                } else {
                    throw placed(scriptError(kErrInvalidCharacter), i);
                }
            }
        }
    }

    bool afterName() const
    {
        if (tokens_.empty()) return false;
        const Token& t = tokens_.back();
        return t.kind == TokenKind::Identifier || (t.kind == TokenKind::Operator && t.text == u")");
    }

    // A "_" that ends its line (after a space) joins the next line to this one.
    bool continuation(size_t i, size_t end) const
    {
        if (i > 0 && src_[i - 1] != u' ' && src_[i - 1] != u'\t') return false;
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
        if (i < end && src_[i] == u'.' && i + 1 < end && isDigit(src_[i + 1])) {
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

std::vector<Token> tokenize(std::u16string_view source, bool serverPage)
{
    Lexer lexer(source);
    return serverPage ? lexer.page() : lexer.plain();
}

} // namespace host
