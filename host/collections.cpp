// Collections of named text values, and the list of one name's values.
#include "host/collections.h"

#include "host/page_http.h"
#include "host/script_error.h"
#include "host/server_objects.h"

namespace host {
namespace {

// A 1-based index from a numeric argument; Subscript out of range past either end.
size_t indexOf(const Value& v, size_t count)
{
    int32_t i = v.toLong();
    if (i < 1 || size_t(i) > count) throw scriptError(9);
    return size_t(i) - 1;
}

bool isNumber(const Value& v)
{
    switch (v.type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double: return true;
    default: return false;
    }
}

class StringList : public ScriptObject {
public:
    StringList(std::vector<std::u16string> values, bool cookie) : values_(std::move(values)), cookie_(cookie) {}
    std::u16string typeName() const override { return u"IStringList"; }
    bool readsAsEmpty() const override { return values_.empty(); }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put) throw scriptError(kErrIllegalAssignment, toUtf8(name));
        if (member == u"count") {
            expectArgs(args, 0, name);
            return Value::longValue(int32_t(values_.size()));
        }
        if (cookie_ && member == u"haskeys") {
            expectArgs(args, 0, name);
            return Value::boolean(!keys().entries.empty());
        }
        if (member != u"item" && !member.empty()) noMember(name);
        if (args.empty()) return joined();
        expectArgs(args, 1, name);
        Value which = plainValue(args[0].value);
        if (cookie_ && !isNumber(which)) {
            NamedValues k = keys();
            const std::vector<std::u16string>* found = k.find(which.toString());
            return found ? Value::string(found->front()) : Value::string(u"");
        }
        return Value::string(values_[indexOf(which, values_.size())]);
    }

    // For Each walks the values; a cookie with keys, its keys.
    std::vector<Value> enumerate() override
    {
        std::vector<Value> out;
        if (cookie_) {
            NamedValues k = keys();
            for (const auto& entry : k.entries) out.push_back(Value::string(entry.first));
            if (!k.entries.empty()) return out;
        }
        for (const std::u16string& v : values_) out.push_back(Value::string(v));
        return out;
    }

private:
    Value joined() const
    {
        if (values_.empty()) return Value();
        std::u16string text;
        for (size_t i = 0; i < values_.size(); ++i) {
            if (i) text += u", ";
            text += values_[i];
        }
        return Value::string(text);
    }
    // A cookie "a=1&b=2" has the keys a and b; a plain value has none.
    NamedValues keys() const
    {
        NamedValues out;
        if (values_.empty() || values_[0].find(u'=') == std::u16string::npos) return out;
        for (auto& [k, v] : parseUrlEncoded(toUtf8(values_[0]))) out.add(fromUtf8(k), fromUtf8(v));
        return out;
    }

    std::vector<std::u16string> values_;
    bool cookie_;
};

class Collection : public ScriptObject {
public:
    Collection(std::shared_ptr<const NamedValues> values, std::u16string typeName, bool cookies, std::u16string whole)
        : values_(std::move(values)), typeName_(std::move(typeName)), cookies_(cookies), whole_(std::move(whole))
    {
    }
    std::u16string typeName() const override { return typeName_; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put) throw scriptError(kErrIllegalAssignment, toUtf8(name));
        const auto& entries = values_->entries;
        if (member == u"count") {
            expectArgs(args, 0, name);
            return Value::longValue(int32_t(entries.size()));
        }
        if (member == u"key") {
            expectArgs(args, 1, name);
            return Value::string(entries[indexOf(plainValue(args[0].value), entries.size())].first);
        }
        if (member != u"item" && !member.empty()) noMember(name);
        if (args.empty()) {
            if (member.empty()) return Value::string(whole_);
            throw scriptError(kErrWrongArgumentCount, toUtf8(name));
        }
        expectArgs(args, 1, name);
        Value which = plainValue(args[0].value);
        if (isNumber(which)) return Value::object(makeStringList(entries[indexOf(which, entries.size())].second, cookies_));
        // A name that is not there is a list of no values, as in the classic
        // server: its Count is 0 and it reads as Empty, so that
        // IsEmpty(Request.QueryString("x")) holds.
        const std::vector<std::u16string>* found = values_->find(which.toString());
        return Value::object(makeStringList(found ? *found : std::vector<std::u16string>{}, cookies_));
    }

    // For Each walks the names.
    std::vector<Value> enumerate() override
    {
        std::vector<Value> out;
        for (const auto& entry : values_->entries) out.push_back(Value::string(entry.first));
        return out;
    }

private:
    std::shared_ptr<const NamedValues> values_;
    std::u16string typeName_;
    bool cookies_;
    std::u16string whole_;
};

} // namespace

void NamedValues::add(const std::u16string& name, std::u16string value)
{
    std::u16string key = foldCase(name);
    for (auto& [stored, values] : entries) {
        if (foldCase(stored) == key) {
            values.push_back(std::move(value));
            return;
        }
    }
    entries.push_back({name, {std::move(value)}});
}

const std::vector<std::u16string>* NamedValues::find(const std::u16string& name) const
{
    std::u16string key = foldCase(name);
    for (const auto& [stored, values] : entries)
        if (foldCase(stored) == key) return &values;
    return nullptr;
}

std::shared_ptr<ScriptObject> makeStringList(std::vector<std::u16string> values, bool cookie)
{
    return std::make_shared<StringList>(std::move(values), cookie);
}

std::shared_ptr<ScriptObject> makeCollection(std::shared_ptr<const NamedValues> values, std::u16string typeName,
                                             bool cookies, std::u16string wholeText)
{
    return std::make_shared<Collection>(std::move(values), std::move(typeName), cookies, std::move(wholeText));
}

} // namespace host
