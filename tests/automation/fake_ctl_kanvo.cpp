// The stand-in ctlKanvo (fake_ctl_kanvo.h).
#include "tests/automation/fake_ctl_kanvo.h"

#include "component/automation/server_exports.h"
#include "component/ctl_kanvo.h"
#include "platform/automation/error_info.h"

struct ctlKanvo::State {
    std::u16string scratchPath = u"C:\\";
    int32_t fontWeight = 0;
    int32_t textBackColor = 0xFFFFFF;
    int32_t jpegQuality = 75;
};

namespace {

std::string narrow(BSTR text)
{
    std::string s;
    for (UINT i = 0; i < SysStringLen(text); ++i) s += static_cast<char>(text[i]);
    return s;
}

void touch(std::vector<std::string>& log, int16_t* v)
{
    log.push_back("I2:" + std::to_string(*v));
    *v = static_cast<int16_t>(*v + 1);
}

void touch(std::vector<std::string>& log, int32_t* v)
{
    log.push_back("I4:" + std::to_string(*v));
    *v += 1;
}

void touch(std::vector<std::string>& log, BSTR* v)
{
    log.push_back("BSTR:" + narrow(*v));
    std::u16string changed(*v ? *v : u"", SysStringLen(*v));
    changed += u'\'';
    SysFreeString(*v);
    *v = SysAllocStringLen(changed.data(), static_cast<UINT>(changed.size()));
}

template <typename... Args>
HRESULT record(const char* member, Args... args)
{
    FakeCall& call = lastFakeCall();
    call.member = member;
    call.args.clear();
    (touch(call.args, args), ...);
    return S_OK;
}

// Notes 16- and 32-bit values and leaves them as they are, as the real
// drawing calls do.
template <typename... Args>
HRESULT recordUnchanged(const char* member, Args... values)
{
    FakeCall& call = lastFakeCall();
    call.member = member;
    call.args.clear();
    (call.args.push_back((sizeof *values == 2 ? "I2:" : "I4:") + std::to_string(*values)), ...);
    return S_OK;
}

// Stores a new BSTR of the same text, as the real text methods write back
// text the code page holds.
void rewriteSame(BSTR* v)
{
    BSTR same = SysAllocStringLen(*v, SysStringLen(*v));
    SysFreeString(*v);
    *v = same;
}

} // namespace

FakeCall& lastFakeCall()
{
    static FakeCall call;
    return call;
}

HRESULT& unloadAnswerDuringDestruction()
{
    static HRESULT answer = E_FAIL;
    return answer;
}

ctlKanvo::ctlKanvo() : state_(new State) {}
ctlKanvo::~ctlKanvo()
{
    unloadAnswerDuringDestruction() = DllCanUnloadNow();
    delete state_;
}

HRESULT ctlKanvo::get_scratchPath(BSTR* result)
{
    record("get_scratchPath");
    *result = SysAllocStringLen(state_->scratchPath.data(), static_cast<UINT>(state_->scratchPath.size()));
    return S_OK;
}

HRESULT ctlKanvo::put_scratchPath(BSTR value)
{
    lastFakeCall() = {"put_scratchPath", {"BSTR:" + narrow(value)}};
    state_->scratchPath.assign(value ? value : u"", SysStringLen(value));
    return S_OK;
}

HRESULT ctlKanvo::ReturnPath(BSTR* fullName, BSTR* result)
{
    std::u16string path(*fullName ? *fullName : u"", SysStringLen(*fullName));
    record("ReturnPath", fullName);
    std::u16string answer = u"R:" + path;
    *result = SysAllocStringLen(answer.data(), static_cast<UINT>(answer.size()));
    return S_OK;
}

HRESULT ctlKanvo::kanvLoadImage(BSTR* imageName)
{
    std::string name = narrow(*imageName);
    if (name == "missing" || name.rfind("/nonexistent/", 0) == 0) {
        lastFakeCall() = {"kanvLoadImage", {"BSTR:" + name}};
        return raiseError(KANVO_E_FILENOTFOUND, u"File not found");
    }
    return record("kanvLoadImage", imageName);
}

HRESULT ctlKanvo::kanvDrawLine(int16_t* tx1, int16_t* ty1, int16_t* tx2, int16_t* ty2, int16_t* thick,
                               int32_t* penColor)
{
    if (*thick == 0) return recordUnchanged("kanvDrawLine", tx1, ty1, tx2, ty2, thick, penColor);
    return record("kanvDrawLine", tx1, ty1, tx2, ty2, thick, penColor);
}

HRESULT ctlKanvo::kanvDrawPie(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3,
                              int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor, int16_t* hollow)
{
    return record("kanvDrawPie", X1, Y1, X2, Y2, X3, Y3, X4, Y4, penColor, fillColor, hollow);
}

HRESULT ctlKanvo::kanvDrawArc(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3,
                              int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor, int16_t* hollow)
{
    return record("kanvDrawArc", X1, Y1, X2, Y2, X3, Y3, X4, Y4, penColor, fillColor, hollow);
}

