// File names on Linux are UTF-8 (codepage.h).
#include "platform/codepage/codepage.h"
#include "platform/codepage/utf8.h"

namespace codepage {

std::string toFileName(std::u16string_view text) { return toUtf8(text); }

std::u16string fromFileName(std::string_view bytes) { return fromUtf8(bytes); }

} // namespace codepage
