/*
 * The collections of the page objects: names in order, each with one or
 * more text values (a query string's "a=1&a=2" keeps both). Every
 * collection answers Count, Key(i) and Item(name or i), Item being also
 * its default member, so Request.QueryString("a") and
 * Request.QueryString(1) both work; an item is a list of its values whose
 * default is the values joined with ", ", with Count and Item(i) of its own
 * (Request.QueryString("a")(2)); a name that is not there reads as Empty.
 * A cookie's value with keys ("a=1&b=2") answers Item("a") and HasKeys as
 * well.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/script_object.h"

namespace host {

struct NamedValues {
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> entries;
    void add(const std::u16string& name, std::u16string value);
    // The values of a name (compared without case), or null.
    const std::vector<std::u16string>* find(const std::u16string& name) const;
};

// One item's values; keyed when it is a cookie's value.
std::shared_ptr<ScriptObject> makeStringList(std::vector<std::u16string> values, bool cookie = false);

// A read-only collection over values that outlive it. wholeText, when set,
// is what the collection gives called with no argument at all (the raw query
// string, the raw form body).
std::shared_ptr<ScriptObject> makeCollection(std::shared_ptr<const NamedValues> values, std::u16string typeName,
                                             bool cookies = false, std::u16string wholeText = {});

} // namespace host
