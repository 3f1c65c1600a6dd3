/*
 * Text at the component's edge, the one place where it changes form: BSTR
 * arguments read as UTF-16 views, written back as new BSTRs, and turned into
 * file names. A null BSTR is the empty text. A name for opening is the BSTR
 * in the system's file-name encoding (platform/codepage/codepage.h: UTF-8
 * on Linux, the system code page on Windows).
 */
#ifndef KANVO_COMPONENT_BSTR_TEXT_H
#define KANVO_COMPONENT_BSTR_TEXT_H

#include <string>
#include <string_view>

#include "platform/automation/automation.h"
#include "platform/automation/ole_text.h"
#include "platform/codepage/codepage.h"

namespace kanvo {

inline std::u16string_view viewOf(BSTR text)
{
    return text ? oleView(text, SysStringLen(text)) : std::u16string_view();
}

// Frees *target and stores a new BSTR of text; throws std::bad_alloc when
// the new one cannot be made (the old one then stays).
void replaceBstr(BSTR* target, std::u16string_view text);

// A new BSTR of text (an empty one for the empty text); throws std::bad_alloc.
BSTR newBstr(std::u16string_view text);

// File names as the system's 8-bit file calls take them, and back.
using codepage::fromFileName;
using codepage::toFileName;

} // namespace kanvo

#endif
