/*
 * Text at the component's edge: BSTR arguments read as UTF-16 views, written
 * back as new BSTRs, and turned into file-system names. A null BSTR is the
 * empty text. File names are UTF-8 on this system: a name for opening is the
 * UTF-8 form of the BSTR.
 */
#ifndef KANVO_COMPONENT_BSTR_TEXT_H
#define KANVO_COMPONENT_BSTR_TEXT_H

#include <string>
#include <string_view>

#include "platform/automation/automation.h"
#include "platform/codepage/utf8.h"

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

// File names are UTF-8 (platform/codepage).
using codepage::fromUtf8;
using codepage::toUtf8;

} // namespace kanvo

#endif
