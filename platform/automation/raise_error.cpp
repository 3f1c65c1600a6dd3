/*
 * raiseError and raiseByteError (error_info.h), over the runtime's error
 * information services: our own on Linux, the system's on Windows.
 */
#include <new>
#include <string>

#include "platform/automation/error_info.h"
#include "platform/automation/ole_text.h"

HRESULT raiseError(HRESULT code, std::u16string_view description, std::u16string_view source)
{
    ICreateErrorInfo* creator = nullptr;
    IErrorInfo* info = nullptr;
    try {
        std::basic_string<OLECHAR> sourceText = oleText(source);
        std::basic_string<OLECHAR> descriptionText = oleText(description);
        if (SUCCEEDED(CreateErrorInfo(&creator)) &&
            SUCCEEDED(creator->SetSource(sourceText.data())) &&
            SUCCEEDED(creator->SetDescription(descriptionText.data())))
            creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    } catch (const std::bad_alloc&) {
        info = nullptr;
    }
    SetErrorInfo(0, info);
    if (info) info->Release();
    if (creator) creator->Release();
    return code;
}

HRESULT raiseByteError(HRESULT code, std::string_view description, std::u16string_view source)
{
    std::u16string text;
    try {
        for (unsigned char c : description) text += static_cast<char16_t>(c);
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    return raiseError(code, text, source);
}
