// The evaluator: expressions, variables and assignment.
#include "host/interpreter.h"

#include "host/class_instance.h"
#include "host/operators.h"

namespace host {

void Interpreter::store(Value& slot, Value value)
{
    if (value.isArray() && value.arrayRaw().fixed()) value = Value::array(value.arrayRaw().copy());
    Value old = std::move(slot);
    slot = std::move(value);
}

Interpreter::Slot Interpreter::findSlot(const std::u16string& folded)
{
    Frame& f = frame();
    auto it = f.names.find(folded);
    if (it != f.names.end()) return it->second;
    if (f.meInstance) {
        const ClassInfo& info = f.meInstance->info();
        auto field = info.fieldIndex.find(folded);
        if (field != info.fieldIndex.end()) return {&f.meInstance->fields()[field->second], false};
    }
    if (&f != &globals_) {
        it = globals_.names.find(folded);
        if (it != globals_.names.end()) return it->second;
    }
    return {};
}

Interpreter::Slot Interpreter::lookup(const Name& name)
{
    Frame& f = frame();
    Frame::Recent& recent = f.recent[(reinterpret_cast<uintptr_t>(&name) / sizeof(Name)) % f.recent.size()];
    if (recent.name == &name) return recent.slot;
    auto it = f.resolved.find(&name);
    if (it != f.resolved.end()) {
        recent = {&name, it->second};
        return it->second;
    }
    Slot slot = findSlot(name.folded);
    if (slot.value) {
        f.resolved.emplace(&name, slot);
        recent = {&name, slot};
    }
    return slot;
}

Value* Interpreter::findVariable(const std::u16string& folded) { return findSlot(folded).value; }

Value* Interpreter::variableFor(const Name& name)
{
    if (Value* v = lookup(name).value) return v;
    if (program_.optionExplicit) throw scriptError(kErrUndefinedVariable, toUtf8(name.text));
    return frame().declare(name.folded);
}

Value Interpreter::scalar(Value v)
{
    for (int i = 0; i < 4 && v.isObject(); ++i) {
        if (!v.objectRaw()) throw scriptError(kErrObjectNotSet);
        std::vector<Argument> none;
        std::shared_ptr<ScriptObject> object = v.objectRaw();
        v = object->invoke(u"", InvokeKind::Get, none);
    }
    if (v.isObject()) throw scriptError(kErrTypeMismatch);
    return v;
}

Value Interpreter::eval(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Literal: return e.value;
    case ExprKind::Name: {
        if (Value* v = lookup(e.name).value) return *v;
        Value result = evalName(e);
        settleTerminations();
        return result;
    }
    case ExprKind::Paren: return eval(*e.left);
    case ExprKind::Member: {
        // A temporary that held the last reference (F().M, (New C).M) ends
        // as soon as the call returns, as do the callee's locals.
        Value result = call(e, {}, InvokeKind::Get);
        settleTerminations();
        return result;
    }
    case ExprKind::Me:
        if (!frame().me) {
            ScriptError error = scriptError(kErrInvalidMe);
            placeError(error, e.at);
            throw error;
        }
        return Value::object(frame().me);
    case ExprKind::Call: {
        Value result = call(*e.left, e.args, InvokeKind::Get);
        settleTerminations();
        return result;
    }
    case ExprKind::Unary: {
        Value operand = scalar(eval(*e.left));
        try {
            return unaryOperation(e.unary, operand);
        } catch (ScriptError& error) {
            placeError(error, e.at);
            throw;
        }
    }
    case ExprKind::Binary: return evalBinary(e);
    case ExprKind::New: return newInstance(e);
    }
    return Value();
}

Value Interpreter::evalName(const Expr& e)
{
    static const std::vector<ExprPtr> kNoArgs;
    try {
        return callName(e, kNoArgs, InvokeKind::Get, false);
    } catch (ScriptError& error) {
        placeError(error, e.at);
        throw;
    }
}

Value Interpreter::evalBinary(const Expr& e)
{
    Value left = eval(*e.left);
    Value right = eval(*e.right);
    try {
        if (e.binary != BinaryOp::Is) {
            left = scalar(std::move(left));
            right = scalar(std::move(right));
        }
        return binaryOperation(e.binary, {left, e.left->kind == ExprKind::Literal},
                               {right, e.right->kind == ExprKind::Literal});
    } catch (ScriptError& error) {
        placeError(error, e.at);
        throw;
    }
}

Value Interpreter::withObject(const Expr& e)
{
    Frame& f = frame();
    if (f.with.empty()) {
        ScriptError error = scriptError(kErrInvalidReference);
        placeError(error, e.at);
        throw error;
    }
    return f.with.back();
}

std::shared_ptr<ScriptObject> Interpreter::objectOf(const Expr& e)
{
    Value v = eval(e);
    if (!v.isObject() || !v.objectRaw()) {
        ScriptError error = v.isObject() ? scriptError(kErrObjectNotSet)
                                         : scriptError(kErrObjectRequired,
                                                       e.kind == ExprKind::Name ? toUtf8(e.name.text) : "");
        placeError(error, e.at);
        throw error;
    }
    return v.objectRaw();
}

std::vector<int32_t> Interpreter::indexes(const std::vector<ExprPtr>& args)
{
    std::vector<int32_t> out;
    out.reserve(args.size());
    for (const ExprPtr& a : args) {
        if (!a) throw scriptError(kErrSubscriptOutOfRange);
        out.push_back(scalar(eval(*a)).toLong());
    }
    return out;
}

