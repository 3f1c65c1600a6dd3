// Session and Application, over the state that outlives the page.
#include "host/script_array.h"
#include "host/script_error.h"
#include "host/server_objects.h"

namespace host {
namespace {

// Contents of either object: Count, Key, Item (the default), Remove, RemoveAll.
Value contentsCall(ValueStore& store, const std::u16string& member, const std::u16string& name, InvokeKind kind,
                   std::vector<Argument>& args, const std::function<void(const Value&)>& check)
{
    if (kind == InvokeKind::Put || kind == InvokeKind::PutRef) {
        if (!member.empty() && member != u"item") throw scriptError(kErrIllegalAssignment, toUtf8(name));
        expectArgs(args, 2, name);
        const Value& v = args[1].value;
        check(v);
        store.set(plainValue(args[0].value).toString(), v);
        return Value();
    }
    if (member == u"count") {
        expectArgs(args, 0, name);
        return Value::longValue(int32_t(store.count()));
    }
    if (member == u"key") {
        expectArgs(args, 1, name);
        std::u16string key;
        Value ignored;
        int32_t i = plainValue(args[0].value).toLong();
        if (i < 1 || !store.entry(size_t(i) - 1, key, ignored)) throw scriptError(9);
        return Value::string(key);
    }
    if (member == u"remove") {
        expectArgs(args, 1, name);
        store.remove(plainValue(args[0].value).toString());
        return Value();
    }
    if (member == u"removeall") {
        expectArgs(args, 0, name);
        store.removeAll();
        return Value();
    }
    if (!member.empty() && member != u"item") noMember(name);
    expectArgs(args, 1, name);
    Value which = plainValue(args[0].value);
    Value out;
    if (which.type() == VarType::Integer || which.type() == VarType::Long) {
        std::u16string key;
        if (which.toLong() < 1 || !store.entry(size_t(which.toLong()) - 1, key, out)) return Value();
        return out;
    }
    store.get(which.toString(), out);
    return out;
}

class ContentsObject : public ScriptObject {
public:
    ContentsObject(ValueStore& store, std::function<void(const Value&)> check) : store_(store), check_(std::move(check)) {}
    std::u16string typeName() const override { return u"IVariantDictionary"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        return contentsCall(store_, foldCase(name), name, kind, args, check_);
    }
    std::vector<Value> enumerate() override
    {
        std::vector<Value> out;
        for (std::u16string& key : store_.names()) out.push_back(Value::string(std::move(key)));
        return out;
    }

private:
    ValueStore& store_;
    std::function<void(const Value&)> check_;
};

class SessionObject : public ScriptObject {
public:
    explicit SessionObject(PageContext& services) : services_(services) {}
    std::u16string typeName() const override { return u"ISessionObject"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        SessionState& s = state();
        bool put = kind == InvokeKind::Put || kind == InvokeKind::PutRef;
        if (member == u"timeout") {
            if (put) {
                expectArgs(args, 1, name);
                int32_t minutes = plainValue(args[0].value).toLong();
                if (minutes < 1 || minutes > 24 * 60) throw scriptError(kErrInvalidCall, toUtf8(name));
                s.timeoutMinutes = minutes;
                return Value();
            }
            expectArgs(args, 0, name);
            return Value::longValue(s.timeoutMinutes);
        }
        if (member == u"codepage" || member == u"lcid") {
            if (kind == InvokeKind::Put || kind == InvokeKind::PutRef) return Value();
            return Value::longValue(member == u"codepage" ? 65001 : 1033);
        }
        if (!put) {
            if (member == u"sessionid") {
                expectArgs(args, 0, name);
                return Value::longValue(s.number);
            }
            if (member == u"abandon") {
                expectArgs(args, 0, name);
                // The session ends once this page is done; until then it still reads.
                s.abandoned = true;
                return Value();
            }
            if (member == u"contents" || member == u"staticobjects") {
                auto contents = std::make_shared<ContentsObject>(
                    member == u"contents" ? s.contents : empty_, [](const Value&) {});
                if (args.empty()) return Value::object(contents);
                return contents->invoke(u"", kind, args);
            }
        } else if (member == u"contents") {
            return contentsCall(s.contents, u"", name, kind, args, [](const Value&) {});
        }
        return contentsCall(s.contents, member, name, kind, args, [](const Value&) {});
    }

private:
    SessionState& state()
    {
        if (!session_) {
            if (!services_.session) pageObjectError("Session object: sessions are not available here");
            session_ = services_.session(*services_.response);
        }
        return *session_;
    }

    PageContext& services_;
    std::shared_ptr<SessionState> session_;
    ValueStore empty_;
};

// An object reached from two pages at once would be called from two
// threads at once; the Application holds data only.
void refuseObjects(const Value& v)
{
    if (v.isArray()) {
        for (const Value& item : v.arrayRaw().elements()) refuseObjects(item);
        return;
    }
    if (v.isObject())
        pageObjectError("Application object: an object cannot be stored in Application (pages on other "
                        "threads would call it at the same time); store its data instead");
}

class ApplicationObject : public ScriptObject {
public:
    explicit ApplicationObject(PageContext& services) : services_(services) {}
    ~ApplicationObject() override
    {
        // A lock the page did not give back ends with the page.
        if (services_.application) services_.application->unlock(this);
    }
    std::u16string typeName() const override { return u"IApplicationObject"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (!services_.application) pageObjectError("Application object: not available here");
        ApplicationState& a = *services_.application;
        if (kind != InvokeKind::Put && kind != InvokeKind::PutRef) {
            if (member == u"lock") {
                expectArgs(args, 0, name);
                a.lock(this);
                return Value();
            }
            if (member == u"unlock") {
                expectArgs(args, 0, name);
                a.unlock(this);
                return Value();
            }
            if (member == u"contents" || member == u"staticobjects") {
                auto contents = std::make_shared<ContentsObject>(member == u"contents" ? a.contents : empty_, refuseObjects);
                if (args.empty()) return Value::object(contents);
                return contents->invoke(u"", kind, args);
            }
        } else if (member == u"contents") {
            return contentsCall(a.contents, u"", name, kind, args, refuseObjects);
        }
        return contentsCall(a.contents, member, name, kind, args, refuseObjects);
    }

private:
    PageContext& services_;
    ValueStore empty_;
};

} // namespace

std::shared_ptr<ScriptObject> makeSessionObject(PageContext& services) { return std::make_shared<SessionObject>(services); }
std::shared_ptr<ScriptObject> makeApplicationObject(PageContext& services)
{
    return std::make_shared<ApplicationObject>(services);
}

} // namespace host
