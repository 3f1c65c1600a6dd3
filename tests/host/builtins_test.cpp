// The built-in functions, constants and objects by tables of small scripts,
// one table per family: each runs in-process and its output (or its error
// report) is compared with what the dialect gives. Where the language
// reference is silent (formats, dates, rounding) the expected values were
// checked against Wine's engine of the dialect, which agrees on the formats,
// the reading of dates from text (two-digit years as 1950 to 2049, in
// DateSerial too), Weekday, the names, DateAdd by days and
// times, TimeSerial, the RegExp options and replacements, and the
// Dictionary's order and errors. It is wrong, and the tables follow the
// reference instead, on: Round (half away from zero, places ignored),
// DateAdd by months and years (runs past the end of the month), DateSerial
// (months below 1), IsDate of text (always False), Left,
// Mid, StrComp and InStrRev of Null (errors instead of Null), Trim (takes
// tabs too), Exp past the largest Double (Infinity, not Overflow), Rnd(0)
// (not the last number), FormatNumber past 9 decimals or 15 digits (errors),
// and TypeName of Nothing (a crash), of a Dictionary and of a Matches
// collection. It lacks DateDiff, DatePart, DateValue, TimeValue, Escape,
// Unescape, ChrW, AscW, the byte forms, Split, Join, Filter, String of a
// character code and GetLocale/SetLocale (error 445 or 438).
#include <gtest/gtest.h>

#include <cmath>

#include "host/builtins.h"
#include "host/page_runner.h"

