// The language by tables of small scripts: each runs in-process and its
// output (or its error report) is compared with what the dialect gives.
#include <gtest/gtest.h>

#include "host/page_runner.h"

namespace {

struct ScriptCase {
    const char* name;
    const char* source;
    const char* expected; // output; for a failing script the error report
};

std::string run(const char* source, bool serverPage = false, const char* query = "")
{
    host::PageRun options;
    options.query = query;
    host::PageResult r = host::runSource(source, serverPage, "t.vbs", "/pages", options);
    return r.exitCode == 0 ? r.output : r.output + "|" + r.error;
}

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class Outputs : public testing::TestWithParam<ScriptCase> {};

TEST_P(Outputs, MatchDialect) { EXPECT_EQ(run(GetParam().source), GetParam().expected) << GetParam().source; }

// Writes an expression's value and a bar.
#define W(x) "Response.Write \"\" & (" x ") & \"|\"\n"

const ScriptCase kArithmetic[] = {
    {"integer_widens_to_long", "x = 32767 + 1\n" W("x") W("TypeName(x)"), "32768|Long|"},
    {"long_widens_to_double", "x = 2147483647 + 1\n" W("x") W("TypeName(x)"), "2147483648|Double|"},
    {"integer_times_stays_integer", W("TypeName(200 * 100)") W("TypeName(200 * 200)"), "Integer|Long|"},
    {"negating_min_integer", W("TypeName(-(-32768))") W("-(-32768)"), "Long|32768|"},
    {"division_gives_double", W("7 / 2") W("TypeName(4 / 2)"), "3.5|Double|"},
    {"integer_division_and_mod", W("7 \\ 2") W("-7 \\ 2") W("7 Mod 3") W("-7 Mod 3") W("7.5 \\ 2"),
     "3|-3|1|-1|4|"},
    {"power_and_precedence", W("2 ^ 3 ^ 2") W("-2 ^ 2") W("-3 ^ 2") W("2 ^ -1") W("1 + 2 * 3") W("(1 + 2) * 3"),
     "64|4|9|0.5|7|9|"},
    {"precedence_of_every_level",
     W("True Or False Xor True") W("False And True Or True") W("Not 1 = 2 And 3 = 3") W("1 & 2 = 12") W("1 + 2 & 3")
         W("5 - 3 Mod 2") W("7 Mod 4 \\ 2") W("2 * 3 \\ 4") W("-3 * 2") W("Nothing Is Nothing = True"),
     "False|True|True|True|33|4|1|1|-6|True|"},
    {"string_plus_number", W("\"3\" + 4") W("\"3\" + \"4\"") W("3 & 4") W("TypeName(\"3\" + 4)"),
     "7|34|34|Double|"},
    {"empty_arithmetic", W("TypeName(Empty + Empty)") W("x + 1") W("\"a\" & x & \"b\""), "Integer|1|ab|"},
    {"booleans", W("True + True") W("TypeName(True + True)") W("Not True") W("Not 0"), "-2|Integer|False|-1|"},
    {"bitwise_on_integers",
     W("12 And 10") W("12 Or 3") W("12 Xor 10") W("TypeName(1 And 1)") W("TypeName(&H10000 And 1)")
         W("True And False") W("True Xor True"),
     "8|15|6|Integer|Long|False|False|"},
    {"hex_literals", W("&HFF") W("&H8000") W("TypeName(&H8000)") W("&HFF0000&") W("&HFF0000") W("&H8000&") W("&O17"),
     "255|-32768|Integer|16711680|16711680|32768|15|"},
    {"doubles_print", W("0.1 + 0.2") W("1E+20") W("1.5E-5") W("1/3") W("2.50"),
     "0.3|1E+20|1.5E-05|0.333333333333333|2.5|"},
    {"exponent_then_operator", W("1e5-3") W("2E3+1") W("1e-2-1") W("1.5e+2*2"), "99997|2001|-0.99|300|"},
    {"null_propagates", W("TypeName(Null + 1)") W("\"a\" & Null") W("TypeName(Null And False)") W("Null And False"),
     "Null|a|Boolean|False|"},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, Outputs, testing::ValuesIn(kArithmetic),
                         [](const auto& info) { return std::string(info.param.name); });

const ScriptCase kComparisons[] = {
    {"numbers", W("1 < 2") W("2 <= 2") W("3 <> 3") W("1.5 > 1"), "True|True|False|True|"},
    {"strings_are_binary", W("\"a\" < \"b\"") W("\"B\" < \"a\"") W("\"abc\" = \"ABC\""), "True|True|False|"},
    {"string_variable_and_number_literal", "s = \"10\"\n" W("s = 10") W("s > 9") W("10 = s"), "True|True|True|"},
    {"number_variable_and_string_literal", "n = 10\n" W("n = \"10\"") W("n < \"9\""), "True|True|"},
    {"number_and_string_variables", "n = 10: s = \"10\"\n" W("n = s") W("n < s"), "False|True|"},
    {"empty_compares_as_zero_or_blank", W("x = 0") W("x = \"\"") W("IsEmpty(x)"), "True|True|True|"},
    {"null_comparison_is_null", W("TypeName(Null = 1)"), "Null|"},
    {"objects_by_identity", "Set a = Nothing\n" W("a Is Nothing") "Set b = Response\n" W("b Is Response") W("b Is a"),
     "True|True|False|"},
};
INSTANTIATE_TEST_SUITE_P(Comparisons, Outputs, testing::ValuesIn(kComparisons),
                         [](const auto& info) { return std::string(info.param.name); });

const ScriptCase kBuiltins[] = {
    {"cint_rounds_half_to_even", W("CInt(2.5)") W("CInt(3.5)") W("CInt(-2.5)") W("CInt(\"12\")") W("CLng(1234567.5)"),
     "2|4|-2|12|1234568|"},
    {"conversions", W("CDbl(\"1.25\")") W("CStr(12) & \"x\"") W("CBool(\"true\")") W("CBool(0)") W("TypeName(CLng(1))"),
     "1.25|12x|True|False|Long|"},
    {"int_fix_abs", W("Int(-2.5)") W("Fix(-2.5)") W("Int(2.7)") W("Abs(-3)") W("TypeName(Abs(-32768))"),
     "-3|-2|2|3|Long|"},
    {"text", W("Len(\"hello\")") W("Left(\"hello\", 2)") W("Right(\"hello\", 3)") W("Mid(\"hello\", 2, 3)")
         W("Mid(\"hello\", 4)") W("Mid(\"hi\", 5)") W("UCase(\"aBc\")") W("LCase(\"AbC\")") W("\"[\" & Trim(\"  x y  \") & \"]\""),
     "5|he|llo|ell|lo||ABC|abc|[x y]|"},
    {"instr_and_replace",
     W("InStr(\"hello\", \"l\")") W("InStr(3, \"hello\", \"l\")") W("InStr(4, \"hello\", \"l\")") W("InStr(\"hello\", \"z\")")
         W("InStr(\"abc\", \"\")") W("Replace(\"a-b-c\", \"-\", \"+\")") W("Replace(\"a-b-c\", \"-\", \"\", 1, 1)")
             W("Replace(\"aAa\", \"a\", \"x\", 1, -1, 1)"),
     "3|3|4|0|1|a+b+c|ab-c|xxx|"},
    {"chr_asc_hex", W("Asc(\"A\")") W("Chr(66)") W("Asc(Chr(128))") W("Hex(255)") W("Hex(-1)") W("Hex(&HFFFF&)") W("Hex(-1&)"),
     "65|B|128|FF|FFFF|FFFF|FFFFFFFF|"},
    {"rgb", W("RGB(255, 0, 0)") W("RGB(0, 0, 255)") W("RGB(300, 1, 1)"), "255|16711680|66047|"},
    {"type_tests",
     W("TypeName(1)") W("TypeName(100000)") W("TypeName(1.5)") W("TypeName(\"\")") W("TypeName(Empty)") W("TypeName(True)")
         W("TypeName(Nothing)") W("IsNumeric(\"1e3\")") W("IsNumeric(\"abc\")") W("IsNumeric(\" 12 \")") W("IsEmpty(\"\")"),
     "Integer|Long|Double|String|Empty|Boolean|Nothing|True|False|True|False|"},
    {"constants", "Response.Write \"a\" & vbCrLf & \"b\" & vbLf & vbTab", "a\r\nb\n\t"},
    {"dates", "d = Now\n" W("TypeName(d)") W("Year(d) > 2000") W("Month(36526)") W("Day(36526.75)") W("Hour(36526.75)")
         W("Minute(0.5 + 1/1440)") W("TypeName(Date)") W("Time < 1") "z = Date - CDbl(Date)\n" W("z") W("z + 36526.5") W("z + 0.75"),
     "Date|True|1|1|18|1|Date|True|12:00:00 AM|1/1/2000 12:00:00 PM|6:00:00 PM|"},
    {"dates_outside_the_calendar_overflow",
     "On Error Resume Next\nd = Now + 1e7\n" W("Err.Number & IsEmpty(d)") "Err.Clear\ny = Year(-700000)\n"
         W("Err.Number & IsEmpty(y)") W("Year(2958465) & Year(-657434)"),
     "6True|6True|9999100|"},
    {"rnd_is_repeatable_after_seed",
     "Rnd -1\nRandomize 7\na = Rnd\nRnd -1\nRandomize 7\nb = Rnd\n" W("a = b") W("a >= 0 And a < 1") W("Rnd(0) = b"),
     "True|True|True|"},
    {"math", W("Sqr(16)") W("Int(Atn(1) * 4 * 1000)") W("Cos(0)") W("Sin(0)"), "4|3141|1|0|"},
};
INSTANTIATE_TEST_SUITE_P(Builtins, Outputs, testing::ValuesIn(kBuiltins),
                         [](const auto& info) { return std::string(info.param.name); });

const ScriptCase kStatements[] = {
    {"comments_and_continuation", "' comment\nRem another\nx = 1 + _\n  2 ' trailing\nResponse.Write x", "3"},
    {"colon_separators", "a = 1: b = 2: Response.Write a + b", "3"},
    {"if_block", "x = 5\nIf x > 10 Then\nW = \"big\"\nElseIf x > 3 Then\nW = \"mid\"\nElse\nW = \"small\"\nEnd If\n"
                 "Response.Write W",
     "mid"},
    {"if_one_line", "x = 1\nIf x = 1 Then Response.Write \"a\": Response.Write \"b\" Else Response.Write \"c\"\n"
                    "If x = 2 Then Response.Write \"d\" Else Response.Write \"e\"",
     "abe"},
    {"for_step", "For i = 10 To 1 Step -3\nResponse.Write i & \",\"\nNext\nResponse.Write i", "10,7,4,1,-2"},
    {"for_exit_and_nested", "For i = 1 To 3\nFor j = 1 To 3\nIf j = 2 Then Exit For\nResponse.Write i & j & \" \"\nNext\nNext i",
     "11 21 31 "},
    {"for_fraction_step", "For x = 0 To 1 Step 0.25: Response.Write x & \" \": Next", "0 0.25 0.5 0.75 1 "},
    {"do_while_until", "i = 0\nDo While i < 3\ni = i + 1\nLoop\nDo\ni = i - 1\nLoop Until i <= 0\nDo Until i = 2\ni = i + 1\n"
                       "If i = 100 Then Exit Do\nLoop\nResponse.Write i",
     "2"},
    {"select_case", "For Each_ = 1 To 4\nSelect Case Each_\nCase 1\nW = W & \"one \"\nCase 2, 3\nW = W & \"few \"\n"
                    "Case Else\nW = W & \"many\"\nEnd Select\nNext\nResponse.Write W",
     "one few few many"},
    {"select_case_strings", "s = \"b\"\nSelect Case s\nCase \"a\": Response.Write 1\nCase \"b\": Response.Write 2\nEnd Select",
     "2"},
    {"sub_byref_default_and_byval", "Sub Bump(a, ByVal b)\na = a + 1\nb = b + 1\nEnd Sub\nx = 1: y = 1\nBump x, y\n"
                                   "Response.Write x & y",
     "21"},
    {"parenthesised_argument_goes_by_value", "Sub Bump(a)\na = a + 1\nEnd Sub\nx = 1\nBump (x)\nResponse.Write x\n"
                                             "Call Bump(x)\nResponse.Write x",
     "12"},
    {"function_result_and_recursion", "Function Fact(n)\nIf n <= 1 Then\nFact = 1\nElse\nFact = n * Fact(n - 1)\nEnd If\n"
                                      "End Function\nResponse.Write Fact(10)",
     "3628800"},
    {"procedure_defined_after_use", "Greet\nSub Greet()\nResponse.Write \"hi\"\nEnd Sub", "hi"},
    {"exit_sub_and_function", "Function F()\nF = 1\nExit Function\nF = 2\nEnd Function\nSub S()\nExit Sub\n"
                              "Response.Write \"no\"\nEnd Sub\nS\nResponse.Write F()",
     "1"},
    {"locals_shadow_globals", "x = \"g\"\nSub S()\nDim x\nx = \"l\"\nEnd Sub\nS\nResponse.Write x", "g"},
    {"call_with_parentheses_and_expression", "Response.Write (1) + 2 & \"\"", "3"},
    {"set_and_nothing", "Set o = Response\no.Write \"x\"\nSet o = Nothing\nResponse.Write TypeName(o)", "xNothing"},
    {"option_explicit_with_dim", "Option Explicit\nDim a, b\na = 1: b = 2\nResponse.Write a + b", "3"},
    {"strings_with_quotes", "Response.Write \"say \"\"hi\"\"\"", "say \"hi\""},
    {"request_querystring_missing_is_empty", W("IsEmpty(Request.QueryString(\"nope\"))"), "True|"},
};
INSTANTIATE_TEST_SUITE_P(Statements, Outputs, testing::ValuesIn(kStatements),
                         [](const auto& info) { return std::string(info.param.name); });

const ScriptCase kErrors[] = {
    {"overflow_in_conversion", "x = 1\nx = CInt(40000)", "|t.vbs:2:5: error 6: Overflow"},
    {"clng_overflow", "Response.Write CLng(3000000000)", "|t.vbs:1:16: error 6: Overflow"},
    {"division_by_zero", "Response.Write \"a\"\ny = 1 / 0", "a|t.vbs:2:7: error 11: Division by zero"},
    {"zero_by_zero_overflows", "y = 0 / 0", "|t.vbs:1:7: error 6: Overflow"},
    {"integer_division_by_zero", "y = 5 Mod 0", "|t.vbs:1:7: error 11: Division by zero"},
    {"type_mismatch", "y = \"abc\" * 2", "|t.vbs:1:11: error 13: Type mismatch"},
    {"invalid_argument", "y = Mid(\"abc\", 0)", "|t.vbs:1:5: error 5: Invalid procedure call or argument"},
    {"object_required", "x = 5\nx.Foo", "|t.vbs:2:1: error 424: Object required: 'x'"},
    {"no_such_member", "Response.Fling", "|t.vbs:1:10: error 438: Object doesn't support this property or method: 'Fling'"},
    {"undefined_variable", "Option Explicit\nDim a\na = b + 1", "|t.vbs:3:5: error 500: Variable is undefined: 'b'"},
    {"undefined_on_assignment", "Option Explicit\nc = 1", "|t.vbs:2:1: error 500: Variable is undefined: 'c'"},
    {"unknown_procedure", "Frobnicate 1", "|t.vbs:1:1: error 13: Type mismatch: 'Frobnicate'"},
    {"wrong_argument_count", "Sub S(a)\nEnd Sub\nS 1, 2",
     "|t.vbs:3:1: error 450: Wrong number of arguments or invalid property assignment: 'S'"},
    {"set_needs_object", "Set x = 5", "|t.vbs:1:1: error 424: Object required"},
    {"assigning_a_page_object", "Response = 1", "|t.vbs:1:1: error 501: Illegal assignment: 'Response'"},
    {"assigning_a_builtin", "Len = 1", "|t.vbs:1:1: error 501: Illegal assignment: 'Len'"},
    {"null_conversion", "x = CInt(Null)", "|t.vbs:1:5: error 94: Invalid use of Null"},
    {"error_inside_procedure_reports_its_line", "Sub S()\n  y = 1 / 0\nEnd Sub\nS",
     "|t.vbs:2:9: error 11: Division by zero"},
    {"deep_recursion_is_an_error", "Sub R()\nR\nEnd Sub\nR", "|t.vbs:2:1: error 28: Out of stack space"},
    {"err_raise", "Err.Raise 9999, \"me\", \"custom\"", "|t.vbs:1:5: error 9999: custom"},
};
INSTANTIATE_TEST_SUITE_P(RunTimeErrors, Outputs, testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

const ScriptCase kSyntaxErrors[] = {
    {"nothing_runs_before_syntax_error", "Response.Write \"a\"\nx = (1 + 2", "|t.vbs:2:11: error 1006: Expected ')'"},
    {"missing_then", "If x Response.Write 1", "|t.vbs:1:6: error 1017: Expected 'Then'"},
    {"missing_end_if", "If x Then\nx = 1\n", "|t.vbs:3:1: error 1014: Expected 'End'"},
    {"missing_next", "For i = 1 To 2\n", "|t.vbs:2:1: error 1020: Expected 'Next'"},
    {"missing_loop", "Do\n", "|t.vbs:2:1: error 1019: Expected 'Loop'"},
    {"unterminated_string", "x = \"abc\ny = 1", "|t.vbs:1:5: error 1033: Unterminated string constant"},
    {"invalid_character", "x = 1 # 2", "|t.vbs:1:7: error 1032: Invalid character"},
    {"expected_expression", "x = ", "|t.vbs:1:5: error 1023: Expected expression"},
    {"end_of_statement", "x = 1 2", "|t.vbs:1:7: error 1025: Expected end of statement"},
    {"exit_outside_loop", "Exit For", "|t.vbs:1:6: error 1039: Invalid 'exit' statement"},
    {"sub_inside_sub", "Sub T()\nSub S()\nEnd Sub\nEnd Sub", "|t.vbs:2:1: error 1024: Expected statement"},
    {"name_redefined", "Dim s\nDim t, S", "|t.vbs:2:8: error 1041: Name redefined: 'S'"},
    {"too_deep", "x = ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                 "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                 "((((((((((((((((((((((1",
     "|t.vbs:1:204: error 1002: Syntax error: 'nested too deeply'"},
};
INSTANTIATE_TEST_SUITE_P(SyntaxErrors, Outputs, testing::ValuesIn(kSyntaxErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorHandling, ResumeNextRecordsAndContinues)
{
    EXPECT_EQ(run("On Error Resume Next\nx = 1 / 0\nResponse.Write Err.Number & \" \" & Err.Description\n"
                  "Err.Clear\nResponse.Write \"|\" & Err.Number & \"|\"\ny = CInt(99999)\nResponse.Write Err.Number\n"
                  "On Error GoTo 0\nResponse.Write \"|\" & Err.Number\nz = 1 / 0\nResponse.Write \"unreached\""),
              "11 Division by zero|0|6|0|t.vbs:10:7: error 11: Division by zero");
}

TEST(ErrorHandling, FailedConditionResumesIntoItsBranch)
{
    EXPECT_EQ(run("On Error Resume Next\nIf 1 / 0 > 1 Then\nResponse.Write \"then \" & Err.Number\nElse\n"
                  "Response.Write \"else\"\nEnd If"),
              "then 11");
}

TEST(ErrorHandling, ResumeNextIsPerProcedure)
{
    // The error leaves the procedure that has no handler and resumes in the caller.
    EXPECT_EQ(run("Sub Inner()\nx = 1 / 0\nResponse.Write \"no\"\nEnd Sub\nOn Error Resume Next\nInner\n"
                  "Response.Write Err.Number"),
              "11");
}

TEST(ServerPages, TextAndBlocksInterleave)
{
    const char* page = "<%@ Language=VBScript %><html>\n<% For i = 1 To 3 %><b><%= i %></b><% Next %>\n"
                       "<% If 1 = 2 Then %>hidden<% Else %>shown<% End If %>\r\n%done</html>";
    EXPECT_EQ(run(page, true), "<html>\n<b>1</b><b>2</b><b>3</b>\nshown\r\n%done</html>");
}

TEST(ServerPages, ErrorPlacesAreInThePage)
{
    EXPECT_EQ(run("line1\n<p><% x = 1\n  y = x / 0 %></p>", true), "line1\n<p>|t.vbs:3:9: error 11: Division by zero");
    EXPECT_EQ(run("a<% x = 1", true), "|t.vbs:1:2: error 1002: Missing close of script delimiter '%>'");
}

TEST(ServerPages, BytesOutsideBlocksPassUnchanged)
{
    std::string page = "caf\xc3\xa9 \xff\xfe raw<%= \"\xc3\xa9\" %>";
    EXPECT_EQ(run(page.c_str(), true), "caf\xc3\xa9 \xff\xfe raw\xc3\xa9");
}

TEST(Request, QueryStringDecodesAndJoins)
{
    EXPECT_EQ(run("Response.Write Request.QueryString(\"b\") & \"|\" & Request(\"A\") & \"|\" & Request.QueryString(\"c\")",
                  false, "a=1&b=two+words%21&c=x&c=y"),
              "two words!|1|x, y");
}

TEST(Response, StatusReadsBackAsWritten)
{
    EXPECT_EQ(run("Response.Write Response.Status & \"|\"\nResponse.Status = \"404 Not Found\"\n"
                  "Response.Write Response.Status & \"|\"\nResponse.Status = \"204\"\nResponse.Write Response.Status"),
              "200 OK|404 Not Found|204");
}

TEST(Server, MapPathIsRelativeToThePageFolderAndStaysInIt)
{
    // Without a site root the page's folder is the root.
    EXPECT_EQ(run("Response.Write Server.MapPath(\"img/logo.gif\") & \"|\" & Server.MapPath(\"/out\\a.jpg\") & \"|\" & "
                  "Server.MapPath(\"a/../b\") & \"|\" & Server.MapPath(\".\")"),
              "/pages/img/logo.gif|/pages/out/a.jpg|/pages/b|/pages");
    EXPECT_EQ(run("Response.Write Server.MapPath(\"../x\")"),
              "|t.vbs:1:23: error 5: Server.MapPath: the path '../x' leads out of the site");
    // Physical paths, which would otherwise read as names in the page's folder.
    for (std::string physical : {"c:\\windows", "C:x", "\\\\host\\share"}) {
        EXPECT_EQ(run(("Response.Write Server.MapPath(\"" + physical + "\")").c_str()),
                  "|t.vbs:1:23: error 5: Server.MapPath: '" + physical +
                      "' is a physical path; the method takes a virtual path");
    }
}

TEST(Objects, CreateObjectWithoutFactoryFails)
{
    EXPECT_EQ(run("Set k = Server.CreateObject(\"No.Such\")"),
              "|t.vbs:1:16: error 429: ActiveX component can't create object: 'No.Such'");
}

} // namespace
