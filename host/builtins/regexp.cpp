// RegExp over PCRE2.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "host/builtins/regexp.h"

#include <pcre2.h>

#include "host/builtins/support.h"
#include "host/script_memory.h"

namespace host {
namespace {

// A match's place: start and end of the whole match and of each group
// (npos for a group that took no part).
struct Span {
    size_t start, end;
};
using MatchSpans = std::vector<Span>;
constexpr size_t kUnset = size_t(-1);

void expectArgs(const std::vector<Argument>& args, size_t n)
{
    if (args.size() != n) throw scriptError(kErrWrongArgumentCount);
}

Value subText(const std::u16string& subject, const Span& s)
{
    if (s.start == kUnset) return Value();
    return Value::string(subject.substr(s.start, s.end - s.start));
}

// A collection by index from 0 with Count and Item (its default member):
// Matches (of Match objects) and a Match's SubMatches (the groups' texts,
// Empty for a group that took no part).
class Collection : public ScriptObject {
public:
    Collection(std::u16string typeName, std::vector<Value> items) : typeName_(std::move(typeName)), items_(std::move(items))
    {
    }
    std::u16string typeName() const override { return typeName_; }
    std::vector<Value> enumerate() override { return items_; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put || kind == InvokeKind::PutRef) throw scriptError(kErrNoSuchMember, toUtf8(name));
        if (member == u"count") {
            expectArgs(args, 0);
            return Value::longValue(int32_t(items_.size()));
        }
        if (member.empty() || member == u"item") {
            expectArgs(args, 1);
            int32_t i = args[0].value.toLong();
            if (i < 0 || size_t(i) >= items_.size()) throw scriptError(kErrInvalidCall);
            return items_[size_t(i)];
        }
        throw scriptError(kErrNoSuchMember, toUtf8(name));
    }

private:
    std::u16string typeName_;
    std::vector<Value> items_;
};

class Match : public ScriptObject {
public:
    Match(const std::u16string& subject, const MatchSpans& spans)
        : value_(subject.substr(spans[0].start, spans[0].end - spans[0].start)), firstIndex_(int32_t(spans[0].start))
    {
        for (size_t i = 1; i < spans.size(); ++i) groups_.push_back(subText(subject, spans[i]));
    }
    std::u16string typeName() const override { return u"IMatch2"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put || kind == InvokeKind::PutRef) throw scriptError(kErrNoSuchMember, toUtf8(name));
        if (member == u"submatches") {
            auto groups = std::make_shared<Collection>(u"ISubMatches", groups_);
            if (args.empty()) return Value::object(groups);
            // m.SubMatches(0): the collection's default member.
            return groups->invoke(u"", kind, args);
        }
        expectArgs(args, 0);
        if (member.empty() || member == u"value") return Value::string(value_);
        if (member == u"firstindex") return Value::longValue(firstIndex_);
        if (member == u"length") return Value::longValue(int32_t(value_.size()));
        throw scriptError(kErrNoSuchMember, toUtf8(name));
    }

private:
    std::u16string value_;
    int32_t firstIndex_;
    std::vector<Value> groups_;
};

} // namespace

