/*
 * The in-process server's exported entry points, with C linkage: the class
 * object, the unload question, self-registration, and the version block.
 */
#pragma once

#include "platform/automation/automation.h"

// DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer and KanvoVersionString are declared, once, by the
// public header (kanvo/kanvo.h) that automation.h includes.
