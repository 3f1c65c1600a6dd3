// The parser of plain scripts and server pages.
#include "host/parser.h"

#include <algorithm>
#include <initializer_list>

#include "host/lexer.h"
#include "host/script_error.h"

namespace host {
namespace {

// Builds a syntax tree by recursive descent over a token list, reading each token through one
// cursor that moves back in a single case, when a statement's parentheses turn out to belong to
// its first argument. Control goes from a block to its statements, from there to expressions, and
// down a table of operator levels to single operands. Procedures and classes go into the program
// as they end, while other statements are returned to the block around them. Declarations land in
// the current scope, which procedure and class bodies swap out and put back. The first error
// throws and ends the parse, so state is not restored on that path.
Name nameOf(const std::u16string& text) { return {text, foldCase(text)}; }

// The scope that Dim, ReDim and Const declare into.
struct Scope {
    // The scope owns nothing: these pointers lead into the program, a procedure or locals of the
    // class parser, and must be replaced before their target goes away.
    std::vector<Declaration>* declarations = nullptr;
    std::vector<const ConstStmt*>* constants = nullptr;
    const Procedure* procedure = nullptr; // null at script level
    // Names are compared in folded form. Constants need no search of their own, because
    // constStatement() also puts each constant's name among the declarations. Parameters are
    // searched separately, so a local that repeats a parameter's name is refused.
    bool has(const std::u16string& folded) const
    {
        for (const Declaration& d : *declarations)
            if (d.name.folded == folded) return true;
        if (procedure)
            for (const Parameter& p : procedure->params)
                if (p.name.folded == folded) return true;
        return false;
    }
};

// Good for one parse: the cursor starts at the first token and is never reset. Either program() or
// lone() is called, once.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    Program program()
    {
        Program program;
        // program_ and scope_ point into this local object, so they hold only until the return,
        // and nothing may be parsed after it.
        program_ = &program;
        scope_ = {&program.globals, &program.constants, nullptr};
        program.body = block({});
        if (peek().kind != TokenKind::End) unexpectedCloser();
        return program;
    }

    // Reads a single expression that must use up the whole input, apart from newlines and colons
    // around it. program_ and the scope's pointers are still null here, which works because no
    // expression method touches them.
    ExprPtr lone()
    {
        skipSeparators();
        ExprPtr e = expression();
        skipSeparators();
        if (peek().kind != TokenKind::End) fail(kErrExpectedEndOfStatement);
        return e;
    }

private:
    // ---- tokens
    const Token& peek(size_t ahead = 0) const
    {
        // An index past the end gives the last token, so looking ahead needs no bounds check by
        // callers. The token list must hold at least one token.
        size_t i = pos_ + ahead;
        return tokens_[i < tokens_.size() ? i : tokens_.size() - 1];
    }
    const Token& next()
    {
        const Token& t = peek();
        // The cursor stops on the last token, so reading on at the end keeps returning it. The
        // reference returned stays valid after the step, since the token list is not changed
        // during the parse.
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    // A reserved word, or a word that is a name too, where a keyword may stand.
    bool is(Keyword k, size_t ahead = 0) const
    {
        // Words such as Erase and Property can arrive as identifiers that still carry their
        // keyword. Callers that must not mistake a name for the keyword also test for
        // TokenKind::Keyword, as block() and notLevel() do.
        const Token& t = peek(ahead);
        return (t.kind == TokenKind::Keyword || t.kind == TokenKind::Identifier) && t.keyword == k;
    }
    bool isOp(Op op, size_t ahead = 0) const
    {
        return peek(ahead).kind == TokenKind::Operator && peek(ahead).op == op;
    }
    bool accept(Keyword k)
    {
        if (!is(k)) return false;
        next();
        return true;
    }
    bool acceptOp(Op op)
    {
        if (!isOp(op)) return false;
        next();
        return true;
    }
    void expect(Keyword k, int32_t error)
    {
        if (!accept(k)) fail(error);
    }
    void expectOp(Op op, int32_t error)
    {
        if (!acceptOp(op)) fail(error);
    }
    // Reports at the token not yet read. When the offending token has already been passed, save
    // its place first and use failAt().
    [[noreturn]] void fail(int32_t error, std::string detail = {}) const { failAt(error, here(), std::move(detail)); }
    [[noreturn]] static void failAt(int32_t error, Place at, std::string detail = {})
    {
        ScriptError e = scriptError(error, std::move(detail));
        e.line = at.line;
        e.column = at.column;
        throw e;
    }
    [[noreturn]] void unsupported(const std::string& what) const
    {
        fail(kErrSyntax, what + kNotSupported);
    }
    Place here() const { return {peek().line, peek().column}; }
    bool atStatementEnd() const
    {
        // Else counts as an end so that in "If a Then f Else g" the call to f stops with no
        // arguments instead of trying to read Else as one.
        TokenKind k = peek().kind;
        return k == TokenKind::Newline || k == TokenKind::Colon || k == TokenKind::End || is(Keyword::Else);
    }
    // Checks for the separator without consuming it; the next skipSeparators() or lineStatements()
    // does that. Unlike atStatementEnd(), it does not let Else pass.
    void expectStatementEnd()
    {
        TokenKind k = peek().kind;
        if (k != TokenKind::Newline && k != TokenKind::Colon && k != TokenKind::End)
            fail(kErrExpectedEndOfStatement);
    }
    void skipSeparators()
    {
        while (peek().kind == TokenKind::Newline || peek().kind == TokenKind::Colon) next();
    }
    Name identifier()
    {
        // The test is on the token kind alone, so a keyword that the lexer delivers as an
        // identifier can serve as a name.
        if (peek().kind != TokenKind::Identifier) fail(kErrExpectedIdentifier);
        return nameOf(next().text);
    }

    // ---- statements

    // Statements up to (not including) one of the closing keywords or the end.
    Block block(std::initializer_list<Keyword> closers)
    {
        Block body;
        for (;;) {
            skipSeparators();
            // Running out of input is no error here. The caller's expect() for its closing keyword
            // then fails with the message that fits the construct, such as kErrExpectedNext for a
            // For.
            if (peek().kind == TokenKind::End) return body;
            // The token must be a real keyword, so a name that happens to carry a closer's keyword
            // does not end the block. The closer is left for the caller to consume.
            for (Keyword k : closers)
                if (is(k) && peek().kind == TokenKind::Keyword) return body;
            StmtPtr s = statement();
            if (s) body.push_back(std::move(s));
            // A separator is needed even before a closer: "x = 1 Loop" on one line fails here,
            // while "x = 1 : Loop" passes.
            expectStatementEnd();
        }
    }

    // A closing keyword where none is open.
    [[noreturn]] void unexpectedCloser()
    {
        if (is(Keyword::Loop)) fail(kErrLoopWithoutDo);
        if (is(Keyword::Next)) fail(kErrUnexpectedNext);
        fail(kErrExpectedStatement);
    }

    template <typename S>
    std::unique_ptr<S> make(Place at)
    {
        auto s = std::make_unique<S>();
        s->at = at;
        return s;
    }

    // One statement; null for one that leaves nothing to run (a procedure,
    // Option Explicit, Stop).
    StmtPtr statement()
    {
        // Blocks within blocks recurse through here, so each open statement takes one step of the
        // same nesting budget that expressions use.
        Nested guard(*this);
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Text: {
            auto s = make<TextStmt>(here());
            s->text = next().text;
            return s;
        }
        case TokenKind::WriteMark: {
            auto s = make<WriteStmt>(here());
            next();
            s->value = expression();
            return s;
        }
        case TokenKind::Identifier:
            // Erase is a statement only when a name follows. "erase = 1" goes on to assignOrCall()
            // and assigns to a variable of that name.
            if (t.keyword == Keyword::Erase && peek(1).kind == TokenKind::Identifier) return eraseStatement();
            // The word after Property decides: Get, Let or Set makes it a definition, anything
            // else leaves it an ordinary name. With no owner class the definition ends in an
            // error, kErrExpectedStatement inside a procedure and kErrInsideClassOnly elsewhere.
            if (t.keyword == Keyword::Property && (is(Keyword::Get, 1) || is(Keyword::Let, 1) || is(Keyword::Set, 1))) {
                procedureDefinition(false, false, nullptr);
                return nullptr;
            }
            return assignOrCall(false);
        case TokenKind::Operator:
            // A statement may open with a dot, as in ".Name = 1" within a With block; primary()
            // reads the dot.
            if (t.op == Op::Dot) return assignOrCall(false);
            fail(kErrExpectedStatement);
        case TokenKind::Keyword: break;
        default: fail(kErrExpectedStatement);
        }
        switch (t.keyword) {
        case Keyword::Option: return optionStatement();
        case Keyword::Dim: return dimStatement();
        case Keyword::Public:
        case Keyword::Private: return visibilityStatement();
        case Keyword::Const: return constStatement();
        case Keyword::ReDim: return redimStatement();
        case Keyword::Set: return setStatement();
        case Keyword::Call: return callStatement();
        case Keyword::Me: return assignOrCall(false);
        case Keyword::If: return ifStatement();
        case Keyword::For: return forStatement();
        case Keyword::Do: return doStatement();
        case Keyword::While: return whileStatement();
        case Keyword::Select: return selectStatement();
        case Keyword::With: return withStatement();
        case Keyword::Exit: return exitStatement();
        case Keyword::On: return onErrorStatement();
        case Keyword::Stop: next(); return nullptr;
        // The finished procedure is stored in program_ by procedureDefinition(), so null is
        // returned and the surrounding block gets no entry for it.
        case Keyword::Sub:
        case Keyword::Function:
        case Keyword::Property: procedureDefinition(false, false, nullptr); return nullptr;
        case Keyword::Class: classDefinition(); return nullptr;
        case Keyword::Loop: fail(kErrLoopWithoutDo);
        case Keyword::Next: fail(kErrUnexpectedNext);
        case Keyword::Let: unsupported("Let");
        case Keyword::GoTo: unsupported("GoTo");
        default: fail(kErrExpectedStatement);
        }
    }

