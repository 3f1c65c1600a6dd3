// The one table of built-in functions, gathered from the families.
#include <unordered_map>

#include "host/builtins/support.h"
#include "host/script_object.h"

namespace host {
namespace {

using builtins::Entry;

const std::unordered_map<std::u16string_view, const Entry*>& table()
{
    static const auto kTable = [] {
        std::unordered_map<std::u16string_view, const Entry*> t;
        for (auto family : {builtins::stringFunctions(), builtins::mathFunctions(), builtins::conversionFunctions(),
                            builtins::dateFunctions(), builtins::formatFunctions(), builtins::testFunctions()})
            for (const Entry& e : family) t.emplace(e.name, &e);
        return t;
    }();
    return kTable;
}

} // namespace

bool isBuiltinFunction(const std::u16string& folded) { return table().count(folded) != 0; }

bool builtinTakesObjects(const std::u16string& folded)
{
    auto it = table().find(folded);
    return it != table().end() && it->second->takesObjects;
}

Value callBuiltin(const std::u16string& folded, const std::vector<Value>& args, BuiltinState& state)
{
    auto it = table().find(folded);
    if (it == table().end()) throw scriptError(kErrTypeMismatch, toUtf8(folded));
    const Entry& e = *it->second;
    size_t count = args.size();
    while (count > 0 && builtins::isMissing(args[count - 1])) --count;
    if (count < args.size()) {
        std::vector<Value> given(args.begin(), args.begin() + ptrdiff_t(count));
        return callBuiltin(folded, given, state);
    }
    if (args.size() < e.minArgs || args.size() > e.maxArgs) throw scriptError(kErrWrongArgumentCount, toUtf8(folded));
    for (size_t i = 0; i < e.minArgs; ++i)
        if (builtins::isMissing(args[i])) throw scriptError(kErrWrongArgumentCount, toUtf8(folded));
    if (e.takesObjects) return e.run(args, state);
    for (const Value& a : args) {
        if (!a.isObject()) continue;
        // An object stands for its default value: a copy of the arguments with each replaced.
        std::vector<Value> values = args;
        for (Value& v : values) {
            if (!v.isObject()) continue;
            if (!v.objectRaw()) throw scriptError(kErrObjectNotSet);
            std::vector<Argument> none;
            v = v.objectRaw()->invoke(u"", InvokeKind::Get, none);
        }
        return e.run(values, state);
    }
    return e.run(args, state);
}

} // namespace host
