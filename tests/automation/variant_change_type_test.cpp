// Coercions a script's values go through on their way to a declared
// parameter type: rounding, range, numeric text, booleans, EMPTY and NULL,
// references and objects.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/automation/automation.h"
#include "tests/automation/counting_object.h"

namespace {

// An owned variant built from a literal, for table rows.
struct Value {
    VARIANT v;
    Value() { VariantInit(&v); }
    Value(const Value& other) : Value() { VariantCopy(&v, &other.v); }
    Value& operator=(const Value&) = delete;
    ~Value() { VariantClear(&v); }
};

Value i2(int16_t x) { Value r; r.v.vt = VT_I2; r.v.iVal = x; return r; }
Value i4(int32_t x) { Value r; r.v.vt = VT_I4; r.v.lVal = x; return r; }
Value r4(float x) { Value r; r.v.vt = VT_R4; r.v.fltVal = x; return r; }
Value r8(double x) { Value r; r.v.vt = VT_R8; r.v.dblVal = x; return r; }
Value ui1(uint8_t x) { Value r; r.v.vt = VT_UI1; r.v.bVal = x; return r; }
Value boolean(bool x) { Value r; r.v.vt = VT_BOOL; r.v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return r; }
Value text(const char16_t* x) { Value r; r.v.vt = VT_BSTR; r.v.bstrVal = SysAllocString(x); return r; }
Value empty() { return Value(); }
Value null() { Value r; r.v.vt = VT_NULL; return r; }
Value error() { Value r; r.v.vt = VT_ERROR; r.v.scode = DISP_E_PARAMNOTFOUND; return r; }

// The converted value as text, to compare every target type in one column.
std::string show(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_UI1: return "UI1:" + std::to_string(v.bVal);
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_R4: return "R4:" + std::to_string(v.fltVal);
    case VT_R8: return "R8:" + std::to_string(v.dblVal);
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_BSTR: {
        std::string s = "BSTR:";
        for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) s += static_cast<char>(v.bstrVal[i]);
        return s;
    }
    default: return "vt " + std::to_string(v.vt);
    }
}

struct Coercion {
    Value source;
    VARTYPE target;
    HRESULT expected;
    std::string value; // when expected is S_OK
};

void expectCoercions(const std::vector<Coercion>& cases)
{
    for (const Coercion& c : cases) {
        VARIANT out;
        VariantInit(&out);
        HRESULT hr = VariantChangeType(&out, &c.source.v, 0, c.target);
        EXPECT_EQ(hr, c.expected) << show(c.source.v) << " -> vt " << c.target;
        if (c.expected == S_OK) EXPECT_EQ(show(out), c.value) << show(c.source.v);
        else EXPECT_EQ(out.vt, VT_EMPTY) << "failed conversion must leave the destination alone";
        VariantClear(&out);
    }
}

} // namespace

TEST(VariantChangeType, RealsToIntegersRoundHalfToEvenAndOverflow)
{
    expectCoercions({
        {r8(2.5), VT_I2, S_OK, "I2:2"},
        {r8(3.5), VT_I2, S_OK, "I2:4"},
        {r8(-2.5), VT_I2, S_OK, "I2:-2"},
        {r8(-1.5), VT_I2, S_OK, "I2:-2"},
        {r8(2.4999), VT_I2, S_OK, "I2:2"},
        {r8(32767.4), VT_I2, S_OK, "I2:32767"},
        {r8(32767.5), VT_I2, DISP_E_OVERFLOW, ""},
        {r8(-32768.5), VT_I2, S_OK, "I2:-32768"},
        {r8(-32769), VT_I2, DISP_E_OVERFLOW, ""},
        {r8(NAN), VT_I2, DISP_E_OVERFLOW, ""},
        {r8(1e300), VT_I4, DISP_E_OVERFLOW, ""},
        {r8(9.3e18), VT_I4, DISP_E_OVERFLOW, ""},
        {r8(2147483647.0), VT_I4, S_OK, "I4:2147483647"},
        {r8(2147483647.5), VT_I4, DISP_E_OVERFLOW, ""},
        {r8(-2147483648.5), VT_I4, S_OK, "I4:-2147483648"},
        {r4(0.5f), VT_I4, S_OK, "I4:0"},
        {r4(1.5f), VT_I4, S_OK, "I4:2"},
        {r8(254.5), VT_UI1, S_OK, "UI1:254"},
        {r8(255.5), VT_UI1, DISP_E_OVERFLOW, ""},
        {r8(-0.5), VT_UI1, S_OK, "UI1:0"},
    });
}