    StmtPtr optionStatement()
    {
        next();
        expect(Keyword::Explicit, kErrSyntax);
        program_->optionExplicit = true;
        return nullptr;
    }

    // Checks and adds in one step, so of two equal names in a list such as "Dim a, a" the second
    // is the one reported, at its own place.
    void declare(const Declaration& d)
    {
        if (scope_.has(d.name.folded)) failAt(kErrNameRedefined, d.at, toUtf8(d.name.text));
        scope_.declarations->push_back(d);
    }

    // name, name(3), name(2, 4), name(): one declaration.
    Declaration declaration()
    {
        Declaration d;
        d.at = here();
        d.name = identifier();
        if (acceptOp(Op::OpenParen)) {
            // Set even for empty parentheses, so "a()" is an array with no bounds in upper, while
            // plain "a" is no array at all.
            d.isArray = true;
            if (!isOp(Op::CloseParen)) {
                do {
                    // Bounds are number literals only. "a(-1)" fails because the minus is an
                    // operator token, and "a(2.5)" fails on the value's type below. For "a(2, 4)"
                    // upper becomes 2, 4.
                    if (peek().kind != TokenKind::Number) fail(kErrExpectedIntegerConstant);
                    const Value& n = next().number;
                    if (n.type() != VarType::Integer && n.type() != VarType::Long) fail(kErrExpectedIntegerConstant);
                    d.upper.push_back(n.intRaw());
                } while (acceptOp(Op::Comma));
                if (d.upper.size() > ScriptArray::kMaxDimensions) fail(kErrSubscriptOutOfRange);
            }
            expectOp(Op::CloseParen, kErrExpectedCloseParen);
        }
        return d;
    }

    // name, name(3), ...: declared in the scope as they come.
    StmtPtr declarationList(Place at)
    {
        auto s = make<DimStmt>(at);
        do {
            s->names.push_back(declaration());
            // Each name is kept twice: in the statement, for when it runs, and in the scope, where
            // later declarations are checked against it.
            declare(s->names.back());
        } while (acceptOp(Op::Comma));
        return s;
    }

    StmtPtr dimStatement()
    {
        Place at = here();
        next();
        return declarationList(at);
    }

