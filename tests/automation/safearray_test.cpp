// SAFEARRAY: the published layout, bounds and element order, element access
// with the copying rules of each type, locks, copy and Redim.
#include <gtest/gtest.h>

#include "platform/automation/automation.h"
#include "tests/automation/counting_object.h"

static_assert(offsetof(SAFEARRAY, cbElements) == 4 && offsetof(SAFEARRAY, cLocks) == 8);
static_assert(offsetof(SAFEARRAY, pvData) == 16 && offsetof(SAFEARRAY, rgsabound) == 24);
static_assert(sizeof(SAFEARRAYBOUND) == 8 && sizeof(SAFEARRAY) == 32);

TEST(SafeArray, BoundsAreStoredLastDimensionFirstAndTheFirstIndexVariesFastest)
{
    SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 10}}; // (1 To 3, 10 To 11)
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_TRUE(psa);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), 4u);
    EXPECT_EQ(psa->rgsabound[0].cElements, 2u); // the right-most dimension
    EXPECT_EQ(psa->rgsabound[1].lLbound, 1);
    LONG low, high;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &low), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &high), S_OK);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &high), S_OK);
    EXPECT_EQ(high, 11);
    EXPECT_EQ(SafeArrayGetUBound(psa, 3, &high), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(psa, 0, &low), DISP_E_BADINDEX);
    LONG at[2] = {2, 11};
    int32_t value = 42;
    EXPECT_EQ(SafeArrayPutElement(psa, at, &value), S_OK);
    // (2, 11): offset (2 - 1) + 3 * (11 - 10) = 4.
    EXPECT_EQ(static_cast<int32_t*>(psa->pvData)[4], 42);
    int32_t back = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, at, &back), S_OK);
    EXPECT_EQ(back, 42);
    LONG outside[2] = {4, 10};
    EXPECT_EQ(SafeArrayGetElement(psa, outside, &back), DISP_E_BADINDEX);
    VARTYPE vt;
    EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, StringsAndVariantsAreCopiedInAndOut)
{
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_TRUE(strings);
    BSTR text = SysAllocString(u"abc");
    LONG i = 1;
    EXPECT_EQ(SafeArrayPutElement(strings, &i, text), S_OK);
    SysFreeString(text); // the array holds its own copy
    BSTR out = nullptr;
    EXPECT_EQ(SafeArrayGetElement(strings, &i, &out), S_OK);
    EXPECT_EQ(std::u16string(out), u"abc");
    SysFreeString(out);
    SAFEARRAY* copy = nullptr;
    EXPECT_EQ(SafeArrayCopy(strings, &copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(strings), S_OK);
    EXPECT_EQ(std::u16string(static_cast<BSTR*>(copy->pvData)[1]), u"abc");

    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = copy;
    VARIANT v2;
    VariantInit(&v2);
    EXPECT_EQ(VariantCopy(&v2, &v), S_OK);
    EXPECT_NE(v2.parray, v.parray);
    EXPECT_EQ(VariantClear(&v), S_OK); // frees the array
    EXPECT_EQ(VariantClear(&v2), S_OK);
}

TEST(SafeArray, InterfacesAreReferencedAndReleased)
{
    CountingObject object;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT item;
    VariantInit(&item);
    item.vt = VT_DISPATCH;
    item.pdispVal = &object;
    LONG i = 0;
    EXPECT_EQ(SafeArrayPutElement(psa, &i, &item), S_OK);
    EXPECT_EQ(object.references, 2u);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    EXPECT_EQ(object.references, 1u);
}

TEST(SafeArray, LockedArraysCannotBeDestroyedOrResized)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I2, 0, 4);
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    EXPECT_EQ(data, psa->pvData);
    SAFEARRAYBOUND bigger{8, 0};
    EXPECT_EQ(SafeArrayRedim(psa, &bigger), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
    EXPECT_EQ(SafeArrayUnlock(psa), E_UNEXPECTED);
    static_cast<int16_t*>(psa->pvData)[3] = 7;
    EXPECT_EQ(SafeArrayRedim(psa, &bigger), S_OK);
    EXPECT_EQ(static_cast<int16_t*>(psa->pvData)[3], 7);
    EXPECT_EQ(static_cast<int16_t*>(psa->pvData)[7], 0);
    LONG high;
    SafeArrayGetUBound(psa, 1, &high);
    EXPECT_EQ(high, 7);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, RefusedArguments)
{
    SAFEARRAYBOUND bound{1, 0};
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
    SAFEARRAYBOUND huge[2] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}
