/*
 * ctlKanvo's creation and end, the scratchPath and kanvJpegQuality
 * properties and kanvVersion.
 * The methods live in one file per idea: canvas.cpp (load, clear, copy),
 * shapes.cpp, text.cpp, save.cpp, return_path.cpp.
 *
 * A null pointer where the interface asks for an argument's address is
 * refused with E_POINTER before anything happens.
 */
#include "component/bstr_text.h"
#include "component/kanvo_state.h"
#include "component/method_guard.h"

ctlKanvo::ctlKanvo() : state_(new State) {}

// The object frees what it made: the memory context (which deselects the
// surface) and then its references to the picture, whose bitmap goes with
// the last one.
ctlKanvo::~ctlKanvo()
{
    try {
        state_->deleteMemoryDC();
    } catch (...) {
        // gdi32 unreachable: nothing more to free through it.
    }
    delete state_;
}

HRESULT ctlKanvo::get_scratchPath(BSTR* result)
{
    if (!result) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        *result = kanvo::newBstr(state_->scratchPath);
        return S_OK;
    });
}

HRESULT ctlKanvo::put_scratchPath(BSTR value)
{
    return kanvo::runMethod(state_->lock, [&] {
        state_->scratchPath = kanvo::viewOf(value);
        return S_OK;
    });
}

// A constant: it touches no state, so it needs no lock.
HRESULT ctlKanvo::kanvVersion(int16_t* result)
{
    if (!result) return E_POINTER;
    *result = 110;
    return S_OK;
}

// The quality of JPEG saves, 1 to 100: the object's own, like scratchPath,
// so it holds in every state and through every load.
HRESULT ctlKanvo::get_kanvJpegQuality(int32_t* result)
{
    if (!result) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        *result = state_->jpegQuality;
        return S_OK;
    });
}

HRESULT ctlKanvo::put_kanvJpegQuality(int32_t value)
{
    return kanvo::runMethod(state_->lock, [&] {
        if (value < 1 || value > 100) return raiseError(kanvo::kInvalidCall, kanvo::kInvalidCallText);
        state_->jpegQuality = value;
        return S_OK;
    });
}
