/*
 * platform/automation/error_info.h on Windows: the error information is the
 * system's (CreateErrorInfo, SetErrorInfo), filled with Kanvo's text.
 */
#include "platform/automation/error_info.h"

#include <new>

#include "platform/windows/wide_text.h"

HRESULT raiseError(HRESULT code, std::u16string_view description, std::u16string_view source)
{
    ICreateErrorInfo* creator = nullptr;
    IErrorInfo* info = nullptr;
    try {
        std::wstring sourceText = systemText(source);
        std::wstring descriptionText = systemText(description);
        if (SUCCEEDED(CreateErrorInfo(&creator)) && SUCCEEDED(creator->SetSource(sourceText.data())) &&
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