class CompiledPattern {
    // The dialect's error for a PCRE2 compile error code.
    static int32_t errorNumber(int pcreError)
    {
        switch (pcreError) {
        case 106: return kErrRegExpBracket;    // missing terminating ]
        case 108: return kErrRegExpRange;      // range out of order in a class
        case 109: return kErrRegExpQuantifier; // quantifier does not follow a repeatable item
        case 114:                              // missing closing parenthesis
        case 122: return kErrRegExpParen;      // unmatched closing parenthesis
        case PCRE2_ERROR_HEAPLIMIT:
        case PCRE2_ERROR_NOMEMORY: return kErrOutOfMemory;
        default: return kErrRegExpSyntax;
        }
    }

public:
    CompiledPattern(const std::u16string& pattern, bool ignoreCase, bool multiline)
    {
        // UTF-16 so that IgnoreCase folds every letter ("\u00E4" matches "\u00C4"),
        // taking a lone surrogate in the text as a character of its own; \w,
        // \d and \s stay ASCII as the dialect has them.
        uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                           PCRE2_MATCH_UNSET_BACKREF;
        if (ignoreCase) options |= PCRE2_CASELESS;
        options |= multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
        // Lines end at "\n" or "\r" (and "\r\n"), so ^ and $ of Multiline
        // see the lines of a page's CRLF text.
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        if (!context) throw scriptError(kErrOutOfMemory);
        pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset,
                              context);
        pcre2_compile_context_free(context);
        if (!code_) throw scriptError(errorNumber(error));
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
        if (!data_) {
            pcre2_code_free(code_);
            throw scriptError(kErrOutOfMemory);
        }
    }
    ~CompiledPattern()
    {
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    // The first match at or after start; false when there is none.
    bool match(const std::u16string& subject, size_t start, MatchSpans& spans) const
    {
        int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0, data_,
                             nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
            throw scriptError(kErrOutOfStack);
        if (rc < 0) throw scriptError(kErrInvalidCall);
        uint32_t groups = pcre2_get_ovector_count(data_);
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
        spans.assign(groups, Span{kUnset, kUnset});
        for (uint32_t i = 0; i < groups && i < uint32_t(rc); ++i)
            if (ovector[2 * i] != PCRE2_UNSET) spans[i] = {ovector[2 * i], ovector[2 * i + 1]};
        return true;
    }

    // Calls visit with each match (global) or the first, in order.
    template <typename Visit>
    void each(const std::u16string& subject, bool global, Visit visit) const
    {
        size_t start = 0;
        MatchSpans spans;
        while (start <= subject.size() && match(subject, start, spans)) {
            visit(spans);
            if (!global) break;
            // An empty match moves on by one, as the dialect's engine does.
            start = spans[0].end > spans[0].start ? spans[0].end : spans[0].end + 1;
        }
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* data_ = nullptr;
};

namespace {

// The replacement text for one match: $1..$99, $&, $`, $', $$; anything else stays.
void expand(const std::u16string& replacement, const std::u16string& subject, const MatchSpans& spans,
            std::u16string& out)
{
    for (size_t i = 0; i < replacement.size(); ++i) {
        char16_t c = replacement[i];
        if (c != u'$' || i + 1 >= replacement.size()) {
            out += c;
            continue;
        }
        char16_t next = replacement[i + 1];
        if (next == u'$') {
            out += u'$';
            ++i;
        } else if (next == u'&') {
            out.append(subject, spans[0].start, spans[0].end - spans[0].start);
            ++i;
        } else if (next == u'`') {
            out.append(subject, 0, spans[0].start);
            ++i;
        } else if (next == u'\'') {
            out.append(subject, spans[0].end);
            ++i;
        } else if (next >= u'0' && next <= u'9') {
            // Two digits when they name a group, else one.
            size_t group = size_t(next - u'0');
            size_t used = 1;
            if (i + 2 < replacement.size() && replacement[i + 2] >= u'0' && replacement[i + 2] <= u'9') {
                size_t two = group * 10 + size_t(replacement[i + 2] - u'0');
                if (two >= 1 && two < spans.size()) {
                    group = two;
                    used = 2;
                }
            }
            if (group >= 1 && group < spans.size()) {
                if (spans[group].start != kUnset)
                    out.append(subject, spans[group].start, spans[group].end - spans[group].start);
                i += used;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
}

} // namespace

RegExp::RegExp() = default;
RegExp::~RegExp() = default;

const CompiledPattern& RegExp::compiled()
{
    if (!compiled_) compiled_ = std::make_unique<CompiledPattern>(pattern_, ignoreCase_, multiline_);
    return *compiled_;
}

Value RegExp::invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args)
{
    std::u16string member = foldCase(name);
    bool put = kind == InvokeKind::Put || kind == InvokeKind::PutRef;
    bool* flag = member == u"ignorecase" ? &ignoreCase_
                 : member == u"global"   ? &global_
                 : member == u"multiline" ? &multiline_
                                          : nullptr;
    if (flag || member == u"pattern") {
        if (put) {
            expectArgs(args, 1);
            if (flag) *flag = args[0].value.toBool();
            else pattern_ = args[0].value.toString();
            if (flag != &global_) compiled_.reset();
            return Value();
        }
        expectArgs(args, 0);
        return flag ? Value::boolean(*flag) : Value::string(pattern_);
    }
    if (put) throw scriptError(kErrNoSuchMember, toUtf8(name));
    if (member == u"test") {
        expectArgs(args, 1);
        std::u16string subject = args[0].value.toString();
        MatchSpans spans;
        return Value::boolean(compiled().match(subject, 0, spans));
    }
    if (member == u"execute") {
        expectArgs(args, 1);
        std::u16string subject = args[0].value.toString();
        std::vector<Value> items;
        compiled().each(subject, global_, [&](const MatchSpans& spans) {
            // Every match holds its text and groups: the collection counts against the script's memory.
            checkScriptMemory((items.size() + 1) * (sizeof(Match) + sizeof(Value) * spans.size()));
            items.push_back(Value::object(std::make_shared<Match>(subject, spans)));
        });
        return Value::object(std::make_shared<Collection>(u"IMatchCollection2", std::move(items)));
    }
    if (member == u"replace") {
        expectArgs(args, 2);
        std::u16string subject = args[0].value.toString();
        std::u16string replacement = args[1].value.toString();
        std::u16string out;
        size_t copied = 0;
        compiled().each(subject, global_, [&](const MatchSpans& spans) {
            out.append(subject, copied, spans[0].start - copied);
            expand(replacement, subject, spans, out);
            checkStringLength(out.size());
            copied = spans[0].end;
        });
        out.append(subject, copied);
        return Value::string(std::move(out));
    }
    throw scriptError(kErrNoSuchMember, toUtf8(name));
}

} // namespace host
