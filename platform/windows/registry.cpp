/*
 * platform/automation/registry.h's registration on Windows: the system's
 * registry, under HKEY_CLASSES_ROOT (which the system redirects for a
 * 32-bit library on 64-bit Windows), and the system's registration of the
 * type library in the library's own resources.
 *
 *   CLSID\{class}                      "Kanvo.ctlKanvo"
 *     InprocServer32                   the library's path; ThreadingModel
 *     ProgID, VersionIndependentProgID "Kanvo.ctlKanvo"
 *     TypeLib                          {library}
 *     Version                          "1.0"
 *   Kanvo.ctlKanvo                     "Kanvo.ctlKanvo"
 *     CLSID                            {class}
 *   TypeLib\{library}\1.0, Interface\{interface} ...  (RegisterTypeLib)
 *
 * Unregistration takes out exactly these: the class's key, the name's key
 * when it names this class (and no registration of the other bitness, on
 * 64-bit Windows, still uses it), and the type library's registration. What is
 * not there is no failure. A registration that fails half way takes out
 * what it had written.
 */
#include "platform/automation/registry.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdio>

#include "platform/codepage/utf8.h"
#include "platform/windows/wide_text.h"

namespace automation {

namespace {

std::wstring guidKey(const GUID& guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

std::wstring wide(const std::string& utf8) { return systemText(codepage::fromUtf8(utf8)); }

std::string codeText(HRESULT code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

std::string systemMessage(const char* what, const std::wstring& key, long code)
{
    return std::string(what) + " HKEY_CLASSES_ROOT\\" + codepage::toUtf8(kanvoText(key)) +
           " (system error " + std::to_string(code) + ")";
}

// Sets key's value name (null: its default value) to text, making the key.
bool setValue(const std::wstring& key, const wchar_t* name, const std::wstring& text, std::string& error)
{
    HKEY handle = nullptr;
    LONG code =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (code == ERROR_SUCCESS) {
        code = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
    if (code != ERROR_SUCCESS) error = systemMessage("cannot write", key, code);
    return code == ERROR_SUCCESS;
}

// The default value of key; empty when there is none.
std::wstring defaultValue(const std::wstring& key)
{
    wchar_t text[64] = {};
    DWORD bytes = sizeof text - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
        return {};
    return text;
}

bool removeTree(const std::wstring& key, std::string& error)
{
    LONG code = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    if (code == ERROR_SUCCESS) code = RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND) return true;
    error = systemMessage("cannot remove", key, code);
    return false;
}

HRESULT loadOwnTypeLibrary(const ClassRecord& record, ITypeLib** library, std::string& error)
{
    HRESULT hr = LoadTypeLibEx(record.libraryPath.c_str(), REGKIND_NONE, library);
    if (FAILED(hr))
        error = "cannot read the type library in the library's resources (" + codeText(hr) + ")";
    return hr;
}

HRESULT registerTypeLibrary(const ClassRecord& record, std::string& error)
{
    ITypeLib* library = nullptr;
    if (FAILED(loadOwnTypeLibrary(record, &library, error))) return SELFREG_E_TYPELIB;
    std::wstring path = record.libraryPath.wstring();
    HRESULT hr = RegisterTypeLib(library, path.data(), nullptr);
    library->Release();
    if (FAILED(hr)) {
        error = "cannot register the type library (" + codeText(hr) + ")";
        return SELFREG_E_TYPELIB;
    }
    return S_OK;
}

HRESULT unregisterTypeLibrary(const ClassRecord& record, std::string& error)
{
    ITypeLib* library = nullptr;
    if (FAILED(loadOwnTypeLibrary(record, &library, error))) return SELFREG_E_TYPELIB;
    TLIBATTR* attributes = nullptr;
    HRESULT hr = library->GetLibAttr(&attributes);
    if (SUCCEEDED(hr)) {
        hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                               attributes->lcid, attributes->syskind);
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
    // A library that is not registered is fine.
    if (FAILED(hr) && hr != TYPE_E_REGISTRYACCESS && hr != TYPE_E_LIBNOTREGISTERED) {
        error = "cannot unregister the type library (" + codeText(hr) + ")";
        return SELFREG_E_TYPELIB;
    }
    return S_OK;
}

// On 64-bit Windows the class's key has a 64-bit and a 32-bit view, while
// the name's key is one for both: true when the other view (the one this
// library's bitness does not see) still registers the class. 32-bit Windows
// has no other view.
bool otherViewRegisters(const std::wstring& clsid)
{
#ifdef _WIN64
    const REGSAM otherView = KEY_WOW64_32KEY;
#else
    BOOL underWow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &underWow64) || !underWow64) return false;
    const REGSAM otherView = KEY_WOW64_64KEY;
#endif
    HKEY handle = nullptr;
    std::wstring key = L"CLSID\\" + clsid + L"\\InprocServer32";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE | otherView, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

HRESULT removeClassKeys(const ClassRecord& record, std::string& error)
{
    std::wstring clsid = guidKey(record.clsid);
    std::wstring name = wide(record.progId);
    // The name stays while the other bitness's registration still needs it.
    if (!record.progId.empty() && defaultValue(name + L"\\CLSID") == clsid && !otherViewRegisters(clsid) &&
        !removeTree(name, error))
        return SELFREG_E_CLASS;
    return removeTree(L"CLSID\\" + clsid, error) ? S_OK : SELFREG_E_CLASS;
}

HRESULT writeClassKeys(const ClassRecord& record, std::string& error)
{
    std::wstring clsid = guidKey(record.clsid);
    std::wstring classKey = L"CLSID\\" + clsid;
    std::wstring name = wide(record.progId);
    bool written = setValue(classKey, nullptr, name, error) &&
                   setValue(classKey + L"\\InprocServer32", nullptr, record.libraryPath.wstring(), error) &&
                   setValue(classKey + L"\\InprocServer32", L"ThreadingModel", wide(record.threadingModel), error) &&
                   setValue(classKey + L"\\ProgID", nullptr, name, error) &&
                   setValue(classKey + L"\\VersionIndependentProgID", nullptr, name, error) &&
                   setValue(classKey + L"\\TypeLib", nullptr, guidKey(record.typeLib), error) &&
                   setValue(classKey + L"\\Version", nullptr, wide(record.typeLibVersion), error) &&
                   // The name last: it never points at a class that is not there.
                   setValue(name, nullptr, name, error) && setValue(name + L"\\CLSID", nullptr, clsid, error);
    return written ? S_OK : SELFREG_E_CLASS;
}

} // namespace

HRESULT registerClass(const ClassRecord& record, std::string& error)
{
    HRESULT hr = writeClassKeys(record, error);
    if (SUCCEEDED(hr)) hr = registerTypeLibrary(record, error);
    if (FAILED(hr)) {
        std::string ignored;
        unregisterTypeLibrary(record, ignored);
        removeClassKeys(record, ignored);
    }
    return hr;
}

HRESULT unregisterClass(const ClassRecord& record, std::string& error)
{
    HRESULT hr = unregisterTypeLibrary(record, error);
    HRESULT keys = removeClassKeys(record, error);
    return FAILED(hr) ? hr : keys;
}

} // namespace automation
