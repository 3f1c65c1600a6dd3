/*
 * The in-process server's exported entry points, with C linkage: the class
 * object, the unload question, self-registration, and the version block.
 */
#pragma once

#include "platform/automation/automation.h"

// The class object (an IClassFactory) of ctlKanvo; CLASS_E_CLASSNOTAVAILABLE
// for any other class.
KANVO_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
// S_OK when no object, class object reference or server lock is alive.
KANVO_API HRESULT DllCanUnloadNow(void);
// Writes or removes the class's registration in the registry directory.
KANVO_API HRESULT DllRegisterServer(void);
KANVO_API HRESULT DllUnregisterServer(void);

// An item of the version block by name ("FileVersion", "ProductVersion",
// "InternalName", "OriginalFilename", "OLESelfRegister", "CompanyName",
// "ProductName", "FileDescription", "LegalCopyright", and the fixed parts
// "FixedFileVersion", "FixedProductVersion"); null for an unknown name.
KANVO_API const char* KanvoVersionString(const char* key);
