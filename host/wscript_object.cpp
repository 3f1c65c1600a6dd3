// WScript and what hangs from it: Arguments (with Named and Unnamed) and the
// text streams StdOut and StdErr.
#include "host/wscript_object.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/script_error.h"
#include "host/server_objects.h"

namespace host {
namespace {

// The text of what a stream's Write takes: as Echo shows it, Null refused.
std::u16string streamText(const Value& v)
{
    // plainValue runs first, so the Null test looks at the reduced value and not at the argument
    // as passed. Without that test a Null would be written as "null", since echoText has a text
    // for it; Echo has no such test and does print it.
    Value value = plainValue(v);
    if (value.isNull()) throw scriptError(kErrTypeMismatch);
    return echoText(value);
}

// Holds no state but the function it writes through: nothing is buffered, and each successful
// Write, WriteLine or WriteBlankLines makes exactly one call of it. Close checks its argument
// count and changes nothing, so the object still writes afterwards.
class TextStream : public ScriptObject {
public:
    explicit TextStream(std::function<void(std::u16string_view)> write) : write_(std::move(write)) {}
    std::u16string typeName() const override { return u"TextStream"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        // Tested before the member's name is looked at, so assigning to an unknown name is also
        // reported as an illegal assignment.
        if (kind == InvokeKind::Put || kind == InvokeKind::PutRef) throw scriptError(kErrIllegalAssignment, toUtf8(name));
        if (member == u"write") {
            expectArgs(args, 1, name);
            write_(streamText(args[0].value));
        } else if (member == u"writeline") {
            // The argument is optional: the count is checked only above one, and with none just
            // the line end is written.
            if (args.size() > 1) expectArgs(args, 1, name);
            write_((args.empty() ? std::u16string() : streamText(args[0].value)) + u"\r\n");
        } else if (member == u"writeblanklines") {
            expectArgs(args, 1, name);
            int32_t lines = plainValue(args[0].value).toLong();
            if (lines < 0) throw scriptError(kErrInvalidCall, toUtf8(name));
            std::u16string text;
            for (int32_t i = 0; i < lines; ++i) text += u"\r\n";
            write_(text);
        } else if (member == u"close") {
            expectArgs(args, 0, name);
        } else {
            noMember(name);
        }
        return Value();
    }

private:
    std::function<void(std::u16string_view)> write_;
};

// Arguments of one kind: all of them, the named ("/name:value") or the
// unnamed. Indexes start at 0; one past the end is error 5, as the host
// answers it.
class ArgumentList : public ScriptObject {
public:
    enum class Kind { All, Named, Unnamed };
    // Filters the full list once, in command-line order. An argument is named when it starts with
    // "/" and has at least one more character, so a lone "/" counts as unnamed. Named lists fill
    // items_ and values_ together, one entry each per argument; the other kinds leave values_
    // empty.
    ArgumentList(Kind kind, std::shared_ptr<const std::vector<std::u16string>> all) : kind_(kind), all_(std::move(all))
    {
        for (const std::u16string& arg : *all_) {
            bool named = arg.size() > 1 && arg[0] == u'/';
            if (kind_ == Kind::All || (kind_ == Kind::Unnamed && !named)) {
                items_.push_back(arg);
            } else if (kind_ == Kind::Named && named) {
                size_t colon = arg.find(u':');
                // Only the first colon separates: in "/out:a:b" it is at 4, so the name is the 3
                // characters from 1, "out", and the value is "a:b". "/v" has no colon and gives
                // the name "v" with Empty.
                std::u16string key = arg.substr(1, colon == std::u16string::npos ? std::u16string::npos : colon - 1);
                items_.push_back(key);
                values_.push_back(colon == std::u16string::npos ? Value() : Value::string(arg.substr(colon + 1)));
            }
        }
    }
    std::u16string typeName() const override
    {
        return kind_ == Kind::All ? u"IArguments2" : kind_ == Kind::Named ? u"IWshNamed" : u"IWshUnnamed";
    }
    // For a named list this yields the names, not the values.
    std::vector<Value> enumerate() override
    {
        std::vector<Value> out;
        for (const std::u16string& item : items_) out.push_back(Value::string(item));
        return out;
    }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put || kind == InvokeKind::PutRef) throw scriptError(kErrIllegalAssignment, toUtf8(name));
        // The empty name is the default member; the calls that forward arguments to a list, here
        // and in WScriptObject, rely on it.
        if (member.empty() || member == u"item") {
            expectArgs(args, 1, name);
            Value key = plainValue(args[0].value);
            // In a named list a string is always a name, even "0", and a name not found gives
            // Empty instead of an error. A number falls through to the index below and gives the
            // name at that position, not its value. In the other kinds a string is converted to an
            // index.
            if (kind_ == Kind::Named && key.isString()) {
                int found = find(key.stringRaw());
                return found < 0 ? Value() : values_[size_t(found)];
            }
            int32_t index = key.toLong();
            if (index < 0 || size_t(index) >= items_.size()) throw scriptError(kErrInvalidCall, toUtf8(name));
            return Value::string(items_[size_t(index)]);
        }
        if (member == u"count" || member == u"length") {
            expectArgs(args, 0, name);
            return Value::longValue(int32_t(items_.size()));
        }
        if (kind_ == Kind::Named && member == u"exists") {
            expectArgs(args, 1, name);
            // The key is made text whatever its type, so Exists(1) looks for an argument "/1",
            // whereas Item(1) takes a position.
            return Value::boolean(find(plainValue(args[0].value).toString()) >= 0);
        }
        if (kind_ == Kind::All && (member == u"named" || member == u"unnamed")) {
            // The new list filters all_ again, which is why the complete arguments are kept beside
            // items_. Arguments given here go on to its default member, so Named("out") answers
            // the value directly.
            auto list = std::make_shared<ArgumentList>(member == u"named" ? Kind::Named : Kind::Unnamed, all_);
            if (args.empty()) return Value::object(list);
            return list->invoke(u"", kind, args);
        }
        noMember(name);
    }

private:
    // Ignores case and returns the first match. When a name is given twice, the later one is still
    // counted and enumerated but is not reached by name.
    int find(const std::u16string& key) const
    {
        std::u16string folded = foldCase(key);
        for (size_t i = 0; i < items_.size(); ++i)
            if (foldCase(items_[i]) == folded) return int(i);
        return -1;
    }