namespace {

struct ScriptCase {
    const char* name;
    const char* source;
    const char* expected; // output; for a failing script, output|error report
};

std::string run(const char* source)
{
    host::PageRun options;
    options.createObject = [](const std::u16string& progId) {
        auto object = host::createBuiltinObject(progId);
        if (!object) throw host::scriptError(host::kErrCannotCreateObject, host::toUtf8(progId));
        return object;
    };
    host::PageResult r = host::runSource(source, false, "t.vbs", "/pages", options);
    return r.exitCode == 0 ? r.output : r.output + "|" + r.error;
}

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class Builtin : public testing::TestWithParam<ScriptCase> {};

TEST_P(Builtin, MatchesDialect) { EXPECT_EQ(run(GetParam().source), GetParam().expected) << GetParam().source; }

std::string caseName(const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; }

// Writes an expression's value and a bar.
#define W(x) "Response.Write \"\" & (" x ") & \"|\"\n"
// Writes the error number an expression raises (0 for none) and a bar.
#define E(x) "On Error Resume Next\nErr.Clear\nz = (" x ")\nResponse.Write Err.Number & \"|\"\nOn Error GoTo 0\n"

const ScriptCase kStrings[] = {
    {"instr_compare_modes",
     W("InStr(1, \"aBc\", \"b\", 1)") W("InStr(1, \"aBc\", \"b\", 0)") W("InStr(1, \"aBc\", \"b\", vbTextCompare)")
         W("InStr(3, \"abc\", \"\")") W("InStr(4, \"abc\", \"\")") W("InStr(5, \"abc\", \"b\")"),
     "2|0|2|3|0|0|"},
    {"instr_errors_and_null",
     E("InStr(1, \"a\", \"a\", 2)") E("InStr(1, \"a\", \"a\", -1)") E("InStr(0, \"a\", \"a\")")
         E("InStr(Null, \"a\", \"a\")") W("IsNull(InStr(\"a\", Null))") W("IsNull(InStr(Null, \"a\"))"),
     "5|5|5|94|True|True|"},
    {"instrrev",
     W("InStrRev(\"abcabc\", \"b\")") W("InStrRev(\"abcabc\", \"b\", 4)") W("InStrRev(\"abcabc\", \"b\", -1)")
         W("InStrRev(\"abc\", \"\", 2)") W("InStrRev(\"abc\", \"c\", 10)") W("InStrRev(\"aBc\", \"b\", -1, 1)")
             W("InStrRev(\"abc\", \"abcd\")") E("InStrRev(\"abc\", \"b\", 0)") E("InStrRev(\"abc\", \"b\", -1, 3)")
                 W("IsNull(InStrRev(Null, \"a\"))"),
     "5|2|5|2|0|2|0|5|5|True|"},
    {"strcomp",
     W("StrComp(\"a\", \"B\")") W("StrComp(\"a\", \"B\", 1)") W("StrComp(\"b\", \"a\")") W("StrComp(\"a\", \"A\", 1)")
         W("TypeName(StrComp(\"a\", \"b\"))") W("IsNull(StrComp(Null, \"a\"))") E("StrComp(\"a\", \"a\", 2)"),
     "1|-1|1|0|Integer|True|5|"},
    {"reverse_string_space",
     W("StrReverse(\"abc\")") W("StrReverse(\"\")") W("String(3, \"xy\")") W("String(3, 65)") W("String(2, 321)")
         W("\"[\" & Space(3) & \"]\"") E("String(-1, \"a\")") E("String(3, \"\")") E("Space(-1)")
             W("IsNull(String(2, Null))") E("StrReverse(Null)"),
     "cba||xxx|AAA|AA|[   ]|5|5|5|True|94|"},
    {"trims_only_spaces",
     W("\"[\" & LTrim(\"  a  \") & \"]\"") W("\"[\" & RTrim(\"  a  \") & \"]\"") W("Len(Trim(vbTab & \" a \"))"),
     "[a  ]|[  a]|3|"},
    {"pieces_and_null",
     W("IsNull(Len(Null))") W("Len(123)") W("Len(1.5)") W("IsNull(Left(Null, 1))") W("IsNull(Right(Null, 1))")
         W("IsNull(Mid(Null, 1))") W("Right(\"abc\", 5)") E("Left(\"abc\", Null)") E("Mid(\"abc\", 0)")
             E("Mid(\"abc\", 1, -1)") E("Left(\"abc\", -1)") W("IsNull(UCase(Null))") W("LCase(1)"),
     "True|3|3|True|True|True|abc|94|5|5|5|True|1|"},
    {"case_of_latin_greek_and_cyrillic_letters",
     W("UCase(ChrW(228) & \"b\") = ChrW(196) & \"B\"") W("LCase(ChrW(201)) = ChrW(233)") W("AscW(UCase(ChrW(&H101)))")
         W("AscW(LCase(ChrW(&H139)))") W("AscW(UCase(ChrW(&H3B1)))") W("AscW(UCase(ChrW(&H3C2)))") W("AscW(LCase(ChrW(&H416)))")
             W("AscW(UCase(ChrW(&H451)))") W("StrComp(ChrW(&H434), ChrW(&H414), vbTextCompare)") W("InStr(1, \"x\" & ChrW(&H3A9), ChrW(&H3C9), 1)"),
     "True|True|256|314|913|931|1078|1025|0|2|"},
    {"characters_and_codes",
     W("AscW(ChrW(8364))") W("Asc(ChrW(8364))") W("AscW(Chr(128))") W("AscW(ChrW(-1))") W("Len(ChrW(65535))")
         E("ChrW(65536)") E("ChrW(-32769)") E("Chr(256)") E("Chr(-1)") E("AscW(\"\")") E("Asc(\"\")") E("Asc(Null)"),
     "8364|128|8364|-1|1|5|5|5|5|5|5|94|"},
    {"byte_forms",
     W("LenB(\"abc\")") W("LeftB(\"abc\", 4)") W("RightB(\"abc\", 2)") W("MidB(\"abcd\", 3, 4)") W("AscB(\"A\")")
         W("AscB(ChrW(&H1234))") W("InStrB(\"abc\", \"c\")") W("InStrB(3, \"abcb\", \"b\")") W("IsNull(LenB(Null))"),
     "6|ab|c|bc|65|52|5|3|True|"},
    {"replace",
     W("Replace(\"aXbXc\", \"x\", \"-\", 1, -1, 1)") W("Replace(\"abc\", \"b\", \"X\", 2)")
         W("Replace(\"abc\", \"b\", \"X\", 1, 0)") W("Replace(\"abc\", \"\", \"X\")") W("Replace(\"aaa\", \"a\", \"b\", 1, 2)")
             E("Replace(\"abc\", \"b\", \"X\", 1, -1, 2)") E("Replace(\"abc\", \"b\", \"X\", 0)")
                 E("Replace(Null, \"a\", \"b\")"),
     "a-b-c|Xc|abc|abc|bba|5|5|94|"},
    {"split_join_filter",
     W("Join(Split(\"a,b,,c\", \",\"), \"|\")") W("Join(Split(\"a b c\"))") W("Join(Split(\"a,b,c\", \",\", 2), \"+\")")
         W("Join(Split(\"aXbxc\", \"x\", -1, 1), \"+\")") W("Join(Split(\"abc\", \"\"), \"+\")")
             W("Join(Split(\"\", \",\"), \"+\") & \"!\"") W("Join(Filter(Split(\"apple,berry,grape\", \",\"), \"ap\"), \"+\")")
                 W("Join(Filter(Split(\"apple,berry,grape\", \",\"), \"AP\", False, 1), \"+\")")
                     W("Join(Split(\"1,2\", \",\"))") E("Join(\"abc\")") E("Split(\"a\", \",\", -2)") E("Split(Null)"),
     "a|b||c|a b c|a+b,c|a+b+c|abc|!|apple+grape|berry|1 2|13|5|94|"},
    {"escape_unescape",
     W("Escape(\"a b+c/\" & ChrW(252) & ChrW(8364) & \"@*_-.~!\")") W("AscW(Unescape(\"%u20AC\"))")
         W("Unescape(\"%41%zz%4\")") W("Unescape(Escape(\"x=1&y=\" & ChrW(233)))") W("IsNull(Escape(Null))"),
     "a%20b+c/%FC%u20AC@*_-.%7E%21|8364|A%zz%4|x=1&y=\xc3\xa9|True|"},
    {"results_past_the_memory_bound_are_out_of_memory",
     E("String(300000000, \"a\")") E("Space(2147483647)"),
     "7|7|"},
    {"wrong_argument_count", "Response.Write Len(\"a\", \"b\")", "|t.vbs:1:16: error 450: Wrong number of arguments or invalid property assignment: 'len'"},
};
INSTANTIATE_TEST_SUITE_P(Strings, Builtin, testing::ValuesIn(kStrings), caseName);

const ScriptCase kNumbers[] = {
    {"round_half_to_even",
     W("Round(2.5)") W("Round(3.5)") W("Round(-2.5)") W("Round(2.675, 2)") W("Round(1.005, 2)") W("Round(1234.5678, 2)")
         W("Round(0.125, 2)") W("TypeName(Round(2))") W("TypeName(Round(\"2.5\"))") W("TypeName(Round(CCur(2.5)))")
             W("Round(CCur(2.55), 1)") W("TypeName(Round(CSng(1.5)))") E("Round(2.5, -1)") E("Round(CCur(\"922337203685477.5807\"))") W("IsNull(Round(Null))"),
     "2|4|-2|2.68|1|1234.57|0.12|Integer|Double|Currency|2.6|Single|5|6|True|"},
    {"sign_and_whole_parts",
     W("Sgn(-3)") W("Sgn(0)") W("Sgn(2.5)") W("TypeName(Sgn(3.5))") W("Int(-2.5)") W("Fix(-2.5)") W("TypeName(Int(CByte(3)))")
         W("Int(CCur(-2.5))") W("TypeName(Fix(CSng(2.5)))") W("Abs(CCur(-1.5))") W("IsNull(Sgn(Null))"),
     "-1|0|1|Integer|-3|-2|Byte|-3|Single|1.5|True|"},
    {"elementary_functions",
     W("Log(1)") W("Round(Log(10), 6)") W("Exp(0)") W("Round(Exp(1), 6)") W("Round(Tan(1), 6)") E("Log(0)") E("Log(-1)")
         E("Exp(1000)") E("Sqr(-1)") W("IsNull(Tan(Null))"),
     "0|2.302585|1|2.718282|1.557408|5|5|6|5|True|"},
    {"hex_and_oct",
     W("Hex(255)") W("Oct(8)") W("Oct(-1)") W("Hex(-32769)") W("Hex(255.5)") W("Hex(CByte(10))") W("Oct(Empty)")
         E("Hex(2147483648)") W("IsNull(Oct(Null))"),
     "FF|10|177777|FFFF7FFF|100|A|0|6|True|"},
    {"rnd_is_a_single_in_the_unit_range",
     "Randomize 1\nx = Rnd\n" W("TypeName(x)") W("x >= 0 And x < 1") W("Rnd(0) = x") W("Rnd(-5) = Rnd(-5)"),
     "Single|True|True|True|"},
};
INSTANTIATE_TEST_SUITE_P(Numbers, Builtin, testing::ValuesIn(kNumbers), caseName);

const ScriptCase kConversions[] = {
    {"narrow_types",
     W("TypeName(CByte(1))") W("CByte(255.4)") W("CByte(-0.5)") W("TypeName(CSng(1.5))") W("CSng(1.1)")
         W("CSng(123456789)") W("TypeName(CCur(1))") W("CCur(1.23456)") W("CCur(\"12.5\")"),
     "Byte|255|0|Single|1.1|1.234568E+08|Currency|1.2346|12.5|"},
    {"conversion_errors",
     E("CByte(256)") E("CByte(-1)") E("CInt(32768)") E("CLng(\"x\")") E("CBool(\"yes\")") E("CBool(\"\")") E("CInt(Null)")
         E("CStr(Null)") E("CDate(\"x\")") E("CDate(Null)"),
     "6|6|6|13|13|13|94|94|13|94|"},
    {"cdate",
     W("CDate(\"1/2/2003\")") W("CDate(\"13:30\")") W("CDate(37623.5)") W("CDate(\"2003/1/2\")") W("CDate(\"1/2/03\")")
         W("CDate(\"1/2/50\")") W("CDate(\"1/2/29\")") W("CDate(\"25/1/2003\")") W("CDate(\"Thursday, January 2, 2003\")")
             W("CDate(\"1/2/2003 1:02:03 PM\")") W("CDate(\"10:00 am\")") W("CDate(\"January 2003\")")
                 W("CDate(\"2-Jan-2003\")") W("CDate(\"2003-01-02\")") W("TypeName(CDate(Empty)) & CDate(Empty)") W("CDate(\"37623.5\")")
                     W("CDate(\"13/12/14\")") W("CDate(\"1993-13-7\")") W("CDate(\"6/27/49\")") W("CDate(\"6/27/50\")")
                         W("CDate(\"1/2/2003 14:00 AM\")") W("CDate(\"0 PM\")") W("CDate(\"Sep 2, 2003\")")
                             E("CDate(\"Sept 2, 2003\")") E("CDate(\"2:17 a\")") E("CDate(\"Feb 30, 2003\")") E("CDate(\"25:00\")"),
     "1/2/2003|1:30:00 PM|1/2/2003 12:00:00 PM|1/2/2003|1/2/2003|1/2/1950|1/2/2029|1/25/2003|1/2/2003|"
     "1/2/2003 1:02:03 PM|10:00:00 AM|1/1/2003|1/2/2003|1/2/2003|Date12:00:00 AM|1/2/2003 12:00:00 PM|12/14/2013|7/13/1993|"
     "6/27/2049|6/27/1950|1/2/2003 2:00:00 PM|12:00:00 PM|9/2/2003|13|13|13|13|"},
};
INSTANTIATE_TEST_SUITE_P(Conversions, Builtin, testing::ValuesIn(kConversions), caseName);

const ScriptCase kDates[] = {
    {"dateadd",
     W("DateAdd(\"d\", 1, CDate(\"1/31/2003\"))") W("DateAdd(\"m\", 1, CDate(\"1/31/2003\"))") W("DateAdd(\"yyyy\", 1, CDate(\"2/29/2004\"))")
         W("DateAdd(\"q\", 1, CDate(\"11/30/2003\"))") W("DateAdd(\"ww\", 2, CDate(\"1/1/2003\"))") W("DateAdd(\"w\", 3, CDate(\"1/1/2003\"))")
             W("DateAdd(\"y\", 3, CDate(\"1/1/2003\"))") W("DateAdd(\"h\", 25, CDate(\"1/1/2003\"))") W("DateAdd(\"n\", -1, CDate(\"1/1/2003\"))")
                 W("DateAdd(\"s\", 90, CDate(\"1/1/2003 10:00:00\"))") W("DateAdd(\"d\", 1.7, CDate(\"1/1/2003\"))")
                     W("DateAdd(\"D\", 1, \"1/1/2003\")") W("DateAdd(\"m\", -1, CDate(\"3/31/2003 6:00:00 PM\"))"),
     "2/1/2003|2/28/2003|2/28/2005|2/29/2004|1/15/2003|1/4/2003|1/4/2003|1/2/2003 1:00:00 AM|12/31/2002 11:59:00 PM|"
     "1/1/2003 10:01:30 AM|1/3/2003|1/2/2003|2/28/2003 6:00:00 PM|"},
    {"dateadd_errors",
     E("DateAdd(\"x\", 1, CDate(\"1/1/2003\"))") E("DateAdd(\"d\", Null, CDate(\"1/1/2003\"))") W("IsNull(DateAdd(\"d\", 1, Null))")
         E("DateAdd(\"yyyy\", 10000, CDate(\"1/1/2003\"))") E("DateAdd(\"d\", 1, \"nonsense\")"),
     "5|94|True|5|13|"},
    {"datediff",
     W("DateDiff(\"d\", CDate(\"1/1/2003\"), CDate(\"3/1/2003\"))") W("DateDiff(\"m\", CDate(\"1/31/2003\"), CDate(\"2/1/2003\"))")
         W("DateDiff(\"yyyy\", CDate(\"12/31/2003\"), CDate(\"1/1/2004\"))") W("DateDiff(\"ww\", CDate(\"1/1/2003\"), CDate(\"1/31/2003\"))")
             W("DateDiff(\"ww\", CDate(\"1/1/2003\"), CDate(\"1/31/2003\"), vbMonday)") W("DateDiff(\"w\", CDate(\"1/1/2003\"), CDate(\"1/31/2003\"))")
                 W("DateDiff(\"h\", CDate(\"1/1/2003 10:59\"), CDate(\"1/1/2003 11:01\"))")
                     W("DateDiff(\"n\", CDate(\"1/1/2003 10:59:59\"), CDate(\"1/1/2003 11:00:01\"))") W("DateDiff(\"s\", CDate(\"1/1/2003\"), CDate(\"1/2/2003\"))")
                         W("DateDiff(\"q\", CDate(\"3/31/2003\"), CDate(\"4/1/2003\"))") W("DateDiff(\"d\", CDate(\"3/1/2003\"), CDate(\"1/1/2003\"))")
                             W("TypeName(DateDiff(\"d\", CDate(\"3/1/2003\"), CDate(\"1/1/2003\")))") W("IsNull(DateDiff(\"d\", Null, CDate(\"1/1/2003\")))")
                                 E("DateDiff(\"d\", CDate(\"1/1/2003\"), CDate(\"1/2/2003\"), 8)") E("DateDiff(\"d\", CDate(\"1/1/2003\"), CDate(\"1/2/2003\"), 1, 4)"),
     "59|1|1|4|4|4|1|1|86400|1|-59|Long|True|5|5|"},
    {"datepart_weeks",
     W("DatePart(\"ww\", CDate(\"1/1/2005\"))") W("DatePart(\"ww\", CDate(\"1/2/2005\"))") W("DatePart(\"ww\", CDate(\"1/3/2005\"), vbMonday, vbFirstFourDays)")
         W("DatePart(\"ww\", CDate(\"12/31/2004\"), vbMonday, vbFirstFourDays)") W("DatePart(\"ww\", CDate(\"1/1/2005\"), vbMonday, vbFirstFourDays)")
             W("DatePart(\"ww\", CDate(\"1/1/2005\"), vbSunday, vbFirstFullWeek)") W("DatePart(\"ww\", CDate(\"12/31/2005\"))"),
     "1|2|1|53|53|52|53|"},
    {"datepart_other_intervals",
     W("DatePart(\"w\", CDate(\"1/1/2005\"))") W("DatePart(\"w\", CDate(\"1/1/2005\"), vbMonday)") W("DatePart(\"y\", CDate(\"3/1/2004\"))")
         W("DatePart(\"q\", CDate(\"8/1/2004\"))") W("DatePart(\"h\", CDate(\"8/1/2004 1:00:00 PM\"))") W("TypeName(DatePart(\"h\", Now))")
             W("DatePart(\"yyyy\", \"1/2/2003\")") E("Year(\"37623\")") W("IsNull(DatePart(\"d\", Null))") E("DatePart(\"ww\", CDate(\"1/1/2005\"), 8)")
                 E("DatePart(\"ww\", CDate(\"1/1/2005\"), 1, 4)") E("DatePart(\"z\", CDate(\"1/1/2005\"))"),
     "7|6|61|3|13|Integer|2003|13|True|5|5|5|"},
    {"dateserial_timeserial",
     W("DateSerial(2003, 13, 1)") W("DateSerial(2003, 1, 0)") W("DateSerial(99, 1, 1)") W("DateSerial(29, 1, 1)")
         W("DateSerial(30, 1, 1)") W("DateSerial(100, 1, 1)") W("DateSerial(2003, -1, 35)") W("TimeSerial(25, 0, 0)")
             W("TimeSerial(12, -1, 0)") W("TimeSerial(0, 0, -1)") W("TimeSerial(1, 2, 3)") W("TypeName(TimeSerial(1, 2, 3))")
                 E("DateSerial(10000, 1, 1)") E("DateSerial(Null, 1, 1)"),
     "1/1/2004|12/31/2002|1/1/1999|1/1/2029|1/1/2030|1/1/100|12/5/2002|12/31/1899 1:00:00 AM|11:59:00 AM|"
     "12/29/1899 11:59:59 PM|1:02:03 AM|Date|5|94|"},
    {"datevalue_timevalue",
     W("DateValue(\"January 2, 2003\")") W("DateValue(\"1/2/2003 10:00\")") W("DateValue(\"2 Jan 2003\")")
         W("DateValue(CDate(\"1/2/2003 10:00:00 AM\"))") W("TimeValue(\"1:02:03 PM\")") W("TimeValue(\"13:02\")")
             W("TimeValue(\"1/2/2003 10:00\")") W("TimeValue(\"1 PM\")") E("DateValue(\"x\")") E("TimeValue(\"25:00\")"),
     "1/2/2003|1/2/2003|1/2/2003|1/2/2003|1:02:03 PM|1:02:00 PM|10:00:00 AM|1:00:00 PM|13|13|"},
    {"weekday_and_names",
     W("Weekday(CDate(\"1/1/2005\"))") W("Weekday(CDate(\"1/1/2005\"), vbMonday)") W("Weekday(CDate(\"1/1/2005\"), 0)") W("Weekday(CDate(\"12/30/1899\"))")
         W("Weekday(-1)") W("IsNull(Weekday(Null))") E("Weekday(CDate(\"1/1/2005\"), 8)") W("WeekdayName(1)") W("WeekdayName(1, True)")
             W("WeekdayName(1, False, vbMonday)") W("WeekdayName(7, True, vbTuesday)") E("WeekdayName(8)") E("WeekdayName(0)")
                 W("MonthName(1)") W("MonthName(12, True)") E("MonthName(13)"),
     "7|6|7|7|6|True|5|Sunday|Sun|Monday|Mon|5|5|January|Dec|5|"},
    {"clock", W("TypeName(Timer)") W("Timer >= 0 And Timer < 86400") W("TypeName(Now)") W("Date = Int(Now)") W("Time < 1"),
     "Single|True|Date|True|True|"},
    {"isdate",
     W("IsDate(\"1/2/2003\")") W("IsDate(\"x\")") W("IsDate(CDate(\"1/1/2003\"))") W("IsDate(37623)") W("IsDate(\"37623\")")
         W("IsDate(Null)") W("IsDate(\"13/13/2003\")") W("IsDate(\"2/30/2003\")") W("IsDate(\"10:30 pm\")"),
     "True|False|True|False|False|False|False|False|True|"},
};
INSTANTIATE_TEST_SUITE_P(Dates, Builtin, testing::ValuesIn(kDates), caseName);

const ScriptCase kFormats[] = {
    {"formatnumber",
     W("FormatNumber(1234.5678)") W("FormatNumber(-1234.5, 0)") W("FormatNumber(0.5, 2, 0)") W("FormatNumber(-0.5, 2, -1, -1)")
         W("FormatNumber(1234567, -1, -1, 0, 0)") W("FormatNumber(1234567.891, 3)") W("FormatNumber(\"12.345\")")
             W("FormatNumber(2.5, 0)") W("FormatNumber(0.125, 2)") W("FormatNumber(1E+20, 0)") W("FormatNumber(-0.001)")
                 W("FormatNumber(Empty)") W("FormatNumber(True)") W("FormatNumber(0.000001234, 8)"),
     "1,234.57|-1,235|.50|(0.50)|1234567.00|1,234,567.891|12.35|3|0.13|100,000,000,000,000,000,000|-0.00|0.00|-1.00|0.00000123|"},
    {"formatnumber_errors",
     E("FormatNumber(Null)") E("FormatNumber(\"abc\")") E("FormatNumber(1, 300)") E("FormatNumber(1, \"x\")")
         E("FormatPercent(1E+307)"),
     "13|13|5|13|6|"},
    {"currency_and_percent",
     W("FormatCurrency(1234.5)") W("FormatCurrency(-1234.5)") W("FormatCurrency(-1234.5, 2, -2, 0)") W("FormatCurrency(0.5, 0)")
         W("FormatCurrency(1234.5, -1, 0, -1, 0)") W("FormatPercent(0.5)") W("FormatPercent(-0.12345, 1)")
             W("FormatPercent(1.5, 0, -2, -1)") W("FormatPercent(0.0005, 1)") W("FormatPercent(-7.928, 1, -2, -1)"),
     "$1,234.50|($1,234.50)|-$1,234.50|$1|$1234.50|50.00%|-12.3%|150%|0.1%|(792.8)%|"},
    {"formatdatetime",
     W("FormatDateTime(CDate(\"1/2/2003 13:04:05\"))") W("FormatDateTime(CDate(\"1/2/2003 13:04:05\"), vbLongDate)")
         W("FormatDateTime(CDate(\"1/2/2003 13:04:05\"), vbShortDate)") W("FormatDateTime(CDate(\"1/2/2003 13:04:05\"), vbLongTime)")
             W("FormatDateTime(CDate(\"1/2/2003 13:04:05\"), vbShortTime)") W("FormatDateTime(CDate(\"1/2/2003\"), 0)") W("FormatDateTime(CDate(\"13:04:05\"))")
                 W("FormatDateTime(\"1/2/2003\", 1)") E("FormatDateTime(CDate(\"1/2/2003\"), 5)") E("FormatDateTime(\"x\")"),
     "1/2/2003 1:04:05 PM|Thursday, January 2, 2003|1/2/2003|1:04:05 PM|13:04|1/2/2003|1:04:05 PM|Thursday, January 2, 2003|5|13|"},
};
INSTANTIATE_TEST_SUITE_P(Formats, Builtin, testing::ValuesIn(kFormats), caseName);

const ScriptCase kTests[] = {
    {"is_functions",
     W("IsNull(Null)") W("IsNull(Empty)") W("IsEmpty(Null)") W("IsObject(Nothing)") W("IsObject(1)") W("IsArray(Split(\"a\"))")
         W("IsArray(\"a\")") W("IsNumeric(Empty)") W("IsNumeric(Null)") W("IsNumeric(CDate(\"1/1/2000\"))") W("IsNumeric(\"&H10\")")
             W("IsNumeric(True)") W("IsNumeric(Split(\"1\"))"),
     "True|False|False|True|False|True|False|True|False|True|True|True|False|"},
    {"vartype_and_typename",
     W("VarType(Empty)") W("VarType(Null)") W("VarType(1)") W("VarType(70000)") W("VarType(CSng(1))") W("VarType(1.5)")
         W("VarType(CCur(1))") W("VarType(Now)") W("VarType(\"\")") W("VarType(Nothing)") W("VarType(True)")
             W("VarType(CByte(1))") W("VarType(Split(\"a\"))") W("TypeName(Split(\"a\"))") W("TypeName(VarType(1))"),
     "0|1|2|3|4|5|6|7|8|9|11|17|8204|Variant()|Integer|"},
    {"engine_and_locale",
     W("ScriptEngine") W("ScriptEngineMajorVersion") W("ScriptEngineMinorVersion") W("TypeName(ScriptEngineBuildVersion)")
         W("GetLocale") W("SetLocale(\"en-us\")") W("SetLocale(0)") W("SetLocale(\"1033\")") E("SetLocale(1031)") E("SetLocale(\"de-de\")") W("GetLocale"),
     "VBScript|5|8|Long|1033|1033|1033|1033|5|5|1033|"},
    {"constants",
     W("vbRed & \" \" & TypeName(vbRed)") W("vbWhite") W("vbBlue") W("vbSunday & vbSaturday & TypeName(vbSunday)")
         W("vbTextCompare & vbBinaryCompare") W("vbFirstFourDays & vbFirstFullWeek & vbUseSystem")
             W("vbLongDate & vbShortTime & vbGeneralDate") W("vbTrue & vbFalse & vbUseDefault & TypeName(vbTrue)")
                 W("vbString & \" \" & vbArray & \" \" & vbByte & \" \" & vbObject")
                     W("vbObjectError & \" \" & TypeName(vbObjectError)") W("Len(vbNewLine) & Len(vbNullChar) & Len(vbNullString)")
                         W("AscW(vbFormFeed) & \" \" & AscW(vbVerticalTab)") W("vbOKCancel & vbYes & vbCritical & vbInformation"),
     "255 Long|16777215|16711680|17Integer|10|230|140|-10-2Integer|8 8192 17 9|-2147221504 Long|210|12 11|161664|"},
    {"no_dialogs_on_a_server", E("MsgBox(\"hi\")") E("InputBox(\"name?\")") E("GetObject(\"x.doc\")")
         E("LoadPicture(\"x.bmp\")") "MsgBox \"hi\", vbOKOnly",
     "70|70|429|445||t.vbs:21:1: error 70: Permission denied: 'MsgBox'"},
    {"constants_are_not_assignable", "vbRed = 1", "|t.vbs:1:1: error 501: Illegal assignment: 'vbRed'"},
};
INSTANTIATE_TEST_SUITE_P(Tests, Builtin, testing::ValuesIn(kTests), caseName);

const ScriptCase kDictionary[] = {
    {"add_item_count_exists",
     "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nd.Add \"B\", 2\nd.Item(\"c\") = 3\n"
     W("d.Count") W("d(\"a\")") W("d.Item(\"B\")") W("d.Exists(\"b\")") W("d.Exists(\"B\")") W("TypeName(d)"),
     "3|1|2|False|True|Dictionary|"},
    {"reading_a_missing_key_adds_it",
     "Set d = CreateObject(\"Scripting.Dictionary\")\nx = d(\"zz\")\n" W("IsEmpty(x)") W("d.Count") W("d.Exists(\"zz\")"),
     "True|1|True|"},
    {"keys_items_in_order_and_renaming",
     "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"x\", 1\nd.Add \"y\", 2\nd.Add \"z\", 3\nd.Key(\"x\") = \"w\"\n"
     W("Join(d.Keys, \",\")") W("Join(d.Items, \",\")") "d.Remove \"y\"\n" W("Join(d.Keys, \",\")") "d.RemoveAll\n"
         W("d.Count") W("Join(d.Keys) & \"!\""),
     "w,y,z|1,2,3|w,z|0|!|"},
    {"keys_of_several_types",
     "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add 1, \"one\"\nd.Add \"1\", \"text\"\nSet o = New RegExp\nd.Add o, \"obj\"\n"
     W("d(1.0)") W("d(CByte(1))") W("d(\"1\")") W("d(o)") W("d.Count"),
     "one|one|text|obj|3|"},
    {"compare_mode",
     "Set d = CreateObject(\"Scripting.Dictionary\")\nd.CompareMode = vbTextCompare\nd.Add \"Key\", 1\n"
     W("d.Exists(\"KEY\")") W("d.CompareMode") E("d.Add(\"kEY\", 2)") "On Error Resume Next\nd.CompareMode = 0\n"
         "Response.Write Err.Number & \"|\"",
     "True|1|457|5|"},
    {"errors",
     "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nOn Error Resume Next\nd.Add \"a\", 2\n"
     "Response.Write Err.Number & \" \" & Err.Description & \"|\"\nErr.Clear\nd.Remove \"nope\"\n"
     "Response.Write Err.Number & \" \" & Err.Description & \"|\"\nErr.Clear\nd.Key(\"nope\") = \"b\"\n"
     "Response.Write Err.Number & \"|\"\nErr.Clear\nd.Nothing\nResponse.Write Err.Number & \"|\"",
     "457 This key is already associated with an element of this collection|32811 Element not found|32811|438|"},
    {"for_each_walks_the_keys_in_order",
     "Set d = CreateObject(\"Scripting.Dictionary\")\nd(\"b\") = 1\nd(\"a\") = 2\nd(3) = \"x\"\n"
     "For Each k In d\nResponse.Write k & \"=\" & d(k) & \",\"\nNext\nFor Each v In d.Items\nResponse.Write v\nNext",
     "b=1,a=2,3=x,12x"},
    {"items_hold_objects",
     "Set d = CreateObject(\"Scripting.Dictionary\")\nSet d2 = CreateObject(\"Scripting.Dictionary\")\nd2.Add \"k\", \"v\"\n"
     "d.Add \"inner\", d2\n" W("d(\"inner\")(\"k\")") W("d.Item(\"inner\").Count") "Set x = d(\"inner\")\n"
         W("x Is d2"),
     "v|1|True|"},
};
INSTANTIATE_TEST_SUITE_P(Dictionary, Builtin, testing::ValuesIn(kDictionary), caseName);

const ScriptCase kRegExp[] = {
    {"execute_global_with_submatches",
     "Set re = New RegExp\nre.Pattern = \"(\\w)(\\d+)\"\nre.Global = True\nSet ms = re.Execute(\"a12 b3 cc\")\n"
     W("ms.Count") W("ms(0).FirstIndex & \":\" & ms(0).Length & \":\" & ms(0).Value") W("ms(1).SubMatches(1)")
         W("ms(1).SubMatches.Count") W("ms.Item(1).Value") W("TypeName(re) & \" \" & TypeName(ms) & \" \" & TypeName(ms(0))"),
     "2|0:3:a12|3|2|b3|IRegExp2 IMatchCollection2 IMatch2|"},
    {"objects_give_built_ins_their_default_value",
     "Set re = New RegExp\nre.Pattern = \"b+\"\nSet ms = re.Execute(\"abbc\")\nSet m = ms(0)\n"
     W("Len(m) & UCase(m) & CStr(m)") W("TypeName(m) & VarType(re) & IsObject(m) & IsNumeric(re) & IsEmpty(re)") E("Len(Nothing)")
         E("Len(CreateObject(\"Scripting.Dictionary\"))"),
     "2BBbb|IMatch29TrueFalseFalse|91|450|"},
    {"for_each_over_matches_and_submatches",
     "Set re = New RegExp\nre.Pattern = \"(\\w)(\\d)\"\nre.Global = True\n"
     "For Each m In re.Execute(\"a1 b2\")\nFor Each s In m.SubMatches\nResponse.Write s\nNext\n"
     "Response.Write \"/\" & m & \";\"\nNext\n" W("re.Execute(\"c3\")(0).SubMatches(1)"),
     "a1/a1;b2/b2;3|"},
    {"first_match_only_without_global",
     "Set re = CreateObject(\"VBScript.RegExp\")\nre.Pattern = \"\\d\"\n" W("re.Execute(\"a1b2\").Count")
         W("re.Replace(\"a1b2\", \"#\")") "re.Global = True\n" W("re.Replace(\"a1b2\", \"#\")"),
     "1|a#b2|a#b#|"},
    {"replace_references",
     "Set re = New RegExp\nre.Pattern = \"(\\w+)@(\\w+)\"\nre.Global = True\n"
     W("re.Replace(\"joe@site\", \"$2 at $1 [$&] $$ $3 $0\")") W("re.Replace(\"x joe@site y\", \"<$`|$'>\")"),
     "site at joe [joe@site] $ $3 $0|x <x | y> y|"},
    {"options",
     "Set re = New RegExp\nre.Pattern = \"^b$\"\n" W("re.Test(\"a\" & vbLf & \"b\")") "re.Multiline = True\n"
     W("re.Test(\"a\" & vbLf & \"b\")") "re.Pattern = \"ABC\"\n" W("re.Test(\"xabc\")") "re.IgnoreCase = True\n"
         W("re.Test(\"xabc\")") W("re.Pattern & re.IgnoreCase & re.Global & re.Multiline"),
     "False|True|False|True|ABCTrueFalseTrue|"},
    {"dollar_only_at_the_end", "Set re = New RegExp\nre.Pattern = \"a$\"\n" W("re.Test(\"a\" & vbLf)") W("re.Test(\"ba\")"),
     "False|True|"},
    {"empty_matches_move_on", "Set re = New RegExp\nre.Pattern = \"x*\"\nre.Global = True\n" W("re.Replace(\"abc\", \"-\")")
         W("re.Execute(\"abc\").Count"),
     "-a-b-c-|4|"},
    {"unmatched_group_is_empty",
     "Set re = New RegExp\nre.Pattern = \"(a)|(b)\"\nSet ms = re.Execute(\"b\")\nSet m = ms(0)\n" W("IsEmpty(m.SubMatches(0))")
         W("m.SubMatches(1)") W("re.Replace(\"b\", \"[$1]\")"),
     "True|b|[]|"},
    {"text_beyond_ascii",
     "Set re = New RegExp\nre.IgnoreCase = True\nre.Pattern = ChrW(228) & ChrW(1076)\n"
     W("re.Test(ChrW(196) & ChrW(1044))") "re.Pattern = \"\\w\"\n" W("re.Test(ChrW(228))") "re.Pattern = \"b\"\n"
         W("re.Execute(ChrW(55357) & ChrW(56832) & \"ab\")(0).FirstIndex") W("re.Replace(ChrW(55357) & \"b\", \"x\") = ChrW(55357) & \"x\""),
     "True|False|3|True|"},
    {"ecmascript_escapes", "Set re = New RegExp\nre.Pattern = \"\\u0041\\x42[^]\"\n" W("re.Test(\"AB\" & vbLf)"), "True|"},
    {"pattern_errors",
     "Set re = New RegExp\nOn Error Resume Next\nre.Pattern = \"(a\"\nre.Test \"a\"\nResponse.Write Err.Number & \"|\"\n"
     "Err.Clear\nre.Pattern = \"[a\"\nre.Test \"a\"\nResponse.Write Err.Number & \"|\"\nErr.Clear\nre.Pattern = \"a**\"\n"
     "re.Test \"a\"\nResponse.Write Err.Number & \" \" & Err.Description & \"|\"\nErr.Clear\nre.Pattern = \"[z-a]\"\n"
     "re.Test \"a\"\nResponse.Write Err.Number & \"|\"\nErr.Clear\nre.Pattern = \"a{2,1}\"\nre.Test \"a\"\n"
     "Response.Write Err.Number & \" \" & Err.Description & \"|\"\nErr.Clear\nre.Pattern = \"a\"\nSet m = re.Execute(\"\")\n"
     "x = m(0)\nResponse.Write Err.Number & \"|\"",
     "5020|5019|5018 Unexpected quantifier|5021|5017 Syntax error in regular expression|5|"},
    {"lines_of_crlf_text",
     "Set re = New RegExp\nre.Pattern = \"^b$\"\nre.Multiline = True\n"
     W("re.Test(\"a\" & vbCrLf & \"b\" & vbCrLf)") W("re.Test(\"a\" & vbCr & \"b\")"),
     "True|True|"},
    {"a_script_class_of_the_name_comes_first",
     "Class RegExp\nPublic Pattern\nEnd Class\nSet re = New RegExp\nre.Pattern = \"x\"\n" W("TypeName(re)"), "RegExp|"},
    {"unknown_progid", "Set x = CreateObject(\"No.Such\")",
     "|t.vbs:1:9: error 429: ActiveX component can't create object: 'No.Such'"},
};
INSTANTIATE_TEST_SUITE_P(RegExp, Builtin, testing::ValuesIn(kRegExp), caseName);

// Values a script cannot write but an automation object can hand it.
TEST(BuiltinValues, NonFiniteNumbersAreErrorsNotCrashes)
{
    host::BuiltinState state;
    for (double d : {double(NAN), double(INFINITY), -double(INFINITY)}) {
        for (const char16_t* name : {u"formatnumber", u"formatcurrency", u"formatpercent", u"round", u"hex", u"cdate",
                                     u"weekday", u"dateadd", u"int", u"sgn", u"cstr"}) {
            std::vector<host::Value> args{host::Value::dbl(d)};
            if (std::u16string(name) == u"dateadd") args = {host::Value::string(u"d"), host::Value::dbl(d), host::Value::dbl(1)};
            try {
                host::callBuiltin(name, args, state);
            } catch (const host::ScriptError& e) {
                EXPECT_NE(e.number, 0);
            }
        }
    }
}

} // namespace
