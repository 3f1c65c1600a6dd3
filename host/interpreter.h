/*
 * The evaluator: walks a Program's tree. Variables live in frames (the
 * page's globals and one frame per procedure call), found by folded name; a
 * by-reference parameter is the caller's variable (or array element)
 * itself. Inside a class's member, names resolve to, in order: a local, a
 * field or member of Me, a global. Then: a procedure, a constant (vbCrLf
 * ...), Err or one of the page's objects (PageServices::objects), a
 * function of the engine (Eval, Array, UBound ...) or a built-in.
 *
 * An error ends the statement that raised it. With On Error Resume Next in
 * the current procedure, Err takes it and the next statement runs; otherwise
 * it leaves the procedure, and the run, with the place where it happened.
 * A timeout (ScriptTimedOut) and Response.End (PageEnded) pass every
 * handler.
 *
 * The statements are in interpreter.cpp, expressions and assignment in
 * evaluate.cpp, calls and procedures in calls.cpp, classes in
 * class_instance.cpp, the engine's own functions in intrinsics.cpp.
 */
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/ast.h"
#include "host/builtins.h"
#include "host/err_object.h"
#include "host/page_services.h"
#include "host/script_error.h"
#include "host/script_memory.h"

namespace host {

class ClassInstance;
struct ClassInfo;

// An array kept from being resized or released while something points
// into it (a For Each, an element passed by reference).
class ArrayPin {
public:
    explicit ArrayPin(std::shared_ptr<ScriptArray> array) : array_(std::move(array)) { array_->lock(); }
    ~ArrayPin()
    {
        if (array_) array_->unlock();
    }
    ArrayPin(ArrayPin&& other) noexcept = default;
    ArrayPin& operator=(ArrayPin&&) = delete;
    ArrayPin(const ArrayPin&) = delete;
    ScriptArray& array() { return *array_; }

private:
    std::shared_ptr<ScriptArray> array_;
};

class Interpreter {
public:
    Interpreter(const Program& program, PageServices& services);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs the page's statements; throws the ScriptError that ended the run.
    void run();

    // For class instances and procedure references: a call of proc with
    // arguments (by reference where an argument carries its variable), Me
    // being me (null outside a class).
    Value callProcedure(const Procedure& proc, std::vector<Argument>& args, ClassInstance* me);
    // A member of a class instance, as ScriptObject::invoke has it; private
    // members are reachable from inside the instance's own members.
    Value invokeMember(ClassInstance& instance, const std::u16string& name, InvokeKind kind,
                       std::vector<Argument>& args);
    // Class_Terminate of an instance whose last reference went.
    void terminate(ClassInstance& instance);

private:
    enum class Flow { Normal, ExitFor, ExitDo, ExitProcedure };
    struct Slot {
        Value* value = nullptr;
        bool constant = false;
    };
    struct Frame {
        std::unordered_map<std::u16string, Slot> names; // folded name -> variable
        // The frame's own variables: the first few inline, the rest in a
        // deque (neither moves a variable once made).
        std::array<Value, 6> inlineOwned;
        size_t inlineUsed = 0;
        std::unique_ptr<std::deque<Value>> moreOwned;
        const Procedure* procedure = nullptr;
        std::shared_ptr<ScriptObject> me;               // a ClassInstance, inside its members
        ClassInstance* meInstance = nullptr;
        bool resumeNext = false;
        std::vector<Value> with;                        // the With blocks' objects, innermost last
        // Procedures that Execute defined while this procedure ran: called
        // from here alone, they see the page's scope, not this one's.
        std::unique_ptr<std::unordered_map<std::u16string, const Procedure*>> executedProcedures;
        // What each name of the tree found in this frame resolved to (a
        // local, a field of Me, a global), so that a loop resolves its names
        // once. Variables never move or go while their frame lives; Execute
        // and Eval, which could change or reuse a name, empty it.
        std::unordered_map<const Name*, Slot> resolved;
        // In front of it, a small table by the name's address: a loop's few
        // names are found without hashing.
        struct Recent {
            const Name* name = nullptr;
            Slot slot;
        };
        std::array<Recent, 16> recent{};
        void forget()
        {
            resolved.clear();
            recent.fill({});
        }
        Value* declare(const std::u16string& folded);
        // Empties the frame's variables (what they held is freed after).
        void release();
    };
    // Procedure calls deeper than this fail with "Out of stack space".
    static constexpr size_t kMaxCallDepth = 1000;
    class FrameGuard {
    public:
        FrameGuard(Interpreter& in, Frame& f) : in_(in)
        {
            if (in.frames_.size() >= kMaxCallDepth) throw scriptError(kErrOutOfStack);
            in.checkStack();
            in.frames_.push_back(&f);
        }
        ~FrameGuard() { in_.frames_.pop_back(); }
        FrameGuard(const FrameGuard&) = delete;
        FrameGuard& operator=(const FrameGuard&) = delete;

    private:
        Interpreter& in_;
    };

    Frame& frame() { return *frames_.back(); }

