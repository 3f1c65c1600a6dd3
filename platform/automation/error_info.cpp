/*
 * Error information: the record a failing call leaves behind (source,
 * description, help file and context, the GUID of the interface that
 * failed), one slot of it per thread. CreateErrorInfo makes a record that
 * answers both ICreateErrorInfo (to fill it) and IErrorInfo (to read it);
 * SetErrorInfo puts a record in the slot, GetErrorInfo takes it out and
 * leaves the slot empty, as the object model has it.
 */
#include <new>
#include <string>

#include "platform/automation/error_info.h"
#include "platform/automation/com_object.h"

namespace {

std::u16string fromOleString(const OLECHAR* text)
{
    return text ? std::u16string(text) : std::u16string();
}

HRESULT toBstr(const std::u16string& text, BSTR* out)
{
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

class ErrorRecord final : public ComObject<ErrorRecord, IErrorInfo, ICreateErrorInfo> {
public:
    static std::span<const InterfaceEntry<ErrorRecord>> interfaces()
    {
        static constexpr InterfaceEntry<ErrorRecord> table[] = {
            answers<ErrorRecord, IErrorInfo>(IID_IUnknown),
            answers<ErrorRecord, IErrorInfo>(IID_IErrorInfo),
            answers<ErrorRecord, ICreateErrorInfo>(IID_ICreateErrorInfo),
        };
        return table;
    }

    // IErrorInfo
    HRESULT GetGUID(GUID* guid) override
    {
        if (!guid) return E_POINTER;
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return toBstr(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return toBstr(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return toBstr(helpFile_, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override
    {
        if (!helpContext) return E_POINTER;
        *helpContext = helpContext_;
        return S_OK;
    }

    // ICreateErrorInfo
    HRESULT SetGUID(REFGUID guid) override
    {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR source) override { return assign(source_, source); }
    HRESULT SetDescription(LPOLESTR description) override { return assign(description_, description); }
    HRESULT SetHelpFile(LPOLESTR helpFile) override { return assign(helpFile_, helpFile); }
    HRESULT SetHelpContext(DWORD helpContext) override
    {
        helpContext_ = helpContext;
        return S_OK;
    }

private:
    static HRESULT assign(std::u16string& field, const OLECHAR* text)
    {
        try {
            field = fromOleString(text);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    GUID guid_ = IID_NULL;
    std::u16string source_;
    std::u16string description_;
    std::u16string helpFile_;
    DWORD helpContext_ = 0;
};

// The thread's slot; what it still holds when the thread ends is released.
struct ThreadErrorSlot {
    IErrorInfo* info = nullptr;
    ~ThreadErrorSlot()
    {
        if (info) info->Release();
    }
};
thread_local ThreadErrorSlot threadError;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info)
{
    if (!info) return E_POINTER;
    auto* record = new (std::nothrow) ErrorRecord;
    *info = record ? static_cast<ICreateErrorInfo*>(record) : nullptr;
    return record ? S_OK : E_OUTOFMEMORY;
}

// A null info clears the slot.
HRESULT SetErrorInfo(ULONG /*reserved*/, IErrorInfo* info)
{
    if (info) info->AddRef();
    IErrorInfo* previous = threadError.info;
    threadError.info = info;
    if (previous) previous->Release();
    return S_OK;
}

// Hands the caller the slot's reference and empties the slot; S_FALSE and a
// null pointer when there is none.
HRESULT GetErrorInfo(ULONG /*reserved*/, IErrorInfo** info)
{
    if (!info) return E_POINTER;
    *info = threadError.info;
    threadError.info = nullptr;
    return *info ? S_OK : S_FALSE;
}
