// The evaluator: calls of procedures, objects, arrays and built-ins.
#include "host/interpreter.h"

#include "host/class_instance.h"

namespace host {
namespace {

// What an argument left out (f(1, , 3)) is, as automation passes it.
constexpr int32_t kMissingArgument = int32_t(0x80020004); // DISP_E_PARAMNOTFOUND


} // namespace

void Interpreter::registerProgram(const Program& program)
{
    // Of two procedures of one name the later wins.
    for (const auto& proc : program.procedures) procedures_[proc->name.folded] = proc.get();
    for (const auto& cls : program.classes) classes_[cls->name.folded] = std::make_unique<ClassInfo>(*cls);
}

bool Interpreter::isKnownName(const std::u16string& folded) const
{
    Value ignored;
    return procedures_.count(folded) || builtinConstant(folded, ignored) || isBuiltinFunction(folded) ||
           isIntrinsic(folded) || pageObject(folded, ignored);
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

std::vector<Argument> Interpreter::objectArguments(const std::vector<ExprPtr>& args, std::vector<ArrayPin>& pins)
{
    std::vector<Argument> out;
    out.reserve(args.size() + 1);
    for (const ExprPtr& a : args) {
        Argument arg;
        if (!a) {
            arg.value = Value::error(kMissingArgument);
        } else {
            arg.variable = referenceOf(*a, pins);
            arg.value = arg.variable ? *arg.variable : eval(*a);
        }
        out.push_back(std::move(arg));
    }
    return out;
}

std::vector<Value> Interpreter::valueArguments(const std::vector<ExprPtr>& args, bool keepObjects)
{
    std::vector<Value> values;
    values.reserve(args.size());
    for (const ExprPtr& a : args) {
        if (!a) {
            values.push_back(Value::error(kMissingArgument));
            continue;
        }
        Value v = eval(*a);
        if (!keepObjects && v.isObject() && v.objectRaw()) {
            // An object without a default value goes as itself.
            try {
                v = scalar(v);
            } catch (const ScriptError&) {
            }
        }
        values.push_back(std::move(v));
    }
    return values;
}

Value Interpreter::call(const Expr& target, const std::vector<ExprPtr>& args, InvokeKind kind)
{
    try {
        if (target.kind == ExprKind::Member) {
            std::shared_ptr<ScriptObject> object =
                target.left ? objectOf(*target.left) : withObject(target).objectRaw();
            if (!object) throw scriptError(kErrObjectNotSet);
            std::vector<ArrayPin> pins;
            std::vector<Argument> arguments = objectArguments(args, pins);
            return object->invoke(target.name.text, kind, arguments);
        }
        if (target.kind == ExprKind::Name) return callName(target, args, kind, true);
        // f(0)(1), Me(1): an element or default member of what target gives.
        return index(eval(target), args, kind, nullptr);
    } catch (ScriptError& e) {
        placeError(e, target.at);
        throw;
    }
}

Value Interpreter::callName(const Expr& target, const std::vector<ExprPtr>& args, InvokeKind kind,
                             bool explicitCall)
{
    const std::u16string& folded = target.name.folded;
    // Inside a function its name is its result, and a call of it where it is
    // written as one (F(1), F()).
    bool recursion = explicitCall && frame().procedure && frame().procedure->name.folded == folded;
    if (Value* v = recursion ? nullptr : lookup(target.name).value) {
        if (args.empty()) return *v;
        return index(*v, args, kind, &target.name);
    }
    if (ClassInstance* me = frame().meInstance; me && me->info().members.count(folded)) {
        std::vector<ArrayPin> pins;
        std::vector<Argument> arguments = objectArguments(args, pins);
        return invokeMember(*me, target.name.text, kind, arguments);
    }
    if (const auto& local = frame().executedProcedures) {
        auto proc = local->find(folded);
        if (proc != local->end()) return callScriptProcedure(*proc->second, args, nullptr);
    }
    auto proc = procedures_.find(folded);
    if (proc != procedures_.end()) return callScriptProcedure(*proc->second, args, nullptr);
    if (isIntrinsic(folded)) return callIntrinsic(folded, args, target.name);
    if (isBuiltinFunction(folded)) return callBuiltin(folded, valueArguments(args, builtinTakesObjects(folded)), random_);
    Value object;
    if (pageObject(folded, object)) {
        if (args.empty() && kind == InvokeKind::Get) return object;
        std::vector<ArrayPin> pins;
        std::vector<Argument> arguments = objectArguments(args, pins);
        return object.objectRaw()->invoke(u"", kind, arguments);
    }
    Value constant;
    if (builtinConstant(folded, constant) && args.empty()) return constant;
    if (program_.optionExplicit) throw scriptError(kErrUndefinedVariable, toUtf8(target.name.text));
    if (args.empty() && kind == InvokeKind::Get) return Value();
    throw scriptError(kErrTypeMismatch, toUtf8(target.name.text));
}

Value Interpreter::index(const Value& v, const std::vector<ExprPtr>& args, InvokeKind kind, const Name* name)
{
    if (v.isArray()) {
        if (args.empty()) return v;
        std::vector<int32_t> at = indexes(args);
        return v.arrayRaw().at(at);
    }
    if (v.isObject()) {
        if (!v.objectRaw()) throw scriptError(kErrObjectNotSet);
        std::shared_ptr<ScriptObject> object = v.objectRaw();
        std::vector<ArrayPin> pins;
        std::vector<Argument> arguments = objectArguments(args, pins);
        return object->invoke(u"", kind, arguments);
    }
    if (args.empty()) return v;
    throw scriptError(kErrTypeMismatch, name ? toUtf8(name->text) : std::string());
}

Value Interpreter::indexArguments(const Value& v, std::vector<Argument>& args, InvokeKind kind)
{
    if (args.empty()) return v;
    if (v.isArray()) {
        std::vector<int32_t> at;
        for (const Argument& a : args) at.push_back(scalar(a.value).toLong());
        return v.arrayRaw().at(at);
    }
    if (v.isObject()) {
        if (!v.objectRaw()) throw scriptError(kErrObjectNotSet);
        std::shared_ptr<ScriptObject> object = v.objectRaw();
        return object->invoke(u"", kind, args);
    }
    throw scriptError(kErrTypeMismatch);
}

Value Interpreter::callScriptProcedure(const Procedure& proc, const std::vector<ExprPtr>& args, ClassInstance* me)
{
    if (args.size() != proc.params.size()) throw scriptError(kErrWrongArgumentCount, toUtf8(proc.name.text));
    std::vector<ArrayPin> pins;
    std::vector<Argument> arguments(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (!args[i]) throw scriptError(kErrWrongArgumentCount, toUtf8(proc.name.text));
        Value* ref = proc.params[i].byRef ? referenceOf(*args[i], pins) : nullptr;
        if (ref) arguments[i].variable = ref;
        else arguments[i].value = eval(*args[i]);
    }
    return callProcedure(proc, arguments, me);
}

Value Interpreter::callProcedure(const Procedure& proc, std::vector<Argument>& args, ClassInstance* me)
{
    if (args.size() != proc.params.size()) throw scriptError(kErrWrongArgumentCount, toUtf8(proc.name.text));
    Frame callee;
    callee.procedure = &proc;
    if (me) {
        callee.me = me->shared_from_this();
        callee.meInstance = me;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const Parameter& p = proc.params[i];
        if (p.byRef && args[i].variable)
            callee.names[p.name.folded] = {args[i].variable, false};
        else
            store(*callee.declare(p.name.folded), std::move(args[i].value));
    }
    Value* result = proc.returnsValue() ? callee.declare(proc.name.folded) : nullptr;
    FrameGuard guard(*this, callee);
    declareAll(proc.locals, proc.constants);
    execBlock(proc.body);
    return result ? std::move(*result) : Value();
}

} // namespace host
