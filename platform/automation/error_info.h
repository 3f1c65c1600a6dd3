/*
 * Raising an automation error from C++: a method that fails sets the
 * thread's error information (source, description) and returns the failing
 * code, which a dispatch caller then sees as an exception carrying both.
 */
#pragma once

#include <string>
#include <string_view>

#include "platform/automation/automation.h"

// Sets the current thread's error information to a new record with this
// source and description and returns code, so a method can end with
// `return raiseError(KANVO_E_FILENOTFOUND, u"File not found");`. If the
// record cannot be made the thread's previous information is cleared, so a
// stale description never passes for this error.
HRESULT raiseError(HRESULT code, std::u16string_view description, std::u16string_view source = u"Kanvo");

// The same for a description in bytes (a message that carries file names):
// each byte becomes one character, which keeps ASCII exact and never fails
// on a name that is not UTF-8.
HRESULT raiseByteError(HRESULT code, std::string_view description, std::u16string_view source);
