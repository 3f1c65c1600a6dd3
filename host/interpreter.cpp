// The evaluator: the run, frames and statements.
#include "host/interpreter.h"

#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <new>

#include "host/class_instance.h"
#include "host/operators.h"

namespace host {
namespace {

// Nesting that uses more of the machine stack than the budget fails with
// "Out of stack space" (deep recursion through long bodies, builds with
// large frames). The budget is this much, or the thread's own stack less a
// margin when that is smaller.
constexpr uintptr_t kStackBudget = 3 * 1024 * 1024;
constexpr uintptr_t kStackMargin = 256 * 1024;

uintptr_t stackBudgetOfThisThread(uintptr_t here)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return kStackBudget;
    void* low = nullptr;
    size_t size = 0;
    uintptr_t budget = kStackBudget;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && low) {
        uintptr_t bottom = reinterpret_cast<uintptr_t>(low);
        uintptr_t room = here > bottom ? here - bottom : 0;
        budget = room > kStackMargin ? std::min(budget, room - kStackMargin) : 0;
    }
    pthread_attr_destroy(&attr);
    return budget;
}

} // namespace

Value* Interpreter::Frame::declare(const std::u16string& folded)
{
    Slot& slot = names[folded];
    if (slot.value) return slot.value;
    if (inlineUsed < inlineOwned.size()) {
        slot.value = &inlineOwned[inlineUsed++];
    } else {
        if (!moreOwned) moreOwned = std::make_unique<std::deque<Value>>();
        slot.value = &moreOwned->emplace_back();
    }
    return slot.value;
}

void Interpreter::Frame::release()
{
    std::vector<Value> gone;
    for (size_t i = 0; i < inlineUsed; ++i) gone.push_back(std::move(inlineOwned[i]));
    std::unique_ptr<std::deque<Value>> more = std::move(moreOwned);
    names.clear();
    forget();
    inlineUsed = 0;
    gone.clear();
    more.reset();
}

Interpreter::Interpreter(const Program& program, PageServices& services)
    : program_(program), services_(services), alive_(std::make_shared<Interpreter*>(this))
{
    errObject_ = makeErrObject(err_);
    cancel_ = services_.cancel;
    frames_.push_back(&globals_);
    registerProgram(program_);
}

Interpreter::~Interpreter()
{
    // Objects the page still holds are released here, before the services
    // go: their Class_Terminate runs while the interpreter is whole.
    try {
        globals_.release();
        runTerminations();
    } catch (...) {
        // Errors of Class_Terminate at the end of the run go nowhere.
    }
    releaseSurvivors();
    *alive_ = nullptr;
}

void Interpreter::run()
{
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    stackBase_ = here;
    stackBudget_ = stackBudgetOfThisThread(here);
    ScriptMemoryScope memory(memory_);
    declareAll(program_.globals, program_.constants);
    execBlock(program_.body);
}

void Interpreter::checkStack() const
{
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (stackBase_ && stackBase_ > here && stackBase_ - here > stackBudget_) throw scriptError(kErrOutOfStack);
}

void Interpreter::recordError(const ScriptError& e)
{
    err_.number = e.number;
    err_.description = fromUtf8(e.description);
    err_.source = e.source.empty() ? std::u16string(e.number >= 1000 && e.number < 1100
                                                        ? u"Microsoft VBScript compilation error"
                                                        : u"Microsoft VBScript runtime error")
                                   : fromUtf8(e.source);
    err_.helpFile = fromUtf8(e.helpFile);
    err_.helpContext = e.helpContext;
}

void Interpreter::declareOne(const Declaration& d)
{
    Frame& f = frame();
    if (f.names.count(d.name.folded)) return;
    Value* v = f.declare(d.name.folded);
    if (!d.isArray) return;
    std::vector<ArrayBound> bounds;
    for (int32_t upper : d.upper) bounds.push_back({0, upper});
    ScriptArray a(std::move(bounds));
    a.setFixed(!d.upper.empty());
    *v = Value::array(std::move(a));
}