    Kind kind_;
    std::shared_ptr<const std::vector<std::u16string>> all_;
    std::vector<std::u16string> items_; // the arguments, or the names of the named ones
    std::vector<Value> values_;         // the named ones' values (Empty without ":")
};

class WScriptObject : public ScriptObject {
public:
    explicit WScriptObject(ScriptHostContext context) : context_(std::move(context))
    {
        auto all = std::make_shared<std::vector<std::u16string>>();
        // Reads context_ and not the parameter, which has been moved from by now.
        for (const std::string& arg : context_.arguments) all->push_back(fromUtf8(arg));
        arguments_ = std::move(all);
    }
    std::u16string typeName() const override { return u"IHost"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put || kind == InvokeKind::PutRef) throw scriptError(kErrIllegalAssignment, toUtf8(name));
        if (member == u"echo") {
            std::u16string line;
            // The line is complete before anything is written, so an argument that fails to
            // convert leaves no partial output. Without arguments a bare line end is written.
            for (size_t i = 0; i < args.size(); ++i) {
                if (i) line += u' ';
                line += echoText(plainValue(args[i].value));
            }
            context_.write(line + u"\r\n");
            return Value();
        }
        if (member == u"quit") {
            if (args.size() > 1) expectArgs(args, 1, name);
            Value code = args.empty() ? Value() : plainValue(args[0].value);
            // Leaves by exception, so no value returns to the caller. The status is converted
            // first: Quit "abc" fails with a type mismatch and PageEnded is not thrown.
            throw PageEnded{code.isEmpty() ? 0 : code.toLong()};
        }
        if (member == u"sleep") {
            expectArgs(args, 1, name);
            sleep(plainValue(args[0].value).toLong(), name);
            return Value();
        }
        if (member == u"createobject") {
            // A second argument would connect the object's events to the
            // script's procedures of that prefix, which this host cannot do.
            if (args.size() == 2) throw ScriptError(kErrInvalidCall, "WScript.CreateObject: connecting an object's events is not supported");
            expectArgs(args, 1, name);
            return Value::object(context_.createObject(plainValue(args[0].value).toString()));
        }
        if (member == u"arguments") {
            auto list = std::make_shared<ArgumentList>(ArgumentList::Kind::All, arguments_);
            if (args.empty()) return Value::object(list);
            return list->invoke(u"", kind, args);
        }
        // The members below are all properties without arguments, so one check serves them; it
        // also comes before noMember for an unknown name.
        expectArgs(args, 0, name);
        namespace fs = std::filesystem;
        // Every read makes a new stream object, but all of them write through the same function as
        // Echo.
        if (member == u"stdout") return Value::object(std::make_shared<TextStream>(context_.write));
        if (member == u"stderr") return Value::object(std::make_shared<TextStream>(context_.writeError));
        if (member == u"scriptname") return Value::string(fromUtf8(fs::path(context_.scriptFullName).filename().string()));
        if (member == u"scriptfullname") return Value::string(fromUtf8(context_.scriptFullName));
        if (member.empty() || member == u"name") return Value::string(u"Windows Script Host");
        if (member == u"version") return Value::string(u"5.8");
        if (member == u"fullname") return Value::string(fromUtf8(context_.hostFullName));
        if (member == u"path") return Value::string(fromUtf8(fs::path(context_.hostFullName).parent_path().string()));
        noMember(name);
    }

private:
    // Sleeps in short steps, so that the run's time limit still stops it.
    void sleep(int32_t milliseconds, const std::u16string& name)
    {
        if (milliseconds < 0) throw scriptError(kErrInvalidCall, toUtf8(name));
        // The deadline is fixed once on the steady clock, so late wake-ups do not add up and
        // changes of the system time have no effect. A sleep of 120 ms waits about 50, 50 and 20.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            // Checked before the deadline, so even Sleep 0 ends the run once the flag is set. A
            // null cancel means the sleep cannot be interrupted.
            if (context_.cancel && context_.cancel->load()) throw ScriptTimedOut();
            auto now = std::chrono::steady_clock::now();
            if (now >= until) return;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(50)));
        }
    }

    // Its cancel pointer is not owned: the flag must outlive this object.
    ScriptHostContext context_;
    std::shared_ptr<const std::vector<std::u16string>> arguments_;
};

} // namespace

std::u16string echoText(const Value& value)
{
    // Null has to be answered before toString, which fails on it with error 94.
    if (value.isNull()) return u"null";
    if (value.type() == VarType::Boolean) return value.intRaw() ? u"-1" : u"0";
    return value.toString();
}

std::shared_ptr<ScriptObject> makeWScriptObject(ScriptHostContext context)
{
    return std::make_shared<WScriptObject>(std::move(context));
}

} // namespace host