TEST(VariantChangeType, IntegersNarrowOnlyWithinRange)
{
    expectCoercions({
        {i4(32767), VT_I2, S_OK, "I2:32767"},
        {i4(32768), VT_I2, DISP_E_OVERFLOW, ""},
        {i4(-32769), VT_I2, DISP_E_OVERFLOW, ""},
        {i4(-1), VT_UI1, DISP_E_OVERFLOW, ""},
        {i2(-5), VT_I4, S_OK, "I4:-5"},
        {ui1(200), VT_I2, S_OK, "I2:200"},
        {i4(16777217), VT_R4, S_OK, "R4:16777216.000000"},
        {r8(1e39), VT_R4, DISP_E_OVERFLOW, ""},
        {i4(7), VT_R8, S_OK, "R8:7.000000"},
    });
}

TEST(VariantChangeType, NumericTextConvertsOtherTextIsAMismatch)
{
    expectCoercions({
        {text(u"  42  "), VT_I2, S_OK, "I2:42"},
        {text(u"\t-17"), VT_I4, S_OK, "I4:-17"},
        {text(u"+3"), VT_I2, S_OK, "I2:3"},
        {text(u"2.5"), VT_I2, S_OK, "I2:2"},
        {text(u"-3.5"), VT_I4, S_OK, "I4:-4"},
        {text(u".5e1"), VT_I2, S_OK, "I2:5"},
        {text(u"1E3"), VT_I4, S_OK, "I4:1000"},
        {text(u"12."), VT_I2, S_OK, "I2:12"},
        {text(u"&HFF"), VT_I4, S_OK, "I4:255"},
        {text(u"&hffff"), VT_I2, S_OK, "I2:-1"},
        {text(u"&HFFFF"), VT_I4, S_OK, "I4:65535"},
        {text(u"&HFFFFFFFF"), VT_I4, S_OK, "I4:-1"},
        {text(u"&H10000"), VT_I2, DISP_E_OVERFLOW, ""},
        {text(u"&O17"), VT_I2, S_OK, "I2:15"},
        {text(u"40000"), VT_I2, DISP_E_OVERFLOW, ""},
        {text(u"99999999999999999999"), VT_I4, DISP_E_OVERFLOW, ""},
        {text(u"1e400"), VT_R8, DISP_E_OVERFLOW, ""},
        {text(u"0.25"), VT_R8, S_OK, "R8:0.250000"},
        {text(u""), VT_I2, DISP_E_TYPEMISMATCH, ""},
        {text(u"   "), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {text(u"abc"), VT_I2, DISP_E_TYPEMISMATCH, ""},
        {text(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {text(u"1 2"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {text(u"1e"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {text(u"--1"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {text(u"."), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {text(u"&H"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {text(u"&HG"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {text(u"\u0661"), VT_I4, DISP_E_TYPEMISMATCH, ""}, // an Arabic-Indic digit is not a digit here
    });
}

TEST(VariantChangeType, BooleansAreZeroOrMinusOne)
{
    expectCoercions({
        {boolean(true), VT_I2, S_OK, "I2:-1"},
        {boolean(false), VT_I4, S_OK, "I4:0"},
        {boolean(true), VT_R8, S_OK, "R8:-1.000000"},
        {boolean(true), VT_UI1, DISP_E_OVERFLOW, ""},
        {boolean(true), VT_BSTR, S_OK, "BSTR:-1"},
        {i2(5), VT_BOOL, S_OK, "BOOL:-1"},
        {r8(0.25), VT_BOOL, S_OK, "BOOL:-1"},
        {i4(0), VT_BOOL, S_OK, "BOOL:0"},
        {text(u" TRUE "), VT_BOOL, S_OK, "BOOL:-1"},
        {text(u"false"), VT_BOOL, S_OK, "BOOL:0"},
        {text(u"3"), VT_BOOL, S_OK, "BOOL:-1"},
        {text(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, ""},
    });
    Value yes = boolean(true);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &yes.v, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(show(out), "BSTR:True");
    VariantClear(&out);
}

TEST(VariantChangeType, NumbersAsText)
{
    expectCoercions({
        {i2(-32768), VT_BSTR, S_OK, "BSTR:-32768"},
        {i4(2147483647), VT_BSTR, S_OK, "BSTR:2147483647"},
        {r8(0.1), VT_BSTR, S_OK, "BSTR:0.1"},
        {r8(2.5), VT_BSTR, S_OK, "BSTR:2.5"},
        {r8(-0.0), VT_BSTR, S_OK, "BSTR:0"},
        {r8(1e15), VT_BSTR, S_OK, "BSTR:1E+15"},
        {r8(123456789012345.0), VT_BSTR, S_OK, "BSTR:123456789012345"},
        {r8(0.00001), VT_BSTR, S_OK, "BSTR:1E-05"},
        {r4(0.1f), VT_BSTR, S_OK, "BSTR:0.1"},
        {ui1(255), VT_BSTR, S_OK, "BSTR:255"},
    });
}

TEST(VariantChangeType, EmptyNullAndErrorValues)
{
    expectCoercions({
        {empty(), VT_I2, S_OK, "I2:0"},
        {empty(), VT_I4, S_OK, "I4:0"},
        {empty(), VT_R8, S_OK, "R8:0.000000"},
        {empty(), VT_BOOL, S_OK, "BOOL:0"},
        {empty(), VT_BSTR, S_OK, "BSTR:"},
        {empty(), VT_EMPTY, S_OK, "EMPTY"},
        {null(), VT_I2, DISP_E_TYPEMISMATCH, ""},
        {null(), VT_BSTR, DISP_E_TYPEMISMATCH, ""},
        {null(), VT_NULL, S_OK, "NULL"},
        {i4(1), VT_NULL, DISP_E_TYPEMISMATCH, ""},
        {error(), VT_I4, DISP_E_TYPEMISMATCH, ""},
    });
}

TEST(VariantChangeType, ReferencesAreReadThroughAndResultIsAValue)
{
    int16_t shortValue = 12;
    BSTR textValue = SysAllocString(u"34");
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_R8;
    inner.dblVal = 5.5;

    VARIANT ref, out;
    VariantInit(&out);
    ref.vt = VT_BYREF | VT_I2;
    ref.piVal = &shortValue;
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
    EXPECT_EQ(show(out), "I4:12");

    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &textValue;
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(show(out), "BSTR:34");
    EXPECT_NE(out.bstrVal, textValue); // a copy: the caller's string stays the caller's

    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &inner;
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I2), S_OK);
    EXPECT_EQ(show(out), "I2:6");

    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = nullptr;
    EXPECT_EQ(VariantChangeType(&out, &ref, 0, VT_I2), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(&out, &inner, 0, VT_BYREF | VT_I2), DISP_E_BADVARTYPE);
    VariantClear(&out);
    SysFreeString(textValue);
}

TEST(VariantChangeType, InPlaceReplacesTheSource)
{
    Value v = text(u"77");
    ASSERT_EQ(VariantChangeType(&v.v, &v.v, 0, VT_I2), S_OK);
    EXPECT_EQ(show(v.v), "I2:77");
    Value bad = text(u"x");
    EXPECT_EQ(VariantChangeType(&bad.v, &bad.v, 0, VT_I2), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(show(bad.v), "BSTR:x");
}

TEST(VariantChangeType, ObjectsConvertThroughTheirDefaultValue)
{
    CountingObject object;
    object.hasDefault = true;
    object.defaultValue = 300;
    VARIANT holder, out;
    VariantInit(&out);
    holder.vt = VT_DISPATCH;
    holder.pdispVal = &object;
    EXPECT_EQ(VariantChangeType(&out, &holder, 0, VT_I2), S_OK);
    EXPECT_EQ(show(out), "I2:300");
    EXPECT_EQ(VariantChangeType(&out, &holder, 0, VT_BSTR), S_OK);
    EXPECT_EQ(show(out), "BSTR:300");
    EXPECT_EQ(VariantChangeType(&out, &holder, 0, VT_UI1), DISP_E_OVERFLOW);
    EXPECT_EQ(VariantChangeType(&out, &holder, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    object.hasDefault = false;
    EXPECT_EQ(VariantChangeType(&out, &holder, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&out);
    EXPECT_EQ(object.references, 1u) << "conversion must not keep or drop references";
}
