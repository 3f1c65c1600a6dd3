// kanvo.idl, the type library's source form, read by a small parser for the
// subset of the interface definition language it uses, and compared with
// the table compiled into the library: identities, versions, flags, and
// every member with its parameters in order.
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "component/automation/kanvo_ids.h"
#include "component/automation/member_table.h"
#include "platform/automation/guid_text.h"

namespace {

struct Attribute {
    std::string name;
    std::string argument; // the text in parentheses, if any
};
using Attributes = std::vector<Attribute>;

struct IdlParam {
    Attributes attributes;
    std::string type;
    bool pointer = false;
    std::string name;
};

struct IdlMethod {
    Attributes attributes;
    std::string name;
    std::vector<IdlParam> params;
};

struct IdlInterface {
    Attributes attributes;
    std::string name, base;
    std::vector<IdlMethod> methods;
};

struct IdlLibrary {
    Attributes attributes;
    std::string name;
    std::vector<std::string> imports;
    std::vector<IdlInterface> interfaces;
    Attributes classAttributes;
    std::string className;
    Attributes defaultAttributes;
    std::string defaultInterface;
};

// Tokens: words (with digits, '_' and '.'), quoted strings, single
// punctuation characters. Comments are skipped.
class Tokens {
public:
    explicit Tokens(const std::string& text)
    {
        size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
            if (text.compare(i, 2, "//") == 0) { i = text.find('\n', i); if (i == std::string::npos) break; continue; }
            if (text.compare(i, 2, "/*") == 0) { i = text.find("*/", i); if (i == std::string::npos) break; i += 2; continue; }
            if (c == '"') {
                size_t end = text.find('"', i + 1);
                if (end == std::string::npos) throw std::runtime_error("unterminated string");
                tokens_.push_back(text.substr(i, end - i + 1));
                i = end + 1;
                continue;
            }
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                size_t start = i;
                while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' ||
                                           text[i] == '.' || text[i] == '-'))
                    ++i;
                tokens_.push_back(text.substr(start, i - start));
                continue;
            }
            tokens_.push_back(std::string(1, c));
            ++i;
        }
    }
    const std::string& peek() const
    {
        static const std::string end;
        return next_ < tokens_.size() ? tokens_[next_] : end;
    }
    std::string take()
    {
        if (next_ >= tokens_.size()) throw std::runtime_error("unexpected end of file");
        return tokens_[next_++];
    }
    void expect(const std::string& token)
    {
        std::string got = take();
        if (got != token) throw std::runtime_error("expected '" + token + "', got '" + got + "'");
    }
    bool accept(const std::string& token)
    {
        if (peek() != token) return false;
        ++next_;
        return true;
    }

private:
    std::vector<std::string> tokens_;
    size_t next_ = 0;
};

Attributes parseAttributes(Tokens& t)
{
    Attributes attributes;
    if (!t.accept("[")) return attributes;
    do {
        Attribute a{t.take(), ""};
        if (t.accept("(")) {
            while (!t.accept(")")) a.argument += t.take();
        }
        attributes.push_back(a);
    } while (t.accept(","));
    t.expect("]");
    return attributes;
}

IdlLibrary parseIdl(const std::string& text)
{
    Tokens t(text);
    IdlLibrary lib;
    lib.attributes = parseAttributes(t);
    t.expect("library");
    lib.name = t.take();
    t.expect("{");
    while (!t.accept("}")) {
        if (t.accept("importlib")) {
            t.expect("(");
            lib.imports.push_back(t.take());
            t.expect(")");
            t.expect(";");
            continue;
        }
        Attributes attributes = parseAttributes(t);
        std::string keyword = t.take();
        std::string name = t.take();
        if (keyword == "interface" && t.accept(";")) continue; // forward declaration
        if (keyword == "interface") {
            IdlInterface& face = lib.interfaces.emplace_back();
            face.attributes = attributes;
            face.name = name;
            t.expect(":");
            face.base = t.take();
            t.expect("{");
            while (!t.accept("}")) {
                IdlMethod m;
                m.attributes = parseAttributes(t);
                t.expect("HRESULT");
                m.name = t.take();
                t.expect("(");
                while (!t.accept(")")) {
                    IdlParam p;
                    p.attributes = parseAttributes(t);
                    p.type = t.take();
                    p.pointer = t.accept("*");
                    p.name = t.take();
                    m.params.push_back(p);
                    t.accept(",");
                }
                t.expect(";");
                face.methods.push_back(m);
            }
        } else if (keyword == "coclass") {
            lib.classAttributes = attributes;
            lib.className = name;
            t.expect("{");
            lib.defaultAttributes = parseAttributes(t);
            t.expect("interface");
            lib.defaultInterface = t.take();
            t.expect(";");
            t.expect("}");
        } else {
            throw std::runtime_error("unexpected '" + keyword + "'");
        }
        t.expect(";");
    }
    t.expect(";");
    return lib;
}