    // Public and Private at script level: variables, constants or procedures.
    StmtPtr visibilityStatement()
    {
        // For a procedure at script level this matters only together with Default, which demands
        // Public; procedureDefinition() marks every procedure without an owner as public. For
        // variables and constants it is not recorded.
        bool isPublic = next().keyword == Keyword::Public;
        bool isDefault = accept(Keyword::Default);
        if (is(Keyword::Sub) || is(Keyword::Function) || is(Keyword::Property)) {
            procedureDefinition(isPublic, isDefault, nullptr);
            return nullptr;
        }
        if (isDefault) fail(kErrDefaultPlacement);
        // Procedures were dealt with above and make this check themselves; here it keeps Public
        // and Private variables and constants out of procedure bodies.
        if (scope_.procedure) fail(kErrExpectedStatement);
        if (is(Keyword::Const)) return constStatement();
        return declarationList(here());
    }

    StmtPtr constStatement()
    {
        auto s = make<ConstStmt>(here());
        next();
        do {
            Declaration d;
            d.at = here();
            d.name = identifier();
            // Sharing the declarations list with variables is what stops a constant and a variable
            // of one scope from having the same name. The name is declared before its value is
            // read, which is harmless because the value cannot contain names.
            declare(d);
            expectOp(Op::Equal, kErrExpectedEquals);
            s->items.push_back({d.name, constantValue()});
        } while (acceptOp(Op::Comma));
        // The scope keeps a plain pointer while the block owns the statement. Moving the
        // unique_ptr into the block does not move the statement itself, so the pointer holds as
        // long as the tree keeps the statement.
        scope_.constants->push_back(s.get());
        return s;
    }

    // A constant's value is a literal, or a negative one: no names, no
    // other operators, no parentheses.
    ExprPtr constantValue()
    {
        Place at = here();
        // At most one minus is taken. "- -5" fails, since the second minus is not a literal.
        bool negative = acceptOp(Op::Minus);
        const Token& t = peek();
        bool literal = t.kind == TokenKind::Number || t.kind == TokenKind::Date || t.kind == TokenKind::String ||
                       (t.kind == TokenKind::Keyword && (t.keyword == Keyword::True || t.keyword == Keyword::False ||
                                                         t.keyword == Keyword::Empty || t.keyword == Keyword::Null));
        if (!literal) fail(kErrExpectedLiteral);
        // The check above has already limited the token to a literal, so primary() cannot go into
        // parentheses, names or New here.
        ExprPtr value = primary();
        // The negative value is not computed: -5 becomes a Negate node over the literal 5, to be
        // evaluated later.
        if (negative) return unary(UnaryOp::Negate, std::move(value), at);
        return value;
    }

    StmtPtr redimStatement()
    {
        auto s = make<ReDimStmt>(here());
        next();
        // Preserve is read once and applies to every array in the list.
        s->preserve = accept(Keyword::Preserve);
        do {
            ReDimStmt::Item item;
            item.at = here();
            item.name = identifier();
            expectOp(Op::OpenParen, kErrExpectedOpenParen);
            do {
                // Bounds here are full expressions, where Dim takes integer literals only. At
                // least one is required, so "ReDim a()" fails in expression(). The names stay in
                // the statement and are not added to the scope.
                item.upper.push_back(expression());
            } while (acceptOp(Op::Comma));
            if (item.upper.size() > ScriptArray::kMaxDimensions) fail(kErrSubscriptOutOfRange);
            expectOp(Op::CloseParen, kErrExpectedCloseParen);
            s->items.push_back(std::move(item));
        } while (acceptOp(Op::Comma));
        return s;
    }

    StmtPtr eraseStatement()
    {
        auto s = make<EraseStmt>(here());
        next();
        do {
            // Takes bare names only. After "Erase a" a dot or parenthesis is left unread, and the
            // caller's check for the end of the statement refuses it.
            s->names.push_back(identifier());
        } while (acceptOp(Op::Comma));
        return s;
    }

    StmtPtr setStatement()
    {
        Place at = here();
        next();
        if (peek().kind != TokenKind::Identifier && !isOp(Op::Dot) && !is(Keyword::Me)) fail(kErrExpectedIdentifier);
        // The rest is read as an ordinary assignment. "Set x" with no equals sign comes back as a
        // call, which the next line turns into an error; the cast after it relies on that check.
        StmtPtr s = assignOrCall(false);
        if (s->kind != StmtKind::Assign) fail(kErrExpectedEquals);
        static_cast<AssignStmt&>(*s).isSet = true;
        // Moves the statement's place from the target back to the word Set.
        s->at = at;
        return s;
    }

    StmtPtr callStatement()
    {
        Place at = here();
        next();
        if (isOp(Op::OpenParen)) return parenthesisedCall(at);
        if (peek().kind != TokenKind::Identifier && !isOp(Op::Dot) && !is(Keyword::Me)) fail(kErrExpectedIdentifier);
        return assignOrCall(true);
    }

    // Call (name)(args): the callee in parentheses, then its arguments.
    StmtPtr parenthesisedCall(Place at)
    {
        next();
        if (peek().kind != TokenKind::Identifier && !isOp(Op::Dot) && !is(Keyword::Me)) fail(kErrExpectedIdentifier);
        auto s = make<CallStmt>(at);
        // Stops at the outer closing parenthesis, having read the callee with any members and
        // argument lists of its own.
        s->target = postfix();
        expectOp(Op::CloseParen, kErrExpectedCloseParen);
        if (s->target->kind == ExprKind::Call) {
            // Call (f(1)): the arguments were inside.
            s->args = std::move(s->target->args);
            // Move assignment releases left before it frees the old Call node, so the callee
            // survives the loss of its parent. The arguments must be taken first, as they go with
            // that node.
            s->target = std::move(s->target->left);
        }
        if (acceptOp(Op::OpenParen)) {
            if (!isOp(Op::CloseParen)) arguments(s->args, [this] { return isOp(Op::CloseParen); });
            expectOp(Op::CloseParen, kErrExpectedCloseParen);
        }
        if (!atStatementEnd()) fail(kErrExpectedEndOfStatement);
        return s;
    }

