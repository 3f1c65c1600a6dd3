// The parser of plain scripts and server pages.
#include "host/parser.h"

#include <algorithm>
#include <initializer_list>

#include "host/lexer.h"
#include "host/script_error.h"

namespace host {
namespace {

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    Program program()
    {
        Program program;
        program_ = &program;
        program.body = block({});
        if (peek().kind != TokenKind::End) fail(kErrExpectedStatement);
        return program;
    }

private:
    // ---- tokens
    const Token& peek(size_t ahead = 0) const
    {
        size_t i = pos_ + ahead;
        return tokens_[i < tokens_.size() ? i : tokens_.size() - 1];
    }
    const Token& next()
    {
        const Token& t = peek();
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    bool isKeyword(std::u16string_view word, size_t ahead = 0) const
    {
        return peek(ahead).kind == TokenKind::Keyword && peek(ahead).text == word;
    }
    bool isOperator(std::u16string_view op) const
    {
        return peek().kind == TokenKind::Operator && peek().text == op;
    }
    bool acceptKeyword(std::u16string_view word)
    {
        if (!isKeyword(word)) return false;
        next();
        return true;
    }
    bool acceptOperator(std::u16string_view op)
    {
        if (!isOperator(op)) return false;
        next();
        return true;
    }
    void expectKeyword(std::u16string_view word, int32_t error)
    {
        if (!acceptKeyword(word)) fail(error);
    }
    void expectOperator(std::u16string_view op, int32_t error)
    {
        if (!acceptOperator(op)) fail(error);
    }
    [[noreturn]] void fail(int32_t error, std::string detail = {}) const
    {
        ScriptError e = scriptError(error, std::move(detail));
        e.line = peek().line;
        e.column = peek().column;
        throw e;
    }
    Place here() const { return {peek().line, peek().column}; }
    bool atStatementEnd() const
    {
        TokenKind k = peek().kind;
        return k == TokenKind::Newline || k == TokenKind::Colon || k == TokenKind::End || isKeyword(u"else");
    }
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
    std::u16string identifier()
    {
        if (peek().kind != TokenKind::Identifier) fail(kErrExpectedIdentifier);
        return next().text;
    }

    // ---- statements

    // Statements up to (not including) one of the closing keywords or the end.
    Block block(std::initializer_list<std::u16string_view> closers)
    {
        Block body;
        for (;;) {
            skipSeparators();
            if (peek().kind == TokenKind::End) return body;
            for (auto word : closers)
                if (isKeyword(word)) return body;
            if (isKeyword(u"sub") || isKeyword(u"function")) {
                if (depth_ > 0 || procedure_) fail(kErrExpectedStatement);
                procedureDefinition();
                continue;
            }
            ++depth_;
            StmtPtr s = statement();
            --depth_;
            if (s) body.push_back(std::move(s));
            expectStatementEnd();
        }
    }

    StmtPtr make(StmtKind kind, Place at)
    {
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        s->at = at;
        return s;
    }

    // One statement; null for one that leaves nothing to run (Option Explicit).
    StmtPtr statement()
    {
        Nested guard(*this);
        Place at = here();
        const Token& t = peek();
        if (t.kind == TokenKind::Text) {
            StmtPtr s = make(StmtKind::Text, at);
            s->text = next().text;
            return s;
        }
        if (t.kind == TokenKind::WriteMark) {
            next();
            StmtPtr s = make(StmtKind::Write, at);
            s->expr = expression();
            return s;
        }
        if (t.kind == TokenKind::Identifier) return assignOrCall(false);
        if (t.kind != TokenKind::Keyword) fail(kErrExpectedStatement);
        const std::u16string& word = t.text;
        if (word == u"option") {
            next();
            expectKeyword(u"explicit", kErrSyntax);
            program_->optionExplicit = true;
            return nullptr;
        }
        if (word == u"dim") {
            next();
            StmtPtr s = make(StmtKind::Dim, at);
            do {
                s->names.push_back(identifier());
                if (isOperator(u"(")) fail(kErrSyntax, "arrays are not supported");
            } while (acceptOperator(u","));
            return s;
        }
        if (word == u"set") {
            next();
            if (peek().kind != TokenKind::Identifier) fail(kErrExpectedIdentifier);
            StmtPtr s = assignOrCall(false);
            if (s->kind != StmtKind::Assign) fail(kErrExpectedEquals);
            s->isSet = true;
            s->at = at;
            return s;
        }
        if (word == u"call") {
            next();
            if (peek().kind != TokenKind::Identifier) fail(kErrExpectedIdentifier);
            return assignOrCall(true);
        }
        if (word == u"if") return ifStatement();
        if (word == u"for") return forStatement();
        if (word == u"do") return doStatement();
        if (word == u"select") return selectStatement();
        if (word == u"exit") {
            next();
            StmtPtr s = make(StmtKind::Exit, at);
            if (peek().kind != TokenKind::Keyword) fail(kErrInvalidExit);
            s->text = next().text;
            bool valid = (s->text == u"for" && forDepth_ > 0) || (s->text == u"do" && doDepth_ > 0) ||
                         (s->text == u"sub" && procedure_ && !procedure_->isFunction) ||
                         (s->text == u"function" && procedure_ && procedure_->isFunction);
            if (!valid) {
                pos_--;
                fail(kErrInvalidExit);
            }
            return s;
        }
        if (word == u"on") {
            next();
            expectKeyword(u"error", kErrSyntax);
            StmtPtr s = make(StmtKind::OnError, at);
            if (acceptKeyword(u"resume")) {
                expectKeyword(u"next", kErrSyntax);
                s->resume = true;
            } else if (acceptKeyword(u"goto")) {
                if (peek().kind != TokenKind::Number || peek().number.toDouble() != 0) fail(kErrSyntax);
                next();
            } else {
                fail(kErrSyntax);
            }
            return s;
        }
        fail(kErrExpectedStatement);
    }

    // name ... = expr, or a call with or without parentheses.
    StmtPtr assignOrCall(bool callKeyword)
    {
        Place at = here();
        lastParen_ = SIZE_MAX;
        ExprPtr target = postfix();
        size_t finalParen = lastParen_;
        if (!callKeyword && isOperator(u"=")) {
            next();
            StmtPtr s = make(StmtKind::Assign, at);
            s->target = std::move(target);
            s->expr = expression();
            return s;
        }
        StmtPtr s = make(StmtKind::Call, at);
        if (target->kind == ExprKind::Call) {
            if (callKeyword || atStatementEnd()) {
                s->args = std::move(target->args);
                s->target = std::move(target->left);
                // Without Call, "f (x)" parenthesises the argument: it goes by value.
                if (!callKeyword && s->args.size() == 1) s->args[0] = paren(std::move(s->args[0]));
                return s;
            }
            // "f (a) + 1, b": the parentheses belonged to the first argument.
            s->target = std::move(target->left);
            pos_ = finalParen;
        } else {
            s->target = std::move(target);
        }
        if (callKeyword) {
            if (!atStatementEnd()) fail(kErrExpectedEndOfStatement);
            return s;
        }
        if (!atStatementEnd()) {
            do {
                s->args.push_back(expression());
            } while (acceptOperator(u","));
        }
        return s;
    }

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
        Place at = here();
        next();
        StmtPtr s = make(StmtKind::If, at);
        s->conditions.push_back(expression());
        expectKeyword(u"then", kErrExpectedThen);
        if (peek().kind != TokenKind::Newline && peek().kind != TokenKind::End) {
            // One line: statements up to Else or the end of the line.
            s->blocks.push_back(lineStatements());
            if (acceptKeyword(u"else")) s->elseBlock = lineStatements();
            if (isKeyword(u"end") && isKeyword(u"if", 1)) {
                next();
                next();
            }
            return s;
        }
        s->blocks.push_back(block({u"elseif", u"else", u"end"}));
        while (acceptKeyword(u"elseif")) {
            s->conditions.push_back(expression());
            expectKeyword(u"then", kErrExpectedThen);
            s->blocks.push_back(block({u"elseif", u"else", u"end"}));
        }
        if (acceptKeyword(u"else")) s->elseBlock = block({u"end"});
        expectKeyword(u"end", kErrExpectedEnd);
        expectKeyword(u"if", kErrExpectedIf);
        return s;
    }

