// Calls from scripts into an automation object, against a fake IDispatch
// that records what it receives: names, argument order and kinds, flags, the
// property put's named argument, by-reference write-back, and errors.
#include <gtest/gtest.h>

#include <string>

#include "host/dispatch_object.h"
#include "host/page_runner.h"

namespace {

enum : DISPID {
    kEcho = 1, kDescribe, kWriteBack, kFailPicture, kFailOther, kProp, kFlags, kMakeChild, kFailPlain, kGrid
};

// An enumerator over the numbers from..to, as a collection's _NewEnum gives one.
class CountingEnum final : public IEnumVARIANT {
public:
    CountingEnum(int from, int to) : next_(from), to_(to) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IEnumVARIANT) {
            *object = static_cast<IEnumVARIANT*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Next(ULONG celt, VARIANT* out, ULONG* fetched) override
    {
        ULONG n = 0;
        for (; n < celt && next_ <= to_; ++n) {
            out[n].vt = VT_I4;
            out[n].lVal = next_++;
        }
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        next_ += int(celt);
        return S_OK;
    }
    HRESULT Reset() override { return E_NOTIMPL; }
    HRESULT Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

private:
    ULONG refs_ = 1;
    int next_, to_;
};

std::u16string vtName(VARTYPE vt)
{
    std::u16string s = (vt & VT_BYREF) ? u"ref:" : u"";
    if (vt & VT_ARRAY) s += u"array:";
    switch (vt & VT_TYPEMASK) {
    case VT_I2: return s + u"I2";
    case VT_I4: return s + u"I4";
    case VT_R8: return s + u"R8";
    case VT_BSTR: return s + u"BSTR";
    case VT_BOOL: return s + u"BOOL";
    case VT_VARIANT: return s + u"VARIANT";
    case VT_EMPTY: return s + u"EMPTY";
    case VT_DISPATCH: return s + u"DISPATCH";
    default: return s + u"?";
    }
}

HRESULT except(EXCEPINFO* info, HRESULT code, const char16_t* description)
{
    if (info) {
        info->scode = code;
        info->bstrSource = SysAllocString(u"Fake");
        info->bstrDescription = SysAllocString(description);
    }
    return DISP_E_EXCEPTION;
}

class FakeObject : public IDispatch {
public:
    ULONG refs = 1;
    std::u16string prop = u"initial";

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        static const std::pair<const char16_t*, DISPID> kNames[] = {
            {u"echo", kEcho}, {u"describe", kDescribe}, {u"writeback", kWriteBack}, {u"failpicture", kFailPicture},
            {u"failother", kFailOther}, {u"prop", kProp}, {u"flags", kFlags}, {u"makechild", kMakeChild},
            {u"failplain", kFailPlain}, {u"grid", kGrid}};
        std::u16string name = host::foldCase(names[0]);
        for (auto& [n, id] : kNames) {
            if (name == n) {
                ids[0] = id;
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info,
                   UINT*) override
    {
        switch (id) {
        case kEcho:
            if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            return VariantCopy(result, p->rgvarg[0].vt == (VT_BYREF | VT_VARIANT) ? p->rgvarg[0].pvarVal : &p->rgvarg[0]);
        case kDescribe: {
            // The arguments in script order, each as its type.
            std::u16string text;
            for (UINT i = p->cArgs; i-- > 0;) {
                const VARIANT& a = p->rgvarg[i];
                text += vtName(a.vt);
                if (a.vt == (VT_BYREF | VT_VARIANT)) text += u"(" + vtName(a.pvarVal->vt) + u")";
                text += u" ";
            }
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
            return S_OK;
        }
        case kWriteBack:
            // Replaces a text argument, as Kanvo replaces outStr.
            for (UINT i = 0; i < p->cArgs; ++i) {
                VARIANT& a = p->rgvarg[i];
                if (a.vt != (VT_BYREF | VT_VARIANT)) continue;
                VariantClear(a.pvarVal);
                a.pvarVal->vt = VT_BSTR;
                a.pvarVal->bstrVal = SysAllocString(u"written");
            }
            return S_OK;
        case kFailPicture: return except(info, KANVO_E_INVALIDPICTURE, u"Invalid picture");
        case kFailOther: return except(info, E_INVALIDARG, u"bad thing");
        case kFailPlain: return DISP_E_TYPEMISMATCH;
        case kProp:
            if (flags & DISPATCH_PROPERTYPUT) {
                if (p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT || p->cArgs != 1 ||
                    p->rgvarg[0].vt != VT_BSTR)
                    return DISP_E_PARAMNOTFOUND;
                prop.assign(p->rgvarg[0].bstrVal, SysStringLen(p->rgvarg[0].bstrVal));
                return S_OK;
            }
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocStringLen(prop.data(), UINT(prop.size()));
            return S_OK;
        case kFlags:
            result->vt = VT_I4;
            result->lVal = flags;
            return S_OK;
        case DISPID_NEWENUM:
            result->vt = VT_UNKNOWN;
            result->punkVal = new CountingEnum(3, 5);
            return S_OK;
        case kGrid: {
            // A 2 x 3 array of Longs from 1 To 2 and 5 To 7, each holding 10 * i + j.
            SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 5}};
            SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
            for (LONG i = 1; i <= 2; ++i)
                for (LONG j = 5; j <= 7; ++j) {
                    LONG at[2] = {i, j};
                    int32_t v = 10 * i + j;
                    SafeArrayPutElement(psa, at, &v);
                }
            result->vt = VT_ARRAY | VT_I4;
            result->parray = psa;
            return S_OK;
        }
        case kMakeChild:
            AddRef();
            result->vt = VT_DISPATCH;
            result->pdispVal = this;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

class DispatchTest : public testing::Test {
protected:
    FakeObject fake;

    std::string run(const std::string& source)
    {
        host::PageRun options;
        options.createObject = [this](const std::u16string& progId) -> std::shared_ptr<host::ScriptObject> {
            if (progId != u"Fake.Object") throw host::scriptError(host::kErrCannotCreateObject, host::toUtf8(progId));
            fake.AddRef();
            return std::make_shared<host::DispatchObject>(&fake);
        };
        host::PageResult r = host::runSource(source, false, "p.vbs", "/", options);
        return r.exitCode == 0 ? r.output : r.output + "|" + r.error;
    }
};

TEST_F(DispatchTest, ArgumentsGoInReverseOrderVariablesByReference)
{
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\ns = \"t\": n = 5\n"
                  "Response.Write o.Describe(s, n, 1 + 1, \"lit\", 100000, 2.5, True, (n))"),
              "ref:VARIANT(BSTR) ref:VARIANT(I2) I2 BSTR I4 R8 BOOL I2 ");
}

TEST_F(DispatchTest, ByReferenceResultsLandInTheVariable)
{
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\na = \"before\": b = \"kept\"\n"
                  "o.WriteBack a, b & \"\"\nResponse.Write a & \" \" & b"),
              "written kept");
}

