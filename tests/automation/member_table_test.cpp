// Every member of _ctlKanvo and _ctlKanvo2, one row each as the published
// interfaces have it, checked three ways: by name through GetIDsOfNames,
// through both views of ITypeInfo (the dispatch view lists them all, each
// interface view its own), and by a real Invoke that shows the arguments
// arriving in declared order and the in/out ones written back.
#include <gtest/gtest.h>

#include "platform/automation/typeinfo.h"
#include "tests/automation/fake_ctl_kanvo.h"
#include "tests/automation/shell_fixture.h"

using namespace shell_test;

namespace {

struct Param {
    const char16_t* name;
    VARTYPE vt;
};

struct Member {
    DISPID id;
    const char16_t* name;
    INVOKEKIND kind;
    std::vector<Param> params; // the arguments, without the result
    VARTYPE result;            // VT_EMPTY: none
    const char* operation;     // the ctlKanvo member that must run
};

const std::vector<Param> kPie = {{u"X1", VT_I2}, {u"Y1", VT_I2}, {u"X2", VT_I2}, {u"Y2", VT_I2},
                                 {u"X3", VT_I2}, {u"Y3", VT_I2}, {u"X4", VT_I2}, {u"Y4", VT_I2},
                                 {u"penColor", VT_I4}, {u"fillColor", VT_I4}, {u"hollow", VT_I2}};
const std::vector<Param> kBox = {{u"X1", VT_I2}, {u"Y1", VT_I2}, {u"X2", VT_I2}, {u"Y2", VT_I2},
                                 {u"penColor", VT_I4}, {u"fillColor", VT_I4}, {u"hollow", VT_I2}};
const std::vector<Param> kMeasure = {{u"outStr", VT_BSTR}, {u"outFont", VT_BSTR}, {u"outSize", VT_I2},
                                     {u"italic", VT_I2}, {u"underline", VT_I2}, {u"strikeout", VT_I2},
                                     {u"params", VT_I4}};

const Member kMembers[] = {
    {0x40030009, u"scratchPath", INVOKE_PROPERTYGET, {}, VT_BSTR, "get_scratchPath"},
    {0x40030009, u"scratchPath", INVOKE_PROPERTYPUT, {{u"scratchPath", VT_BSTR}}, VT_EMPTY, "put_scratchPath"},
    {0x60030000, u"ReturnPath", INVOKE_FUNC, {{u"fullName", VT_BSTR}}, VT_BSTR, "ReturnPath"},
    {0x60030001, u"kanvLoadImage", INVOKE_FUNC, {{u"imageName", VT_BSTR}}, VT_EMPTY, "kanvLoadImage"},
    {0x60030002, u"kanvDrawLine", INVOKE_FUNC,
     {{u"tx1", VT_I2}, {u"ty1", VT_I2}, {u"tx2", VT_I2}, {u"ty2", VT_I2}, {u"thick", VT_I2}, {u"penColor", VT_I4}},
     VT_EMPTY, "kanvDrawLine"},
    {0x60030003, u"kanvDrawPie", INVOKE_FUNC, kPie, VT_EMPTY, "kanvDrawPie"},
    {0x60030004, u"kanvDrawArc", INVOKE_FUNC, kPie, VT_EMPTY, "kanvDrawArc"},
    {0x60030005, u"kanvDrawEllipse", INVOKE_FUNC, kBox, VT_EMPTY, "kanvDrawEllipse"},
    {0x60030006, u"kanvDrawRRect", INVOKE_FUNC,
     {{u"X1", VT_I2}, {u"Y1", VT_I2}, {u"X2", VT_I2}, {u"Y2", VT_I2}, {u"rWidth", VT_I2}, {u"rHeight", VT_I2},
      {u"penColor", VT_I4}, {u"fillColor", VT_I4}, {u"hollow", VT_I2}},
     VT_EMPTY, "kanvDrawRRect"},
    {0x60030007, u"kanvFloodFill", INVOKE_FUNC,
     {{u"X1", VT_I2}, {u"Y1", VT_I2}, {u"fillColor", VT_I4}, {u"replaceColor", VT_I4}}, VT_EMPTY, "kanvFloodFill"},
    {0x60030008, u"kanvDrawRect", INVOKE_FUNC, kBox, VT_EMPTY, "kanvDrawRect"},
    {0x60030009, u"kanvTextHeight", INVOKE_FUNC, kMeasure, VT_I4, "kanvTextHeight"},
    {0x6003000A, u"kanvTextWidth", INVOKE_FUNC, kMeasure, VT_I4, "kanvTextWidth"},
    {0x6003000B, u"kanvDrawText", INVOKE_FUNC,
     {{u"outStr", VT_BSTR}, {u"outFont", VT_BSTR}, {u"outSize", VT_I2}, {u"italic", VT_I2}, {u"underline", VT_I2},
      {u"strikeout", VT_I2}, {u"tx", VT_I2}, {u"ty", VT_I2}, {u"params", VT_I4}},
     VT_EMPTY, "kanvDrawText"},
    {0x6003000C, u"kanvSaveImage", INVOKE_FUNC, {{u"imageName", VT_BSTR}}, VT_EMPTY, "kanvSaveImage"},
    {0x6003000D, u"kanvCopyBMP", INVOKE_FUNC, {{u"inName", VT_BSTR}, {u"outName", VT_BSTR}}, VT_EMPTY, "kanvCopyBMP"},
    {0x6003000E, u"kanvClearBuffer", INVOKE_FUNC, {}, VT_EMPTY, "kanvClearBuffer"},
    {0x60030010, u"kanvSetTextMode", INVOKE_FUNC, {{u"textmode", VT_I2}}, VT_EMPTY, "kanvSetTextMode"},
    {0x60030011, u"kanvSetTextColor", INVOKE_FUNC, {{u"textColor", VT_I4}}, VT_EMPTY, "kanvSetTextColor"},
    {0x60030012, u"kanvVersion", INVOKE_FUNC, {}, VT_I2, "kanvVersion"},
    // _ctlKanvo2
    {0x60030013, u"kanvNewImage", INVOKE_FUNC, {{u"width", VT_I4}, {u"height", VT_I4}, {u"color", VT_I4}}, VT_EMPTY,
     "kanvNewImage"},
    {0x60030014, u"kanvWidth", INVOKE_PROPERTYGET, {}, VT_I4, "get_kanvWidth"},
    {0x60030015, u"kanvHeight", INVOKE_PROPERTYGET, {}, VT_I4, "get_kanvHeight"},
    {0x60030016, u"kanvFontWeight", INVOKE_PROPERTYGET, {}, VT_I4, "get_kanvFontWeight"},
    {0x60030016, u"kanvFontWeight", INVOKE_PROPERTYPUT, {{u"kanvFontWeight", VT_I4}}, VT_EMPTY, "put_kanvFontWeight"},
    {0x60030017, u"kanvTextBackColor", INVOKE_PROPERTYGET, {}, VT_I4, "get_kanvTextBackColor"},
    {0x60030017, u"kanvTextBackColor", INVOKE_PROPERTYPUT, {{u"kanvTextBackColor", VT_I4}}, VT_EMPTY,
     "put_kanvTextBackColor"},
    {0x60030018, u"kanvJpegQuality", INVOKE_PROPERTYGET, {}, VT_I4, "get_kanvJpegQuality"},
    {0x60030018, u"kanvJpegQuality", INVOKE_PROPERTYPUT, {{u"kanvJpegQuality", VT_I4}}, VT_EMPTY,
     "put_kanvJpegQuality"},
};

// The rows of _ctlKanvo; the rest are _ctlKanvo2's own.
constexpr size_t kOriginalRows = 20;

// What the stand-in answers for each member with a 32-bit result.
int32_t expectedLong(const std::string& operation)
{
    if (operation == "get_kanvWidth") return 640;
    if (operation == "get_kanvHeight") return 480;
    if (operation == "get_kanvFontWeight") return 0;
    if (operation == "get_kanvTextBackColor") return 0xFFFFFF;
    if (operation == "get_kanvJpegQuality") return 75;
    return 1000 + 106; // the measurements: 1000 + params
}

bool isPut(const Member& m) { return m.kind == INVOKE_PROPERTYPUT; }

std::u16string upperCase(const char16_t* name)
{
    std::u16string s(name);
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
}

class MemberTest : public KanvoObjectTest, public ::testing::WithParamInterface<size_t> {
protected:
    const Member& member() const { return kMembers[GetParam()]; }

