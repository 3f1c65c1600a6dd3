// The dialect's error texts, by number.
#include "host/script_error.h"

#include <unordered_map>

namespace host {

std::string errorText(int32_t number)
{
    static const std::unordered_map<int32_t, const char*> kTexts = {
#define KANVO_ERROR_TEXT(name, number, text) {number, text},
        KANVO_SCRIPT_ERRORS(KANVO_ERROR_TEXT)
#undef KANVO_ERROR_TEXT
    };
    auto it = kTexts.find(number);
    return it == kTexts.end() ? "Unknown runtime error" : it->second;
}

} // namespace host