    // name ... = expr, or a call with or without parentheses.
    StmtPtr assignOrCall(bool callKeyword)
    {
        Place at = here();
        // Cleared so that the index saved below can come only from this statement's target. It
        // must be saved right after postfix(), because reading further expressions overwrites
        // lastParen_.
        lastParen_ = SIZE_MAX;
        ExprPtr target = postfix();
        size_t finalParen = lastParen_;
        // The equals sign means assignment only here, after a statement's target; within an
        // expression it is a comparison. So "a = b = c" assigns the result of b = c to a. After
        // Call it is not taken as assignment, and "Call f = 1" fails below.
        if (!callKeyword && isOp(Op::Equal)) {
            // Me alone cannot be assigned to. "Me.x = 1" passes, because its target is a Member
            // node.
            if (target->kind == ExprKind::Me) fail(kErrInvalidMe);
            next();
            auto s = make<AssignStmt>(at);
            // The target may be a Call node, since "a(1) = 2" looks like a call until the equals
            // sign is seen.
            s->target = std::move(target);
            s->value = expression();
            return s;
        }
        auto s = make<CallStmt>(at);
        if (target->kind == ExprKind::Call) {
            if (callKeyword || atStatementEnd()) {
                // Without Call, "f (x)" parenthesises the argument: it goes by
                // value; "f (x, y)" is no call the dialect allows.
                if (!callKeyword && target->args.size() > 1) failAt(kErrParenthesesInSubCall, target->at);
                s->args = std::move(target->args);
                s->target = std::move(target->left);
                if (!callKeyword && s->args.size() == 1 && s->args[0]) s->args[0] = paren(std::move(s->args[0]));
                return s;
            }
            // "f (a) + 1, b": the parentheses belonged to the first argument.
            pos_ = finalParen;
            s->target = std::move(target->left);
        } else {
            s->target = std::move(target);
        }
        if (callKeyword) {
            if (!atStatementEnd()) fail(kErrExpectedEndOfStatement);
            return s;
        }
        // A statement such as "f -1" arrives here too: postfix() stops at the minus, so it is a
        // call of f with the argument -1, not a subtraction.
        if (!atStatementEnd()) arguments(s->args, [this] { return atStatementEnd(); });
        return s;
    }

    // Comma-separated arguments, any of them left out but the last: a
    // comma must be followed by an argument.
    template <typename AtEnd>
    void arguments(std::vector<ExprPtr>& args, AtEnd atEnd)
    {
        // The caller must rule out an empty list first, because finding the end at once counts as
        // a missing argument. For "(1, , 3)" the result is 1, null, 3, where null marks the one
        // left out. In "(1, )" the comma is followed by the end, which fails.
        for (;;) {
            // The comma is tested before the end, so that a left-out argument is recorded instead
            // of being read as an expression.
            if (isOp(Op::Comma))
                args.push_back(nullptr);
            else if (atEnd())
                fail(kErrExpectedExpression);
            else
                args.push_back(expression());
            if (!acceptOp(Op::Comma)) break;
        }
    }

    // Parentheses are kept as a node of their own, so that a parenthesised argument can be told
    // from a bare name. postfix() also uses the kind: it attaches no argument list to a Paren
    // node, so "(a)(1)" is not read as a call.
    ExprPtr paren(ExprPtr inner)
    {
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Paren;
        e->at = inner->at;
        e->left = std::move(inner);
        measure(*e);
        return e;
    }

    StmtPtr ifStatement()
    {
        auto s = make<IfStmt>(here());
        next();
        // conditions and branches run side by side: condition i guards branch i. The Else part has
        // no condition and goes into otherwise.
        s->conditions.push_back(expression());
        expect(Keyword::Then, kErrExpectedThen);
        // What follows Then picks the form. A colon there also means the one-line form, since only
        // a newline or the end of the input opens a block.
        if (peek().kind != TokenKind::Newline && peek().kind != TokenKind::End) {
            // One line: statements up to Else or the end of the line; Then
            // and Else each want one (or a colon) after them.
            if (is(Keyword::Else)) fail(kErrExpectedStatement);
            s->branches.push_back(lineStatements());
            if (accept(Keyword::Else)) {
                if (peek().kind == TokenKind::Newline || peek().kind == TokenKind::End) fail(kErrExpectedStatement);
                s->otherwise = lineStatements();
            }
            // End If is optional after the one-line form; lineStatements() stops before it, so
            // both words are still to be consumed.
            if (is(Keyword::End) && is(Keyword::If, 1)) {
                next();
                next();
            }
            return s;
        }
        s->branches.push_back(block({Keyword::ElseIf, Keyword::Else, Keyword::End}));
        while (accept(Keyword::ElseIf)) {
            s->conditions.push_back(expression());
            expect(Keyword::Then, kErrExpectedThen);
            if (peek().kind != TokenKind::Newline && peek().kind != TokenKind::End)
                s->branches.push_back(lineStatements());
            else
                s->branches.push_back(block({Keyword::ElseIf, Keyword::Else, Keyword::End}));
        }
        if (accept(Keyword::Else)) s->otherwise = block({Keyword::End});
        // End closes many constructs, so the block stops at any End and the word after it is
        // checked here. "End Sub" in this place fails with kErrExpectedIf.
        expect(Keyword::End, kErrExpectedEnd);
        expect(Keyword::If, kErrExpectedIf);
        return s;
    }

    Block lineStatements()
    {
        Block body;
        for (;;) {
            while (peek().kind == TokenKind::Colon) next();
            // Stops in front of these tokens and leaves them to the If that called. In "If a Then
            // If b Then x Else y" the inner If returns to its own code first and takes the Else,
            // so y runs when a holds and b does not.
            if (peek().kind == TokenKind::Newline || peek().kind == TokenKind::End || is(Keyword::Else) ||
                is(Keyword::ElseIf) || (is(Keyword::End) && is(Keyword::If, 1)))
                return body;
            StmtPtr s = statement();
            if (s) body.push_back(std::move(s));
            // Looser than the check in block(): Else, ElseIf and End may follow a statement with
            // no colon between.
            if (!atStatementEnd() && !is(Keyword::End) && !is(Keyword::ElseIf)) fail(kErrExpectedEndOfStatement);
        }
    }

    StmtPtr forStatement()
    {
        Place at = here();
        next();
        // The word Each is the only difference at this point; the saved place still marks the word
        // For.
        if (accept(Keyword::Each)) return forEachStatement(at);
        auto s = make<ForStmt>(at);
        if (peek().kind != TokenKind::Identifier) fail(kErrInvalidForVariable);
        s->counter = identifier();
        expectOp(Op::Equal, kErrExpectedEquals);
        s->from = expression();
        expect(Keyword::To, kErrExpectedTo);
        s->to = expression();
        // step stays null when Step is left out.
        if (accept(Keyword::Step)) s->step = expression();
        expectStatementEnd();
        // Counts the For and For Each bodies now open in this procedure, which is what makes Exit
        // For legal. It goes up after the header and comes down before Next, around the body
        // alone.
        ++forDepth_;
        s->body = block({Keyword::Next});
        --forDepth_;
        expect(Keyword::Next, kErrExpectedNext);
        closeNext(s->counter);
        return s;
    }

