/*
 * The evaluator: walks a Program's tree. Variables live in frames (the
 * page's globals and one frame per procedure call), found by folded name; a
 * by-reference parameter is the caller's variable itself. Names resolve to,
 * in order: a variable, a procedure, a constant (vbCrLf ...), Err or one of
 * the page's objects (PageServices::objects), a built-in function.
 *
 * An error ends the statement that raised it. With On Error Resume Next in
 * the current procedure, Err takes it and the next statement runs; otherwise
 * it leaves the procedure, and the run, with the place where it happened.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/ast.h"
#include "host/builtins.h"
#include "host/err_object.h"
#include "host/page_services.h"
#include "host/script_error.h"

namespace host {

class Interpreter {
public:
    Interpreter(const Program& program, PageServices& services);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs the page's statements; throws the ScriptError that ended the run.
    void run();

private:
    enum class Flow { Normal, ExitFor, ExitDo, ExitSub, ExitFunction };
    struct Frame {
        std::unordered_map<std::u16string, Value*> names; // folded name -> variable
        std::vector<std::unique_ptr<Value>> owned;
        const Procedure* procedure = nullptr;
        bool resumeNext = false;
        Value* declare(const std::u16string& folded);
    };
    class FrameGuard;

    Frame& frame() { return *frames_.back(); }
    Flow execBlock(const Block& block);
    Flow exec(const Stmt& s);
    Flow execFor(const Stmt& s);
    Flow execDo(const Stmt& s);
    Flow execSelect(const Stmt& s);
    void assign(const Expr& target, Value value, bool isSet);

    Value eval(const Expr& e);
    Value evalName(const Expr& e);
    // A call of target with args: an expression's call (Get) or a statement's (Call).
    Value call(const Expr& target, const std::vector<ExprPtr>& args, InvokeKind kind);
    Value callProcedure(const Procedure& proc, const std::vector<ExprPtr>& args);
    std::vector<Argument> objectArguments(const std::vector<ExprPtr>& args);
    std::shared_ptr<ScriptObject> objectOf(const Expr& e);

    Value* findVariable(const std::u16string& folded);
    // The variable an argument names, for passing by reference; null when the
    // argument is an expression.
    Value* variableOf(const Expr& e);
    bool isKnownName(const std::u16string& folded) const;
    bool pageObject(const std::u16string& folded, Value& out) const;

    void recordError(const ScriptError& e);
    // Throws "Out of stack space" when the run has used its stack budget.
    void checkStack() const;
    // Throws ScriptTimedOut once the page's cancel flag is up.
    void checkCancel() const
    {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) throw ScriptTimedOut();
    }
    // Whether On Error Resume Next may take e (a timeout it may not).
    bool resumable(const ScriptError& e) const
    {
        return resumeNextOn() && !dynamic_cast<const ScriptTimedOut*>(&e);
    }
    bool resumeNextOn() const { return frames_.back()->resumeNext; }

    const Program& program_;
    PageServices& services_;
    ErrState err_;
    RandomState random_;
    Frame globals_;
    std::vector<Frame*> frames_;
    uintptr_t stackBase_ = 0;
    const std::atomic<bool>* cancel_ = nullptr;
    std::shared_ptr<ScriptObject> errObject_;
};

// Fills in the place of an error that has none yet.
inline void placeError(ScriptError& e, const Place& at)
{
    if (!e.placed()) {
        e.line = at.line;
        e.column = at.column;
    }
}

} // namespace host