TEST_F(DispatchTest, NamesAreCaseInsensitiveAndResultsAreValues)
{
    EXPECT_EQ(run("Set o = Server.CreateObject(\"Fake.Object\")\nx = o.ECHO(41) + 1\nResponse.Write x & TypeName(x)"),
              "42Integer");
}

TEST_F(DispatchTest, PropertyPutUsesTheNamedArgument)
{
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\nResponse.Write o.Prop & \"/\"\no.Prop = \"new\"\n"
                  "Response.Write o.Prop"),
              "initial/new");
}

TEST_F(DispatchTest, CallFlags)
{
    // A statement calls a method; an expression may read a property or call a method.
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\nResponse.Write o.Flags"), "3");
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\nx = 0\nCall o.Describe()\nResponse.Write o.Flags()"), "3");
}

TEST_F(DispatchTest, ErrorsOfTheComponent)
{
    // The runtime's facility gives its low 16 bits, any other code stays whole.
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\n\no.FailPicture"), "|p.vbs:3:3: error 481: Invalid picture");
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\nOn Error Resume Next\no.FailOther\n"
                  "Response.Write Err.Number & \" \" & Hex(Err.Number) & \" \" & Err.Description & \" \" & Err.Source"),
              "-2147024809 80070057 bad thing Fake");
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\no.FailPlain"), "|p.vbs:2:3: error 13: Type mismatch: 'FailPlain'");
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\no.Missing 1"),
              "|p.vbs:2:3: error 438: Object doesn't support this property or method: 'Missing'");
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\nx = o.Echo(1, 2)"),
              "|p.vbs:2:7: error 450: Wrong number of arguments or invalid property assignment: 'Echo'");
}

TEST_F(DispatchTest, ArraysGoAsSafeArraysAndComeBackWithTheirBounds)
{
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\nDim m(1, 2)\nm(1, 2) = \"x\": m(0, 1) = 5\n"
                  "b = o.Echo(m)\nResponse.Write UBound(b, 1) & UBound(b, 2) & b(1, 2) & b(0, 1) & \"|\"\n"
                  "Response.Write o.Describe(Array(1, 2))\n"
                  "g = o.Grid\nResponse.Write \"|\" & LBound(g, 1) & UBound(g, 1) & LBound(g, 2) & UBound(g, 2) & \" \" & "
                  "g(2, 6) & \" \" & TypeName(g(1, 5))"),
              "12x5|array:VARIANT |1257 26 Long");
}

TEST_F(DispatchTest, ForEachWalksTheNewEnum)
{
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\nFor Each n In o\nResponse.Write n\nNext"), "345");
    EXPECT_EQ(fake.refs, 1u);
}

TEST_F(DispatchTest, ObjectsComeBackAsObjectsAndAreReleased)
{
    EXPECT_EQ(run("Set o = CreateObject(\"Fake.Object\")\nSet c = o.MakeChild\nResponse.Write (c Is o) & TypeName(c)\n"
                  "o.Describe c"),
              "TrueObject");
    EXPECT_EQ(fake.refs, 1u);
    run("Set o = CreateObject(\"Fake.Object\")\nx = 1 / 0");
    EXPECT_EQ(fake.refs, 1u);
}

} // namespace
