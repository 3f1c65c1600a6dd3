// Includes, server script blocks and the page's language, before lexing.
#include "host/page_source.h"

#include <algorithm>
#include <fstream>

#include "host/lexer.h"
#include "host/page_runner.h"
#include "host/value.h"

namespace fs = std::filesystem;

namespace host {
namespace {

constexpr int kMaxIncludeDepth = 100;
// Includes of one page in all, repeats counted: enough for any real site,
// few enough that includes of includes cannot make a page read files for long.
constexpr size_t kMaxIncludes = 10000;

bool startsWithFolded(std::u16string_view text, size_t at, std::u16string_view lowerWord)
{
    if (at + lowerWord.size() > text.size()) return false;
    for (size_t i = 0; i < lowerWord.size(); ++i) {
        char16_t c = text[at + i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != lowerWord[i]) return false;
    }
    return true;
}

size_t findFolded(std::u16string_view text, size_t from, std::u16string_view lowerWord)
{
    for (size_t i = from; i + lowerWord.size() <= text.size(); ++i)
        if (startsWithFolded(text, i, lowerWord)) return i;
    return std::u16string_view::npos;
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// name=value pairs of a tag or directive, names folded, values unquoted.
std::vector<std::pair<std::u16string, std::u16string>> attributes(std::u16string_view text)
{
    std::vector<std::pair<std::u16string, std::u16string>> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        size_t nameStart = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != u'=') ++i;
        std::u16string name = foldCase(text.substr(nameStart, i - nameStart));
        while (i < text.size() && isSpace(text[i])) ++i;
        std::u16string value;
        if (i < text.size() && text[i] == u'=') {
            ++i;
            while (i < text.size() && isSpace(text[i])) ++i;
            if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
                char16_t quote = text[i++];
                size_t end = text.find(quote, i);
                if (end == std::u16string_view::npos) end = text.size();
                value = text.substr(i, end - i);
                i = end + 1;
            } else {
                size_t start = i;
                while (i < text.size() && !isSpace(text[i])) ++i;
                value = text.substr(start, i - start);
            }
        }
        if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
        else if (i < text.size()) ++i;
    }
    return out;
}

std::u16string attribute(std::u16string_view text, std::u16string_view name)
{
    for (auto& [key, value] : attributes(text))
        if (key == name) return value;
    return {};
}

bool isThisLanguage(const std::u16string& language)
{
    std::u16string folded = foldCase(language);
    return folded.empty() || folded == u"vbscript" || folded == u"vbs";
}

std::vector<size_t> lineStartsOf(std::u16string_view text)
{
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n') starts.push_back(i + 1);
    return starts;
}