    // ---- statements (interpreter.cpp)
    Flow execBlock(const Block& block);
    Flow exec(const Stmt& s);
    Flow execIf(const IfStmt& s);
    Flow execFor(const ForStmt& s);
    Flow execForEach(const ForEachStmt& s);
    Flow execLoop(const LoopStmt& s);
    Flow execSelect(const SelectStmt& s);
    Flow execWith(const WithStmt& s);
    void execDim(const DimStmt& s);
    void execConst(const ConstStmt& s, bool hoisting);
    void execReDim(const ReDimStmt& s);
    void execErase(const EraseStmt& s);
    // Declares a scope's Dim'd names and constants at its start.
    void declareAll(const std::vector<Declaration>& names, const std::vector<const ConstStmt*>& constants);
    void declareOne(const Declaration& d);
    bool condition(const Expr& e);

    // ---- expressions and assignment (evaluate.cpp)
    Value eval(const Expr& e);
    Value evalName(const Expr& e);
    Value evalBinary(const Expr& e);
    // An operand of an operator: an object gives its default value.
    Value scalar(Value v);
    void assign(const Expr& target, Value value, bool isSet);
    void assignName(const Name& name, Value value, bool isSet);
    void assignIndexed(const Expr& target, Value value, bool isSet);
    // The variable a name is: a local, a field of Me, a global; null when none.
    Slot findSlot(const std::u16string& folded);
    // findSlot for a name of the tree, through the frame's resolved names.
    Slot lookup(const Name& name);
    Value* findVariable(const std::u16string& folded);
    // As findVariable, declaring it in the current frame when the name is
    // free and Option Explicit is off.
    Value* variableFor(const Name& name);
    // The storage an argument names, for passing by reference (a variable,
    // or an array element, which pins its array); null for a value.
    Value* referenceOf(const Expr& e, std::vector<ArrayPin>& pins);
    // The storage an array element expression stands for (a(1), a(1)(2)),
    // so that it can be assigned; null when it is no element of an array.
    Value* elementOf(const Expr& e, std::vector<ArrayPin>* pins);
    // Stores into a variable or element: an array is copied when fixed (only
    // its Dim'd variable holds it so), the old value freed after the store.
    static void store(Value& slot, Value value);
    Value withObject(const Expr& e);
    std::shared_ptr<ScriptObject> objectOf(const Expr& e);
    std::vector<int32_t> indexes(const std::vector<ExprPtr>& args);

    // ---- calls (calls.cpp)
    // A call of target with args: an expression's (Get) or a statement's (Call).
    Value call(const Expr& target, const std::vector<ExprPtr>& args, InvokeKind kind);
    // explicitCall: written as a call (f(...), or a call statement), not a bare name.
    Value callName(const Expr& target, const std::vector<ExprPtr>& args, InvokeKind kind, bool explicitCall);
    // v(args): an array's element or an object's default member.
    Value index(const Value& v, const std::vector<ExprPtr>& args, InvokeKind kind, const Name* name);
    // The same with arguments already evaluated (a class's field).
    Value indexArguments(const Value& v, std::vector<Argument>& args, InvokeKind kind);
    std::vector<Argument> objectArguments(const std::vector<ExprPtr>& args, std::vector<ArrayPin>& pins);
    // A built-in's arguments: objects give their default value unless the
    // function looks at objects themselves (keepObjects).
    std::vector<Value> valueArguments(const std::vector<ExprPtr>& args, bool keepObjects);
    Value callScriptProcedure(const Procedure& proc, const std::vector<ExprPtr>& args, ClassInstance* me);
    bool isKnownName(const std::u16string& folded) const;
    bool pageObject(const std::u16string& folded, Value& out) const;
    void registerProgram(const Program& program);

    // ---- classes (class_instance.cpp)
    Value newInstance(const Expr& e);
    // Runs Class_Terminate of the instances released since the last call.
    void runTerminations();
    void settleTerminations()
    {
        if (!pendingTerminate_.empty()) runTerminations();
    }
    // At the end of the run: frees the instances still alive (cycles).
    void releaseSurvivors();

    // ---- the engine's functions (intrinsics.cpp)
    bool isIntrinsic(const std::u16string& folded) const;
    Value callIntrinsic(const std::u16string& folded, const std::vector<ExprPtr>& args, const Name& name);
    Value evalText(const std::u16string& text);
    void executeText(const std::u16string& text, bool global);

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
        return frames_.back()->resumeNext && !dynamic_cast<const ScriptTimedOut*>(&e);
    }

    const Program& program_;
    PageServices& services_;
    ErrState err_;
    RandomState random_;
    Frame globals_;
    std::vector<Frame*> frames_;
    uintptr_t stackBase_ = 0;
    uintptr_t stackBudget_ = 0;
    const std::atomic<bool>* cancel_ = nullptr;
    ScriptMemoryBudget memory_;
    std::shared_ptr<ScriptObject> errObject_;
    std::unordered_map<std::u16string, const Procedure*> procedures_;
    std::unordered_map<std::u16string, std::unique_ptr<ClassInfo>> classes_;
    // Programs that Execute and ExecuteGlobal ran: their procedures stay.
    std::vector<std::unique_ptr<Program>> executed_;
    // Tells instances whether the interpreter that made them is still there.
    std::shared_ptr<Interpreter*> alive_;
    std::vector<ClassInstance*> pendingTerminate_; // released, Class_Terminate still to run
    std::unordered_set<ClassInstance*> live_;
    friend class ClassInstance;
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