    Block lineStatements()
    {
        Block body;
        for (;;) {
            while (peek().kind == TokenKind::Colon) next();
            if (peek().kind == TokenKind::Newline || peek().kind == TokenKind::End || isKeyword(u"else") ||
                (isKeyword(u"end") && isKeyword(u"if", 1)))
                return body;
            StmtPtr s = statement();
            if (s) body.push_back(std::move(s));
            if (!atStatementEnd() && !isKeyword(u"end")) fail(kErrExpectedEndOfStatement);
        }
    }

    StmtPtr forStatement()
    {
        Place at = here();
        next();
        StmtPtr s = make(StmtKind::For, at);
        s->text = identifier();
        expectOperator(u"=", kErrExpectedEquals);
        s->expr = expression();
        expectKeyword(u"to", kErrExpectedTo);
        s->limit = expression();
        if (acceptKeyword(u"step")) s->step = expression();
        ++forDepth_;
        s->blocks.push_back(block({u"next"}));
        --forDepth_;
        expectKeyword(u"next", kErrExpectedNext);
        if (peek().kind == TokenKind::Identifier) {
            if (foldCase(peek().text) != foldCase(s->text)) fail(kErrSyntax, "Next names another variable");
            next();
        }
        return s;
    }

    StmtPtr doStatement()
    {
        Place at = here();
        next();
        StmtPtr s = make(StmtKind::Do, at);
        if (isKeyword(u"while") || isKeyword(u"until")) {
            s->untilLoop = next().text == u"until";
            s->expr = expression();
        }
        ++doDepth_;
        s->blocks.push_back(block({u"loop"}));
        --doDepth_;
        expectKeyword(u"loop", kErrExpectedLoop);
        if (isKeyword(u"while") || isKeyword(u"until")) {
            if (s->expr) fail(kErrExpectedEndOfStatement);
            s->untilLoop = next().text == u"until";
            s->expr = expression();
            s->testAtEnd = true;
        }
        return s;
    }

