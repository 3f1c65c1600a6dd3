/*
 * BSTR write-back.
 */
#include <new>

#include "component/bstr_text.h"

namespace kanvo {

BSTR newBstr(std::u16string_view text)
{
    BSTR made = SysAllocStringLen(oleChars(text), static_cast<UINT>(text.size()));
    if (!made) throw std::bad_alloc();
    return made;
}

void replaceBstr(BSTR* target, std::u16string_view text)
{
    BSTR made = newBstr(text);
    SysFreeString(*target);
    *target = made;
}

} // namespace kanvo