Value* Interpreter::elementOf(const Expr& e, std::vector<ArrayPin>* pins)
{
    if (e.kind != ExprKind::Call || e.args.empty()) return nullptr;
    const Expr& inner = *e.left;
    Value* holder = nullptr;
    if (inner.kind == ExprKind::Name) holder = lookup(inner.name).value;
    else if (inner.kind == ExprKind::Call) holder = elementOf(inner, nullptr);
    if (!holder || !holder->isArray()) return nullptr;
    std::vector<int32_t> at = indexes(e.args);
    ScriptArray& array = holder->mutableArray();
    Value* element = &array.at(at);
    if (pins) pins->emplace_back(holder->arrayPtr());
    return element;
}

Value* Interpreter::referenceOf(const Expr& e, std::vector<ArrayPin>& pins)
{
    if (e.kind == ExprKind::Call) return elementOf(e, &pins);
    if (e.kind != ExprKind::Name) return nullptr;
    Slot slot = lookup(e.name);
    if (slot.value) return slot.constant ? nullptr : slot.value;
    if (frame().meInstance && frame().meInstance->info().members.count(e.name.folded)) return nullptr;
    // An unknown name passed as an argument becomes a variable, as assignment
    // would make it.
    if (isKnownName(e.name.folded) || program_.optionExplicit) return nullptr;
    return frame().declare(e.name.folded);
}

void Interpreter::assign(const Expr& target, Value value, bool isSet)
{
    if (isSet) {
        if (!value.isObject()) throw scriptError(kErrObjectRequired);
    } else if (value.isObject()) {
        // Without Set an object gives its default value.
        value = scalar(std::move(value));
    }
    switch (target.kind) {
    case ExprKind::Name: assignName(target.name, std::move(value), isSet); return;
    case ExprKind::Member: {
        std::shared_ptr<ScriptObject> object = target.left ? objectOf(*target.left) : withObject(target).objectRaw();
        if (!object) throw scriptError(kErrObjectNotSet);
        std::vector<Argument> args;
        args.push_back({std::move(value), nullptr});
        try {
            object->invoke(target.name.text, isSet ? InvokeKind::PutRef : InvokeKind::Put, args);
        } catch (ScriptError& e) {
            placeError(e, target.at);
            throw;
        }
        return;
    }
    case ExprKind::Call: assignIndexed(target, std::move(value), isSet); return;
    default: break;
    }
    throw scriptError(kErrIllegalAssignment);
}

void Interpreter::assignName(const Name& name, Value value, bool isSet)
{
    Slot slot = lookup(name);
    if (slot.value) {
        if (slot.constant) throw scriptError(kErrIllegalAssignment, toUtf8(name.text));
        store(*slot.value, std::move(value));
        return;
    }
    if (ClassInstance* me = frame().meInstance; me && me->info().members.count(name.folded)) {
        std::vector<Argument> args;
        args.push_back({std::move(value), nullptr});
        invokeMember(*me, name.text, isSet ? InvokeKind::PutRef : InvokeKind::Put, args);
        return;
    }
    if (isKnownName(name.folded)) throw scriptError(kErrIllegalAssignment, toUtf8(name.text));
    if (program_.optionExplicit) throw scriptError(kErrUndefinedVariable, toUtf8(name.text));
    store(*frame().declare(name.folded), std::move(value));
}

// target(args) = value: an array's element, an object's indexed property or
// default member, a property of Me with arguments.
void Interpreter::assignIndexed(const Expr& target, Value value, bool isSet)
{
    const Expr& inner = *target.left;
    InvokeKind kind = isSet ? InvokeKind::PutRef : InvokeKind::Put;
    auto put = [&](ScriptObject& object, const std::u16string& member) {
        std::vector<ArrayPin> pins;
        std::vector<Argument> args = objectArguments(target.args, pins);
        args.push_back({std::move(value), nullptr});
        object.invoke(member, kind, args);
    };
    try {
        if (Value* element = elementOf(target, nullptr)) {
            store(*element, std::move(value));
            return;
        }
        if (inner.kind == ExprKind::Member) {
            std::shared_ptr<ScriptObject> object = inner.left ? objectOf(*inner.left) : withObject(inner).objectRaw();
            if (!object) throw scriptError(kErrObjectNotSet);
            put(*object, inner.name.text);
            return;
        }
        if (inner.kind == ExprKind::Name) {
            if (Value* v = lookup(inner.name).value) {
                if (!v->isObject()) throw scriptError(kErrTypeMismatch, toUtf8(inner.name.text));
                if (!v->objectRaw()) throw scriptError(kErrObjectNotSet);
                std::shared_ptr<ScriptObject> object = v->objectRaw();
                put(*object, u"");
                return;
            }
            if (ClassInstance* me = frame().meInstance; me && me->info().members.count(inner.name.folded)) {
                std::vector<ArrayPin> pins;
                std::vector<Argument> args = objectArguments(target.args, pins);
                args.push_back({std::move(value), nullptr});
                invokeMember(*me, inner.name.text, kind, args);
                return;
            }
            Value object;
            if (pageObject(inner.name.folded, object)) {
                put(*object.objectRaw(), u"");
                return;
            }
            if (program_.optionExplicit) throw scriptError(kErrUndefinedVariable, toUtf8(inner.name.text));
            throw scriptError(kErrTypeMismatch, toUtf8(inner.name.text));
        }
        // f(0)(1) = v, Me(1) = v: the default member of what the inner part gives.
        Value holder = eval(inner);
        if (!holder.isObject()) throw scriptError(kErrTypeMismatch);
        if (!holder.objectRaw()) throw scriptError(kErrObjectNotSet);
        std::shared_ptr<ScriptObject> object = holder.objectRaw();
        put(*object, u"");
    } catch (ScriptError& e) {
        placeError(e, target.at);
        throw;
    }
}

} // namespace host
