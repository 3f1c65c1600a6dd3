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

// The dialect's error numbers and texts: run-time errors below 1000,
// syntax (compilation) errors from 1000. One list, expanded into the enum
// and into errorText's table.
#define KANVO_SCRIPT_ERRORS(X)                                                                   \
    X(kErrInvalidCall, 5, "Invalid procedure call or argument")                                   \
    X(kErrOverflow, 6, "Overflow")                                                                \
    X(kErrOutOfMemory, 7, "Out of memory")                                                        \
    X(kErrSubscriptOutOfRange, 9, "Subscript out of range")                                       \
    X(kErrArrayLocked, 10, "This array is fixed or temporarily locked")                           \
    X(kErrDivisionByZero, 11, "Division by zero")                                                 \
    X(kErrTypeMismatch, 13, "Type mismatch")                                                      \
    X(kErrOutOfStringSpace, 14, "Out of string space")                                            \
    X(kErrCannotPerform, 17, "Can't perform requested operation")                                 \
    X(kErrOutOfStack, 28, "Out of stack space")                                                   \
    X(kErrSubNotDefined, 35, "Sub or Function not defined")                                       \
    X(kErrDllLoad, 48, "Error in loading DLL")                                                    \
    X(kErrInternal, 51, "Internal error")                                                         \
    X(kErrBadFileName, 52, "Bad file name or number")                                             \
    X(kErrFileNotFound, 53, "File not found")                                                     \
    X(kErrBadFileMode, 54, "Bad file mode")                                                       \
    X(kErrFileAlreadyOpen, 55, "File already open")                                               \
    X(kErrDeviceIo, 57, "Device I/O error")                                                       \
    X(kErrFileExists, 58, "File already exists")                                                  \
    X(kErrDiskFull, 61, "Disk full")                                                              \
    X(kErrInputPastEnd, 62, "Input past end of file")                                             \
    X(kErrTooManyFiles, 67, "Too many files")                                                     \
    X(kErrDeviceUnavailable, 68, "Device unavailable")                                            \
    X(kErrPermissionDenied, 70, "Permission denied")                                              \
    X(kErrDiskNotReady, 71, "Disk not ready")                                                     \
    X(kErrRenameAcrossDrives, 74, "Can't rename with different drive")                            \
    X(kErrPathFileAccess, 75, "Path/File access error")                                           \
    X(kErrPathNotFound, 76, "Path not found")                                                     \
    X(kErrObjectNotSet, 91, "Object variable not set")                                            \
    X(kErrForNotInitialized, 92, "For loop not initialized")                                      \
    X(kErrInvalidUseOfNull, 94, "Invalid use of Null")                                            \
    X(kErrScriptTimeout, 113, "Script timed out")                                                 \
    X(kErrTemporaryFile, 322, "Can't create necessary temporary file")                            \
    X(kErrObjectRequired, 424, "Object required")                                                 \
    X(kErrCannotCreateObject, 429, "ActiveX component can't create object")                       \
    X(kErrNoAutomation, 430, "Class doesn't support Automation")                                  \
    X(kErrAutomationName, 432, "File name or class name not found during Automation operation")   \
    X(kErrNoSuchMember, 438, "Object doesn't support this property or method")                    \
    X(kErrAutomation, 440, "Automation error")                                                    \
    X(kErrNoSuchAction, 445, "Object doesn't support this action")                                \
    X(kErrNoNamedArguments, 446, "Object doesn't support named arguments")                        \
    X(kErrNoLocale, 447, "Object doesn't support current locale setting")                         \
    X(kErrNamedArgumentNotFound, 448, "Named argument not found")                                 \
    X(kErrArgumentNotOptional, 449, "Argument not optional")                                      \
    X(kErrWrongArgumentCount, 450, "Wrong number of arguments or invalid property assignment")    \
    X(kErrNotCollection, 451, "Object not a collection")                                          \
    X(kErrEntryPointNotFound, 453, "Can't find DLL entry point")                                  \
    X(kErrResourceLock, 455, "Code resource lock error")                                          \
    X(kErrKeyExists, 457, "This key is already associated with an element of this collection")    \
    X(kErrUnsupportedType, 458, "Variable uses an Automation type not supported in VBScript")     \
    X(kErrRemoteServer, 462, "The remote server machine does not exist or is unavailable")        \
    X(kErrInvalidPicture, 481, "Invalid picture")                                                 \
    X(kErrUndefinedVariable, 500, "Variable is undefined")                                        \
    X(kErrIllegalAssignment, 501, "Illegal assignment")                                           \
    X(kErrNotSafeForScripting, 502, "Object not safe for scripting")                              \
    X(kErrNotSafeForInitializing, 503, "Object not safe for initializing")                        \
    X(kErrNotSafeForCreating, 504, "Object not safe for creating")                                \
    X(kErrInvalidReference, 505, "Invalid or unqualified reference")                              \
    X(kErrClassNotDefined, 506, "Class not defined")                                              \
    X(kErrException, 507, "An exception occurred")                                                \
    X(kErrRegExpExpected, 5016, "Regular Expression object expected")                             \
    X(kErrRegExpSyntax, 5017, "Syntax error in regular expression")                               \
    X(kErrRegExpQuantifier, 5018, "Unexpected quantifier")                                        \
    X(kErrRegExpBracket, 5019, "Expected ']' in regular expression")                              \
    X(kErrRegExpParen, 5020, "Expected ')' in regular expression")                                \
    X(kErrRegExpRange, 5021, "Invalid range in character set")                                    \
    X(kErrElementNotFound, 32811, "Element not found")                                            \
    X(kErrSyntaxOutOfMemory, 1001, "Out of memory")                                               \
    X(kErrSyntax, 1002, "Syntax error")                                                           \
    X(kErrExpectedColon, 1003, "Expected ':'")                                                    \
    X(kErrExpectedOpenParen, 1005, "Expected '('")                                                \
    X(kErrExpectedCloseParen, 1006, "Expected ')'")                                               \
    X(kErrExpectedCloseBracket, 1007, "Expected ']'")                                             \
    X(kErrExpectedIdentifier, 1010, "Expected identifier")                                        \
    X(kErrExpectedEquals, 1011, "Expected '='")                                                   \
    X(kErrExpectedIf, 1012, "Expected 'If'")                                                      \
    X(kErrExpectedTo, 1013, "Expected 'To'")                                                      \
    X(kErrExpectedEnd, 1014, "Expected 'End'")                                                    \
    X(kErrExpectedFunction, 1015, "Expected 'Function'")                                          \
    X(kErrExpectedSub, 1016, "Expected 'Sub'")                                                    \
    X(kErrExpectedThen, 1017, "Expected 'Then'")                                                  \
    X(kErrExpectedWend, 1018, "Expected 'Wend'")                                                  \
    X(kErrExpectedLoop, 1019, "Expected 'Loop'")                                                  \
    X(kErrExpectedNext, 1020, "Expected 'Next'")                                                  \
    X(kErrExpectedCase, 1021, "Expected 'Case'")                                                  \
    X(kErrExpectedSelect, 1022, "Expected 'Select'")                                              \
    X(kErrExpectedExpression, 1023, "Expected expression")                                        \
    X(kErrExpectedStatement, 1024, "Expected statement")                                          \
    X(kErrExpectedEndOfStatement, 1025, "Expected end of statement")                              \
    X(kErrExpectedIntegerConstant, 1026, "Expected integer constant")                             \
    X(kErrExpectedWhileUntil, 1027, "Expected 'While' or 'Until'")                                \
    X(kErrExpectedWhileUntilEnd, 1028, "Expected 'While', 'Until' or end of statement")           \
    X(kErrExpectedWith, 1029, "Expected 'With'")                                                  \
    X(kErrIdentifierTooLong, 1030, "Identifier too long")                                         \
    X(kErrInvalidNumber, 1031, "Invalid number")                                                  \
    X(kErrInvalidCharacter, 1032, "Invalid character")                                            \
    X(kErrUnterminatedString, 1033, "Unterminated string constant")                               \
    X(kErrUnterminatedComment, 1034, "Unterminated comment")                                      \
    X(kErrInvalidMe, 1037, "Invalid use of 'Me' keyword")                                         \
    X(kErrLoopWithoutDo, 1038, "'loop' without 'do'")                                             \
    X(kErrInvalidExit, 1039, "Invalid 'exit' statement")                                          \
    X(kErrInvalidForVariable, 1040, "Invalid 'for' loop control variable")                        \
    X(kErrNameRedefined, 1041, "Name redefined")                                                  \
    X(kErrMustBeFirst, 1042, "Must be first statement on the line")                               \
    X(kErrAssignToNonByVal, 1043, "Cannot assign to non-ByVal argument")                          \
    X(kErrParenthesesInSubCall, 1044, "Cannot use parentheses when calling a Sub")                \
    X(kErrExpectedLiteral, 1045, "Expected literal constant")                                     \
    X(kErrExpectedIn, 1046, "Expected 'In'")                                                      \
    X(kErrExpectedClass, 1047, "Expected 'Class'")                                                \
    X(kErrInsideClassOnly, 1048, "Must be defined inside a Class")                                \
    X(kErrExpectedLetSetGet, 1049, "Expected Let or Set or Get in property declaration")          \
    X(kErrExpectedProperty, 1050, "Expected 'Property'")                                          \
    X(kErrPropertyArgumentCount, 1051, "Number of arguments must be consistent across properties specification") \
    X(kErrMultipleDefault, 1052, "Cannot have multiple default property/method in a Class")       \
    X(kErrInitializeArguments, 1053, "Class initialize or terminate do not have arguments")       \
    X(kErrPropertyNeedsArgument, 1054, "Property set or let must have at least one argument")     \
    X(kErrUnexpectedNext, 1055, "Unexpected 'Next'")                                              \
    X(kErrDefaultPlacement, 1056, "'Default' can be specified only on 'Property' or 'Function' or 'Sub'") \
    X(kErrDefaultNeedsPublic, 1057, "'Default' specification must also specify 'Public'")         \
    X(kErrDefaultOnGetOnly, 1058, "'Default' specification can only be on Property Get")

enum ErrorNumber : int32_t {
#define KANVO_ERROR_ENUM(name, number, text) name = number,
    KANVO_SCRIPT_ERRORS(KANVO_ERROR_ENUM)
#undef KANVO_ERROR_ENUM
};

// What the engine says of a construct it does not support: syntax error
// 1002 whose detail names it ("... is not supported").
constexpr const char* kNotSupported = " is not supported";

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
// runner ends the run as if the page had ended. WScript.Quit ends a script
// so, with the exit status it names.
struct PageEnded {
    int32_t exitCode = 0;
};

// An error of the dialect by number, with its standard text.
inline ScriptError scriptError(int32_t number, std::string detail = {})
{
    return ScriptError(number, errorText(number), std::move(detail));
}

} // namespace host