HRESULT ctlKanvo::kanvDrawEllipse(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                                  int32_t* fillColor, int16_t* hollow)
{
    return record("kanvDrawEllipse", X1, Y1, X2, Y2, penColor, fillColor, hollow);
}

HRESULT ctlKanvo::kanvDrawRRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* rWidth,
                                int16_t* rHeight, int32_t* penColor, int32_t* fillColor, int16_t* hollow)
{
    return record("kanvDrawRRect", X1, Y1, X2, Y2, rWidth, rHeight, penColor, fillColor, hollow);
}

HRESULT ctlKanvo::kanvFloodFill(int16_t* X1, int16_t* Y1, int32_t* fillColor, int32_t* replaceColor)
{
    return record("kanvFloodFill", X1, Y1, fillColor, replaceColor);
}

HRESULT ctlKanvo::kanvDrawRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                               int32_t* fillColor, int16_t* hollow)
{
    return record("kanvDrawRect", X1, Y1, X2, Y2, penColor, fillColor, hollow);
}

HRESULT ctlKanvo::kanvTextHeight(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                 int16_t* underline, int16_t* strikeout, int32_t* params, int32_t* result)
{
    *result = 1000 + *params;
    return record("kanvTextHeight", outStr, outFont, outSize, italic, underline, strikeout, params);
}

HRESULT ctlKanvo::kanvTextWidth(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                int16_t* underline, int16_t* strikeout, int32_t* params, int32_t* result)
{
    *result = 1000 + *params;
    return record("kanvTextWidth", outStr, outFont, outSize, italic, underline, strikeout, params);
}

HRESULT ctlKanvo::kanvDrawText(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                               int16_t* underline, int16_t* strikeout, int16_t* tx, int16_t* ty, int32_t* params)
{
    return record("kanvDrawText", outStr, outFont, outSize, italic, underline, strikeout, tx, ty, params);
}

HRESULT ctlKanvo::kanvSaveImage(BSTR* imageName) { return record("kanvSaveImage", imageName); }
HRESULT ctlKanvo::kanvCopyBMP(BSTR* inName, BSTR* outName)
{
    if (narrow(*inName) == "silent") return E_FAIL;
    if (narrow(*inName) == "keep") {
        lastFakeCall() = {"kanvCopyBMP", {"BSTR:keep", "BSTR:" + narrow(*outName)}};
        rewriteSame(inName);
        rewriteSame(outName);
        return S_OK;
    }
    return record("kanvCopyBMP", inName, outName);
}
HRESULT ctlKanvo::kanvClearBuffer() { return record("kanvClearBuffer"); }
HRESULT ctlKanvo::kanvSetTextMode(int16_t* textmode) { return record("kanvSetTextMode", textmode); }
HRESULT ctlKanvo::kanvSetTextColor(int32_t* textColor) { return record("kanvSetTextColor", textColor); }

HRESULT ctlKanvo::kanvVersion(int16_t* result)
{
    record("kanvVersion");
    *result = 110;
    return S_OK;
}

HRESULT ctlKanvo::kanvNewImage(int32_t* width, int32_t* height, int32_t* color)
{
    return record("kanvNewImage", width, height, color);
}

HRESULT ctlKanvo::get_kanvWidth(int32_t* result)
{
    record("get_kanvWidth");
    *result = 640;
    return S_OK;
}

HRESULT ctlKanvo::get_kanvHeight(int32_t* result)
{
    record("get_kanvHeight");
    *result = 480;
    return S_OK;
}

namespace {

HRESULT getStored(const char* member, int32_t stored, int32_t* result)
{
    record(member);
    *result = stored;
    return S_OK;
}

HRESULT putStored(const char* member, int32_t value, int32_t* stored)
{
    lastFakeCall() = {member, {"I4:" + std::to_string(value)}};
    *stored = value;
    return S_OK;
}

} // namespace

HRESULT ctlKanvo::get_kanvFontWeight(int32_t* result)
{
    return getStored("get_kanvFontWeight", state_->fontWeight, result);
}
HRESULT ctlKanvo::put_kanvFontWeight(int32_t value)
{
    return putStored("put_kanvFontWeight", value, &state_->fontWeight);
}
HRESULT ctlKanvo::get_kanvTextBackColor(int32_t* result)
{
    return getStored("get_kanvTextBackColor", state_->textBackColor, result);
}
HRESULT ctlKanvo::put_kanvTextBackColor(int32_t value)
{
    return putStored("put_kanvTextBackColor", value, &state_->textBackColor);
}
HRESULT ctlKanvo::get_kanvJpegQuality(int32_t* result)
{
    return getStored("get_kanvJpegQuality", state_->jpegQuality, result);
}
HRESULT ctlKanvo::put_kanvJpegQuality(int32_t value)
{
    return putStored("put_kanvJpegQuality", value, &state_->jpegQuality);
}
