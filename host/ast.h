/*
 * The tree the parser builds and the evaluator walks: expressions, statements
 * and procedures. Every node keeps the line and column where it starts, so
 * that an error names its place in the page.
 */
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/value.h"

namespace host {

struct Place {
    int line = 0;
    int column = 0;
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
    Literal,  // value
    Name,     // name: a variable, a procedure, a built-in
    Member,   // object.name
    Call,     // target(args): target is a Name or a Member
    Paren,    // (operand): an expression, never a variable reference
    Unary,    // op operand: "-", "not"
    Binary,   // left op right
};

struct Expr {
    ExprKind kind;
    Place at;
    Value value;            // Literal
    std::u16string name;    // Name, Member: as written
    std::u16string op;      // Unary, Binary: "+", "&", "mod", "and", "<=", ...
    ExprPtr left;           // Member: the object; Call: the target; Unary, Paren: the operand
    ExprPtr right;          // Binary
    std::vector<ExprPtr> args; // Call
    int depth = 1;          // height of the subtree, bounded by the parser
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

enum class StmtKind {
    Text,        // literal text of a server page
    Write,       // <%= expr %>
    Assign,      // target = expr, Set target = expr
    Call,        // a call statement: target and args
    Dim,         // names
    If,          // conditions[i] -> blocks[i], else block
    For,         // name = from To to [Step step]
    Do,          // Do While/Until cond ... Loop, or Do ... Loop While/Until cond
    Select,      // Select Case expr
    Exit,        // Exit For / Do / Sub / Function
    OnError,     // On Error Resume Next (resume true) / On Error GoTo 0
};

struct CaseClause {
    std::vector<ExprPtr> values; // empty: Case Else
    Block body;
};

struct Stmt {
    StmtKind kind;
    Place at;
    std::u16string text;           // Text; Exit: "for", "do", "sub", "function"; For: the variable
    std::vector<std::u16string> names; // Dim
    ExprPtr target;                // Assign, Call
    ExprPtr expr;                  // Write, Assign value, For from, Do condition, Select subject
    ExprPtr limit, step;           // For
    std::vector<ExprPtr> args;     // Call
    bool isSet = false;            // Assign
    bool resume = false;           // OnError
    bool untilLoop = false;        // Do: Until rather than While
    bool testAtEnd = false;        // Do: condition after the body
    std::vector<ExprPtr> conditions; // If
    std::vector<Block> blocks;     // If: one per condition; For, Do: blocks[0] is the body
    Block elseBlock;               // If
    std::vector<CaseClause> cases; // Select
};

struct Parameter {
    std::u16string name;
    bool byRef = true;
};

struct Procedure {
    std::u16string name;
    bool isFunction = false;
    Place at;
    std::vector<Parameter> params;
    Block body;
};

struct Program {
    bool optionExplicit = false;
    Block body;
    // By folded name; procedures are known before the first statement runs.
    std::unordered_map<std::u16string, std::unique_ptr<Procedure>> procedures;
};

} // namespace host
