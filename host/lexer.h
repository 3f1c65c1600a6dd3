/*
 * The lexer: page text to tokens. A plain script is one stretch of code; a
 * server page alternates literal text and code blocks. A block ends at the
 * first "%>" wherever it stands (as the server's own page parser does), so a
 * page's text and statements interleave freely: literal text becomes a Text
 * token that the parser treats as a statement of its own, "<%=" a WriteMark
 * before an expression. Line breaks, ":" and block boundaries separate
 * statements. Every token carries its 1-based line and column in the page.
 *
 * Reserved words come out as Keyword tokens with their Keyword. A few words
 * the dialect lets a script also use as names (Default, Erase, Error,
 * Explicit, Property, Step) come out as Identifiers that carry their Keyword
 * too, so that the parser can read them as keywords where one belongs.
 * After a "." every word is a member name.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/value.h"

namespace host {

// A server script block (<script runat="server">) as page preparation hands
// it over: "<%" and kScriptBlockOpen, the code, kScriptBlockClose and "%>".
// Its code ends only there, so a "%>" in it (in a string) is code, as it is
// in such a block. Both are characters of the private use area.
constexpr char16_t kScriptBlockOpen = u'\uE000';
constexpr char16_t kScriptBlockClose = u'\uE001';

enum class TokenKind {
    Identifier, // text: the name as written; folded: lower case
    Keyword,    // keyword
    Number,     // number: Integer, Long or Double
    String,     // text: the string's contents
    Date,       // number: a Date (#1/2/2003#)
    Operator,   // op
    Newline,    // end of a line or of a code block
    Colon,
    Text,       // literal text of a server page
    WriteMark,  // "<%=": write the following expression
    End,
};

enum class Keyword : uint8_t {
    None,
    And, ByRef, ByVal, Call, Case, Class, Const, Dim, Do, Each, Else, ElseIf, Empty, End, Eqv, Exit,
    False, For, Function, Get, GoTo, If, Imp, In, Is, Let, Loop, Me, Mod, New, Next, Not, Nothing,
    Null, On, Option, Or, Preserve, Private, Property, Public, ReDim, Resume, Select, Set, Stop, Sub,
    Then, To, True, Until, Wend, While, With, Xor,
    // Words that are names as well (lexed as Identifiers).
    Default, Erase, Error, Explicit, Step,
};

enum class Op : uint8_t {
    None,
    Plus, Minus, Star, Slash, Backslash, Caret, Ampersand,
    Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual,
    OpenParen, CloseParen, Comma, Dot,
};

struct Token {
    TokenKind kind = TokenKind::End;
    Keyword keyword = Keyword::None;
    Op op = Op::None;
    std::u16string text;
    Value number;
    int line = 0;
    int column = 0;
    bool spaceBefore = false; // white space (or a line start) right before it: " .x" is With's member
};

// The keyword's spelling as the dialect's messages show it ("ElseIf").
const char* keywordText(Keyword k);

// Splits a plain script (serverPage false) or a server page into tokens,
// ending with an End token. Throws ScriptError with its place on a lexical
// error.
std::vector<Token> tokenize(std::u16string_view source, bool serverPage);

} // namespace host
