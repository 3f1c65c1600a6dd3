// Helpers for driving a Kanvo object through IDispatch in tests: an object
// made by the class object, and calls with arguments given in declared
// order (they are reversed into DISPPARAMS as the ABI wants).
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component/automation/kanvo_ids.h"
#include "component/automation/kanvo_interface.h"
#include "component/automation/server_exports.h"
#include "platform/automation/automation.h"

namespace shell_test {

inline VARIANT i2(int16_t x) { VARIANT v; VariantInit(&v); v.vt = VT_I2; v.iVal = x; return v; }
inline VARIANT i4(int32_t x) { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = x; return v; }
inline VARIANT r8(double x) { VARIANT v; VariantInit(&v); v.vt = VT_R8; v.dblVal = x; return v; }
inline VARIANT text(const char16_t* x) { VARIANT v; VariantInit(&v); v.vt = VT_BSTR; v.bstrVal = SysAllocString(x); return v; }
inline VARIANT refTo(VARIANT* target) { VARIANT v; VariantInit(&v); v.vt = VT_BYREF | VT_VARIANT; v.pvarVal = target; return v; }

inline std::string narrow(const char16_t* s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i) out += static_cast<char>(s[i]);
    return out;
}
inline std::string narrow(BSTR s) { return narrow(s ? s : u"", SysStringLen(s)); }

struct CallResult {
    HRESULT hr;
    VARIANT value;
    EXCEPINFO exception;
    UINT argErr;
};

class KanvoObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IClassFactory* factory = nullptr;
        ASSERT_EQ(DllGetClassObject(CLSID_ctlKanvo, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID__ctlKanvo, reinterpret_cast<void**>(&object_)), S_OK);
        factory->Release();
    }
    void TearDown() override
    {
        if (object_) {
            EXPECT_EQ(object_->Release(), 0u);
        }
        SetErrorInfo(0, nullptr);
    }

    DISPID idOf(const char16_t* name)
    {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << narrow(name, std::u16string(name).size());
        return id;
    }

    // Arguments in declared order. The caller keeps ownership of args; the
    // result and exception are the caller's to clear.
    CallResult invoke(DISPID id, WORD flags, std::vector<VARIANT> args, std::vector<DISPID> named = {})
    {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params = {reversed.data(), named.data(), static_cast<UINT>(reversed.size()),
                             static_cast<UINT>(named.size())};
        CallResult r{};
        VariantInit(&r.value);
        r.argErr = 0xDEAD;
        r.hr = object_->Invoke(id, IID_NULL, 0, flags, &params, &r.value, &r.exception, &r.argErr);
        return r;
    }

    kanvo::_ctlKanvo* object_ = nullptr;
};

inline void clear(CallResult& r)
{
    VariantClear(&r.value);
    SysFreeString(r.exception.bstrSource);
    SysFreeString(r.exception.bstrDescription);
    SysFreeString(r.exception.bstrHelpFile);
    r.exception = EXCEPINFO{};
}

} // namespace shell_test
