// ReturnPath: the directory part of a name, both separators, and the 16-bit
// position limit.
#include <gtest/gtest.h>

#include "tests/component/kanvo_fixture.h"

using kanvo_test::Bstr;

namespace {

HRESULT returnPath(ctlKanvo& object, std::u16string_view name, std::u16string* result)
{
    Bstr full(name);
    BSTR out = nullptr;
    HRESULT hr = object.ReturnPath(full.address(), &out);
    *result = out ? std::u16string(out, SysStringLen(out)) : u"";
    EXPECT_EQ(full.text(), name) << "fullName is not changed";
    SysFreeString(out);
    return hr;
}

} // namespace

TEST(ReturnPath, DirectoryPartWithItsLastSeparator)
{
    struct Row {
        std::u16string_view name;
        std::u16string_view directory;
    } const rows[] = {
        {u"C:\\web\\img\\out.gif", u"C:\\web\\img\\"},
        {u"\\out.gif", u"\\"},
        {u"C:\\web\\", u"C:\\web\\"},
        {u"out.gif", u""},
        {u"C:/web/out.gif", u"C:/web/"},
        {u"", u""},
        {u"/srv/www/a\\b/c.jpg", u"/srv/www/a\\b/"},
        {u"C:out.gif", u""},
    };
    ctlKanvo object;
    for (const Row& row : rows) {
        std::u16string result;
        EXPECT_EQ(returnPath(object, row.name, &result), S_OK);
        EXPECT_EQ(result, row.directory);
    }
}

TEST(ReturnPath, SeparatorBeyondSixteenBitsOverflows)
{
    ctlKanvo object;
    std::u16string result;
    // The last separator at character 32,766 (counted from 1) still fits.
    std::u16string fits(32765, u'a');
    fits += u"\\x";
    EXPECT_EQ(returnPath(object, fits, &result), S_OK);
    EXPECT_EQ(result.size(), 32766u);

    std::u16string overflows(32766, u'a');
    overflows += u"/x";
    EXPECT_EQ(returnPath(object, overflows, &result), KANVO_E_OVERFLOW);
    EXPECT_EQ(kanvo_test::errorDescription(), u"Overflow");
}
