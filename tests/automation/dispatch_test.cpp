// Late binding's edges: coercion of script values, argument errors with
// their index, unknown names and identifiers, and a member's failure as
// seen by a dispatch caller and by a caller of the table of operations.
#include <gtest/gtest.h>

#include "platform/automation/error_info.h"
#include "tests/automation/fake_ctl_kanvo.h"
#include "tests/automation/shell_fixture.h"

using namespace shell_test;

namespace {

constexpr DISPID kDrawLine = 0x60030002;
constexpr DISPID kLoadImage = 0x60030001;
constexpr DISPID kScratchPath = 0x40030009;
constexpr DISPID kVersion = 0x60030012;
constexpr DISPID kTextWidth = 0x6003000A;

std::vector<VARIANT> lineArgs(VARIANT thick) { return {i2(1), i2(2), i2(3), i2(4), thick, i4(255)}; }

class DispatchTest : public KanvoObjectTest {};

} // namespace

TEST_F(DispatchTest, ArgumentsOfOtherTypesAreCoercedToTheDeclaredOnes)
{
    VARIANT thick = text(u" 2.5 ");
    std::vector<VARIANT> args = {r8(10.5), text(u"&H14"), i4(30), r8(-0.5), thick, text(u"65280")};
    CallResult r = invoke(kDrawLine, DISPATCH_METHOD, args);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(lastFakeCall().args, (std::vector<std::string>{"I2:10", "I2:20", "I2:30", "I2:0", "I2:2", "I4:65280"}));
    // A value passed by value is the callee's copy: the caller's stays as it was.
    EXPECT_EQ(args[1].vt, VT_BSTR);
    EXPECT_EQ(narrow(args[1].bstrVal), "&H14");
    for (VARIANT& v : args) VariantClear(&v);
    clear(r);
}

TEST_F(DispatchTest, ArgumentErrorsNameTheirDispParamsIndex)
{
    struct Case {
        const char* what;
        VARIANT thick; // declared position 4 of 6: DISPPARAMS index 1
        HRESULT expected;
    };
    VARIANT nullValue;
    VariantInit(&nullValue);
    nullValue.vt = VT_NULL;
    Case cases[] = {
        {"non-numeric text", text(u"thick"), DISP_E_TYPEMISMATCH},
        {"NULL", nullValue, DISP_E_TYPEMISMATCH},
        {"beyond 16 bits", i4(40000), DISP_E_OVERFLOW},
        {"real beyond 16 bits", r8(32767.5), DISP_E_OVERFLOW},
    };
    for (Case& c : cases) {
        lastFakeCall() = {};
        std::vector<VARIANT> args = lineArgs(c.thick);
        CallResult r = invoke(kDrawLine, DISPATCH_METHOD, args);
        EXPECT_EQ(r.hr, c.expected) << c.what;
        EXPECT_EQ(r.argErr, 1u) << c.what;
        EXPECT_EQ(lastFakeCall().member, "") << c.what << ": the member must not run";
        for (VARIANT& v : args) VariantClear(&v);
        clear(r);
    }
}

