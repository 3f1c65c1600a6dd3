/*
 * The registry of in-process classes: a directory of small text files that
 * DllRegisterServer writes and CoCreateInstance reads.
 *
 * Where: the setting KANVO_REGISTRY, else $XDG_DATA_HOME/kanvo/registry,
 * else ~/.local/share/kanvo/registry.
 *
 * What: one file per class, CLSID/{GUID}, and one per programmatic name,
 * ProgID/<name in lower case> (names are case-insensitive). Each is lines
 * of key=value; lines starting with '#' are comments:
 *
 *   CLSID/{E4646FBF-BC39-11D1-A1D7-020000000000}
 *     CLSID={E4646FBF-BC39-11D1-A1D7-020000000000}
 *     ProgID=Kanvo.ctlKanvo
 *     InprocServer32=/usr/lib/kanvo/libkanvo.so
 *     ThreadingModel=Apartment
 *     TypeLib={E4646FC0-BC39-11D1-A1D7-020000000000}
 *     TypeLibVersion=1.0
 *     Interface={E4646FBE-BC39-11D1-A1D7-020000000000}
 *   ProgID/kanvo.ctlkanvo
 *     ProgID=Kanvo.ctlKanvo
 *     CLSID={E4646FBF-BC39-11D1-A1D7-020000000000}
 *
 * Every file is written whole to a temporary file beside it, flushed to
 * disk and renamed into place, so a reader sees the old or the new record,
 * never half of one.
 *
 * On Windows, registerClass and unregisterClass are the system registry's
 * (platform/windows/registry.cpp): the class's keys, its programmatic name
 * and the type library in the library's resources; the rest is Linux's.
 */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/automation/automation.h"

namespace automation {

struct ClassRecord {
    CLSID clsid{};
    std::string progId;
    std::filesystem::path libraryPath; // absolute, in the system's own form
    std::string threadingModel;
    GUID typeLib{};
    std::string typeLibVersion;
    IID interfaceId{};
};

// The registry directory from the environment; false with a message when
// none can be made out (no setting and no home directory).
bool registryDirectory(std::filesystem::path& directory, std::string& error);

// Letters, digits, '.', '_' and '-', starting with a letter, at most 39
// characters: a name that is also a safe file name.
bool isValidProgId(std::string_view progId);

// Each returns S_OK, or a failure with a message in error.
HRESULT registerClass(const ClassRecord& record, std::string& error);
// Removes what registerClass(record) added: the class's file, and the
// ProgID's file if it names this class. Removing what is not there succeeds.
HRESULT unregisterClass(const ClassRecord& record, std::string& error);
// REGDB_E_CLASSNOTREG when the class has no (readable) record.
HRESULT findClass(const CLSID& clsid, ClassRecord& record, std::string& error);
// CO_E_CLASSSTRING when the name is malformed or not registered.
HRESULT findProgId(std::string_view progId, CLSID& clsid, std::string& error);

} // namespace automation
