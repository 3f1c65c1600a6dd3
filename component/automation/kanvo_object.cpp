/*
 * The Kanvo COM object (kanvo_object.h). Nothing is thrown across an
 * operation: a C++ exception out of ctlKanvo becomes a failing HRESULT
 * with error information, like any other failure of a member. Each
 * operation starts with the thread's error information cleared, so a
 * failure that sets none (a null argument address) never shows a caller
 * an earlier failure's.
 */
#include "component/automation/kanvo_object.h"

#include <new>

#include "component/automation/dispatcher.h"
#include "component/automation/kanvo_ids.h"
#include "component/automation/kanvo_interface.h"
#include "component/automation/module_count.h"
#include "component/automation/type_info.h"
#include "component/ctl_kanvo.h"
#include "platform/automation/com_object.h"
#include "platform/automation/error_info.h"

namespace kanvo {

namespace {

template <typename Call>
HRESULT guarded(Call call)
{
    SetErrorInfo(0, nullptr);
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return raiseError(E_OUTOFMEMORY, u"Out of memory");
    } catch (...) {
        return raiseError(E_UNEXPECTED, u"Unexpected failure");
    }
}

// _ctlKanvo2's table of operations begins with _ctlKanvo's, so one pointer
// answers IUnknown, IDispatch and both dual interfaces.
class KanvoObject final : public ComObject<KanvoObject, _ctlKanvo2, ISupportErrorInfo> {
public:
    static std::span<const InterfaceEntry<KanvoObject>> interfaces()
    {
        static constexpr InterfaceEntry<KanvoObject> table[] = {
            answers<KanvoObject, _ctlKanvo2>(IID_IUnknown),
            answers<KanvoObject, _ctlKanvo2>(IID_IDispatch),
            answers<KanvoObject, _ctlKanvo2>(IID__ctlKanvo),
            answers<KanvoObject, _ctlKanvo2>(IID__ctlKanvo2),
            answers<KanvoObject, ISupportErrorInfo>(IID_ISupportErrorInfo),
        };
        return table;
    }

