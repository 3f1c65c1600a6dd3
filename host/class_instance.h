/*
 * The script's own classes at run time: ClassInfo, what the interpreter
 * knows of a Class ... End Class (its fields by name, its members with the
 * Get, Let and Set of each property, its default member, Class_Initialize
 * and Class_Terminate), and ClassInstance, one object made by New.
 *
 * An instance lives while a reference to it does. When the last one goes,
 * its Class_Terminate runs at the next point where script code may run:
 * as the call or member access that let it go returns (a temporary, a
 * callee's locals), or as the statement ends (Set o = Nothing, Erase).
 * Then it is freed in turn (deferred_release.h). Instances that
 * refer to each other in a cycle are freed when the page's run ends, their
 * fields emptied; so is any instance that outlives the run.
 */
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/ast.h"
#include "host/script_object.h"

namespace host {

class Interpreter;

struct ClassInfo {
    struct Member {
        const Procedure* method = nullptr; // Sub or Function
        const Procedure* get = nullptr;
        const Procedure* let = nullptr;
        const Procedure* set = nullptr;
        bool isPublic() const;
    };
    explicit ClassInfo(const ClassDef& def);
    const ClassDef& def;
    std::unordered_map<std::u16string, size_t> fieldIndex; // by folded name
    std::unordered_map<std::u16string, Member> members;    // by folded name
    std::u16string defaultMember;                          // folded; empty when none
    const Procedure* initialize = nullptr;
    const Procedure* terminate = nullptr;
};

class ClassInstance : public ScriptObject, public std::enable_shared_from_this<ClassInstance> {
public:
    // With its fields Empty (or arrays as declared); the caller runs
    // Class_Initialize.
    static std::shared_ptr<ClassInstance> create(const ClassInfo& info, Interpreter& owner,
                                                 std::weak_ptr<Interpreter*> alive);
    ~ClassInstance() override;

    std::u16string typeName() const override { return info_.def.name.text; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override;

    const ClassInfo& info() const { return info_; }
    std::vector<Value>& fields() { return fields_; }
    bool terminated = false; // Class_Terminate has run (or is running)

private:
    ClassInstance(const ClassInfo& info, std::weak_ptr<Interpreter*> alive);
    Interpreter* owner() const;
    struct Release {
        void operator()(ClassInstance* instance) const;
    };

    const ClassInfo& info_;
    std::vector<Value> fields_;
    std::weak_ptr<Interpreter*> alive_;
    friend class Interpreter;
};

} // namespace host
