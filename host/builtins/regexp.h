/*
 * RegExp, the dialect's regular expressions, over PCRE2 (UTF-16, as script
 * strings are; positions count 16-bit units), with the options that give the ECMAScript
 * flavour the dialect has: "$" only at the very end unless Multiline, \uXXXX
 * escapes, [^] for any character, a reference to an unset group matching
 * nothing. Execute gives a Matches collection of Match objects (FirstIndex
 * from 0, Length, Value, SubMatches); Replace takes $1 ... $99, $&, $`, $'
 * and $$ in the replacement.
 */
#pragma once

#include <memory>

#include "host/script_object.h"

namespace host {

class CompiledPattern;

class RegExp : public ScriptObject {
public:
    RegExp();
    ~RegExp() override;
    std::u16string typeName() const override { return u"IRegExp2"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override;

private:
    const CompiledPattern& compiled();

    std::u16string pattern_;
    bool ignoreCase_ = false, global_ = false, multiline_ = false;
    std::unique_ptr<CompiledPattern> compiled_;
};

} // namespace host
