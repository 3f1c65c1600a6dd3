/*
 * GUIDs as registry text: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper
 * case hexadecimal when written, either case when read.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/automation.h"

namespace automation {

std::string guidText(const GUID& guid);
std::optional<GUID> parseGuid(std::string_view text);

} // namespace automation
