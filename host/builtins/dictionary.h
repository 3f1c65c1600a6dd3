/*
 * Scripting.Dictionary: items by key, in the order they were added. A key
 * is any value but an array: text (compared by CompareMode, binary or text),
 * a number (1 and 1.0 are one key, "1" another), a date, a Boolean, Empty,
 * Null or an object (by identity). Reading the item of a missing key adds
 * it, Empty, as the platform's dictionary does. For Each walks the keys.
 */
#pragma once

#include <list>
#include <memory>
#include <unordered_map>

#include "host/script_object.h"

namespace host {

class Dictionary : public ScriptObject {
public:
    std::u16string typeName() const override { return u"Dictionary"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override;
    std::vector<Value> enumerate() override;

private:
    struct Entry {
        Value key, item;
    };
    using Position = std::list<Entry>::iterator;

    std::u16string hashKey(const Value& key) const;
    Position find(const Value& key);
    Position insert(const Value& key, Value item);
    void remove(const Value& key);

    std::list<Entry> entries_;
    std::unordered_map<std::u16string, Position> index_;
    bool textCompare_ = false;
};

} // namespace host