    // Next [name]: the name, when given, is the loop's own variable.
    void closeNext(const Name& counter)
    {
        // A bare Next closes the innermost loop. In a loop over i, "Next i" is accepted in any
        // case and "Next j" fails. Only one name is read, so "Next i, j" is stopped at the comma
        // by the caller.
        if (peek().kind == TokenKind::Identifier) {
            if (foldCase(peek().text) != counter.folded) fail(kErrInvalidForVariable);
            next();
        }
    }

    StmtPtr forEachStatement(Place at)
    {
        auto s = make<ForEachStmt>(at);
        if (peek().kind != TokenKind::Identifier) fail(kErrInvalidForVariable);
        s->element = identifier();
        expect(Keyword::In, kErrExpectedIn);
        s->collection = expression();
        expectStatementEnd();
        ++forDepth_;
        s->body = block({Keyword::Next});
        --forDepth_;
        expect(Keyword::Next, kErrExpectedNext);
        closeNext(s->element);
        return s;
    }

    StmtPtr doStatement()
    {
        auto s = make<LoopStmt>(here());
        next();
        if (is(Keyword::While) || is(Keyword::Until)) {
            // One node serves both forms: until tells Until from While, and the test stands at the
            // start unless testAtEnd is set below.
            s->until = next().keyword == Keyword::Until;
            s->condition = expression();
        } else if (!atStatementEnd()) {
            fail(kErrExpectedWhileUntilEnd);
        }
        ++doDepth_;
        s->body = block({Keyword::Loop});
        --doDepth_;
        expect(Keyword::Loop, kErrExpectedLoop);
        if (is(Keyword::While) || is(Keyword::Until)) {
            // A loop has one condition at most, so "Do While a ... Loop Until b" is refused. A
            // plain Do ... Loop leaves condition null.
            if (s->condition) fail(kErrExpectedEndOfStatement);
            s->until = next().keyword == Keyword::Until;
            s->condition = expression();
            s->testAtEnd = true;
        }
        return s;
    }

    StmtPtr whileStatement()
    {
        auto s = make<LoopStmt>(here());
        next();
        // Tells this loop from Do. doDepth_ is left alone to match, so Exit Do within While ...
        // Wend is accepted only when a Do encloses it.
        s->isDo = false;
        s->condition = expression();
        expectStatementEnd();
        s->body = block({Keyword::Wend});
        expect(Keyword::Wend, kErrExpectedWend);
        return s;
    }

    StmtPtr selectStatement()
    {
        auto s = make<SelectStmt>(here());
        next();
        expect(Keyword::Case, kErrExpectedCase);
        s->subject = expression();
        expectStatementEnd();
        // Allows blank lines before the first Case, which accept() would otherwise not see. A
        // Select with no Case at all goes straight on to End Select.
        skipSeparators();
        while (accept(Keyword::Case)) {
            CaseClause clause;
            // Case Else leaves values empty, and that emptiness is its mark. A normal Case always
            // has at least one value, because expression() fails on an empty list.
            if (!accept(Keyword::Else)) {
                do {
                    clause.values.push_back(expression());
                } while (acceptOp(Op::Comma));
                // The dialect's Case takes plain values (no To, no Is).
                expectStatementEnd();
            }
            clause.body = block({Keyword::Case, Keyword::End});
            bool isElse = clause.values.empty();
            s->cases.push_back(std::move(clause));
            // Nothing may follow Case Else: a further Case is met by the expect() for End and
            // fails with kErrExpectedEnd.
            if (isElse) break;
        }
        expect(Keyword::End, kErrExpectedEnd);
        expect(Keyword::Select, kErrExpectedSelect);
        return s;
    }

    StmtPtr withStatement()
    {
        auto s = make<WithStmt>(here());
        next();
        // Read before the body, so a leading dot in this expression does not refer to the object
        // being named here. Member nodes in the body that start with a dot have no left side.
        s->object = expression();
        expectStatementEnd();
        s->body = block({Keyword::End});
        expect(Keyword::End, kErrExpectedEnd);
        expect(Keyword::With, kErrExpectedWith);
        return s;
    }

    StmtPtr exitStatement()
    {
        auto s = make<ExitStmt>(here());
        next();
        Place at = here();
        const Procedure* proc = scope_.procedure;
        // Looks at the keyword whatever the token's kind, because Property can arrive as an
        // identifier.
        switch (peek().keyword) {
        case Keyword::For:
            // The count starts again at zero in each procedure, so a loop outside a procedure
            // cannot make Exit For legal within it.
            if (forDepth_ == 0) failAt(kErrInvalidExit, at);
            s->what = ExitKind::For;
            break;
        case Keyword::Do:
            if (doDepth_ == 0) failAt(kErrInvalidExit, at);
            s->what = ExitKind::Do;
            break;
        case Keyword::Sub:
            if (!proc || proc->kind != ProcKind::Sub) failAt(kErrInvalidExit, at);
            s->what = ExitKind::Sub;
            break;
        case Keyword::Function:
            if (!proc || proc->kind != ProcKind::Function) failAt(kErrInvalidExit, at);
            s->what = ExitKind::Function;
            break;
        case Keyword::Property:
            // Get, Let and Set procedures all end with Exit Property, so this accepts any kind
            // other than Sub and Function.
            if (!proc || proc->kind == ProcKind::Sub || proc->kind == ProcKind::Function) failAt(kErrInvalidExit, at);
            s->what = ExitKind::Property;
            break;
        default: failAt(kErrInvalidExit, at);
        }
        next();
        return s;
    }

    StmtPtr onErrorStatement()
    {
        auto s = make<OnErrorStmt>(here());
        next();
        expect(Keyword::Error, kErrSyntax);
        if (accept(Keyword::Resume)) {
            expect(Keyword::Next, kErrSyntax);
            s->resume = true;
        } else if (accept(Keyword::GoTo)) {
            // Zero is the only target taken. It leads to a statement on which resume is not set
            // here, while Resume Next sets it.
            if (peek().kind != TokenKind::Number || peek().number.toDouble() != 0)
                unsupported("On Error GoTo with a label");
            next();
        } else {
            fail(kErrSyntax);
        }
        return s;
    }

