/*
 * The tree the parser builds and the evaluator walks: expressions, one
 * record per kind of statement, procedures and classes. Every node keeps the
 * line and column where it starts, so that an error names its place in the
 * page. Names are kept as written (for messages) and folded to lower case
 * (for lookups), once, here.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/value.h"

namespace host {

struct Place {
    int line = 0;
    int column = 0;
};

struct Name {
    std::u16string text;   // as written
    std::u16string folded; // lower case
};

// Binary operators, loosest first (the parser's table gives their levels).
enum class BinaryOp : uint8_t {
    Imp, Eqv, Xor, Or, And,
    Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Is,
    Concat, Add, Subtract, Mod, IntDivide, Multiply, Divide, Power,
};

enum class UnaryOp : uint8_t { Negate, Not };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind : uint8_t {
    Literal, // value
    Name,    // name: a variable, a procedure, a built-in, a page object
    Member,  // object.name; object null: the With block's object (.name)
    Call,    // target(args): a call, an array element or an object's default member
    Paren,   // (operand): an expression, never a variable reference
    Unary,   // unary operand
    Binary,  // left binary right
    New,     // New name
    Me,      // the class instance a member runs for
};

struct Expr {
    ExprKind kind;
    BinaryOp binary = BinaryOp::Add;
    UnaryOp unary = UnaryOp::Negate;
    Place at;
    Value value;               // Literal
    Name name;                 // Name, Member, New
    ExprPtr left;              // Member: the object; Call: the target; Unary, Paren: the operand
    ExprPtr right;             // Binary
    std::vector<ExprPtr> args; // Call; an argument left out (f(1, , 3)) is null
    int depth = 1;             // height of the subtree, bounded by the parser
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

enum class StmtKind : uint8_t {
    Text, Write, Assign, Call, Dim, Const, ReDim, Erase, If, For, ForEach, Loop, Select, With, Exit, OnError,
};

struct Stmt {
    StmtKind kind;
    Place at;
    explicit Stmt(StmtKind k) : kind(k) {}
    virtual ~Stmt() = default;
};

struct TextStmt : Stmt {
    TextStmt() : Stmt(StmtKind::Text) {}
    std::u16string text; // literal text of a server page
};

struct WriteStmt : Stmt {
    WriteStmt() : Stmt(StmtKind::Write) {}
    ExprPtr value; // <%= value %>
};

struct AssignStmt : Stmt {
    AssignStmt() : Stmt(StmtKind::Assign) {}
    ExprPtr target; // Name, Member, Call (element or indexed property)
    ExprPtr value;
    bool isSet = false;
};

struct CallStmt : Stmt {
    CallStmt() : Stmt(StmtKind::Call) {}
    ExprPtr target; // Name or Member (or an expression that yields an object)
    std::vector<ExprPtr> args;
};

// A name that Dim, Public, Private or ReDim declares, with the upper bounds
// of a fixed array (Dim a(3, 4)) or dynamic set for Dim a().
struct Declaration {
    Name name;
    Place at;
    bool isArray = false;
    std::vector<int32_t> upper; // empty for a dynamic array
};

struct DimStmt : Stmt {
    DimStmt() : Stmt(StmtKind::Dim) {}
    std::vector<Declaration> names;
};

struct ConstStmt : Stmt {
    ConstStmt() : Stmt(StmtKind::Const) {}
    struct Item {
        Name name;
        ExprPtr value;
    };
    std::vector<Item> items;
};

struct ReDimStmt : Stmt {
    ReDimStmt() : Stmt(StmtKind::ReDim) {}
    struct Item {
        Name name;
        Place at;
        std::vector<ExprPtr> upper;
    };
    bool preserve = false;
    std::vector<Item> items;
};

struct EraseStmt : Stmt {
    EraseStmt() : Stmt(StmtKind::Erase) {}
    std::vector<Name> names;
};

struct IfStmt : Stmt {
    IfStmt() : Stmt(StmtKind::If) {}
    std::vector<ExprPtr> conditions;
    std::vector<Block> branches; // one per condition
    Block otherwise;
};

struct ForStmt : Stmt {
    ForStmt() : Stmt(StmtKind::For) {}
    Name counter;
    ExprPtr from, to, step; // step null: 1
    Block body;
};

struct ForEachStmt : Stmt {
    ForEachStmt() : Stmt(StmtKind::ForEach) {}
    Name element;
    ExprPtr collection;
    Block body;
};

// Do [While|Until c] ... Loop [While|Until c], and While c ... Wend.
struct LoopStmt : Stmt {
    LoopStmt() : Stmt(StmtKind::Loop) {}
    ExprPtr condition; // null: no condition
    bool until = false;
    bool testAtEnd = false;
    bool isDo = true;  // Exit Do leaves it; While ... Wend has no Exit
    Block body;
};

struct CaseClause {
    std::vector<ExprPtr> values; // empty: Case Else
    Block body;
};

struct SelectStmt : Stmt {
    SelectStmt() : Stmt(StmtKind::Select) {}
    ExprPtr subject;
    std::vector<CaseClause> cases;
};

struct WithStmt : Stmt {
    WithStmt() : Stmt(StmtKind::With) {}
    ExprPtr object;
    Block body;
};

enum class ExitKind : uint8_t { For, Do, Sub, Function, Property };

struct ExitStmt : Stmt {
    ExitStmt() : Stmt(StmtKind::Exit) {}
    ExitKind what = ExitKind::For;
};

struct OnErrorStmt : Stmt {
    OnErrorStmt() : Stmt(StmtKind::OnError) {}
    bool resume = false; // On Error Resume Next; false: On Error GoTo 0
};

struct Parameter {
    Name name;
    bool byRef = true;
    bool isArray = false; // p()
};

enum class ProcKind : uint8_t { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Procedure {
    Name name;
    ProcKind kind = ProcKind::Sub;
    bool isPublic = true;
    bool isDefault = false;
    Place at;
    std::vector<Parameter> params;
    Block body;
    // What Dim declares anywhere in the body: it applies to the whole
    // procedure from its start, as do the procedure's constants.
    std::vector<Declaration> locals;
    std::vector<const ConstStmt*> constants;
    bool returnsValue() const { return kind == ProcKind::Function || kind == ProcKind::PropertyGet; }
};

struct ClassDef {
    Name name;
    Place at;
    struct Field {
        Declaration declaration;
        bool isPublic = true;
    };
    std::vector<Field> fields;
    std::vector<std::unique_ptr<Procedure>> members;
};

struct Program {
    bool optionExplicit = false;
    Block body;
    // In the order they stand; of two of one name the later wins.
    std::vector<std::unique_ptr<Procedure>> procedures;
    std::vector<std::unique_ptr<ClassDef>> classes;
    // The script level's declarations and constants, known before the first
    // statement runs.
    std::vector<Declaration> globals;
    std::vector<const ConstStmt*> constants;
};

} // namespace host
