/*
 * The version block: file and product version 1.1.0.38, written
 * "1.01.0038" in the string table, and the names the library goes by.
 */
#include <cstring>

#include "component/automation/server_exports.h"

namespace {

struct VersionItem {
    const char* key;
    const char* value;
};

constexpr VersionItem kVersionItems[] = {
    {"FixedFileVersion", "1.1.0.38"},
    {"FixedProductVersion", "1.1.0.38"},
    {"FileVersion", "1.01.0038"},
    {"ProductVersion", "1.01.0038"},
    {"InternalName", "Kanvo"},
    {"OriginalFilename", "Kanvo.dll"},
    {"OLESelfRegister", ""},
    {"ProductName", "Kanvo"},
    {"FileDescription", "Kanvo server-side image drawing component"},
    {"CompanyName", "Kanvo project"},
    {"LegalCopyright", ""},
};

} // namespace

const char* KanvoVersionString(const char* key)
{
    if (!key) return nullptr;
    for (const VersionItem& item : kVersionItems)
        if (std::strcmp(item.key, key) == 0) return item.value;
    return nullptr;
}