bool has(const Attributes& attributes, const std::string& name)
{
    for (const Attribute& a : attributes)
        if (a.name == name) return true;
    return false;
}

std::string argumentOf(const Attributes& attributes, const std::string& name)
{
    for (const Attribute& a : attributes)
        if (a.name == name) return a.argument;
    return "<absent>";
}

GUID uuidOf(const Attributes& attributes)
{
    auto guid = automation::parseGuid("{" + argumentOf(attributes, "uuid") + "}");
    EXPECT_TRUE(guid.has_value()) << argumentOf(attributes, "uuid");
    return guid.value_or(IID_NULL);
}

std::string version(WORD major, WORD minor) { return std::to_string(major) + "." + std::to_string(minor); }

std::string narrow(const char16_t* s)
{
    std::string out;
    for (; *s; ++s) out += static_cast<char>(*s);
    return out;
}

VARTYPE typeOf(const std::string& idlType)
{
    if (idlType == "short") return VT_I2;
    if (idlType == "long") return VT_I4;
    if (idlType == "BSTR") return VT_BSTR;
    ADD_FAILURE() << "type " << idlType << " is not one of the table's";
    return VT_EMPTY;
}

USHORT flagsOf(const Attributes& attributes)
{
    return (has(attributes, "in") ? PARAMFLAG_FIN : 0) | (has(attributes, "out") ? PARAMFLAG_FOUT : 0) |
           (has(attributes, "retval") ? PARAMFLAG_FRETVAL : 0);
}

IdlLibrary readKanvoIdl()
{
    std::ifstream file(KANVO_IDL_PATH);
    EXPECT_TRUE(file) << KANVO_IDL_PATH;
    std::stringstream text;
    text << file.rdbuf();
    return parseIdl(text.str());
}

} // namespace