TEST_F(DispatchTest, CallShapeErrors)
{
    std::vector<VARIANT> five = {i2(1), i2(2), i2(3), i2(4), i2(5)};
    EXPECT_EQ(invoke(kDrawLine, DISPATCH_METHOD, five).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invoke(kVersion, DISPATCH_METHOD, {i2(1)}).hr, DISP_E_BADPARAMCOUNT);

    std::vector<VARIANT> six = lineArgs(i2(5));
    EXPECT_EQ(invoke(kDrawLine, DISPATCH_METHOD, six, {0}).hr, DISP_E_NONAMEDARGS);
    EXPECT_EQ(invoke(kDrawLine, DISPATCH_METHOD, six, {DISPID_PROPERTYPUT}).hr, DISP_E_NONAMEDARGS);

    // 0x6003000F belonged to the private initialiser: there is no such member.
    EXPECT_EQ(invoke(0x6003000F, DISPATCH_METHOD, {}).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(0x12345, DISPATCH_METHOD, {}).hr, DISP_E_MEMBERNOTFOUND);
    // A method is no property to put.
    EXPECT_EQ(invoke(kVersion, DISPATCH_PROPERTYPUT, {i2(1)}, {DISPID_PROPERTYPUT}).hr, DISP_E_MEMBERNOTFOUND);
    // The text property takes no object reference.
    EXPECT_EQ(invoke(kScratchPath, DISPATCH_PROPERTYPUTREF, {i2(1)}, {DISPID_PROPERTYPUT}).hr, DISP_E_MEMBERNOTFOUND);

    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(object_->Invoke(kVersion, IID_IDispatch, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    // A null DISPPARAMS is a call without arguments; a null result is allowed.
    EXPECT_EQ(object_->Invoke(kVersion, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(DispatchTest, UnknownNamesAreReportedAndKnownOnesStillFilled)
{
    std::u16string member = u"kanvdrawline", good = u"THICK", bad = u"width";
    LPOLESTR names[] = {member.data(), bad.data(), good.data()};
    DISPID ids[3];
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], kDrawLine);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(ids[2], 4);

    std::u16string unknown = u"kanvDrawStar";
    LPOLESTR one[] = {unknown.data()};
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, one, 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    // A name is whole: a prefix or a longer name does not match.
    std::u16string prefix = u"kanvDraw";
    one[0] = prefix.data();
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, one, 1, 0, ids), DISP_E_UNKNOWNNAME);
}

TEST_F(DispatchTest, ReferencesOfTheDeclaredTypeArePassedStraightThrough)
{
    int16_t thick = 7;
    BSTR outStr = SysAllocString(u"abc");
    VARIANT thickRef, strRef;
    VariantInit(&thickRef);
    VariantInit(&strRef);
    thickRef.vt = VT_BYREF | VT_I2;
    thickRef.piVal = &thick;
    strRef.vt = VT_BYREF | VT_BSTR;
    strRef.pbstrVal = &outStr;
    std::vector<VARIANT> line = lineArgs(thickRef);
    EXPECT_EQ(invoke(kDrawLine, DISPATCH_METHOD, line).hr, S_OK);
    EXPECT_EQ(thick, 8);

    // A variable holding a different type is converted for the call and
    // receives the declared type back.
    VARIANT size = r8(12.0);
    std::vector<VARIANT> measure = {strRef, text(u"Arial"), refTo(&size), i2(0), i2(0), i2(0), i4(5)};
    CallResult r = invoke(kTextWidth, DISPATCH_METHOD, measure);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(std::u16string(outStr), u"abc'");
    EXPECT_EQ(size.vt, VT_I2);
    EXPECT_EQ(size.iVal, 13);
    EXPECT_EQ(r.value.vt, VT_I4);
    EXPECT_EQ(r.value.lVal, 1005);
    VariantClear(&measure[1]);
    SysFreeString(outStr);
    clear(r);

    // A reference to a pointer that is null is refused, not followed.
    VARIANT nullRef;
    VariantInit(&nullRef);
    nullRef.vt = VT_BYREF | VT_I2;
    nullRef.piVal = nullptr;
    CallResult bad = invoke(kDrawLine, DISPATCH_METHOD, lineArgs(nullRef));
    EXPECT_EQ(bad.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad.argErr, 1u);
}

TEST_F(DispatchTest, ArgumentsTheMemberLeavesAloneKeepTheCallersValueAndType)
{
    // A loop variable stepping by halves, passed as a coordinate, must not
    // come back rounded (0.5 would become 0 and the loop never end).
    VARIANT x = r8(0.5), thick = r8(0.4), pen = text(u"255");
    std::vector<VARIANT> line = {refTo(&x), i2(2), i2(3), i2(4), refTo(&thick), refTo(&pen)};
    CallResult r = invoke(kDrawLine, DISPATCH_METHOD, line);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(lastFakeCall().args, (std::vector<std::string>{"I2:0", "I2:2", "I2:3", "I2:4", "I2:0", "I4:255"}));
    EXPECT_EQ(x.vt, VT_R8);
    EXPECT_EQ(x.dblVal, 0.5);
    EXPECT_EQ(thick.vt, VT_R8);
    EXPECT_EQ(thick.dblVal, 0.4);
    ASSERT_EQ(pen.vt, VT_BSTR);
    EXPECT_EQ(narrow(pen.bstrVal), "255");
    clear(r);

    // A text written back unchanged leaves the variable as it was too.
    VARIANT in = text(u"keep"), out = i4(42);
    BSTR original = in.bstrVal;
    r = invoke(0x6003000D, DISPATCH_METHOD, {refTo(&in), refTo(&out)});
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(lastFakeCall().args, (std::vector<std::string>{"BSTR:keep", "BSTR:42"}));
    EXPECT_EQ(in.bstrVal, original);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, 42);
    VariantClear(&pen);
    VariantClear(&in);
    clear(r);
}