void Interpreter::declareAll(const std::vector<Declaration>& names, const std::vector<const ConstStmt*>& constants)
{
    for (const Declaration& d : names) {
        try {
            declareOne(d);
        } catch (ScriptError& e) {
            // An array too large for the page fails where it is declared.
            placeError(e, d.at);
            throw;
        } catch (const std::bad_alloc&) {
            ScriptError e = scriptError(kErrOutOfMemory);
            placeError(e, d.at);
            throw e;
        }
    }
    for (const ConstStmt* c : constants) execConst(*c, true);
}

bool Interpreter::condition(const Expr& e)
{
    Value v = scalar(eval(e));
    return !v.isNull() && v.toBool();
}

Interpreter::Flow Interpreter::execBlock(const Block& block)
{
    checkStack();
    for (const StmtPtr& s : block) {
        Flow flow;
        try {
            try {
                checkCancel();
                flow = exec(*s);
                settleTerminations();
            } catch (const std::bad_alloc&) {
                throw scriptError(kErrOutOfMemory);
            }
        } catch (ScriptError& e) {
            placeError(e, s->at);
            if (!resumable(e)) throw;
            recordError(e);
            continue;
        }
        if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::exec(const Stmt& s)
{
    switch (s.kind) {
    case StmtKind::Text:
        services_.write(static_cast<const TextStmt&>(s).text);
        return Flow::Normal;
    case StmtKind::Write: {
        Value v = scalar(eval(*static_cast<const WriteStmt&>(s).value));
        if (!v.isNull()) services_.write(v.toString());
        return Flow::Normal;
    }
    case StmtKind::Assign: {
        const auto& a = static_cast<const AssignStmt&>(s);
        assign(*a.target, eval(*a.value), a.isSet);
        return Flow::Normal;
    }
    case StmtKind::Call: {
        const auto& c = static_cast<const CallStmt&>(s);
        call(*c.target, c.args, InvokeKind::Call);
        return Flow::Normal;
    }
    case StmtKind::Dim: execDim(static_cast<const DimStmt&>(s)); return Flow::Normal;
    case StmtKind::Const: execConst(static_cast<const ConstStmt&>(s), false); return Flow::Normal;
    case StmtKind::ReDim: execReDim(static_cast<const ReDimStmt&>(s)); return Flow::Normal;
    case StmtKind::Erase: execErase(static_cast<const EraseStmt&>(s)); return Flow::Normal;
    case StmtKind::If: return execIf(static_cast<const IfStmt&>(s));
    case StmtKind::For: return execFor(static_cast<const ForStmt&>(s));
    case StmtKind::ForEach: return execForEach(static_cast<const ForEachStmt&>(s));
    case StmtKind::Loop: return execLoop(static_cast<const LoopStmt&>(s));
    case StmtKind::Select: return execSelect(static_cast<const SelectStmt&>(s));
    case StmtKind::With: return execWith(static_cast<const WithStmt&>(s));
    case StmtKind::Exit:
        switch (static_cast<const ExitStmt&>(s).what) {
        case ExitKind::For: return Flow::ExitFor;
        case ExitKind::Do: return Flow::ExitDo;
        default: return Flow::ExitProcedure;
        }
    case StmtKind::OnError:
        frame().resumeNext = static_cast<const OnErrorStmt&>(s).resume;
        err_.clear();
        return Flow::Normal;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execIf(const IfStmt& s)
{
    for (size_t i = 0; i < s.conditions.size(); ++i) {
        bool taken;
        try {
            taken = condition(*s.conditions[i]);
        } catch (ScriptError& e) {
            // Resuming after a failed condition goes on with the next
            // statement, the first of its branch, as the dialect does.
            placeError(e, s.conditions[i]->at);
            if (!resumable(e)) throw;
            recordError(e);
            taken = true;
        }
        if (taken) return execBlock(s.branches[i]);
    }
    return execBlock(s.otherwise);
}

Interpreter::Flow Interpreter::execFor(const ForStmt& s)
{
    // The header runs in order: the start, which the counter takes at once,
    // the limit, the step. Resuming after an error in it goes on with the
    // next statement, the first of the body, as the dialect does: the loop
    // is entered, and what the header did not reach stays Empty.
    Value limit, step;
    double last = 0, stride = 0;
    bool entered = false;
    try {
        Value from = scalar(eval(*s.from));
        from.toDouble(); // a non-numeric start fails before the loop
        assignName(s.counter, from, false);
        limit = scalar(eval(*s.to));
        last = limit.toDouble();
        if (s.step) {
            step = scalar(eval(*s.step));
            stride = step.toDouble();
        } else {
            step = Value::integer(1);
            stride = 1;
        }
    } catch (ScriptError& e) {
        placeError(e, s.at);
        if (!resumable(e)) throw;
        recordError(e);
        entered = true;
    }
    for (;;) {
        checkCancel();
        if (!entered) {
            Value* v = lookup(s.counter).value;
            double current = v ? v->toDouble() : 0;
            if (stride >= 0 ? current > last : current < last) return Flow::Normal;
        }
        entered = false;
        Flow flow = execBlock(s.body);
        if (flow == Flow::ExitFor) return Flow::Normal;
        if (flow != Flow::Normal) return flow;
        Value* v = lookup(s.counter).value;
        Value next = binaryOperation(BinaryOp::Add, {v ? *v : Value()}, {step});
        assignName(s.counter, std::move(next), false);
    }
}

Interpreter::Flow Interpreter::execForEach(const ForEachStmt& s)
{
    Value collection;
    std::vector<Value> items;
    try {
        collection = eval(*s.collection);
        if (!collection.isArray()) {
            if (!collection.isObject() || !collection.objectRaw()) throw scriptError(kErrNotCollection);
            items = collection.objectRaw()->enumerate();
        }
    } catch (ScriptError& e) {
        // Resuming after a collection that failed, or is none, enters the
        // body once, the element left as it was, as the dialect does.
        placeError(e, s.at);
        if (!resumable(e)) throw;
        recordError(e);
        Flow flow = execBlock(s.body);
        return flow == Flow::ExitFor ? Flow::Normal : flow;
    }
    if (collection.isArray()) {
        // The array is walked in place, pinned so that ReDim and Erase of it
        // fail with error 10 meanwhile; the pin alone holds it here, so that
        // the variable's own changes go to it.
        ArrayPin pin(collection.arrayPtr());
        collection = Value();
        for (size_t i = 0; i < pin.array().size(); ++i) {
            checkCancel();
            const Value& item = pin.array().elements()[i];
            assignName(s.element, item, item.isObject());
            Flow flow = execBlock(s.body);
            if (flow == Flow::ExitFor) return Flow::Normal;
            if (flow != Flow::Normal) return flow;
        }
        return Flow::Normal;
    }
    for (Value& item : items) {
        checkCancel();
        // Elements that are objects are set, the others let.
        bool isObject = item.isObject();
        assignName(s.element, std::move(item), isObject);
        Flow flow = execBlock(s.body);
        if (flow == Flow::ExitFor) return Flow::Normal;
        if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execLoop(const LoopStmt& s)
{
    auto keepGoing = [&]() {
        bool c;
        try {
            c = condition(*s.condition);
        } catch (ScriptError& e) {
            // As with If, resuming after a failed test at the top goes on
            // with the next statement, the first of the body; a failed test
            // at the bottom leaves the loop.
            placeError(e, s.condition->at);
            if (!resumable(e)) throw;
            recordError(e);
            return !s.testAtEnd;
        }
        return s.until ? !c : c;
    };
    for (;;) {
        checkCancel();
        if (s.condition && !s.testAtEnd && !keepGoing()) return Flow::Normal;
        Flow flow = execBlock(s.body);
        if (flow == Flow::ExitDo && s.isDo) return Flow::Normal;
        if (flow != Flow::Normal) return flow;
        if (s.condition && s.testAtEnd && !keepGoing()) return Flow::Normal;
    }
}

Interpreter::Flow Interpreter::execSelect(const SelectStmt& s)
{
    Value subject = scalar(eval(*s.subject));
    bool subjectLiteral = s.subject->kind == ExprKind::Literal;
    for (const CaseClause& clause : s.cases) {
        bool match = clause.values.empty();
        for (const ExprPtr& candidate : clause.values) {
            Value v = scalar(eval(*candidate));
            Value equal = binaryOperation(BinaryOp::Equal, {subject, subjectLiteral},
                                          {v, candidate->kind == ExprKind::Literal});
            if (equal.type() == VarType::Boolean && equal.intRaw()) {
                match = true;
                break;
            }
        }
        if (match) return execBlock(clause.body);
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execWith(const WithStmt& s)
{
    Value object = eval(*s.object);
    if (!object.isObject()) throw scriptError(kErrObjectRequired);
    Frame& f = frame();
    f.with.push_back(std::move(object));
    struct Pop {
        Frame& f;
        ~Pop() { f.with.pop_back(); }
    } pop{f};
    return execBlock(s.body);
}

void Interpreter::execDim(const DimStmt& s)
{
    // Declared when the scope began; what Execute runs declares as it goes.
    for (const Declaration& d : s.names) declareOne(d);
}

void Interpreter::execConst(const ConstStmt& s, bool hoisting)
{
    for (const ConstStmt::Item& item : s.items) {
        Frame& f = frame();
        auto it = f.names.find(item.name.folded);
        if (it != f.names.end() && it->second.constant) continue;
        Value v;
        try {
            v = scalar(eval(*item.value));
        } catch (ScriptError&) {
            // A constant made of what is not known yet is made where it stands.
            if (hoisting) continue;
            throw;
        }
        Value* slot = f.declare(item.name.folded);
        *slot = std::move(v);
        f.names[item.name.folded].constant = true;
        if (!hoisting) f.forget(); // names resolved before now took it for a variable
    }
}

void Interpreter::execReDim(const ReDimStmt& s)
{
    for (const ReDimStmt::Item& item : s.items) {
        std::vector<ArrayBound> bounds;
        for (const ExprPtr& e : item.upper) bounds.push_back({0, scalar(eval(*e)).toLong()});
        // ReDim declares a name that nothing declared yet, unless Option
        // Explicit wants every name declared first.
        Slot slot = findSlot(item.name.folded);
        if (slot.constant) throw scriptError(kErrIllegalAssignment, toUtf8(item.name.text));
        if (!slot.value && program_.optionExplicit) throw scriptError(kErrUndefinedVariable, toUtf8(item.name.text));
        Value* v = slot.value ? slot.value : frame().declare(item.name.folded);
        if (v->isArray()) {
            v->mutableArray().redim(std::move(bounds), s.preserve);
        } else {
            Value fresh = Value::array(ScriptArray(std::move(bounds)));
            Value old = std::move(*v);
            *v = std::move(fresh);
        }
    }
}

void Interpreter::execErase(const EraseStmt& s)
{
    for (const Name& name : s.names) {
        Value* v = findVariable(name.folded);
        if (!v || !v->isArray()) throw scriptError(kErrTypeMismatch, toUtf8(name.text));
        // The elements go after the array is changed, as they may run Class_Terminate.
        ScriptArray& a = v->mutableArray();
        std::vector<Value> gone;
        if (a.locked()) throw scriptError(kErrArrayLocked);
        gone.swap(a.elements());
        a.elements().resize(a.fixed() ? gone.size() : 0);
        a.erase();
    }
}

} // namespace host
