/*
 * The lexer: page text to tokens. A plain script is one stretch of code; a
 * server page alternates literal text and code blocks. A block ends at the
 * first "%>" wherever it stands (as the server's own page parser does), so a
 * page's text and statements interleave freely: literal text becomes a Text
 * token that the parser treats as a statement of its own, "<%=" a WriteMark
 * before an expression. Line breaks, ":" and block boundaries separate
 * statements. Every token carries its 1-based line and column in the page.
 */
#pragma once

#include <string>
#include <vector>

#include "host/value.h"

namespace host {

enum class TokenKind {
    Identifier, // text: the name as written
    Keyword,    // text: the reserved word in lower case
    Number,     // number: Integer, Long or Double
    String,     // text: the string's contents
    Operator,   // text: + - * / \ ^ & = <> < > <= >= ( ) , .
    Newline,    // end of a line or of a code block
    Colon,
    Text,       // literal text of a server page
    WriteMark,  // "<%=": write the following expression
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::u16string text;
    Value number;
    int line = 0;
    int column = 0;
};

// Splits a plain script (serverPage false) or a server page into tokens,
// ending with an End token. Throws ScriptError with its place on a lexical
// error.
std::vector<Token> tokenize(std::u16string_view source, bool serverPage);

} // namespace host