    FUNCDESC* funcDesc(ITypeInfo* info, size_t index)
    {
        FUNCDESC* desc = nullptr;
        EXPECT_EQ(info->GetFuncDesc(static_cast<UINT>(index), &desc), S_OK);
        return desc;
    }
};

std::string caseName(const ::testing::TestParamInfo<size_t>& info)
{
    const Member& m = kMembers[info.param];
    return narrow(m.name, std::u16string(m.name).size()) + (isPut(m) ? "_put" : m.kind == INVOKE_PROPERTYGET ? "_get" : "");
}

} // namespace

TEST_P(MemberTest, NamesResolveWhateverTheirCase)
{
    const Member& m = member();
    std::vector<std::u16string> texts = {upperCase(m.name)};
    for (const Param& p : m.params) texts.push_back(upperCase(p.name));
    std::vector<LPOLESTR> names;
    for (auto& t : texts) names.push_back(t.data());
    std::vector<DISPID> ids(names.size(), 12345);
    ASSERT_EQ(object_->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids.data()), S_OK);
    EXPECT_EQ(ids[0], m.id);
    for (size_t p = 0; p < m.params.size(); ++p) EXPECT_EQ(ids[p + 1], static_cast<DISPID>(p)) << "parameter " << p;
}

TEST_P(MemberTest, DispatchViewDescribesTheArgumentsAndResult)
{
    const Member& m = member();
    ITypeInfo* info = nullptr;
    ASSERT_EQ(object_->GetTypeInfo(0, 0, &info), S_OK);
    FUNCDESC* d = funcDesc(info, GetParam());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->memid, m.id);
    EXPECT_EQ(d->invkind, m.kind);
    EXPECT_EQ(d->funckind, FUNC_DISPATCH);
    EXPECT_EQ(d->cParamsOpt, 0);
    EXPECT_EQ(d->elemdescFunc.tdesc.vt, m.result == VT_EMPTY ? VARTYPE(VT_VOID) : m.result);
    ASSERT_EQ(d->cParams, static_cast<SHORT>(m.params.size()));
    for (size_t p = 0; p < m.params.size(); ++p) {
        const ELEMDESC& e = d->lprgelemdescParam[p];
        if (isPut(m)) {
            EXPECT_EQ(e.tdesc.vt, m.params[p].vt);
            EXPECT_EQ(e.paramdesc.wParamFlags, PARAMFLAG_FIN);
        } else {
            ASSERT_EQ(e.tdesc.vt, VT_PTR) << "parameter " << p << " is by reference";
            EXPECT_EQ(e.tdesc.lptdesc->vt, m.params[p].vt);
            EXPECT_EQ(e.paramdesc.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOUT);
        }
    }
    BSTR names[16] = {};
    UINT count = 0;
    ASSERT_EQ(info->GetNames(m.id, names, 16, &count), S_OK);
    // The get and put share one identifier; GetNames describes the get.
    const Member& named = isPut(m) ? kMembers[GetParam() - 1] : m;
    ASSERT_EQ(count, named.params.size() + 1);
    EXPECT_EQ(std::u16string(names[0]), named.name);
    for (size_t p = 0; p < named.params.size(); ++p) EXPECT_EQ(std::u16string(names[p + 1]), named.params[p].name);
    for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
    info->ReleaseFuncDesc(d);
    info->Release();
}

