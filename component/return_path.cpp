/*
 * ReturnPath's rule, and the method itself.
 */
#include "component/bstr_text.h"
#include "component/kanvo_state.h"
#include "component/method_guard.h"
#include "component/return_path.h"
#include "platform/automation/error_info.h"

namespace kanvo {

std::optional<size_t> directoryLength(std::u16string_view fullName)
{
    size_t last = fullName.find_last_of(u"\\/");
    if (last == std::u16string_view::npos) return size_t{0};
    // The search position after the separator is last + 2 counted from 1;
    // it has to fit in 16 bits.
    if (last + 2 > 32767) return std::nullopt;
    return last + 1;
}

} // namespace kanvo

HRESULT ctlKanvo::ReturnPath(BSTR* fullName, BSTR* result)
{
    if (!fullName || !result) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        *result = nullptr;
        std::u16string_view name = kanvo::viewOf(*fullName);
        std::optional<size_t> length = kanvo::directoryLength(name);
        if (!length) return raiseError(KANVO_E_OVERFLOW, u"Overflow");
        *result = kanvo::newBstr(name.substr(0, *length));
        return S_OK;
    });
}
