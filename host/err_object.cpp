// The Err object.
#include "host/err_object.h"

namespace host {
namespace {

class ErrObject : public ScriptObject {
public:
    explicit ErrObject(ErrState& state) : state_(state) {}
    std::u16string typeName() const override { return u"ErrObject"; }

    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put || kind == InvokeKind::PutRef) {
            if (args.size() != 1) throw scriptError(kErrWrongArgumentCount, toUtf8(name));
            const Value& v = args.back().value;
            if (member == u"number" || member.empty()) state_.number = v.toLong();
            else if (member == u"description") state_.description = v.toString();
            else if (member == u"source") state_.source = v.toString();
            else if (member == u"helpfile") state_.helpFile = v.toString();
            else if (member == u"helpcontext") state_.helpContext = v.toLong();
            else throw scriptError(kErrNoSuchMember, toUtf8(name));
            return Value();
        }
        if (member == u"raise") return raise(name, args);
        if (!args.empty()) throw scriptError(kErrWrongArgumentCount, toUtf8(name));
        if (member == u"number" || member.empty()) return Value::longValue(state_.number);
        if (member == u"description") return Value::string(state_.description);
        if (member == u"source") return Value::string(state_.source);
        if (member == u"helpfile") return Value::string(state_.helpFile);
        if (member == u"helpcontext") return Value::longValue(state_.helpContext);
        if (member == u"clear") {
            state_.clear();
            return Value();
        }
        throw scriptError(kErrNoSuchMember, toUtf8(name));
    }

private:
    Value raise(const std::u16string& name, std::vector<Argument>& args)
    {
        if (args.empty() || args.size() > 5) throw scriptError(kErrWrongArgumentCount, toUtf8(name));
        // An argument left out (Err.Raise 5, , "text") arrives as an Error value.
        auto given = [&](size_t i) {
            return i < args.size() && !args[i].value.isEmpty() && args[i].value.type() != VarType::Error;
        };
        int32_t number = args[0].value.toLong();
        std::u16string source, description, helpFile;
        int32_t helpContext = 0;
        if (given(1)) source = args[1].value.toString();
        if (given(2)) description = args[2].value.toString();
        if (given(3)) helpFile = args[3].value.toString();
        if (given(4)) helpContext = args[4].value.toLong();
        throw raisedError(number, given(1) ? &source : nullptr, given(2) ? &description : nullptr,
                          given(3) ? &helpFile : nullptr, given(4) ? &helpContext : nullptr);
    }

    ErrState& state_;
};

} // namespace

ScriptError raisedError(int32_t number, const std::u16string* source, const std::u16string* description,
                        const std::u16string* helpFile, const int32_t* helpContext)
{
    // Number 0 is "Invalid procedure call or argument", as the dialect has it.
    if (number == 0) return scriptError(kErrInvalidCall);
    // A number of the runtime's own facility reads as its low 16 bits' text.
    int32_t known = (uint32_t(number) & 0xFFFF0000u) == 0x800A0000u ? int32_t(number & 0xFFFF) : number;
    ScriptError e(number, description ? toUtf8(*description) : errorText(known));
    e.source = source ? toUtf8(*source) : "Microsoft VBScript runtime error";
    if (helpFile) e.helpFile = toUtf8(*helpFile);
    if (helpContext) e.helpContext = *helpContext;
    return e;
}

std::shared_ptr<ScriptObject> makeErrObject(ErrState& state) { return std::make_shared<ErrObject>(state); }

} // namespace host