    // Sub, Function or Property Get/Let/Set, at script level or in a class.
    void procedureDefinition(bool isPublic, bool isDefault, ClassDef* owner)
    {
        // Procedures do not nest. A class body has a null procedure in its scope, so methods pass.
        if (scope_.procedure) fail(kErrExpectedStatement);
        auto proc = std::make_unique<Procedure>();
        proc->at = here();
        // Private has effect only inside a class.
        proc->isPublic = isPublic || !owner;
        Keyword word = next().keyword;
        if (word == Keyword::Property) {
            if (!owner) failAt(kErrInsideClassOnly, proc->at);
            if (accept(Keyword::Get)) proc->kind = ProcKind::PropertyGet;
            else if (accept(Keyword::Let)) proc->kind = ProcKind::PropertyLet;
            else if (accept(Keyword::Set)) proc->kind = ProcKind::PropertySet;
            else fail(kErrExpectedLetSetGet);
        } else {
            proc->kind = word == Keyword::Function ? ProcKind::Function : ProcKind::Sub;
        }
        if (isDefault) {
            if (!isPublic) failAt(kErrDefaultNeedsPublic, proc->at);
            if (proc->kind == ProcKind::PropertyLet || proc->kind == ProcKind::PropertySet)
                failAt(kErrDefaultOnGetOnly, proc->at);
        }
        proc->isDefault = isDefault;
        proc->name = identifier();
        if (acceptOp(Op::OpenParen)) {
            if (!isOp(Op::CloseParen)) {
                do {
                    Parameter p;
                    // Only ByVal changes the parameter; ByRef is accepted and leaves it as it was
                    // created.
                    if (accept(Keyword::ByVal)) p.byRef = false;
                    else accept(Keyword::ByRef);
                    Place at = here();
                    p.name = identifier();
                    if (acceptOp(Op::OpenParen)) {
                        expectOp(Op::CloseParen, kErrExpectedCloseParen);
                        p.isArray = true;
                    }
                    // Parameters are not passed through declare(), so repeats among them are
                    // caught here, as in "Sub f(a, A)".
                    for (const Parameter& q : proc->params)
                        if (q.name.folded == p.name.folded) failAt(kErrNameRedefined, at, toUtf8(p.name.text));
                    proc->params.push_back(std::move(p));
                } while (acceptOp(Op::Comma));
            }
            expectOp(Op::CloseParen, kErrExpectedCloseParen);
        }
        // Let and Set receive the value being assigned as a parameter, so at least one must be
        // declared.
        if ((proc->kind == ProcKind::PropertyLet || proc->kind == ProcKind::PropertySet) && proc->params.empty())
            failAt(kErrPropertyNeedsArgument, proc->at);
        if (owner && (proc->name.folded == u"class_initialize" || proc->name.folded == u"class_terminate") &&
            !proc->params.empty())
            failAt(kErrInitializeArguments, proc->at);
        expectStatementEnd();
        Scope outer = scope_;
        // The new scope points into the heap object behind proc, so it stays right even though
        // proc itself is moved later. Parameters must be complete by now, because locals are
        // checked against them.
        scope_ = {&proc->locals, &proc->constants, proc.get()};
        int outerFor = forDepth_, outerDo = doDepth_;
        // The body starts with no open loops of its own; the outer counts return once it has been
        // read.
        forDepth_ = doDepth_ = 0;
        proc->body = block({Keyword::End});
        forDepth_ = outerFor;
        doDepth_ = outerDo;
        scope_ = outer;
        expect(Keyword::End, kErrExpectedEnd);
        switch (proc->kind) {
        case ProcKind::Sub: expect(Keyword::Sub, kErrExpectedSub); break;
        case ProcKind::Function: expect(Keyword::Function, kErrExpectedFunction); break;
        default: expect(Keyword::Property, kErrExpectedProperty); break;
        }
        if (owner) {
            // These checks come after the body, so an error within the body is reported first. A
            // member is added only when all of them pass.
            if (isDefault)
                for (const auto& m : owner->members)
                    if (m->isDefault) failAt(kErrMultipleDefault, proc->at);
            for (const auto& m : owner->members)
                if (m->name.folded == proc->name.folded && !compatible(*m, *proc))
                    failAt(kErrNameRedefined, proc->at, toUtf8(proc->name.text));
            // Covers a field declared before the member of the same name. The opposite order is
            // caught in classDefinition() when the field is read.
            for (const auto& f : owner->fields)
                if (f.declaration.name.folded == proc->name.folded)
                    failAt(kErrNameRedefined, proc->at, toUtf8(proc->name.text));
            owner->members.push_back(std::move(proc));
        } else {
            // Compares with the script variables and constants declared up to this point.
            // Procedures are not compared with each other: two of one name both stay in the list,
            // in source order.
            for (const Declaration& d : program_->globals)
                if (d.name.folded == proc->name.folded) failAt(kErrNameRedefined, proc->at, toUtf8(proc->name.text));
            program_->procedures.push_back(std::move(proc));
        }
    }

    // Two members of one name in a class: the Get, Let and Set of one property.
    static bool compatible(const Procedure& a, const Procedure& b)
    {
        // Relies on the order of ProcKind: the property kinds must come from PropertyGet on, with
        // Sub and Function before it. A Get and a Let of one name pass; two Gets, or a Get and a
        // Sub, do not.
        auto isProperty = [](const Procedure& p) { return p.kind >= ProcKind::PropertyGet; };
        return isProperty(a) && isProperty(b) && a.kind != b.kind;
    }

