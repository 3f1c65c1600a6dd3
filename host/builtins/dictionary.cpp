// Scripting.Dictionary.
#include "host/builtins/dictionary.h"

#include <cstdio>
#include <cstring>

#include "host/builtins/support.h"
#include "host/script_memory.h"

namespace host {
namespace {

// A double's bits as text, for a key.
std::u16string bitsKey(char16_t tag, double d)
{
    char16_t units[4];
    std::memcpy(units, &d, sizeof d);
    std::u16string out(1, tag);
    out.append(units, 4);
    return out;
}

void expectArgs(const std::vector<Argument>& args, size_t n)
{
    if (args.size() != n) throw scriptError(kErrWrongArgumentCount);
}

} // namespace

std::u16string Dictionary::hashKey(const Value& key) const
{
    switch (key.type()) {
    case VarType::Empty: return u"E";
    case VarType::Null: return u"U";
    case VarType::String: return u"S" + (textCompare_ ? builtins::lowerText(key.stringRaw()) : key.stringRaw());
    case VarType::Object: {
        char text[32];
        std::snprintf(text, sizeof text, "O%p", key.objectRaw() ? key.objectRaw()->identity() : nullptr);
        return u16(text);
    }
    case VarType::Array: throw scriptError(kErrTypeMismatch);
    case VarType::Date: return bitsKey(u'D', key.doubleRaw());
    default: {
        double d = key.toDouble();
        return bitsKey(u'N', d == 0 ? 0.0 : d); // one key for -0 and 0
    }
    }
}

Dictionary::Position Dictionary::find(const Value& key)
{
    auto it = index_.find(hashKey(key));
    return it == index_.end() ? entries_.end() : it->second;
}

Dictionary::Position Dictionary::insert(const Value& key, Value item)
{
    std::u16string hash = hashKey(key);
    // An entry's key, item, list node and index node count against the script's memory.
    constexpr size_t kEntryBytes = sizeof(Entry) + sizeof(std::u16string) + 64;
    checkScriptMemory((entries_.size() + 1) * kEntryBytes);
    entries_.push_back({key, std::move(item)});
    Position at = std::prev(entries_.end());
    index_.emplace(std::move(hash), at);
    return at;
}

void Dictionary::remove(const Value& key)
{
    auto it = index_.find(hashKey(key));
    if (it == index_.end()) throw scriptError(kErrElementNotFound);
    entries_.erase(it->second);
    index_.erase(it);
}

std::vector<Value> Dictionary::enumerate()
{
    std::vector<Value> keys;
    keys.reserve(entries_.size());
    for (const Entry& e : entries_) keys.push_back(e.key);
    return keys;
}

Value Dictionary::invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args)
{
    std::u16string member = foldCase(name);
    bool put = kind == InvokeKind::Put || kind == InvokeKind::PutRef;
    if (member.empty() || member == u"item") {
        if (put) {
            expectArgs(args, 2);
            Position at = find(args[0].value);
            if (at == entries_.end()) insert(args[0].value, args[1].value);
            else at->item = args[1].value;
            return Value();
        }
        expectArgs(args, 1);
        Position at = find(args[0].value);
        if (at == entries_.end()) at = insert(args[0].value, Value());
        return at->item;
    }
    if (member == u"key" && put) {
        expectArgs(args, 2);
        Position at = find(args[0].value);
        if (at == entries_.end()) throw scriptError(kErrElementNotFound);
        if (find(args[1].value) != entries_.end()) throw scriptError(kErrKeyExists);
        Value item = at->item;
        // The renamed key keeps its place in the order.
        std::u16string hash = hashKey(args[1].value);
        index_.erase(hashKey(args[0].value));
        at->key = args[1].value;
        index_.emplace(std::move(hash), at);
        return Value();
    }
    if (member == u"comparemode") {
        if (put) {
            expectArgs(args, 1);
            int32_t mode = args[0].value.toLong();
            if (mode < 0 || !entries_.empty()) throw scriptError(kErrInvalidCall);
            textCompare_ = mode == 1;
            return Value();
        }
        expectArgs(args, 0);
        return Value::longValue(textCompare_ ? 1 : 0);
    }
    if (put) throw scriptError(kErrNoSuchMember, toUtf8(name));
    if (member == u"add") {
        expectArgs(args, 2);
        if (find(args[0].value) != entries_.end()) throw scriptError(kErrKeyExists);
        insert(args[0].value, args[1].value);
        return Value();
    }
    if (member == u"exists") {
        expectArgs(args, 1);
        return Value::boolean(find(args[0].value) != entries_.end());
    }
    if (member == u"remove") {
        expectArgs(args, 1);
        remove(args[0].value);
        return Value();
    }
    if (member == u"removeall") {
        expectArgs(args, 0);
        entries_.clear();
        index_.clear();
        return Value();
    }
    if (member == u"count") {
        expectArgs(args, 0);
        return Value::longValue(int32_t(entries_.size()));
    }
    if (member == u"keys" || member == u"items") {
        expectArgs(args, 0);
        std::vector<Value> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_) out.push_back(member == u"keys" ? e.key : e.item);
        return Value::arrayOf(std::move(out));
    }
    throw scriptError(kErrNoSuchMember, toUtf8(name));
}

} // namespace host
