/*
 * A server page's text as the engine reads it, prepared before lexing:
 *   - <!-- #include file="..." --> (relative to the including file) and
 *     <!-- #include virtual="..." --> (from the site root) are replaced by
 *     the file they name, nested; a cycle, a missing file or a virtual path
 *     that leaves the site root is an error at the directive's place;
 *   - <script runat="server" language="VBScript"> ... </script> becomes code
 *     of the page (its text is not written out); with src="..." the code is
 *     that file's, found as an include is and never outside the site root;
 *   - <%@ Language=... %> and a server script block in another language
 *     (JScript ...) refuse the page instead of running it as this one.
 * Directives inside <% ... %> are code, not directives, and stay.
 *
 * The prepared text keeps a map back to the files it came from, so that an
 * error names the file, line and column where its text was written.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/script_error.h"

namespace host {

// An error of the page's preparation: the file it is in, as reports name it.
struct PageError : ScriptError {
    std::string file;
    PageError(ScriptError e, std::string file) : ScriptError(std::move(e)), file(std::move(file)) {}
};

class PageSource {
public:
    // text: the page's bytes (UTF-8); name: the page as reports name it;
    // path: where it is, for includes relative to it; siteRoot: where
    // virtual paths start. A plain script (serverPage false) is taken as it
    // is. Throws PageError, placed in the file where the fault is.
    PageSource(const std::string& text, bool serverPage, const std::string& name, const std::filesystem::path& path,
               const std::filesystem::path& siteRoot);

    const std::u16string& text() const { return text_; }
    // Every file the text was made from: the page, then what it includes.
    const std::vector<std::filesystem::path>& files() const { return paths_; }

    // The file that an error's line and column in the prepared text fall in,
    // with the line and column moved to that file's own; lineText, when
    // given, gets the text of that line (UTF-8, without its line break).
    std::string locate(ScriptError& e, std::string* lineText = nullptr) const;

private:
    struct Segment {
        size_t start;      // in text_
        size_t fileIndex;  // in files_
        size_t fileOffset; // where the segment's text starts in that file
    };
    // A server script block's src: its file's code goes in at offset, just
    // after the "<%" the block became.
    struct ScriptInclude {
        size_t offset;
        std::u16string named;
        size_t tagAt; // where the block's tag starts, for errors
    };
    struct File {
        std::string name;
        std::u16string text;
        std::vector<size_t> lineStarts;
        std::vector<ScriptInclude> scriptIncludes;
    };

    void expand(size_t fileIndex, std::vector<std::filesystem::path>& chain, int depth);
    size_t addFile(std::string name, std::u16string text);
    [[noreturn]] void fail(ScriptError e, size_t fileIndex, size_t offset) const;
    void convertScriptBlocks(size_t fileIndex);
    std::filesystem::path resolve(const std::u16string& named, bool isVirtual, size_t fileIndex, size_t at) const;
    std::string read(const std::filesystem::path& resolved, const std::u16string& named, size_t fileIndex, size_t at);
    std::string displayName(const std::filesystem::path& resolved) const;
    void includeScript(size_t fileIndex, const ScriptInclude& include);

    std::filesystem::path siteRoot_;
    std::filesystem::path mainFolder_;
    std::string mainDisplayFolder_;
    std::u16string text_;
    std::vector<Segment> segments_;
    std::vector<File> files_;
    std::vector<std::filesystem::path> paths_;
};

// Error numbers of the page's own processing, as the server's page processor gives them.
enum PageErrorNumber : int32_t {
    kErrIncludeNotFound = 126,
    kErrUnknownLanguage = 129,
    kErrDisallowedPath = 131,
    kErrCyclicInclude = 135,
};

} // namespace host
