/*
 * An automation object as the script sees it: members are found by name
 * through IDispatch::GetIDsOfNames (once per name) and called through
 * Invoke, arguments in reverse order. An argument that is a script variable
 * goes as VT_BYREF|VT_VARIANT, pointing at a VARIANT that holds the
 * variable's value, and whatever the member leaves there is stored back into
 * the variable; expressions go by value. A failure comes back as the
 * dialect's error: for an exception, Err.Number is the low 16 bits of a code
 * of the runtime's own facility (0x800A....) and the whole code otherwise.
 * Arrays go as SAFEARRAYs of VARIANTs with their bounds, and come back from
 * a SAFEARRAY of any element type the script holds; For Each walks an
 * object through its _NewEnum and IEnumVARIANT.
 */
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "host/script_error.h"
#include "host/script_object.h"
#include "platform/automation/automation.h"

namespace host {

class DispatchObject : public ScriptObject {
public:
    // Takes over one reference to object.
    explicit DispatchObject(IDispatch* object);
    ~DispatchObject() override;
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    std::u16string typeName() const override;
    const void* identity() const override { return identity_; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override;
    std::vector<Value> enumerate() override;
    IDispatch* dispatch() const { return object_; }

private:
    DISPID memberId(const std::u16string& name);

    IDispatch* object_;
    const void* identity_;
    std::unordered_map<std::u16string, DISPID> ids_; // by folded name
};

// The dialect's number for an automation error code.
int32_t errorNumberOf(HRESULT code);
// The error a failed Invoke stands for.
ScriptError dispatchError(HRESULT hr, EXCEPINFO& exception, const std::u16string& member);

// Conversions between script values and VARIANTs. toVariant throws
// ScriptError (13 for an object that is not an automation object, 7 when
// memory runs out); fromVariant throws 458 for a type the script cannot hold.
void toVariant(const Value& value, VARIANT& out);
Value fromVariant(const VARIANT& in);

} // namespace host
