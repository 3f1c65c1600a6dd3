// A stand-in ctlKanvo for testing the automation shell on its own: every
// member records what it received, then changes each in/out argument
// (16- and 32-bit values plus one, text with "'" appended) so write-back
// shows. Results: kanvVersion 110, measurements 1000 + params, ReturnPath
// "R:" + fullName, scratchPath as stored ("C:\" at first); kanvWidth 640,
// kanvHeight 480, the other properties as stored (0, 0xFFFFFF and 75 at
// first).
// kanvLoadImage("missing" or "/nonexistent/...") fails with "File not found"
// and changes nothing; kanvCopyBMP("silent", ...) fails with E_FAIL and
// leaves no error information. Like the real members, kanvDrawLine with
// thick 0 changes no argument, and kanvCopyBMP("keep", ...) stores back new
// strings of the same texts. Its destructor notes what DllCanUnloadNow
// answered while it ran.
#pragma once

#include <string>
#include <vector>

#include "platform/automation/automation.h"

struct FakeCall {
    std::string member;
    std::vector<std::string> args; // "I2:5", "I4:7", "BSTR:text"
};

FakeCall& lastFakeCall();

// DllCanUnloadNow's answer inside the latest ~ctlKanvo.
HRESULT& unloadAnswerDuringDestruction();
