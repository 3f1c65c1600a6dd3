// The evaluator.
#include "host/interpreter.h"

#include <cstdint>
#include <new>

#include "host/operators.h"

namespace host {
namespace {

// Procedure calls deeper than this fail with "Out of stack space", and so
// does any nesting that uses more of the machine stack than the budget
// (deep recursion through long bodies, builds with large frames).
constexpr size_t kMaxCallDepth = 1000;
constexpr uintptr_t kStackBudget = 3 * 1024 * 1024;

bool isLiteral(const Expr& e) { return e.kind == ExprKind::Literal; }

bool condition(const Value& v) { return !v.isNull() && v.toBool(); }

} // namespace

class Interpreter::FrameGuard {
public:
    FrameGuard(Interpreter& in, Frame& f) : in_(in)
    {
        if (in.frames_.size() >= kMaxCallDepth) throw scriptError(kErrOutOfStack);
        in.checkStack();
        in.frames_.push_back(&f);
    }
    ~FrameGuard() { in_.frames_.pop_back(); }

private:
    Interpreter& in_;
};

Value* Interpreter::Frame::declare(const std::u16string& folded)
{
    auto it = names.find(folded);
    if (it != names.end()) return it->second;
    owned.push_back(std::make_unique<Value>());
    Value* v = owned.back().get();
    names[folded] = v;
    return v;
}

Interpreter::Interpreter(const Program& program, PageServices& services) : program_(program), services_(services)
{
    errObject_ = makeErrObject(err_);
    cancel_ = services_.cancel;
    frames_.push_back(&globals_);
}

Interpreter::~Interpreter()
{
    // Objects the page still holds are released here, before the services go.
    globals_.owned.clear();
}

void Interpreter::run()
{
    stackBase_ = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    execBlock(program_.body);
}

void Interpreter::checkStack() const
{
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (stackBase_ && stackBase_ > here && stackBase_ - here > kStackBudget) throw scriptError(kErrOutOfStack);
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

Interpreter::Flow Interpreter::execBlock(const Block& block)
{
    checkStack();
    for (const StmtPtr& s : block) {
        Flow flow;
        try {
            try {
                checkCancel();
                flow = exec(*s);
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
        services_.write(s.text);
        return Flow::Normal;
    case StmtKind::Write: {
        Value v = eval(*s.expr);
        if (!v.isNull()) services_.write(v.toString());
        return Flow::Normal;
    }
    case StmtKind::Assign:
        assign(*s.target, eval(*s.expr), s.isSet);
        return Flow::Normal;
    case StmtKind::Call:
        call(*s.target, s.args, InvokeKind::Call);
        return Flow::Normal;
    case StmtKind::Dim:
        for (const std::u16string& name : s.names) frame().declare(foldCase(name));
        return Flow::Normal;
    case StmtKind::If:
        for (size_t i = 0; i < s.conditions.size(); ++i) {
            bool taken;
            try {
                taken = condition(eval(*s.conditions[i]));
            } catch (ScriptError& e) {
                // Resuming after a failed condition goes on with the next
                // statement, the first of its branch, as the dialect does.
                placeError(e, s.conditions[i]->at);
                if (!resumable(e)) throw;
                recordError(e);
                taken = true;
            }
            if (taken) return execBlock(s.blocks[i]);
        }
        return execBlock(s.elseBlock);
    case StmtKind::For: return execFor(s);
    case StmtKind::Do: return execDo(s);
    case StmtKind::Select: return execSelect(s);
    case StmtKind::Exit:
        if (s.text == u"for") return Flow::ExitFor;
        if (s.text == u"do") return Flow::ExitDo;
        if (s.text == u"sub") return Flow::ExitSub;
        return Flow::ExitFunction;
    case StmtKind::OnError:
        frame().resumeNext = s.resume;
        err_.clear();
        return Flow::Normal;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execFor(const Stmt& s)
{
    Value from = eval(*s.expr);
    Value limit = eval(*s.limit);
    Value step = s.step ? eval(*s.step) : Value::integer(1);
    double last = limit.toDouble();
    double stride = step.toDouble();
    from.toDouble(); // a non-numeric start fails before the loop
    Expr counter;
    counter.kind = ExprKind::Name;
    counter.name = s.text;
    counter.at = s.at;
    assign(counter, from, false);
    for (;;) {
        Value* v = findVariable(foldCase(s.text));
        double current = v->toDouble();
        if (stride >= 0 ? current > last : current < last) return Flow::Normal;
        Flow flow = execBlock(s.blocks[0]);
        if (flow == Flow::ExitFor) return Flow::Normal;
        if (flow != Flow::Normal) return flow;
        v = findVariable(foldCase(s.text));
        *v = binaryOperation(u"+", {*v}, {step});
    }
}

Interpreter::Flow Interpreter::execDo(const Stmt& s)
{
    auto keepGoing = [&]() {
        bool c = condition(eval(*s.expr));
        return s.untilLoop ? !c : c;
    };
    for (;;) {
        if (s.expr && !s.testAtEnd && !keepGoing()) return Flow::Normal;
        Flow flow = execBlock(s.blocks[0]);
        if (flow == Flow::ExitDo) return Flow::Normal;
        if (flow != Flow::Normal) return flow;
        if (s.expr && s.testAtEnd && !keepGoing()) return Flow::Normal;
    }
}

Interpreter::Flow Interpreter::execSelect(const Stmt& s)
{
    Value subject = eval(*s.expr);
    bool subjectLiteral = isLiteral(*s.expr);
    for (const CaseClause& clause : s.cases) {
        bool match = clause.values.empty();
        for (const ExprPtr& candidate : clause.values) {
            Value v = eval(*candidate);
            Value equal = binaryOperation(u"=", {subject, subjectLiteral}, {v, isLiteral(*candidate)});
            if (equal.type() == VarType::Boolean && equal.intRaw()) {
                match = true;
                break;
            }
        }
        if (match) return execBlock(clause.body);
    }
    return Flow::Normal;
}

void Interpreter::assign(const Expr& target, Value value, bool isSet)
{
    if (isSet) {
        if (!value.isObject()) throw scriptError(kErrObjectRequired);
    } else if (value.isObject()) {
        // Without Set an object gives its default value.
        if (!value.objectRaw()) throw scriptError(kErrObjectNotSet);
        std::vector<Argument> none;
        value = value.objectRaw()->invoke(u"", InvokeKind::Get, none);
    }
    switch (target.kind) {
    case ExprKind::Name: {
        std::u16string folded = foldCase(target.name);
        Value* v = findVariable(folded);
        if (!v) {
            if (isKnownName(folded)) throw scriptError(kErrIllegalAssignment, toUtf8(target.name));
            if (program_.optionExplicit) throw scriptError(kErrUndefinedVariable, toUtf8(target.name));
            v = frame().declare(folded);
        }
        *v = std::move(value);
        return;
    }
    case ExprKind::Member:
    case ExprKind::Call: {
        // obj.member = v, or obj.member(args) = v: a property put with the
        // value as its last argument.
        bool indexed = target.kind == ExprKind::Call;
        if (indexed && target.left->kind != ExprKind::Member) break;
        const Expr& member = indexed ? *target.left : target;
        std::shared_ptr<ScriptObject> object = objectOf(*member.left);
        std::vector<Argument> args = indexed ? objectArguments(target.args) : std::vector<Argument>();
        args.push_back({std::move(value), nullptr});
        try {
            object->invoke(member.name, InvokeKind::Put, args);
        } catch (ScriptError& e) {
            placeError(e, member.at);
            throw;
        }
        return;
    }
    default:
        break;
    }
    throw scriptError(kErrIllegalAssignment);
}

Value* Interpreter::findVariable(const std::u16string& folded)
{
    Frame& f = frame();
    auto it = f.names.find(folded);
    if (it != f.names.end()) return it->second;
    if (&f != &globals_) {
        it = globals_.names.find(folded);
        if (it != globals_.names.end()) return it->second;
    }
    return nullptr;
}

bool Interpreter::isKnownName(const std::u16string& folded) const
{
    Value ignored;
    return program_.procedures.count(folded) || builtinConstant(folded, ignored) || isBuiltinFunction(folded) ||
           pageObject(folded, ignored) || folded == u"createobject";
}

bool Interpreter::pageObject(const std::u16string& folded, Value& out) const
{
    if (folded == u"err") {
        out = Value::object(errObject_);
        return true;
    }
    for (const auto& [name, object] : services_.objects) {
        if (name == folded) {
            out = Value::object(object);
            return true;
        }
    }
    return false;
}

Value* Interpreter::variableOf(const Expr& e)
{
    if (e.kind != ExprKind::Name) return nullptr;
    std::u16string folded = foldCase(e.name);
    if (Value* v = findVariable(folded)) return v;
    // An unknown name passed as an argument becomes a variable, as assignment
    // would make it.
    if (isKnownName(folded) || program_.optionExplicit) return nullptr;
    return frame().declare(folded);
}

Value Interpreter::eval(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Literal: return e.value;
    case ExprKind::Name: return evalName(e);
    case ExprKind::Paren: return eval(*e.left);
    case ExprKind::Member: return call(e, {}, InvokeKind::Get);
    case ExprKind::Call: return call(*e.left, e.args, InvokeKind::Get);
    case ExprKind::Unary: return unaryOperation(e.op, eval(*e.left));
    case ExprKind::Binary: {
        Value left = eval(*e.left);
        Value right = eval(*e.right);
        try {
            return binaryOperation(e.op, {left, isLiteral(*e.left)}, {right, isLiteral(*e.right)});
        } catch (ScriptError& error) {
            placeError(error, e.at);
            throw;
        }
    }
    }
    return Value();
}

Value Interpreter::evalName(const Expr& e)
{
    std::u16string folded = foldCase(e.name);
    if (Value* v = findVariable(folded)) return *v;
    static const std::vector<ExprPtr> kNoArgs;
    if (program_.procedures.count(folded)) return call(e, kNoArgs, InvokeKind::Get);
    Value out;
    if (builtinConstant(folded, out) || pageObject(folded, out)) return out;
    if (isBuiltinFunction(folded)) return call(e, kNoArgs, InvokeKind::Get);
    if (program_.optionExplicit) {
        ScriptError error = scriptError(kErrUndefinedVariable, toUtf8(e.name));
        placeError(error, e.at);
        throw error;
    }
    return Value();
}

std::shared_ptr<ScriptObject> Interpreter::objectOf(const Expr& e)
{
    Value v = eval(e);
    if (!v.isObject() || !v.objectRaw()) {
        ScriptError error = scriptError(kErrObjectRequired, e.kind == ExprKind::Name ? toUtf8(e.name) : "");
        placeError(error, e.at);
        throw error;
    }
    return v.objectRaw();
}

std::vector<Argument> Interpreter::objectArguments(const std::vector<ExprPtr>& args)
{
    std::vector<Argument> out;
    out.reserve(args.size());
    for (const ExprPtr& a : args) {
        Argument arg;
        arg.variable = variableOf(*a);
        arg.value = arg.variable ? *arg.variable : eval(*a);
        out.push_back(std::move(arg));
    }
    return out;
}

Value Interpreter::call(const Expr& target, const std::vector<ExprPtr>& args, InvokeKind kind)
{
    try {
        if (target.kind == ExprKind::Member) {
            std::shared_ptr<ScriptObject> object = objectOf(*target.left);
            std::vector<Argument> arguments = objectArguments(args);
            return object->invoke(target.name, kind, arguments);
        }
        if (target.kind != ExprKind::Name) throw scriptError(kErrTypeMismatch);
        std::u16string folded = foldCase(target.name);
        auto proc = program_.procedures.find(folded);
        if (proc != program_.procedures.end()) return callProcedure(*proc->second, args);
        if (Value* v = findVariable(folded)) {
            if (args.empty() && kind == InvokeKind::Get) return *v;
            if (v->isObject() && v->objectRaw()) {
                std::vector<Argument> arguments = objectArguments(args);
                return v->objectRaw()->invoke(u"", kind, arguments);
            }
            throw scriptError(kErrTypeMismatch, toUtf8(target.name));
        }
        if (folded == u"createobject") {
            if (args.size() != 1) throw scriptError(kErrWrongArgumentCount, toUtf8(target.name));
            return Value::object(services_.createObject(eval(*args[0]).toString()));
        }
        if (isBuiltinFunction(folded)) {
            std::vector<Value> values;
            values.reserve(args.size());
            for (const ExprPtr& a : args) values.push_back(eval(*a));
            return callBuiltin(folded, values, random_);
        }
        Value object;
        if (pageObject(folded, object)) {
            std::vector<Argument> arguments = objectArguments(args);
            return object.objectRaw()->invoke(u"", kind, arguments);
        }
        Value constant;
        if (builtinConstant(folded, constant) && args.empty()) return constant;
        if (program_.optionExplicit && args.empty()) throw scriptError(kErrUndefinedVariable, toUtf8(target.name));
        throw scriptError(kErrTypeMismatch, toUtf8(target.name));
    } catch (ScriptError& e) {
        placeError(e, target.at);
        throw;
    }
}

Value Interpreter::callProcedure(const Procedure& proc, const std::vector<ExprPtr>& args)
{
    if (args.size() != proc.params.size()) throw scriptError(kErrWrongArgumentCount, toUtf8(proc.name));
    Frame callee;
    callee.procedure = &proc;
    for (size_t i = 0; i < args.size(); ++i) {
        std::u16string folded = foldCase(proc.params[i].name);
        Value* ref = proc.params[i].byRef ? variableOf(*args[i]) : nullptr;
        if (ref) {
            callee.names[folded] = ref;
        } else {
            Value v = eval(*args[i]);
            *callee.declare(folded) = std::move(v);
        }
    }
    Value* result = proc.isFunction ? callee.declare(foldCase(proc.name)) : nullptr;
    FrameGuard guard(*this, callee);
    execBlock(proc.body);
    return result ? *result : Value();
}

} // namespace host
