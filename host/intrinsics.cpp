// The functions that belong to the engine rather than to the built-in
// library: Eval, Execute, ExecuteGlobal and GetRef (they reach the running
// script), CreateObject, and the array functions Array, UBound and LBound,
// with VarType.
#include "host/class_instance.h"
#include "host/interpreter.h"

#include "host/parser.h"

namespace host {
namespace {

// GetRef's result: calling it (its default member) calls the procedure.
class ProcedureRef : public ScriptObject {
public:
    ProcedureRef(const Procedure& proc, std::weak_ptr<Interpreter*> alive) : proc_(proc), alive_(std::move(alive)) {}
    std::u16string typeName() const override { return u"Object"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::shared_ptr<Interpreter*> alive = alive_.lock();
        if (!name.empty() || kind == InvokeKind::Put || kind == InvokeKind::PutRef || !alive || !*alive)
            throw scriptError(kErrNoSuchMember, toUtf8(name));
        return (*alive)->callProcedure(proc_, args, nullptr);
    }

private:
    const Procedure& proc_;
    std::weak_ptr<Interpreter*> alive_;
};

void expectCount(const std::vector<ExprPtr>& args, size_t least, size_t most, const Name& name)
{
    if (args.size() < least || args.size() > most) throw scriptError(kErrWrongArgumentCount, toUtf8(name.text));
    for (const ExprPtr& a : args)
        if (!a) throw scriptError(kErrArgumentNotOptional, toUtf8(name.text));
}

// An error of code that Eval or Execute read is placed where they were
// called: rethrown without its place (a timeout as it is).
[[noreturn]] void rethrowUnplaced(ScriptError& e)
{
    if (!dynamic_cast<ScriptTimedOut*>(&e)) {
        e.line = 0;
        e.column = 0;
    }
    throw;
}

} // namespace

bool Interpreter::isIntrinsic(const std::u16string& folded) const
{
    static const std::u16string_view kNames[] = {u"eval",  u"execute", u"executeglobal", u"getref", u"createobject",
                                                  u"array", u"ubound",  u"lbound",        u"vartype"};
    for (std::u16string_view n : kNames)
        if (folded == n) return true;
    return false;
}

Value Interpreter::callIntrinsic(const std::u16string& folded, const std::vector<ExprPtr>& args, const Name& name)
{
    if (folded == u"array") {
        std::vector<Value> items;
        items.reserve(args.size());
        for (const ExprPtr& a : args) {
            if (!a) throw scriptError(kErrArgumentNotOptional, toUtf8(name.text));
            Value v = eval(*a);
            if (v.isArray() && v.arrayRaw().fixed()) v = Value::array(v.arrayRaw().copy());
            items.push_back(std::move(v));
        }
        return Value::arrayOf(std::move(items));
    }
    if (folded == u"ubound" || folded == u"lbound") {
        expectCount(args, 1, 2, name);
        Value a = eval(*args[0]);
        if (!a.isArray()) throw scriptError(kErrTypeMismatch, toUtf8(name.text));
        int32_t dim = args.size() > 1 ? scalar(eval(*args[1])).toLong() : 1;
        if (dim < 1) throw scriptError(kErrSubscriptOutOfRange);
        const ScriptArray& array = a.arrayRaw();
        return Value::longValue(folded == u"ubound" ? array.ubound(size_t(dim) - 1) : array.lbound(size_t(dim) - 1));
    }
    if (folded == u"vartype") {
        expectCount(args, 1, 1, name);
        Value v = eval(*args[0]);
        if (v.isObject() && v.objectRaw()) {
            // An object with a default property answers with that value's type.
            std::vector<Argument> none;
            try {
                Value inner = v.objectRaw()->invoke(u"", InvokeKind::Get, none);
                if (!inner.isObject()) return Value::integer(int16_t(varTypeCode(inner)));
            } catch (const ScriptError&) {
                // No default property, or one that needs arguments: an object.
            }
        }
        return Value::integer(int16_t(varTypeCode(v)));
    }
    if (folded == u"createobject") {
        expectCount(args, 1, 2, name);
        return Value::object(services_.createObject(scalar(eval(*args[0])).toString()));
    }
    if (folded == u"getref") {
        expectCount(args, 1, 1, name);
        std::u16string wanted = foldCase(scalar(eval(*args[0])).toString());
        auto proc = procedures_.find(wanted);
        if (proc == procedures_.end()) throw scriptError(kErrInvalidCall);
        return Value::object(std::make_shared<ProcedureRef>(*proc->second, alive_));
    }
    if (folded == u"eval") {
        expectCount(args, 1, 1, name);
        return evalText(scalar(eval(*args[0])).toString());
    }
    // Execute and ExecuteGlobal.
    expectCount(args, 1, 1, name);
    executeText(scalar(eval(*args[0])).toString(), folded == u"executeglobal");
    return Value();
}

Value Interpreter::evalText(const std::u16string& text)
{
    ExprPtr e;
    try {
        e = parseExpression(text);
    } catch (ScriptError& error) {
        rethrowUnplaced(error);
    }
    // The expression's names go with it: what the frame resolved them to too.
    struct Forget {
        Interpreter& in;
        Frame& f;
        ~Forget() { f.forget(); }
    } forget{*this, frame()};
    try {
        return eval(*e);
    } catch (ScriptError& error) {
        rethrowUnplaced(error);
    }
}

void Interpreter::executeText(const std::u16string& text, bool global)
{
    auto program = std::make_unique<Program>();
    try {
        *program = parseProgram(text, false);
    } catch (ScriptError& error) {
        rethrowUnplaced(error);
    }
    const Program& code = *program;
    executed_.push_back(std::move(program));
    frame().forget(); // the code may declare names that hide others
    if (!global && &frame() != &globals_) {
        // Inside a procedure, Execute's procedures belong to that call.
        Frame& f = frame();
        if (!f.executedProcedures) f.executedProcedures = std::make_unique<std::unordered_map<std::u16string, const Procedure*>>();
        for (const auto& proc : code.procedures) (*f.executedProcedures)[proc->name.folded] = proc.get();
        for (const auto& cls : code.classes) classes_[cls->name.folded] = std::make_unique<ClassInfo>(*cls);
    } else {
        registerProgram(code);
    }
    // ExecuteGlobal runs at script level, with an error handling of its own.
    bool pushed = global && &frame() != &globals_;
    bool resume = globals_.resumeNext;
    if (pushed) frames_.push_back(&globals_);
    struct Restore {
        Interpreter& in;
        bool pushed, resume;
        ~Restore()
        {
            if (pushed) {
                in.frames_.pop_back();
                in.globals_.resumeNext = resume;
            }
        }
    } restore{*this, pushed, resume};
    if (pushed) globals_.resumeNext = false;
    try {
        declareAll(code.globals, code.constants);
        execBlock(code.body);
    } catch (ScriptError& error) {
        rethrowUnplaced(error);
    }
}

} // namespace host