TEST(KanvoIdl, LibraryInterfaceAndClassMatchTheTable)
{
    IdlLibrary idl = readKanvoIdl();
    const kanvo::TypeLibrarySpec& lib = kanvo::kTypeLibrary;
    EXPECT_EQ(idl.name, narrow(lib.name));
    EXPECT_EQ(uuidOf(idl.attributes), *lib.libid);
    EXPECT_EQ(argumentOf(idl.attributes, "version"), version(lib.majorVersion, lib.minorVersion));
    EXPECT_FALSE(has(idl.attributes, "lcid")) << "the locale is neutral";
    EXPECT_EQ(lib.locale, 0u);
    EXPECT_EQ(idl.imports, std::vector<std::string>{"\"stdole2.tlb\""});

    ASSERT_EQ(idl.interfaces.size(), lib.interfaces.size());
    for (size_t i = 0; i < lib.interfaces.size(); ++i) {
        const IdlInterface& face = idl.interfaces[i];
        const kanvo::InterfaceSpec& dual = *lib.interfaces[i];
        SCOPED_TRACE(face.name);
        EXPECT_EQ(face.name, narrow(dual.name));
        EXPECT_EQ(face.base, dual.base ? narrow(dual.base->name) : "IDispatch");
        EXPECT_EQ(uuidOf(face.attributes), *dual.iid);
        EXPECT_EQ(argumentOf(face.attributes, "version"), version(dual.majorVersion, dual.minorVersion));
        // An interface derived from IDispatch is dispatchable.
        WORD flags = TYPEFLAG_FDISPATCHABLE | (has(face.attributes, "hidden") ? TYPEFLAG_FHIDDEN : 0) |
                     (has(face.attributes, "dual") ? TYPEFLAG_FDUAL : 0) |
                     (has(face.attributes, "nonextensible") ? TYPEFLAG_FNONEXTENSIBLE : 0) |
                     (has(face.attributes, "oleautomation") ? TYPEFLAG_FOLEAUTOMATION : 0);
        EXPECT_EQ(flags, dual.typeFlags);
    }
    EXPECT_EQ(*lib.interfaces[0]->iid, IID__ctlKanvo) << "the original interface keeps its identifier";
    EXPECT_EQ(lib.defaultInterface, lib.interfaces[1]);

    const kanvo::ClassSpec& cls = *lib.creatableClass;
    EXPECT_EQ(idl.className, narrow(cls.name));
    EXPECT_EQ(uuidOf(idl.classAttributes), *cls.clsid);
    EXPECT_EQ(argumentOf(idl.classAttributes, "version"), version(cls.majorVersion, cls.minorVersion));
    EXPECT_EQ(has(idl.classAttributes, "noncreatable") ? 0 : TYPEFLAG_FCANCREATE, cls.typeFlags);
    EXPECT_EQ(idl.defaultInterface, narrow(lib.defaultInterface->name));
    EXPECT_EQ(has(idl.defaultAttributes, "default") ? IMPLTYPEFLAG_FDEFAULT : 0, cls.defaultInterfaceFlags);
}

TEST(KanvoIdl, MembersMatchTheTableInOrder)
{
    IdlLibrary idl = readKanvoIdl();
    ASSERT_EQ(idl.interfaces.size(), kanvo::kTypeLibrary.interfaces.size());
    for (size_t f = 0; f < idl.interfaces.size(); ++f) {
        const std::vector<IdlMethod>& methods = idl.interfaces[f].methods;
        auto members = kanvo::kTypeLibrary.interfaces[f]->members;
        SCOPED_TRACE(idl.interfaces[f].name);
        ASSERT_EQ(methods.size(), members.size());
        for (size_t i = 0; i < members.size(); ++i) {
            const IdlMethod& m = methods[i];
            const kanvo::MemberSpec& spec = members[i];
            SCOPED_TRACE(m.name);
            EXPECT_EQ(m.name, narrow(spec.name));
            EXPECT_EQ(std::stoul(argumentOf(m.attributes, "id"), nullptr, 16), static_cast<unsigned long>(spec.id));
            INVOKEKIND kind = has(m.attributes, "propget") ? INVOKE_PROPERTYGET
                            : has(m.attributes, "propput") ? INVOKE_PROPERTYPUT
                                                           : INVOKE_FUNC;
            EXPECT_EQ(kind, spec.kind);
            ASSERT_EQ(m.params.size(), spec.params.size());
            for (size_t p = 0; p < m.params.size(); ++p) {
                const IdlParam& param = m.params[p];
                SCOPED_TRACE(param.name);
                EXPECT_EQ(param.name, narrow(spec.params[p].name));
                EXPECT_EQ(typeOf(param.type), spec.params[p].vt);
                EXPECT_EQ(flagsOf(param.attributes), spec.params[p].flags);
                // Everything but a put's value is passed by reference.
                EXPECT_EQ(param.pointer, spec.params[p].byReference());
            }
        }
    }
}

TEST(KanvoIdl, ParserRefusesWhatItDoesNotKnow)
{
    EXPECT_THROW(parseIdl("[uuid(1)] library X { struct Y {}; };"), std::runtime_error);
    EXPECT_THROW(parseIdl("[uuid(1)] library X { importlib(\"a.tlb\") };"), std::runtime_error);
    EXPECT_THROW(parseIdl("[uuid(1)] library X {"), std::runtime_error);
}