    StmtPtr selectStatement()
    {
        Place at = here();
        next();
        expectKeyword(u"case", kErrExpectedCase);
        StmtPtr s = make(StmtKind::Select, at);
        s->expr = expression();
        expectStatementEnd();
        skipSeparators();
        while (acceptKeyword(u"case")) {
            CaseClause clause;
            if (!acceptKeyword(u"else")) {
                do {
                    clause.values.push_back(expression());
                } while (acceptOperator(u","));
            }
            clause.body = block({u"case", u"end"});
            bool isElse = clause.values.empty();
            s->cases.push_back(std::move(clause));
            if (isElse) break;
        }
        expectKeyword(u"end", kErrExpectedEnd);
        expectKeyword(u"select", kErrExpectedSelect);
        return s;
    }

    void procedureDefinition()
    {
        auto proc = std::make_unique<Procedure>();
        proc->at = here();
        proc->isFunction = next().text == u"function";
        proc->name = identifier();
        if (acceptOperator(u"(")) {
            if (!isOperator(u")")) {
                do {
                    Parameter p;
                    if (acceptKeyword(u"byval"))
                        p.byRef = false;
                    else
                        acceptKeyword(u"byref");
                    p.name = identifier();
                    proc->params.push_back(std::move(p));
                } while (acceptOperator(u","));
            }
            expectOperator(u")", kErrExpectedCloseParen);
        }
        expectStatementEnd();
        procedure_ = proc.get();
        proc->body = block({u"end"});
        procedure_ = nullptr;
        expectKeyword(u"end", kErrExpectedEnd);
        expectKeyword(proc->isFunction ? u"function" : u"sub", proc->isFunction ? kErrExpectedFunction : kErrExpectedSub);
        std::u16string key = foldCase(proc->name);
        if (program_->procedures.count(key)) {
            ScriptError e = scriptError(kErrNameRedefined, toUtf8(proc->name));
            e.line = proc->at.line;
            e.column = proc->at.column;
            throw e;
        }
        program_->procedures[key] = std::move(proc);
    }

    // ---- expressions

    // Long operator chains make deep trees; their height is bounded so that
    // walking and freeing them stays within the stack.
    static constexpr int kMaxDepth = 2000;
    void measure(Expr& e)
    {
        int below = 0;
        if (e.left) below = std::max(below, e.left->depth);
        if (e.right) below = std::max(below, e.right->depth);
        for (const ExprPtr& a : e.args) below = std::max(below, a->depth);
        e.depth = below + 1;
        if (e.depth > kMaxDepth) fail(kErrSyntax, "expression too complex");
    }

    ExprPtr binary(std::u16string op, ExprPtr left, ExprPtr right, Place at)
    {
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Binary;
        e->at = at;
        e->op = std::move(op);
        e->left = std::move(left);
        e->right = std::move(right);
        measure(*e);
        return e;
    }

    ExprPtr unary(std::u16string op, ExprPtr operand, Place at)
    {
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Unary;
        e->at = at;
        e->op = std::move(op);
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
            if (++parser.nesting_ > kMaxNesting) parser.fail(kErrSyntax, "nested too deeply");
        }
        ~Nested() { --parser.nesting_; }
    };

    ExprPtr expression()
    {
        Nested guard(*this);
        return binaryLevel(0);
    }

