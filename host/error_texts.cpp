// The dialect's error texts, by number: run-time errors below 1000, syntax
// errors from 1000.
#include "host/script_error.h"

#include <unordered_map>

namespace host {

std::string errorText(int32_t number)
{
    static const std::unordered_map<int32_t, const char*> kTexts = {
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {10, "This array is fixed or temporarily locked"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {28, "Out of stack space"},
        {35, "Sub or Function not defined"},
        {53, "File not found"},
        {75, "Path/File access error"},
        {91, "Object variable not set"},
        {94, "Invalid use of Null"},
        {113, "Script timed out"},
        {424, "Object required"},
        {429, "ActiveX component can't create object"},
        {438, "Object doesn't support this property or method"},
        {450, "Wrong number of arguments or invalid property assignment"},
        {451, "Object not a collection"},
        {453, "Can't find DLL entry point"},
        {457, "This key is already associated with an element of this collection"},
        {458, "Variable uses an Automation type not supported in VBScript"},
        {481, "Invalid picture"},
        {500, "Variable is undefined"},
        {501, "Illegal assignment"},
        {1002, "Syntax error"},
        {1005, "Expected '('"},
        {1006, "Expected ')'"},
        {1010, "Expected identifier"},
        {1011, "Expected '='"},
        {1012, "Expected 'If'"},
        {1013, "Expected 'To'"},
        {1014, "Expected 'End'"},
        {1015, "Expected 'Function'"},
        {1016, "Expected 'Sub'"},
        {1017, "Expected 'Then'"},
        {1019, "Expected 'Loop'"},
        {1020, "Expected 'Next'"},
        {1021, "Expected 'Case'"},
        {1022, "Expected 'Select'"},
        {1023, "Expected expression"},
        {1024, "Expected statement"},
        {1025, "Expected end of statement"},
        {1027, "Expected 'While' or 'Until'"},
        {1032, "Invalid character"},
        {1033, "Unterminated string constant"},
        {1039, "Invalid 'exit' statement"},
        {1041, "Name redefined"},
        {5017, "Syntax error in regular expression"},
        {5019, "Expected ']' in regular expression"},
        {5020, "Expected ')' in regular expression"},
        {32811, "Element not found"},
    };
    auto it = kTexts.find(number);
    return it == kTexts.end() ? "Unknown runtime error" : it->second;
}

} // namespace host