TEST_P(MemberTest, InterfaceViewShowsTheOperationWithItsResultParameter)
{
    const Member& m = member();
    ITypeInfo* dispatchView = nullptr;
    ITypeInfo* interfaceView = nullptr;
    HREFTYPE ref = 0;
    ASSERT_EQ(object_->GetTypeInfo(0, 0, &dispatchView), S_OK);
    ASSERT_EQ(dispatchView->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref), S_OK);
    ASSERT_EQ(dispatchView->GetRefTypeInfo(ref, &interfaceView), S_OK);
    size_t index = GetParam() - kOriginalRows;
    if (GetParam() < kOriginalRows) {
        // An original member is an operation of _ctlKanvo, the interface
        // _ctlKanvo2 extends.
        ITypeInfo* extended = nullptr;
        ASSERT_EQ(interfaceView->GetRefTypeOfImplType(0, &ref), S_OK);
        ASSERT_EQ(interfaceView->GetRefTypeInfo(ref, &extended), S_OK);
        interfaceView->Release();
        interfaceView = extended;
        index = GetParam();
    }
    FUNCDESC* d = funcDesc(interfaceView, index);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->memid, m.id);
    EXPECT_EQ(d->funckind, FUNC_PUREVIRTUAL);
    EXPECT_EQ(d->callconv, CC_STDCALL);
    EXPECT_EQ(d->elemdescFunc.tdesc.vt, VT_HRESULT);
    EXPECT_EQ(d->oVft, static_cast<SHORT>((7 + GetParam()) * sizeof(void*)));
    size_t withResult = m.params.size() + (m.result != VT_EMPTY ? 1 : 0);
    ASSERT_EQ(d->cParams, static_cast<SHORT>(withResult));
    if (m.result != VT_EMPTY) {
        const ELEMDESC& r = d->lprgelemdescParam[withResult - 1];
        EXPECT_EQ(r.tdesc.vt, VT_PTR);
        EXPECT_EQ(r.tdesc.lptdesc->vt, m.result);
        EXPECT_EQ(r.paramdesc.wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    }
    interfaceView->ReleaseFuncDesc(d);
    interfaceView->Release();
    dispatchView->Release();
}

