// The dialect's named constants, each with the type it has there (colours
// and vbObjectError are Longs, the rest Integers or Strings).
#include <unordered_map>

#include "host/builtins/support.h"

namespace host {
namespace {

struct Constant {
    std::u16string_view name; // folded
    int32_t number;
    bool isLong;
};

const Constant kNumbers[] = {
    // Colours.
    {u"vbblack", 0x000000, true}, {u"vbred", 0x0000FF, true}, {u"vbgreen", 0x00FF00, true},
    {u"vbyellow", 0x00FFFF, true}, {u"vbblue", 0xFF0000, true}, {u"vbmagenta", 0xFF00FF, true},
    {u"vbcyan", 0xFFFF00, true}, {u"vbwhite", 0xFFFFFF, true},
    // Comparison.
    {u"vbbinarycompare", 0, false}, {u"vbtextcompare", 1, false}, {u"vbdatabasecompare", 2, false},
    // Days of the week and the first week of the year.
    {u"vbusesystemdayofweek", 0, false}, {u"vbsunday", 1, false}, {u"vbmonday", 2, false},
    {u"vbtuesday", 3, false}, {u"vbwednesday", 4, false}, {u"vbthursday", 5, false}, {u"vbfriday", 6, false},
    {u"vbsaturday", 7, false}, {u"vbusesystem", 0, false}, {u"vbfirstjan1", 1, false},
    {u"vbfirstfourdays", 2, false}, {u"vbfirstfullweek", 3, false},
    // Date formats.
    {u"vbgeneraldate", 0, false}, {u"vblongdate", 1, false}, {u"vbshortdate", 2, false},
    {u"vblongtime", 3, false}, {u"vbshorttime", 4, false},
    // Tristate.
    {u"vbusedefault", -2, false}, {u"vbtrue", -1, false}, {u"vbfalse", 0, false},
    // VarType codes.
    {u"vbempty", 0, false}, {u"vbnull", 1, false}, {u"vbinteger", 2, false}, {u"vblong", 3, false},
    {u"vbsingle", 4, false}, {u"vbdouble", 5, false}, {u"vbcurrency", 6, false}, {u"vbdate", 7, false},
    {u"vbstring", 8, false}, {u"vbobject", 9, false}, {u"vberror", 10, false}, {u"vbboolean", 11, false},
    {u"vbvariant", 12, false}, {u"vbdataobject", 13, false}, {u"vbdecimal", 14, false}, {u"vbbyte", 17, false},
    {u"vbarray", 8192, false},
    // Errors.
    {u"vbobjecterror", -2147221504, true},
    // MsgBox buttons, icons, defaults, modes and results.
    {u"vbokonly", 0, false}, {u"vbokcancel", 1, false}, {u"vbabortretryignore", 2, false},
    {u"vbyesnocancel", 3, false}, {u"vbyesno", 4, false}, {u"vbretrycancel", 5, false},
    {u"vbcritical", 16, false}, {u"vbquestion", 32, false}, {u"vbexclamation", 48, false},
    {u"vbinformation", 64, false}, {u"vbdefaultbutton1", 0, false}, {u"vbdefaultbutton2", 256, false},
    {u"vbdefaultbutton3", 512, false}, {u"vbdefaultbutton4", 768, false}, {u"vbapplicationmodal", 0, false},
    {u"vbsystemmodal", 4096, false}, {u"vbmsgboxhelpbutton", 16384, true},
    {u"vbmsgboxsetforeground", 65536, true}, {u"vbmsgboxright", 524288, true},
    {u"vbmsgboxrtlreading", 1048576, true}, {u"vbok", 1, false}, {u"vbcancel", 2, false},
    {u"vbabort", 3, false}, {u"vbretry", 4, false}, {u"vbignore", 5, false}, {u"vbyes", 6, false},
    {u"vbno", 7, false},
};

struct TextConstant {
    std::u16string_view name;
    std::u16string_view text;
};

const TextConstant kTexts[] = {
    {u"vbcr", u"\r"},
    {u"vblf", u"\n"},
    {u"vbcrlf", u"\r\n"},
    {u"vbnewline", u"\r\n"},
    {u"vbtab", u"\t"},
    {u"vbformfeed", u"\f"},
    {u"vbverticaltab", u"\v"},
    {u"vbnullstring", u""},
    {u"vbnullchar", std::u16string_view(u"\0", 1)},
};

const std::unordered_map<std::u16string_view, Value>& constants()
{
    static const auto kTable = [] {
        std::unordered_map<std::u16string_view, Value> t;
        for (const Constant& c : kNumbers)
            t.emplace(c.name, c.isLong ? Value::longValue(c.number) : Value::integer(int16_t(c.number)));
        for (const TextConstant& c : kTexts) t.emplace(c.name, Value::string(std::u16string(c.text)));
        return t;
    }();
    return kTable;
}

} // namespace

bool builtinConstant(const std::u16string& folded, Value& out)
{
    // Every constant's name starts with "vb".
    if (folded.size() < 4 || folded[0] != u'v' || folded[1] != u'b') return false;
    auto it = constants().find(folded);
    if (it == constants().end()) return false;
    out = it->second;
    return true;
}

} // namespace host