    void classDefinition()
    {
        if (scope_.procedure) fail(kErrExpectedStatement);
        Place at = here();
        next();
        auto cls = std::make_unique<ClassDef>();
        cls->at = at;
        cls->name = identifier();
        expectStatementEnd();
        std::vector<Declaration> fieldNames;
        std::vector<const ConstStmt*> ignoredConstants;
        Scope outer = scope_;
        // A temporary scope for the fields, so that declare() refuses repeated ones without
        // touching the script's variables. The lasting list is cls->fields.
        scope_ = {&fieldNames, &ignoredConstants, nullptr};
        for (;;) {
            skipSeparators();
            // Either way out is followed by expect(), which reports the missing End when the input
            // has run out.
            if (is(Keyword::End) || peek().kind == TokenKind::End) break;
            // Members with no visibility word are public, and so are fields declared with Dim.
            bool isPublic = true, isDefault = false, visibility = false;
            if (is(Keyword::Public) || is(Keyword::Private)) {
                isPublic = next().keyword == Keyword::Public;
                visibility = true;
                isDefault = accept(Keyword::Default);
            }
            if (is(Keyword::Sub) || is(Keyword::Function) || is(Keyword::Property)) {
                procedureDefinition(isPublic, isDefault, cls.get());
            } else if (isDefault) {
                fail(kErrDefaultPlacement);
            } else if (visibility || accept(Keyword::Dim)) {
                do {
                    Declaration d = declaration();
                    for (const auto& m : cls->members)
                        if (m->name.folded == d.name.folded) failAt(kErrNameRedefined, d.at, toUtf8(d.name.text));
                    declare(d);
                    cls->fields.push_back({d, isPublic});
                } while (acceptOp(Op::Comma));
            } else if (is(Keyword::Const)) {
                unsupported("Const in a class");
            } else {
                fail(kErrExpectedStatement);
            }
            // Needed after a method as well: its End Sub or End Function must be followed by a
            // separator before the next member.
            expectStatementEnd();
        }
        // Must happen before this method returns, since scope_ still points to its local vectors.
        scope_ = outer;
        expect(Keyword::End, kErrExpectedEnd);
        expect(Keyword::Class, kErrExpectedClass);
        for (const auto& c : program_->classes)
            if (c->name.folded == cls->name.folded) failAt(kErrNameRedefined, at, toUtf8(cls->name.text));
        program_->classes.push_back(std::move(cls));
    }

    // ---- expressions

    // Long operator chains make deep trees; their height is bounded so that
    // walking and freeing them stays within the stack.
    static constexpr int kMaxDepth = 2000;
    // Call it once a node's children are in place. The height is one more than that of the tallest
    // child, so a chain such as a + b + c + ... grows by one for each operator. Such chains are
    // read in a loop, which the nesting limit does not see, so the check is needed here as well.
    void measure(Expr& e)
    {
        int below = 0;
        if (e.left) below = std::max(below, e.left->depth);
        if (e.right) below = std::max(below, e.right->depth);
        for (const ExprPtr& a : e.args)
            if (a) below = std::max(below, a->depth);
        e.depth = below + 1;
        if (e.depth > kMaxDepth) fail(kErrSyntax, "expression too complex");
    }

    ExprPtr node(ExprKind kind, Place at)
    {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->at = at;
        return e;
    }

    ExprPtr binary(BinaryOp op, ExprPtr left, ExprPtr right, Place at)
    {
        // The place of the node is that of the operator, not of its left operand, so it points to
        // the operation itself.
        ExprPtr e = node(ExprKind::Binary, at);
        e->binary = op;
        e->left = std::move(left);
        e->right = std::move(right);
        measure(*e);
        return e;
    }

    ExprPtr unary(UnaryOp op, ExprPtr operand, Place at)
    {
        ExprPtr e = node(ExprKind::Unary, at);
        e->unary = op;
        e->left = std::move(operand);
        measure(*e);
        return e;
    }

    // Nesting deeper than this is refused rather than risking the stack.
    static constexpr int kMaxNesting = 200;
    struct Nested {
        Parser& parser;
        explicit Nested(Parser& p) : parser(p)
        {
            // Statements, bracketed expressions, Not and signs all draw on this one count. If it
            // throws, the destructor does not run and the count stays one too high, which does not
            // matter because the parse ends there.
            if (++parser.nesting_ > kMaxNesting) parser.fail(kErrSyntax, "nested too deeply");
        }
        ~Nested() { --parser.nesting_; }
    };

    ExprPtr expression()
    {
        Nested guard(*this);
        return binaryLevel(0);
    }

    // The left-associative binary operators, loosest level first. Not stands
    // between And and the comparisons; unary minus is tighter than ^.
    struct OperatorToken {
        Keyword keyword;
        Op op;
        BinaryOp binary;
    };
    static constexpr size_t kLevels = 12;
    // This and kPowerLevel are row numbers in the table below. Adding or moving a row means
    // changing them too, or Not and the signs would bind at the wrong level.
    static constexpr size_t kComparisonLevel = 5;
    static constexpr size_t kPowerLevel = 11;
    // Seven columns fit the longest row, the comparisons. Shorter rows are filled with zero
    // entries, which binaryOperator() skips as long as None is the zero value of both Keyword and
    // Op.
    static constexpr OperatorToken kBinaryLevels[kLevels][7] = {
        {{Keyword::Imp, Op::None, BinaryOp::Imp}},
        {{Keyword::Eqv, Op::None, BinaryOp::Eqv}},
        {{Keyword::Xor, Op::None, BinaryOp::Xor}},
        {{Keyword::Or, Op::None, BinaryOp::Or}},
        {{Keyword::And, Op::None, BinaryOp::And}},
        {{Keyword::Is, Op::None, BinaryOp::Is},
         {Keyword::None, Op::Equal, BinaryOp::Equal},
         {Keyword::None, Op::NotEqual, BinaryOp::NotEqual},
         {Keyword::None, Op::Less, BinaryOp::Less},
         {Keyword::None, Op::Greater, BinaryOp::Greater},
         {Keyword::None, Op::LessEqual, BinaryOp::LessEqual},
         {Keyword::None, Op::GreaterEqual, BinaryOp::GreaterEqual}},
        {{Keyword::None, Op::Ampersand, BinaryOp::Concat}},
        {{Keyword::None, Op::Plus, BinaryOp::Add}, {Keyword::None, Op::Minus, BinaryOp::Subtract}},
        {{Keyword::Mod, Op::None, BinaryOp::Mod}},
        {{Keyword::None, Op::Backslash, BinaryOp::IntDivide}},
        {{Keyword::None, Op::Star, BinaryOp::Multiply}, {Keyword::None, Op::Slash, BinaryOp::Divide}},
        {{Keyword::None, Op::Caret, BinaryOp::Power}},
    };

