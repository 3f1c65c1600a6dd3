// The objects the host makes itself, by class name (New) and by programmatic
// name (CreateObject).
#include "host/builtins/dictionary.h"
#include "host/builtins/regexp.h"
#include "host/builtins/support.h"

namespace host {

std::shared_ptr<ScriptObject> createBuiltinClass(const std::u16string& folded)
{
    if (folded == u"regexp") return std::make_shared<RegExp>();
    return nullptr;
}

std::shared_ptr<ScriptObject> createBuiltinObject(const std::u16string& progId)
{
    std::u16string folded = foldCase(progId);
    if (folded == u"scripting.dictionary") return std::make_shared<Dictionary>();
    if (folded == u"vbscript.regexp") return std::make_shared<RegExp>();
    return nullptr;
}

} // namespace host