    // IDispatch
    HRESULT KANVO_STDCALL GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT KANVO_STDCALL GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) override
    {
        if (!typeInfo) return E_POINTER;
        *typeInfo = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return createTypeInfo(TypeInfoView::Dispatch, typeInfo);
    }
    HRESULT KANVO_STDCALL GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return getIDsOfNames(members(), names, count, ids);
    }
    HRESULT KANVO_STDCALL Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override
    {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return invokeMember(*this, members(), id, flags, params, result, excepInfo, argErr);
    }

    // ISupportErrorInfo
    HRESULT KANVO_STDCALL InterfaceSupportsErrorInfo(REFIID riid) override
    {
        return riid == IID__ctlKanvo || riid == IID__ctlKanvo2 ? S_OK : S_FALSE;
    }

    // _ctlKanvo
    HRESULT KANVO_STDCALL get_scratchPath(BSTR* result) override
    {
        return guarded([&] { return control_.get_scratchPath(result); });
    }
    HRESULT KANVO_STDCALL put_scratchPath(BSTR value) override
    {
        return guarded([&] { return control_.put_scratchPath(value); });
    }
    HRESULT KANVO_STDCALL ReturnPath(BSTR* fullName, BSTR* result) override
    {
        return guarded([&] { return control_.ReturnPath(fullName, result); });
    }
    HRESULT KANVO_STDCALL kanvLoadImage(BSTR* imageName) override
    {
        return guarded([&] { return control_.kanvLoadImage(imageName); });
    }
    HRESULT KANVO_STDCALL kanvDrawLine(int16_t* tx1, int16_t* ty1, int16_t* tx2, int16_t* ty2, int16_t* thick,
                         int32_t* penColor) override
    {
        return guarded([&] { return control_.kanvDrawLine(tx1, ty1, tx2, ty2, thick, penColor); });
    }
    HRESULT KANVO_STDCALL kanvDrawPie(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3, int16_t* X4,
                        int16_t* Y4, int32_t* penColor, int32_t* fillColor, int16_t* hollow) override
    {
        return guarded(
            [&] { return control_.kanvDrawPie(X1, Y1, X2, Y2, X3, Y3, X4, Y4, penColor, fillColor, hollow); });
    }
    HRESULT KANVO_STDCALL kanvDrawArc(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3, int16_t* X4,
                        int16_t* Y4, int32_t* penColor, int32_t* fillColor, int16_t* hollow) override
    {
        return guarded(
            [&] { return control_.kanvDrawArc(X1, Y1, X2, Y2, X3, Y3, X4, Y4, penColor, fillColor, hollow); });
    }
    HRESULT KANVO_STDCALL kanvDrawEllipse(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                            int32_t* fillColor, int16_t* hollow) override
    {
        return guarded([&] { return control_.kanvDrawEllipse(X1, Y1, X2, Y2, penColor, fillColor, hollow); });
    }
    HRESULT KANVO_STDCALL kanvDrawRRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* rWidth, int16_t* rHeight,
                          int32_t* penColor, int32_t* fillColor, int16_t* hollow) override
    {
        return guarded(
            [&] { return control_.kanvDrawRRect(X1, Y1, X2, Y2, rWidth, rHeight, penColor, fillColor, hollow); });
    }
    HRESULT KANVO_STDCALL kanvFloodFill(int16_t* X1, int16_t* Y1, int32_t* fillColor, int32_t* replaceColor) override
    {
        return guarded([&] { return control_.kanvFloodFill(X1, Y1, fillColor, replaceColor); });
    }
    HRESULT KANVO_STDCALL kanvDrawRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor, int32_t* fillColor,
                         int16_t* hollow) override
    {
        return guarded([&] { return control_.kanvDrawRect(X1, Y1, X2, Y2, penColor, fillColor, hollow); });
    }
    HRESULT KANVO_STDCALL kanvTextHeight(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic, int16_t* underline,
                           int16_t* strikeout, int32_t* params, int32_t* result) override
    {
        return guarded([&] {
            return control_.kanvTextHeight(outStr, outFont, outSize, italic, underline, strikeout, params, result);
        });
    }
    HRESULT KANVO_STDCALL kanvTextWidth(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic, int16_t* underline,
                          int16_t* strikeout, int32_t* params, int32_t* result) override
    {
        return guarded([&] {
            return control_.kanvTextWidth(outStr, outFont, outSize, italic, underline, strikeout, params, result);
        });
    }
    HRESULT KANVO_STDCALL kanvDrawText(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic, int16_t* underline,
                         int16_t* strikeout, int16_t* tx, int16_t* ty, int32_t* params) override
    {
        return guarded([&] {
            return control_.kanvDrawText(outStr, outFont, outSize, italic, underline, strikeout, tx, ty, params);
        });
    }
    HRESULT KANVO_STDCALL kanvSaveImage(BSTR* imageName) override
    {
        return guarded([&] { return control_.kanvSaveImage(imageName); });
    }
    HRESULT KANVO_STDCALL kanvCopyBMP(BSTR* inName, BSTR* outName) override
    {
        return guarded([&] { return control_.kanvCopyBMP(inName, outName); });
    }
    HRESULT KANVO_STDCALL kanvClearBuffer() override
    {
        return guarded([&] { return control_.kanvClearBuffer(); });
    }
    HRESULT KANVO_STDCALL kanvSetTextMode(int16_t* textmode) override
    {
        return guarded([&] { return control_.kanvSetTextMode(textmode); });
    }
    HRESULT KANVO_STDCALL kanvSetTextColor(int32_t* textColor) override
    {
        return guarded([&] { return control_.kanvSetTextColor(textColor); });
    }
    HRESULT KANVO_STDCALL kanvVersion(int16_t* result) override
    {
        return guarded([&] { return control_.kanvVersion(result); });
    }

    // _ctlKanvo2
    HRESULT KANVO_STDCALL kanvNewImage(int32_t* width, int32_t* height, int32_t* color) override
    {
        return guarded([&] { return control_.kanvNewImage(width, height, color); });
    }
    HRESULT KANVO_STDCALL get_kanvWidth(int32_t* result) override
    {
        return guarded([&] { return control_.get_kanvWidth(result); });
    }
    HRESULT KANVO_STDCALL get_kanvHeight(int32_t* result) override
    {
        return guarded([&] { return control_.get_kanvHeight(result); });
    }
    HRESULT KANVO_STDCALL get_kanvFontWeight(int32_t* result) override
    {
        return guarded([&] { return control_.get_kanvFontWeight(result); });
    }
    HRESULT KANVO_STDCALL put_kanvFontWeight(int32_t value) override
    {
        return guarded([&] { return control_.put_kanvFontWeight(value); });
    }
    HRESULT KANVO_STDCALL get_kanvTextBackColor(int32_t* result) override
    {
        return guarded([&] { return control_.get_kanvTextBackColor(result); });
    }
    HRESULT KANVO_STDCALL put_kanvTextBackColor(int32_t value) override
    {
        return guarded([&] { return control_.put_kanvTextBackColor(value); });
    }
    HRESULT KANVO_STDCALL get_kanvJpegQuality(int32_t* result) override
    {
        return guarded([&] { return control_.get_kanvJpegQuality(result); });
    }
    HRESULT KANVO_STDCALL put_kanvJpegQuality(int32_t value) override
    {
        return guarded([&] { return control_.put_kanvJpegQuality(value); });
    }

private:
    LiveObject live_; // first: it outlives control_
    ctlKanvo control_;
};

} // namespace

HRESULT createKanvoObject(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    KanvoObject* created = nullptr;
    try {
        created = new KanvoObject;
    } catch (...) {
        return raiseError(E_OUTOFMEMORY, u"Out of memory");
    }
    // The creation reference is handed over to the answer, or dropped.
    HRESULT hr = created->QueryInterface(riid, object);
    created->Release();
    return hr;
}

} // namespace kanvo
