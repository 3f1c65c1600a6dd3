// Page preparation: includes, server script blocks and the page's language,
// on small pages written to a scratch folder and run as `kanvo run` runs
// them; errors must name the file, line and column where the fault is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/page_runner.h"

namespace fs = std::filesystem;

namespace {

class PageSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("kanvo_page_source_" + std::to_string(::getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "inc");
        fs::create_directories(root_ / "site");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }

    // Runs root/page as `kanvo run` would, with the site root given (default: the page's folder).
    std::string run(const std::string& page, const std::string& siteRoot = "")
    {
        host::PageRun options;
        options.pagePath = (root_ / page).string();
        if (!siteRoot.empty()) options.siteRoot = (root_ / siteRoot).string();
        host::PageResult r = host::runPage(options);
        std::string error = r.error;
        // Names in reports start with the root given; show them from it.
        std::string prefix = root_.string() + "/";
        if (error.compare(0, prefix.size(), prefix) == 0) error = error.substr(prefix.size());
        return r.exitCode == 0 ? r.output : r.output + "|" + error;
    }

    fs::path root_;
};

TEST_F(PageSourceTest, IncludesNestRelativeToTheirOwnFile)
{
    write("page.asp", "A<!-- #include file=\"inc/a.inc\" -->B<% x = 1 %>\n<!--#INCLUDE VIRTUAL=\"/inc/b.inc\"-->|<%= y %>");
    write("inc/a.inc", "<% y = \"set in a\" %>[a]<!-- #include file=\"c.inc\" -->");
    write("inc/b.inc", "[b]");
    write("inc/c.inc", "[c]");
    EXPECT_EQ(run("page.asp"), "A[a][c]B\n[b]|set in a");
}

TEST_F(PageSourceTest, DirectivesInsideCodeOrPlainCommentsStay)
{
    write("page.asp", "<!-- a comment --><% s = \"<!-- #include file=\"\"none\"\" -->\" %><%= Len(s) %>");
    EXPECT_EQ(run("page.asp"), "<!-- a comment -->29");
}

TEST_F(PageSourceTest, ErrorsNameTheIncludedFileAndItsLine)
{
    write("page.asp", "<!-- #include file=\"inc/a.inc\" -->\n<% x = 1 %>");
    write("inc/a.inc", "text\n<%\nx = (1\n%>");
    EXPECT_EQ(run("page.asp"), "|inc/a.inc:3:7: error 1006: Expected ')'");
    write("inc/a.inc", "text\n<% x = 1 %>");
    write("page.asp", "<!-- #include file=\"inc/a.inc\" --><% y = 1 %>\n<% y = 1 / 0 %>");
    EXPECT_EQ(run("page.asp"), "text\n\n|page.asp:2:10: error 11: Division by zero");
}

TEST_F(PageSourceTest, MissingFileCycleAndEscapeAreRefusedAtTheDirective)
{
    write("page.asp", "x\n  <!-- #include file=\"inc/none.inc\" -->");
    EXPECT_EQ(run("page.asp"), "|page.asp:2:3: error 126: Include file not found: 'inc/none.inc'");
    write("page.asp", "<!-- #include file=\"inc/a.inc\" -->");
    write("inc/a.inc", "a\n<!-- #include file=\"b.inc\" -->");
    write("inc/b.inc", "<!-- #include virtual=\"/inc/a.inc\" -->");
    EXPECT_EQ(run("page.asp"), "|inc/b.inc:1:1: error 135: Cyclic include: '/inc/a.inc'");
    write("site/page.asp", "<!-- #include virtual=\"/../inc/a.inc\" -->");
    EXPECT_EQ(run("site/page.asp", "site"), "|site/page.asp:1:1: error 131: Disallowed path: outside the site root: '/../inc/a.inc'");
    write("page.asp", "<!-- #include file=\"/etc/passwd\" -->");
    EXPECT_EQ(run("page.asp"), "|page.asp:1:1: error 131: Disallowed path: a file include is relative to its page: '/etc/passwd'");
}

TEST_F(PageSourceTest, IncludesOfIncludesAreBounded)
{
    // 40 includes of 40 includes of 10: 17,640 in all, past the bound.
    auto includes = [](const std::string& name, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "<!-- #include file=\"" + name + "\" -->";
        return text;
    };
    write("page.asp", includes("inc/m.inc", 40));
    write("inc/m.inc", "\n" + includes("n.inc", 40));
    write("inc/n.inc", includes("o.inc", 10));
    write("inc/o.inc", "");
    std::string out = run("page.asp");
    EXPECT_EQ(out.compare(0, 5, "|inc/"), 0) << out.substr(0, 200);
    EXPECT_NE(out.find(": error 7: More than 10000 includes"), std::string::npos) << out.substr(0, 200);
}