TEST_F(DispatchTest, PropertyPutThenGet)
{
    VARIANT value = text(u"/srv/www/img/");
    EXPECT_EQ(invoke(kScratchPath, DISPATCH_PROPERTYPUT, {value}, {DISPID_PROPERTYPUT}).hr, S_OK);
    VariantClear(&value);
    // Script engines ask for a property's value with METHOD | PROPERTYGET.
    CallResult r = invoke(kScratchPath, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(narrow(r.value.bstrVal), "/srv/www/img/");
    clear(r);
    // A number put into the text property arrives as its text.
    EXPECT_EQ(invoke(kScratchPath, DISPATCH_PROPERTYPUT, {i4(42)}, {DISPID_PROPERTYPUT}).hr, S_OK);
    EXPECT_EQ(lastFakeCall().args, std::vector<std::string>{"BSTR:42"});
}

TEST_F(DispatchTest, MemberFailureReachesDispatchCallerAsException)
{
    VARIANT name = text(u"missing");
    CallResult r = invoke(kLoadImage, DISPATCH_METHOD, {refTo(&name)});
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.exception.scode, KANVO_E_FILENOTFOUND);
    EXPECT_EQ(r.exception.wCode, 0);
    EXPECT_EQ(narrow(r.exception.bstrSource), "Kanvo");
    EXPECT_EQ(narrow(r.exception.bstrDescription), "File not found");
    EXPECT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(narrow(name.bstrVal), "missing");
    // The error information went into the EXCEPINFO; nothing stale is left.
    IErrorInfo* info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    VariantClear(&name);
    clear(r);
}

TEST_F(DispatchTest, FailureWithoutErrorInfoNeverShowsAnEarlierOne)
{
    raiseError(KANVO_E_FILENOTFOUND, u"stale");
    VARIANT in = text(u"silent"), out = text(u"x.bmp");
    CallResult r = invoke(0x6003000D, DISPATCH_METHOD, {refTo(&in), refTo(&out)});
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.exception.scode, E_FAIL);
    EXPECT_EQ(narrow(r.exception.bstrSource), "Kanvo");
    EXPECT_EQ(narrow(r.exception.bstrDescription), "Automation error 0x80004005");
    VariantClear(&in);
    VariantClear(&out);
    clear(r);
}

TEST_F(DispatchTest, MemberFailureReachesInterfaceCallerAsCodeAndErrorInfo)
{
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(object_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID__ctlKanvo), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITypeInfo), S_FALSE);
    support->Release();

    BSTR name = SysAllocString(u"missing");
    EXPECT_EQ(object_->kanvLoadImage(&name), KANVO_E_FILENOTFOUND);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR description = nullptr, source = nullptr;
    info->GetDescription(&description);
    info->GetSource(&source);
    EXPECT_EQ(narrow(description), "File not found");
    EXPECT_EQ(narrow(source), "Kanvo");
    SysFreeString(description);
    SysFreeString(source);
    info->Release();
    SysFreeString(name);

    int16_t version = 0;
    EXPECT_EQ(object_->kanvVersion(&version), S_OK);
    EXPECT_EQ(version, 110);

    // A failure that brings no information of its own must not hand the
    // caller an earlier failure's.
    raiseError(KANVO_E_FILENOTFOUND, u"stale");
    BSTR in = SysAllocString(u"silent"), out = SysAllocString(u"x.bmp");
    EXPECT_EQ(object_->kanvCopyBMP(&in, &out), E_FAIL);
    info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    if (info) info->Release();
    SysFreeString(in);
    SysFreeString(out);
}
