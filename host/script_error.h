/*
 * A run-time or syntax error of a script: the dialect's error number, its
 * description (what Err.Description shows), an optional detail that only the
 * printed message carries (the name that was not found) and the place in the
 * page where it happened. Errors travel as this exception from where they
 * are raised to the statement that resumes or the run that reports them.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace host {

// Error numbers of the dialect that the host itself raises.
enum ErrorNumber : int32_t {
    kErrInvalidCall = 5,
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrSubscriptOutOfRange = 9,
    kErrArrayLocked = 10,
    kErrDivisionByZero = 11,
    kErrTypeMismatch = 13,
    kErrOutOfStack = 28,
    kErrSubNotDefined = 35,
    kErrObjectNotSet = 91,
    kErrInvalidUseOfNull = 94,
    kErrScriptTimeout = 113,
    kErrObjectRequired = 424,
    kErrCannotCreateObject = 429,
    kErrNoSuchMember = 438,
    kErrWrongArgumentCount = 450,
    kErrNotCollection = 451,
    kErrUnsupportedType = 458,
    kErrUndefinedVariable = 500,
    kErrIllegalAssignment = 501,
    kErrSyntax = 1002,
    kErrExpectedOpenParen = 1005,
    kErrExpectedCloseParen = 1006,
    kErrExpectedIdentifier = 1010,
    kErrExpectedEquals = 1011,
    kErrExpectedIf = 1012,
    kErrExpectedTo = 1013,
    kErrExpectedEnd = 1014,
    kErrExpectedFunction = 1015,
    kErrExpectedSub = 1016,
    kErrExpectedThen = 1017,
    kErrExpectedLoop = 1019,
    kErrExpectedNext = 1020,
    kErrExpectedCase = 1021,
    kErrExpectedSelect = 1022,
    kErrExpectedExpression = 1023,
    kErrExpectedStatement = 1024,
    kErrExpectedEndOfStatement = 1025,
    kErrExpectedWhileUntil = 1027,
    kErrInvalidCharacter = 1032,
    kErrUnterminatedString = 1033,
    kErrInvalidExit = 1039,
    kErrNameRedefined = 1041,
};

// The dialect's text for an error number, or "Unknown runtime error".
std::string errorText(int32_t number);

struct ScriptError : std::runtime_error {
    int32_t number;
    std::string description;
    std::string detail; // shown after the description in the printed message
    std::string source; // Err.Source: the component that raised it, if any
    std::string helpFile; // Err.HelpFile and Err.HelpContext, from Err.Raise or a component
    int32_t helpContext = 0;
    int line = 0;       // 1-based; 0 while the place is not yet known
    int column = 0;

    ScriptError(int32_t number, std::string description, std::string detail = {})
        : std::runtime_error(description), number(number), description(std::move(description)),
          detail(std::move(detail))
    {
    }
    bool placed() const { return line > 0; }
    // "DESCRIPTION" or "DESCRIPTION: 'detail'".
    std::string message() const { return detail.empty() ? description : description + ": '" + detail + "'"; }
};

// A page that ran past its time (the server's Server.ScriptTimeout): it
// ends the run wherever it is, and On Error Resume Next does not take it.
struct ScriptTimedOut : ScriptError {
    ScriptTimedOut() : ScriptError(kErrScriptTimeout, "Script timed out") {}
};

// Response.End: the page stops here, successfully. It is not an error:
// the interpreter lets it pass, On Error Resume Next included, and the page
// runner ends the run as if the page had ended.
struct PageEnded {};

// An error of the dialect by number, with its standard text.
inline ScriptError scriptError(int32_t number, std::string detail = {})
{
    return ScriptError(number, errorText(number), std::move(detail));
}

} // namespace host
