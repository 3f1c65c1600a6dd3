// Fuzz target: the built-in functions with arguments of every kind. The
// input picks a function, then its arguments one by one: a type byte and
// the bytes of a value of that type (numbers of every width, dates, text,
// Null, Empty, Booleans, arrays of text, a Dictionary or a RegExp). An error
// of the dialect is a defined result; anything else that escapes, or a
// crash, is a fault. A first byte from 240 up tries RegExp instead: a
// pattern, its options and one of its methods.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/builtins.h"
#include "host/builtins/support.h"
#include "host/script_error.h"
#include "host/script_object.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t byte() { return size ? (--size, *data++) : 0; }
    template <typename T> T raw()
    {
        T v{};
        size_t n = size < sizeof v ? size : sizeof v;
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
    std::u16string text()
    {
        size_t n = byte() % 24;
        std::u16string s;
        for (size_t i = 0; i < n; ++i) {
            uint8_t c = byte();
            // Mostly the characters that mean something to dates, numbers and patterns.
            static const char16_t kChars[] = u"0123456789/:-., $%&()[]*+?^|\\aAmMpPjJ\tuU";
            s += c < 200 ? kChars[c % (sizeof kChars / 2 - 1)] : char16_t(c * 257);
        }
        return s;
    }
};

host::Value value(Reader& in, int depth = 0)
{
    using host::Value;
    switch (in.byte() % 14) {
    case 0: return Value();
    case 1: return Value::null();
    case 2: return Value::integer(in.raw<int16_t>());
    case 3: return Value::longValue(in.raw<int32_t>());
    case 4: return Value::dbl(in.raw<double>());
    case 5: return Value::date(double(in.raw<int32_t>()) / 16.0);
    case 6: return Value::boolean(in.byte() & 1);
    case 7: return Value::byteValue(in.byte());
    case 8: return Value::single(in.raw<float>());
    case 9: return Value::currency(in.raw<int64_t>());
    case 10: {
        std::vector<Value> items;
        size_t n = depth ? 0 : in.byte() % 5;
        for (size_t i = 0; i < n; ++i) items.push_back(value(in, depth + 1));
        return Value::arrayOf(std::move(items));
    }
    case 11: return Value::object(host::createBuiltinObject(in.byte() & 1 ? u"Scripting.Dictionary" : u"VBScript.RegExp"));
    case 12: return Value::longValue(int32_t(in.byte() % 40) - 8); // small counts and modes
    default: return Value::string(in.text());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<const host::builtins::Entry*> kEntries = [] {
        std::vector<const host::builtins::Entry*> all;
        for (auto family : {host::builtins::stringFunctions(), host::builtins::mathFunctions(),
                            host::builtins::conversionFunctions(), host::builtins::dateFunctions(),
                            host::builtins::formatFunctions(), host::builtins::testFunctions()})
            for (const host::builtins::Entry& e : family)
                if (e.name != u"timer" && e.name != u"now" && e.name != u"date" && e.name != u"time") all.push_back(&e);
        return all;
    }();
    Reader in{data, size};
    uint8_t pick = in.byte();
    if (pick >= 240) { // RegExp: a pattern, its options, then one of its methods on a text
        auto re = host::createBuiltinObject(u"VBScript.RegExp");
        try {
            std::vector<host::Argument> args{{host::Value::string(in.text())}};
            re->invoke(u"Pattern", host::InvokeKind::Put, args);
            uint8_t flags = in.byte();
            for (const char16_t* option : {u"IgnoreCase", u"Global", u"Multiline"}) {
                std::vector<host::Argument> flag{{host::Value::boolean(flags & 1)}};
                re->invoke(option, host::InvokeKind::Put, flag);
                flags >>= 1;
            }
            static const char16_t* const kMethods[] = {u"Test", u"Execute", u"Replace"};
            const char16_t* method = kMethods[in.byte() % 3];
            std::vector<host::Argument> call{{host::Value::string(in.text())}};
            if (method == kMethods[2]) call.push_back({host::Value::string(in.text())});
            host::Value result = re->invoke(method, host::InvokeKind::Get, call);
            if (result.isObject()) result.objectRaw()->enumerate();
        } catch (const host::ScriptError&) {
        }
        return 0;
    }
    const host::builtins::Entry& entry = *kEntries[pick % kEntries.size()];
    std::vector<host::Value> args;
    size_t count = entry.minArgs + in.byte() % (entry.maxArgs - entry.minArgs + 1);
    for (size_t i = 0; i < count; ++i) args.push_back(value(in));
    host::BuiltinState state;
    try {
        host::callBuiltin(std::u16string(entry.name), args, state);
    } catch (const host::ScriptError&) {
    }
    return 0;
}