    // The operator of the level that the next token is, if any.
    bool binaryOperator(size_t level, BinaryOp& out) const
    {
        const Token& t = peek();
        for (const OperatorToken& entry : kBinaryLevels[level]) {
            bool match = entry.keyword != Keyword::None
                             ? t.kind == TokenKind::Keyword && t.keyword == entry.keyword
                             : entry.op != Op::None && t.kind == TokenKind::Operator && t.op == entry.op;
            if (match) {
                out = entry.binary;
                return true;
            }
        }
        return false;
    }

    ExprPtr operandOf(size_t level)
    {
        if (level == kPowerLevel) return signedOperand();
        // The operands of And are read through notLevel(), so "a And Not b = c" groups as a And
        // (Not (b = c)).
        if (level + 1 == kComparisonLevel) return notLevel();
        return binaryLevel(level + 1);
    }

    ExprPtr binaryLevel(size_t level)
    {
        ExprPtr left = operandOf(level);
        BinaryOp op;
        // Folding each result into left makes every level group from the left: 10 - 4 - 3 is (10 -
        // 4) - 3 = 3, and 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64. Tighter operators are taken within the
        // operands, so 2 + 3 * 4 reads 3 * 4 as the right side.
        while (binaryOperator(level, op)) {
            Place at = here();
            next();
            left = binary(op, std::move(left), operandOf(level), at);
        }
        return left;
    }

    ExprPtr notLevel()
    {
        if (is(Keyword::Not) && peek().kind == TokenKind::Keyword) {
            Place at = here();
            next();
            // Repeated Not calls this method directly and never passes through expression(), so it
            // has to count its own nesting.
            Nested guard(*this);
            return unary(UnaryOp::Not, notLevel(), at);
        }
        return binaryLevel(kComparisonLevel);
    }

    // Unary minus and plus bind tightest: -3 ^ 2 is 9, 2 ^ -1 is 0.5.
    ExprPtr signedOperand()
    {
        Place at = here();
        if (acceptOp(Op::Minus)) {
            Nested guard(*this);
            return unary(UnaryOp::Negate, signedOperand(), at);
        }
        // A plus leaves no node behind: +x gives the same tree as x.
        if (acceptOp(Op::Plus)) {
            Nested guard(*this);
            return signedOperand();
        }
        return postfix();
    }

    ExprPtr postfix()
    {
        ExprPtr e = primary();
        for (;;) {
            // A dot with a space before it does not continue the name. In "f .x" within a With
            // block it starts the first argument, and "f.x" is a member of f. Literals and New
            // expressions take no members at all.
            if (isOp(Op::Dot) && !peek().spaceBefore && e->kind != ExprKind::Literal && e->kind != ExprKind::New) {
                next();
                ExprPtr m = node(ExprKind::Member, here());
                m->name = identifier();
                m->left = std::move(e);
                measure(*m);
                // Each step wraps what has been read so far, so "a.b(1).c" ends as member c of a
                // call whose callee is member b of a.
                e = std::move(m);
            } else if (isOp(Op::OpenParen) && (e->kind == ExprKind::Name || e->kind == ExprKind::Member ||
                                               e->kind == ExprKind::Call || e->kind == ExprKind::Me)) {
                // Kept in a local because calls within the arguments set lastParen_ themselves.
                size_t open = pos_;
                next();
                ExprPtr c = node(ExprKind::Call, e->at);
                if (!isOp(Op::CloseParen)) arguments(c->args, [this] { return isOp(Op::CloseParen); });
                expectOp(Op::CloseParen, kErrExpectedCloseParen);
                lastParen_ = open; // after the arguments, so the outermost call's wins
                c->left = std::move(e);
                measure(*c);
                e = std::move(c);
            } else {
                return e;
            }
        }
    }

    ExprPtr primary()
    {
        // Starts as a literal at the current token; the branches for names, Me, New and dotted
        // members change the kind.
        ExprPtr e = node(ExprKind::Literal, here());
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Number:
        case TokenKind::Date: e->value = next().number; return e;
        case TokenKind::String: e->value = Value::string(next().text); return e;
        case TokenKind::Identifier:
            e->kind = ExprKind::Name;
            e->name = nameOf(next().text);
            return e;
        case TokenKind::Keyword:
            switch (t.keyword) {
            case Keyword::True: e->value = Value::boolean(true); break;
            case Keyword::False: e->value = Value::boolean(false); break;
            case Keyword::Nothing: e->value = Value::nothing(); break;
            case Keyword::Empty: e->value = Value(); break;
            case Keyword::Null: e->value = Value::null(); break;
            case Keyword::Me: e->kind = ExprKind::Me; break;
            case Keyword::New:
                next();
                e->kind = ExprKind::New;
                // New takes a bare class name, and postfix() adds nothing to it, so "New C(1)"
                // leaves the parenthesis for the caller to refuse.
                e->name = identifier();
                return e;
            default: fail(kErrExpectedExpression);
            }
            next();
            return e;
        case TokenKind::Operator:
            if (t.op == Op::OpenParen) {
                next();
                ExprPtr inner = expression();
                expectOp(Op::CloseParen, kErrExpectedCloseParen);
                return paren(std::move(inner));
            }
            if (t.op == Op::Dot) {
                // .name inside With: a member of the With block's object.
                next();
                e->kind = ExprKind::Member;
                e->at = here();
                // left stays null, which is what marks a member with no object of its own.
                e->name = identifier();
                return e;
            }
            break;
        default: break;
        }
        fail(kErrExpectedExpression);
    }

    // Must end with an End token: the loops that read statements stop there, and the cursor rests
    // on it.
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    // Index of the opening parenthesis of the argument list that postfix() finished last, or
    // SIZE_MAX for none. Only assignOrCall() reads it, to go back there.
    size_t lastParen_ = SIZE_MAX;
    Program* program_ = nullptr;
    Scope scope_;
    int nesting_ = 0;
    int forDepth_ = 0;
    int doDepth_ = 0;
};

} // namespace

Program parseProgram(std::u16string_view source, bool serverPage)
{
    // The parser is a temporary that lasts until program() has returned, so its internal pointers
    // do not outlive the call. Lexing is complete before parsing begins, so an error from the
    // lexer comes before any from the parser.
    return Parser(tokenize(source, serverPage)).program();
}

// The text is read as plain script, never as a server page.
ExprPtr parseExpression(std::u16string_view source) { return Parser(tokenize(source, false)).lone(); }

} // namespace host