    // The left-associative binary operators, loosest level first. Not
    // stands between And and the comparisons, unary minus below * and /.
    static constexpr size_t kLevels = 9;
    static constexpr size_t kComparisonLevel = 3;
    static constexpr std::u16string_view kBinaryLevels[kLevels][7] = {
        {u"xor"}, {u"or"}, {u"and"}, {u"is", u"=", u"<>", u"<", u">", u"<=", u">="},
        {u"&"}, {u"+", u"-"}, {u"mod"}, {u"\\"}, {u"*", u"/"},
    };

    // The operator of the level that the next token is, if any.
    bool binaryOperator(size_t level) const
    {
        const Token& t = peek();
        if (t.kind != TokenKind::Keyword && t.kind != TokenKind::Operator) return false;
        for (std::u16string_view op : kBinaryLevels[level])
            if (!op.empty() && t.text == op) return true;
        return false;
    }

    ExprPtr operandOf(size_t level)
    {
        if (level + 1 == kLevels) return negation();
        if (level + 1 == kComparisonLevel) return notLevel();
        return binaryLevel(level + 1);
    }

    ExprPtr binaryLevel(size_t level)
    {
        ExprPtr left = operandOf(level);
        while (binaryOperator(level)) {
            Place at = here();
            std::u16string op = next().text;
            left = binary(std::move(op), std::move(left), operandOf(level), at);
        }
        return left;
    }

    ExprPtr notLevel()
    {
        if (isKeyword(u"not")) {
            Place at = here();
            next();
            Nested guard(*this);
            return unary(u"not", notLevel(), at);
        }
        return binaryLevel(kComparisonLevel);
    }

    ExprPtr negation()
    {
        Place at = here();
        if (acceptOperator(u"-")) {
            Nested guard(*this);
            return unary(u"-", negation(), at);
        }
        if (acceptOperator(u"+")) {
            Nested guard(*this);
            return negation();
        }
        return power();
    }

    // ^ binds tighter than unary minus on its left (-2 ^ 2 is -4) and takes a
    // signed operand on its right (2 ^ -1); it groups from the left.
    ExprPtr power()
    {
        ExprPtr left = postfix();
        while (isOperator(u"^")) {
            Place at = here();
            next();
            Place rightAt = here();
            ExprPtr right;
            if (acceptOperator(u"-"))
                right = unary(u"-", postfix(), rightAt);
            else
                right = postfix();
            left = binary(u"^", std::move(left), std::move(right), at);
        }
        return left;
    }

    ExprPtr postfix()
    {
        ExprPtr e = primary();
        for (;;) {
            if (isOperator(u".")) {
                next();
                auto m = std::make_unique<Expr>();
                m->kind = ExprKind::Member;
                m->at = here();
                m->name = identifier();
                m->left = std::move(e);
                measure(*m);
                e = std::move(m);
            } else if (isOperator(u"(") && (e->kind == ExprKind::Name || e->kind == ExprKind::Member)) {
                size_t open = pos_;
                next();
                auto c = std::make_unique<Expr>();
                c->kind = ExprKind::Call;
                c->at = e->at;
                if (!isOperator(u")")) {
                    do {
                        c->args.push_back(expression());
                    } while (acceptOperator(u","));
                }
                expectOperator(u")", kErrExpectedCloseParen);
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
        auto e = std::make_unique<Expr>();
        e->at = here();
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Number:
            e->kind = ExprKind::Literal;
            e->value = next().number;
            return e;
        case TokenKind::String:
            e->kind = ExprKind::Literal;
            e->value = Value::string(next().text);
            return e;
        case TokenKind::Identifier:
            e->kind = ExprKind::Name;
            e->name = next().text;
            return e;
        case TokenKind::Keyword:
            e->kind = ExprKind::Literal;
            if (t.text == u"true") e->value = Value::boolean(true);
            else if (t.text == u"false") e->value = Value::boolean(false);
            else if (t.text == u"nothing") e->value = Value::nothing();
            else if (t.text == u"empty") e->value = Value();
            else if (t.text == u"null") e->value = Value::null();
            else fail(kErrExpectedExpression);
            next();
            return e;
        case TokenKind::Operator:
            if (t.text == u"(") {
                next();
                ExprPtr inner = expression();
                expectOperator(u")", kErrExpectedCloseParen);
                return paren(std::move(inner));
            }
            break;
        default:
            break;
        }
        fail(kErrExpectedExpression);
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    size_t lastParen_ = SIZE_MAX;
    Program* program_ = nullptr;
    Procedure* procedure_ = nullptr;
    int depth_ = 0;
    int nesting_ = 0;
    int forDepth_ = 0;
    int doDepth_ = 0;
};

} // namespace

Program parseProgram(std::u16string_view source, bool serverPage)
{
    return Parser(tokenize(source, serverPage)).program();
}

} // namespace host
