/*
 * An object that a script holds and calls by member name: the host's own
 * objects (Server, Response, Request, Err ...), the script's class instances
 * and automation objects reached through IDispatch. Arguments come in script
 * order; an argument that is a variable carries a pointer to it, so that a
 * member may write a result back into the caller's variable.
 *
 * The empty member name is the object's default member: coll("a") invokes
 * "" with one argument, and coll("a")(2) invokes "" on what that returned.
 */
#pragma once

#include <string>
#include <vector>

#include "host/script_error.h"
#include "host/value.h"

namespace host {

struct Argument {
    Value value;              // the argument's value at the call
    Value* variable = nullptr; // the caller's variable, when passed by reference
};

enum class InvokeKind {
    Call,   // a call statement: a method, no value wanted
    Get,    // an expression: a method's result or a property's value
    Put,    // an assignment to a property; the new value is the last argument
    PutRef, // Set obj.member = object: the new value (an object) is the last argument
};

class ScriptObject {
public:
    virtual ~ScriptObject() = default;
    // The class name that TypeName shows.
    virtual std::u16string typeName() const = 0;
    // What "Is" compares: two wrappers of one object answer the same.
    virtual const void* identity() const { return this; }
    // Throws ScriptError (438 for a member it does not have).
    virtual Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) = 0;
    // What For Each walks, in order; taken once when the loop starts. An
    // object that is no collection fails with 451.
    virtual std::vector<Value> enumerate() { throw scriptError(kErrNotCollection); }
    // Whether IsEmpty holds for it: a page collection's item for a name that
    // is not there is an object (its Count is 0) yet reads as Empty.
    virtual bool readsAsEmpty() const { return false; }
};

} // namespace host