TEST_P(MemberTest, InvokeRunsTheMemberAndWritesInOutArgumentsBack)
{
    const Member& m = member();
    // Script variables: the arguments by reference to variants holding
    // values distinct per position.
    std::vector<VARIANT> variables(m.params.size());
    std::vector<std::string> expectedSeen;
    for (size_t p = 0; p < m.params.size(); ++p) {
        switch (m.params[p].vt) {
        case VT_I2: variables[p] = i2(static_cast<int16_t>(10 + p)); expectedSeen.push_back("I2:" + std::to_string(10 + p)); break;
        case VT_I4: variables[p] = i4(static_cast<int32_t>(100 + p)); expectedSeen.push_back("I4:" + std::to_string(100 + p)); break;
        default:
            std::u16string t = u"s" + std::u16string(1, static_cast<char16_t>(u'0' + p));
            variables[p] = text(t.c_str());
            expectedSeen.push_back("BSTR:s" + std::to_string(p));
        }
    }
    std::vector<VARIANT> args;
    std::vector<DISPID> named;
    WORD flags = DISPATCH_METHOD;
    if (isPut(m)) {
        args = variables; // by value
        named = {DISPID_PROPERTYPUT};
        flags = DISPATCH_PROPERTYPUT;
    } else {
        for (VARIANT& v : variables) args.push_back(refTo(&v));
        if (m.kind == INVOKE_PROPERTYGET) flags = DISPATCH_PROPERTYGET;
    }

    CallResult r = invoke(m.id, flags, args, named);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(lastFakeCall().member, m.operation);
    EXPECT_EQ(lastFakeCall().args, expectedSeen);
    for (size_t p = 0; p < m.params.size() && !isPut(m); ++p) {
        const VARIANT& v = variables[p];
        ASSERT_EQ(v.vt, m.params[p].vt) << "parameter " << p;
        if (v.vt == VT_I2) {
            EXPECT_EQ(v.iVal, 11 + static_cast<int>(p));
        }
        if (v.vt == VT_I4) {
            EXPECT_EQ(v.lVal, 101 + static_cast<int>(p));
        }
        if (v.vt == VT_BSTR) {
            EXPECT_EQ(narrow(v.bstrVal), "s" + std::to_string(p) + "'");
        }
    }
    ASSERT_EQ(r.value.vt, m.result);
    if (m.id == 0x60030012) {
        EXPECT_EQ(r.value.iVal, 110);
    }
    if (m.result == VT_I4) {
        EXPECT_EQ(r.value.lVal, expectedLong(m.operation));
    }
    if (m.id == 0x60030000) {
        EXPECT_EQ(narrow(r.value.bstrVal), "R:s0");
    }
    if (m.id == 0x40030009 && m.kind == INVOKE_PROPERTYGET) {
        EXPECT_EQ(narrow(r.value.bstrVal), "C:\\");
    }
    clear(r);
    for (VARIANT& v : variables) VariantClear(&v);
}

INSTANTIATE_TEST_SUITE_P(AllMembers, MemberTest, ::testing::Range<size_t>(0, std::size(kMembers)), caseName);