TEST_F(PageSourceTest, VirtualPathsStartAtTheSiteRoot)
{
    write("site/shared.inc", "[shared]");
    write("site/pages/page.asp", "<!-- #include virtual=\"/shared.inc\" -->");
    fs::create_directories(root_ / "site/pages");
    write("site/pages/page.asp", "<!-- #include virtual=\"/shared.inc\" -->");
    EXPECT_EQ(run("site/pages/page.asp", "site"), "[shared]");
}

TEST_F(PageSourceTest, ServerScriptBlocksAreCodeAndNeverOutput)
{
    // The block ends at its close tag only, past a "%>" in a string.
    write("page.asp", "<html>\n<SCRIPT LANGUAGE=\"VBScript\" RUNAT=\"Server\">\nSub Hello(n)\n  Response.Write \"hi%> \" & n\n"
                      "End Sub\n</SCRIPT>\n<% Hello 2 %><script>client()</script>\n<% x = 1 / 0 %>");
    EXPECT_EQ(run("page.asp"), "<html>\n\nhi%> 2<script>client()</script>\n|page.asp:8:10: error 11: Division by zero");
}

// <script runat="server" src="...">: the file's code in place of the block's
// own, found as an include is, never outside the site root; errors in it
// name it and its line.
TEST_F(PageSourceTest, ServerScriptBlocksTakeTheirSourceFile)
{
    fs::create_directories(root_ / "site/inc");
    // A "%>" in its code is code: the file is no page.
    write("site/inc/lib.vbs", "Function Twice(n)\n  Twice = 2 * n\nEnd Function\nConst kLib = \"<%= lib %>\"");
    write("site/page.asp", "<p><%= Twice(21) %>\n<script runat=\"server\" language=\"VBScript\" src=\"inc/lib.vbs\">\n"
                           "Response.Write \"the block's own text\"\n</script>\n<%= kLib %></p>");
    EXPECT_EQ(run("site/page.asp", "site"), "<p>42\n\n<%= lib %></p>");
    fs::create_directories(root_ / "site/pages");
    write("site/inc/two.vbs", "Dim two: two = Twice(1)");
    write("site/pages/page.asp", "<SCRIPT RUNAT=Server SRC=\"/inc/lib.vbs\"></SCRIPT><script runat=server src=../inc/two.vbs>"
                                 "</script><%= Twice(two) %>");
    EXPECT_EQ(run("site/pages/page.asp", "site"), "4");
    write("site/inc/bad.vbs", "x = 1\ny = 1 / 0");
    write("site/page.asp", "<script runat=server src=\"inc/bad.vbs\"></script>");
    EXPECT_EQ(run("site/page.asp", "site"), "|site/inc/bad.vbs:2:7: error 11: Division by zero");
    write("site/page.asp", "\n <script runat=server src=\"none.vbs\"></script>");
    EXPECT_EQ(run("site/page.asp", "site"), "|site/page.asp:2:2: error 126: Include file not found: 'none.vbs'");
    write("lib.vbs", "x = 1");
    write("site/page.asp", "<script runat=server src=\"../lib.vbs\"></script>");
    EXPECT_EQ(run("site/page.asp", "site"), "|site/page.asp:1:1: error 131: Disallowed path: outside the site root: '../lib.vbs'");
    write("site/page.asp", "<script runat=server src=\"/../lib.vbs\"></script>");
    EXPECT_EQ(run("site/page.asp", "site"), "|site/page.asp:1:1: error 131: Disallowed path: outside the site root: '/../lib.vbs'");
}

TEST_F(PageSourceTest, OtherLanguagesAreRefused)
{
    write("page.asp", "<%@ Language=\"JScript\" %>\n<% var x = 1; %>");
    EXPECT_EQ(run("page.asp"), "|page.asp:1:1: error 129: Unknown scripting language: 'JScript'");
    write("page.asp", "<%@ LANGUAGE=VBSCRIPT CODEPAGE=65001 %>ok");
    EXPECT_EQ(run("page.asp"), "ok");
    write("page.asp", "a\n <script runat=server language=javascript>var x;</script>");
    EXPECT_EQ(run("page.asp"), "|page.asp:2:2: error 129: Unknown scripting language: 'javascript'");
    write("page.asp", "<script runat=\"server\">\nx = 1");
    EXPECT_EQ(run("page.asp"), "|page.asp:1:1: error 1002: Missing close of script block '</script>'");
}

TEST_F(PageSourceTest, ByteOrderMarksAreNoText)
{
    write("page.asp", "\xEF\xBB\xBF" "a<!-- #include file=\"inc/a.inc\" -->b<% x = 1 / 0 %>");
    write("inc/a.inc", "\xEF\xBB\xBF" "[a]");
    EXPECT_EQ(run("page.asp"), "a[a]b|page.asp:1:46: error 11: Division by zero");
}

TEST_F(PageSourceTest, PlainScriptsAreTakenAsTheyAre)
{
    write("s.vbs", "Response.Write \"<!-- #include file=\"\"x\"\" -->\"");
    EXPECT_EQ(run("s.vbs"), "<!-- #include file=\"x\" -->");
}

} // namespace
