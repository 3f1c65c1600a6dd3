/*
 * Text at the component's edge: BSTR arguments read as UTF-16 views, written
 * back as new BSTRs, and turned into file-system names. A null BSTR is the
 * empty text. File names are UTF-8 on this system: a name for opening is the
 * UTF-8 form of the BSTR, with an unpaired surrogate becoming U+FFFD.
 */
#ifndef KANVO_COMPONENT_BSTR_TEXT_H
#define KANVO_COMPONENT_BSTR_TEXT_H

#include <string>
#include <string_view>

#include "platform/automation/automation.h"

namespace kanvo {

inline std::u16string_view viewOf(BSTR text)
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

// Frees *target and stores a new BSTR of text; throws std::bad_alloc when
// the new one cannot be made (the old one then stays).
void replaceBstr(BSTR* target, std::u16string_view text);

// A new BSTR of text (an empty one for the empty text); throws std::bad_alloc.
BSTR newBstr(std::u16string_view text);

// UTF-16 to UTF-8, for file names.
std::string toUtf8(std::u16string_view text);

} // namespace kanvo

#endif