// (line, column), both from 1, of an offset.
std::pair<int, int> placeOf(const std::vector<size_t>& lineStarts, size_t offset)
{
    size_t line = size_t(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
    return {int(line), int(offset - lineStarts[line - 1]) + 1};
}

bool readFile(const fs::path& path, std::string& out)
{
    std::error_code ec;
    if (fs::is_directory(path, ec)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    char chunk[65536];
    while (out.size() <= kMaxPageBytes && file.read(chunk, sizeof chunk).gcount() > 0)
        out.append(chunk, size_t(file.gcount()));
    return true;
}

// Where the code block opening at code ends ("%>"); a server script block
// ends at its own close, past any "%>" in its code.
size_t codeClose(const std::u16string& text, size_t code)
{
    if (code + 2 < text.size() && text[code + 2] == kScriptBlockOpen) {
        size_t close = text.find(std::u16string{kScriptBlockClose, u'%', u'>'}, code + 3);
        return close == std::u16string::npos ? close : close + 1;
    }
    return text.find(u"%>", code + 2);
}

bool isInside(const fs::path& path, const fs::path& folder)
{
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end() || (std::next(f) == folder.end() && f->empty());
}

} // namespace

PageSource::PageSource(const std::string& text, bool serverPage, const std::string& name, const fs::path& path,
                       const fs::path& siteRoot)
{
    std::error_code ec;
    siteRoot_ = fs::weakly_canonical(fs::absolute(siteRoot, ec), ec);
    fs::path page = fs::weakly_canonical(fs::absolute(path, ec), ec);
    mainFolder_ = page.parent_path();
    mainDisplayFolder_ = fs::path(name).parent_path().string();
    size_t main = addFile(name, fromUtf8(text));
    paths_.push_back(page);
    if (!serverPage) {
        text_ = files_[main].text;
        segments_.push_back({0, main, 0});
        return;
    }
    convertScriptBlocks(main);
    std::vector<fs::path> chain{page};
    expand(main, chain, 0);
}

size_t PageSource::addFile(std::string name, std::u16string text)
{
    // A byte order mark says how the file is written; it is no text of the page.
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    File f;
    f.name = std::move(name);
    f.lineStarts = lineStartsOf(text);
    f.text = std::move(text);
    files_.push_back(std::move(f));
    return files_.size() - 1;
}

void PageSource::fail(ScriptError e, size_t fileIndex, size_t offset) const
{
    auto [line, column] = placeOf(files_[fileIndex].lineStarts, offset);
    e.line = line;
    e.column = column;
    throw PageError(std::move(e), files_[fileIndex].name);
}

// Server script blocks become code blocks of the same length, so every
// place in the file stays where it was: the opening tag turns into "<%",
// kScriptBlockOpen and blanks, the closing tag into blanks,
// kScriptBlockClose and "%>" (lexer.h). Page directives are
// checked for their language on the way.
void PageSource::convertScriptBlocks(size_t fileIndex)
{
    std::u16string& text = files_[fileIndex].text;
    size_t pos = 0;
    // The next "<%" and "<script" at or after pos, found again only once passed,
    // so that a page of many of one kind is read once.
    size_t code = 0, script = 0;
    bool first = true;
    while (pos < text.size()) {
        if (first || (code != std::u16string::npos && code < pos)) code = text.find(u"<%", pos);
        if (first || (script != std::u16string::npos && script < pos)) script = findFolded(text, pos, u"<script");
        first = false;
        if (code != std::u16string::npos && (script == std::u16string::npos || code < script)) {
            size_t close = text.find(u"%>", code + 2);
            if (close == std::u16string::npos) return; // the lexer reports it
            if (code + 2 < close && text[code + 2] == u'@') {
                std::u16string language =
                    attribute(std::u16string_view(text).substr(code + 3, close - code - 3), u"language");
                if (!isThisLanguage(language))
                    fail(ScriptError(kErrUnknownLanguage, "Unknown scripting language", toUtf8(language)), fileIndex,
                         code);
            }
            pos = close + 2;
            continue;
        }
        if (script == std::u16string::npos) return;
        size_t tagEnd = text.find(u'>', script);
        if (tagEnd == std::u16string::npos) return;
        std::u16string_view tag = std::u16string_view(text).substr(script + 7, tagEnd - script - 7);
        if (!tag.empty() && !isSpace(tag[0])) { // <scripts>, <scripting ...>
            pos = script + 7;
            continue;
        }
        if (foldCase(attribute(tag, u"runat")) != u"server") {
            pos = tagEnd + 1;
            continue;
        }
        std::u16string language = attribute(tag, u"language");
        if (!isThisLanguage(language))
            fail(ScriptError(kErrUnknownLanguage, "Unknown scripting language", toUtf8(language)), fileIndex, script);
        std::u16string src = attribute(tag, u"src");
        size_t closeTag = findFolded(text, tagEnd + 1, u"</script");
        size_t closeEnd = closeTag == std::u16string::npos ? closeTag : text.find(u'>', closeTag);
        if (closeEnd == std::u16string::npos)
            fail(ScriptError(kErrSyntax, "Missing close of script block '</script>'"), fileIndex, script);
        auto blank = [&text](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                if (text[i] != u'\n' && text[i] != u'\r') text[i] = u' ';
        };
        blank(script, tagEnd + 1);
        text[script] = u'<';
        text[script + 1] = u'%';
        text[script + 2] = kScriptBlockOpen;
        // A block with src is that file's code; what it holds itself is
        // not run, as the classic servers have it.
        if (!src.empty()) {
            blank(tagEnd + 1, closeTag);
            files_[fileIndex].scriptIncludes.push_back({script + 3, src, script});
        }
        blank(closeTag, closeEnd + 1);
        text[closeEnd - 2] = kScriptBlockClose;
        text[closeEnd - 1] = u'%';
        text[closeEnd] = u'>';
        pos = closeEnd + 1;
    }
}

fs::path PageSource::resolve(const std::u16string& named, bool isVirtual, size_t fileIndex, size_t at) const
{
    std::string namedPath = toUtf8(named);
    std::error_code ec;
    if (isVirtual) {
        fs::path relative = fs::path(namedPath).relative_path();
        fs::path resolved = fs::weakly_canonical(siteRoot_ / relative, ec);
        if (ec || !isInside(resolved, siteRoot_))
            fail(ScriptError(kErrDisallowedPath, "Disallowed path: outside the site root", namedPath), fileIndex, at);
        return resolved;
    }
    if (fs::path(namedPath).is_absolute())
        fail(ScriptError(kErrDisallowedPath, "Disallowed path: a file include is relative to its page", namedPath),
             fileIndex, at);
    return fs::weakly_canonical(paths_[fileIndex].parent_path() / namedPath, ec);
}

std::string PageSource::read(const fs::path& resolved, const std::u16string& named, size_t fileIndex, size_t at)
{
    if (files_.size() > kMaxIncludes)
        fail(ScriptError(kErrOutOfMemory, "More than " + std::to_string(kMaxIncludes) + " includes"), fileIndex, at);
    std::string bytes;
    if (!readFile(resolved, bytes))
        fail(ScriptError(kErrIncludeNotFound, "Include file not found", toUtf8(named)), fileIndex, at);
    return bytes;
}

std::string PageSource::displayName(const fs::path& resolved) const
{
    // Beside the page's own name when the file is under its folder.
    if (isInside(resolved, mainFolder_))
        return (fs::path(mainDisplayFolder_) / resolved.lexically_relative(mainFolder_)).string();
    return resolved.string();
}

// <script runat="server" src="...">: the file is code, taken as it is, in
// place of the block's own text. Its path reads as an include's: from the
// site root when it starts with "/", else from the file that names it; it
// never leads out of the site root.
void PageSource::includeScript(size_t fileIndex, const ScriptInclude& include)
{
    bool isVirtual = !include.named.empty() && (include.named[0] == u'/' || include.named[0] == u'\\');
    fs::path resolved = resolve(include.named, isVirtual, fileIndex, include.tagAt);
    if (!isInside(resolved, siteRoot_))
        fail(ScriptError(kErrDisallowedPath, "Disallowed path: outside the site root", toUtf8(include.named)),
             fileIndex, include.tagAt);
    std::string bytes = read(resolved, include.named, fileIndex, include.tagAt);
    size_t included = addFile(displayName(resolved), fromUtf8(bytes));
    paths_.push_back(resolved);
    segments_.push_back({text_.size(), included, 0});
    text_ += files_[included].text;
    if (text_.size() > kMaxPageBytes)
        fail(ScriptError(kErrOutOfMemory, "The page with its includes is larger than " + std::to_string(kMaxPageBytes) +
                                              " bytes"),
             fileIndex, include.tagAt);
}

void PageSource::expand(size_t fileIndex, std::vector<fs::path>& chain, int depth)
{
    auto copy = [this, fileIndex](size_t from, size_t to) {
        if (to <= from) return;
        segments_.push_back({text_.size(), fileIndex, from});
        text_.append(files_[fileIndex].text, from, to - from);
        if (text_.size() > kMaxPageBytes)
            fail(ScriptError(kErrOutOfMemory, "The page with its includes is larger than " +
                                                   std::to_string(kMaxPageBytes) + " bytes"),
                 fileIndex, from);
    };
    size_t pos = 0, size = files_[fileIndex].text.size();
    size_t code = 0, comment = 0; // the next "<%" and "<!--", as in convertScriptBlocks
    bool first = true;
    while (pos < size) {
        const std::u16string& text = files_[fileIndex].text;
        if (first || (code != std::u16string::npos && code < pos)) code = text.find(u"<%", pos);
        if (first || (comment != std::u16string::npos && comment < pos)) comment = text.find(u"<!--", pos);
        first = false;
        if (comment == std::u16string::npos) {
            if (code == std::u16string::npos || files_[fileIndex].scriptIncludes.empty()) break;
            comment = size; // no comment ahead: the code blocks up to the end, for their script files
            if (code >= comment) break;
        }
        if (code != std::u16string::npos && code < comment) {
            size_t close = codeClose(text, code);
            if (close == std::u16string::npos) break;
            // A copy: reading a script file adds to files_.
            std::vector<ScriptInclude> includes = files_[fileIndex].scriptIncludes;
            for (const ScriptInclude& include : includes) {
                if (include.offset < code || include.offset > close) continue;
                copy(pos, include.offset);
                pos = include.offset;
                includeScript(fileIndex, include);
            }
            copy(pos, close + 2);
            pos = close + 2;
            continue;
        }
        size_t end = text.find(u"-->", comment + 4);
        if (end == std::u16string::npos) break;
        size_t at = comment + 4;
        while (at < end && isSpace(text[at])) ++at;
        if (!startsWithFolded(text, at, u"#include")) {
            copy(pos, end + 3);
            pos = end + 3;
            continue;
        }
        copy(pos, comment);
        auto attrs = attributes(std::u16string_view(text).substr(at + 8, end - at - 8));
        if (attrs.empty() || (attrs[0].first != u"file" && attrs[0].first != u"virtual"))
            fail(ScriptError(kErrIncludeNotFound, "Include file not found", "the directive names no file or virtual path"),
                 fileIndex, comment);
        std::u16string named = attrs[0].second;
        fs::path resolved = resolve(named, attrs[0].first == u"virtual", fileIndex, comment);
        if (std::find(chain.begin(), chain.end(), resolved) != chain.end())
            fail(ScriptError(kErrCyclicInclude, "Cyclic include", toUtf8(named)), fileIndex, comment);
        if (depth >= kMaxIncludeDepth)
            fail(ScriptError(kErrOutOfStack, "Includes nested deeper than " + std::to_string(kMaxIncludeDepth)),
                 fileIndex, comment);
        std::string bytes = read(resolved, named, fileIndex, comment);
        size_t included = addFile(displayName(resolved), fromUtf8(bytes));
        paths_.push_back(resolved);
        convertScriptBlocks(included);
        chain.push_back(resolved);
        expand(included, chain, depth + 1);
        chain.pop_back();
        pos = end + 3;
    }
    copy(pos, size);
}

std::string PageSource::locate(ScriptError& e, std::string* lineText) const
{
    if (!e.placed() || segments_.empty()) return files_.front().name;
    std::vector<size_t> starts = lineStartsOf(text_);
    if (size_t(e.line) > starts.size()) return files_.front().name;
    size_t offset = std::min(starts[size_t(e.line) - 1] + size_t(e.column - 1), text_.size());
    auto seg = std::upper_bound(segments_.begin(), segments_.end(), offset,
                                [](size_t o, const Segment& s) { return o < s.start; });
    if (seg != segments_.begin()) --seg;
    const File& file = files_[seg->fileIndex];
    auto [line, column] = placeOf(file.lineStarts, seg->fileOffset + (offset - seg->start));
    e.line = line;
    e.column = column;
    if (lineText && line >= 1 && size_t(line) <= file.lineStarts.size()) {
        size_t start = file.lineStarts[size_t(line) - 1];
        size_t end = file.text.find_first_of(u"\r\n", start);
        *lineText = toUtf8(std::u16string_view(file.text).substr(start, end == std::u16string::npos ? end : end - start));
    }
    return file.name;
}

} // namespace host
