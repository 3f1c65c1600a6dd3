// Classes of the script: their members, New, and the end of an instance.
#include "host/class_instance.h"

#include "host/deferred_release.h"
#include "host/interpreter.h"

namespace host {

bool ClassInfo::Member::isPublic() const
{
    for (const Procedure* p : {method, get, let, set})
        if (p) return p->isPublic;
    return false;
}

ClassInfo::ClassInfo(const ClassDef& d) : def(d)
{
    for (size_t i = 0; i < def.fields.size(); ++i) fieldIndex[def.fields[i].declaration.name.folded] = i;
    for (const auto& proc : def.members) {
        Member& m = members[proc->name.folded];
        switch (proc->kind) {
        case ProcKind::Sub:
        case ProcKind::Function: m.method = proc.get(); break;
        case ProcKind::PropertyGet: m.get = proc.get(); break;
        case ProcKind::PropertyLet: m.let = proc.get(); break;
        case ProcKind::PropertySet: m.set = proc.get(); break;
        }
        if (proc->isDefault) defaultMember = proc->name.folded;
        if (proc->kind == ProcKind::Sub && proc->name.folded == u"class_initialize") initialize = proc.get();
        if (proc->kind == ProcKind::Sub && proc->name.folded == u"class_terminate") terminate = proc.get();
    }
}

ClassInstance::ClassInstance(const ClassInfo& info, std::weak_ptr<Interpreter*> alive)
    : info_(info), alive_(std::move(alive))
{
    for (const ClassDef::Field& f : info.def.fields) {
        Value& v = fields_.emplace_back();
        if (!f.declaration.isArray) continue;
        std::vector<ArrayBound> bounds;
        for (int32_t upper : f.declaration.upper) bounds.push_back({0, upper});
        ScriptArray a(std::move(bounds));
        a.setFixed(!f.declaration.upper.empty());
        v = Value::array(std::move(a));
    }
}

std::shared_ptr<ClassInstance> ClassInstance::create(const ClassInfo& info, Interpreter& owner,
                                                     std::weak_ptr<Interpreter*> alive)
{
    std::shared_ptr<ClassInstance> instance(new ClassInstance(info, std::move(alive)), Release());
    owner.live_.insert(instance.get());
    return instance;
}

ClassInstance::~ClassInstance()
{
    if (Interpreter* o = owner()) o->live_.erase(this);
}

Interpreter* ClassInstance::owner() const
{
    std::shared_ptr<Interpreter*> alive = alive_.lock();
    return alive ? *alive : nullptr;
}

void ClassInstance::Release::operator()(ClassInstance* instance) const
{
    Interpreter* o = instance->owner();
    if (o && !instance->terminated && instance->info_.terminate) {
        // Class_Terminate runs as the call or statement that let it go ends.
        o->pendingTerminate_.push_back(instance);
        return;
    }
    releaseInTurn(instance, [](void* p) { delete static_cast<ClassInstance*>(p); });
}

Value ClassInstance::invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args)
{
    Interpreter* o = owner();
    if (!o) throw scriptError(kErrNoSuchMember, toUtf8(name));
    return o->invokeMember(*this, name, kind, args);
}

Value Interpreter::newInstance(const Expr& e)
{
    auto it = classes_.find(e.name.folded);
    if (it == classes_.end()) {
        // The host's own classes (RegExp) when the script defines none of that name.
        if (auto builtin = createBuiltinClass(e.name.folded)) return Value::object(std::move(builtin));
        ScriptError error = scriptError(kErrClassNotDefined, toUtf8(e.name.text));
        placeError(error, e.at);
        throw error;
    }
    std::shared_ptr<ClassInstance> instance = ClassInstance::create(*it->second, *this, alive_);
    if (const Procedure* init = it->second->initialize) {
        std::vector<Argument> none;
        callProcedure(*init, none, instance.get());
    }
    return Value::object(std::move(instance));
}

Value Interpreter::invokeMember(ClassInstance& instance, const std::u16string& name, InvokeKind kind,
                                std::vector<Argument>& args)
{
    const ClassInfo& info = instance.info();
    std::u16string folded = foldCase(name);
    if (folded.empty()) {
        if (info.defaultMember.empty()) throw scriptError(kErrNoSuchMember);
        folded = info.defaultMember;
    }
    const bool inside = frame().meInstance == &instance;
    auto field = info.fieldIndex.find(folded);
    if (field != info.fieldIndex.end()) {
        if (!inside && !info.def.fields[field->second].isPublic) throw scriptError(kErrNoSuchMember, toUtf8(name));
        Value& slot = instance.fields()[field->second];
        if (kind == InvokeKind::Get || kind == InvokeKind::Call) return indexArguments(slot, args, kind);
        Value value = std::move(args.back().value);
        args.pop_back();
        if (args.empty()) {
            store(slot, std::move(value));
            return Value();
        }
        // field(i) = v: an element of the array the field holds.
        if (!slot.isArray()) throw scriptError(kErrTypeMismatch, toUtf8(name));
        std::vector<int32_t> at;
        for (const Argument& a : args) at.push_back(scalar(a.value).toLong());
        store(slot.mutableArray().at(at), std::move(value));
        return Value();
    }
    auto member = info.members.find(folded);
    if (member == info.members.end()) throw scriptError(kErrNoSuchMember, toUtf8(name));
    const ClassInfo::Member& m = member->second;
    const Procedure* proc = nullptr;
    switch (kind) {
    case InvokeKind::Get:
    case InvokeKind::Call: proc = m.method ? m.method : m.get; break;
    case InvokeKind::Put: proc = m.let; break;
    case InvokeKind::PutRef: proc = m.set; break;
    }
    if (!proc) {
        bool assigning = kind == InvokeKind::Put || kind == InvokeKind::PutRef;
        throw scriptError(assigning ? kErrWrongArgumentCount : kErrNoSuchMember, toUtf8(name));
    }
    if (!inside && !proc->isPublic) throw scriptError(kErrNoSuchMember, toUtf8(name));
    return callProcedure(*proc, args, &instance);
}

void Interpreter::terminate(ClassInstance& instance)
{
    if (!instance.info().terminate) return;
    std::vector<Argument> none;
    try {
        callProcedure(*instance.info().terminate, none, &instance);
    } catch (...) {
        // An error in Class_Terminate ends it and nothing else.
    }
}

void Interpreter::runTerminations()
{
    while (!pendingTerminate_.empty()) {
        ClassInstance* instance = pendingTerminate_.back();
        pendingTerminate_.pop_back();
        instance->terminated = true;
        // Alive again for the length of its Class_Terminate, which may even
        // keep it (a reference stored elsewhere).
        std::shared_ptr<ClassInstance> self(instance, ClassInstance::Release());
        terminate(*instance);
    }
}

void Interpreter::releaseSurvivors()
{
    while (!live_.empty()) {
        ClassInstance* instance = *live_.begin();
        live_.erase(live_.begin());
        std::shared_ptr<ClassInstance> self = instance->weak_from_this().lock();
        if (!self) continue; // already on its way out
        instance->terminated = true;
        std::vector<Value> fields;
        fields.swap(instance->fields());
        fields.clear();
    }
    for (ClassInstance* instance : pendingTerminate_)
        releaseInTurn(instance, [](void* p) { delete static_cast<ClassInstance*>(p); });
    pendingTerminate_.clear();
}

} // namespace host
