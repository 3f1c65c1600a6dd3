// VARIANT life cycle: what a variant owns is freed by VariantClear and
// duplicated by VariantCopy; what it only references is left alone.
#include <gtest/gtest.h>

#include "platform/automation/automation.h"
#include "tests/automation/counting_object.h"

// The published 64-bit layouts.
static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, lVal) == 8);
static_assert(sizeof(DISPPARAMS) == 24 && offsetof(DISPPARAMS, cArgs) == 16);
static_assert(offsetof(EXCEPINFO, bstrSource) == 8 && offsetof(EXCEPINFO, scode) == 56 && sizeof(EXCEPINFO) == 64);
static_assert(sizeof(GUID) == 16);

TEST(Variant, CopyDuplicatesStringsAndClearFreesThem)
{
    VARIANT source, copy;
    VariantInit(&source);
    VariantInit(&copy);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(u"text");
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"text");
    EXPECT_EQ(VariantClear(&source), S_OK);
    EXPECT_EQ(source.vt, VT_EMPTY);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"text");

    // Copying onto a variant that owns a string frees that string first
    // (the leak checker sees it otherwise).
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 7;
    EXPECT_EQ(VariantCopy(&copy, &number), S_OK);
    EXPECT_EQ(copy.vt, VT_I4);
    EXPECT_EQ(copy.lVal, 7);
}

TEST(Variant, InterfacesAreCountedReferencesAreNot)
{
    CountingObject object;
    VARIANT held, copy, byRef;
    VariantInit(&held);
    VariantInit(&copy);
    VariantInit(&byRef);
    held.vt = VT_DISPATCH;
    held.pdispVal = &object; // takes the object's first reference
    EXPECT_EQ(VariantCopy(&copy, &held), S_OK);
    EXPECT_EQ(object.references, 2u);
    VariantClear(&copy);
    EXPECT_EQ(object.references, 1u);

    IDispatch* pointer = &object;
    byRef.vt = VT_BYREF | VT_DISPATCH;
    byRef.ppdispVal = &pointer;
    EXPECT_EQ(VariantCopy(&copy, &byRef), S_OK);
    EXPECT_EQ(copy.ppdispVal, &pointer);
    VariantClear(&copy);
    VariantClear(&byRef);
    EXPECT_EQ(object.references, 1u);
    VariantClear(&held);
    EXPECT_EQ(object.references, 0u);
}

TEST(Variant, UnknownTypesAreRefusedAndLeftAlone)
{
    VARIANT odd, copy;
    VariantInit(&odd);
    VariantInit(&copy);
    for (VARTYPE vt : {VARTYPE(VT_ARRAY | VT_EMPTY), VARTYPE(0x0FFF), VARTYPE(VT_VARIANT), VARTYPE(VT_BYREF | VT_EMPTY)}) {
        odd.vt = vt;
        EXPECT_EQ(VariantCopy(&copy, &odd), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(odd.vt, vt);
    }
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}
