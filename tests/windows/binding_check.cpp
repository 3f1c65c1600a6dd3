// binding_check: the binding table on Windows. Entries are found by library
// and entry name through the system's loader (gdi32 and user32 of the
// system, KANVjpeg.dll and GIFwrite.DLL beside the program), carry the
// system's function types (__stdcall on 32-bit Windows), and draw into a
// surface over a DIB section; a missing library or entry point raises the
// error a script would see. One line per failed check; the exit status is
// the number of failures.
#include <cstdio>

#include "tests/windows/check.h"
#include <string>

#include "component/binding/entries.h"

namespace {

uint32_t pixelAt(const SurfacePixels& s, int x, int y)
{
    return *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(s.pixels) + size_t(y) * s.strideBytes +
                                              size_t(x) * 4);
}

bool highBytesClear(const SurfacePixels& s)
{
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (pixelAt(s, x, y) >> 24) return false;
    return true;
}

std::wstring errorDescription()
{
    IErrorInfo* info = nullptr;
    std::wstring text;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description) text = description;
        SysFreeString(description);
        info->Release();
    }
    return text;
}

void drawThroughTheTable()
{
    using namespace binding;
    HWND desktop = callEntry(user32::GetDesktopWindow);
    HDC screen = callEntry(user32::GetDC, desktop);
    HDC dc = callEntry(gdi32::CreateCompatibleDC, screen);
    callEntry(user32::ReleaseDC, desktop, screen);
    check(dc != nullptr, "a memory context compatible with the screen");

    HBITMAP surface = CreateSurfaceBitmap(64, 48);
    SurfacePixels s{};
    check(surface && GetSurfacePixels(surface, &s) && s.width == 64 && s.height == 48 && s.strideBytes == 256,
          "a 64x48 surface of 32-bit rows");
    if (!s.pixels) return;
    check(pixelAt(s, 0, 0) == 0x00FFFFFF && pixelAt(s, 63, 47) == 0x00FFFFFF, "a new surface is white");

    HGDIOBJ previous = callEntry(gdi32::SelectObject, dc, surface);
    HPEN pen = callEntry(gdi32::CreatePen, PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = callEntry(gdi32::CreateSolidBrush, RGB(0, 0, 255));
    HGDIOBJ oldPen = callEntry(gdi32::SelectObject, dc, pen);
    HGDIOBJ oldBrush = callEntry(gdi32::SelectObject, dc, brush);
    check(callEntry(gdi32::Rectangle, dc, 10, 10, 30, 20) != FALSE, "Rectangle through the table");
    GdiFlush();
    // Row 0 is the top row: the surface is top-down whatever GetObject says.
    check(pixelAt(s, 10, 10) == 0x00FF0000 && pixelAt(s, 29, 19) == 0x00FF0000, "the outline in the pen's colour");
    check(pixelAt(s, 15, 15) == 0x000000FF, "the inside in the brush's colour");
    check(pixelAt(s, 30, 20) == 0x00FFFFFF && pixelAt(s, 9, 9) == 0x00FFFFFF, "nothing outside the box");
    check(highBytesClear(s), "every pixel's high byte 0");

    // Flood fill compares whole pixels: with the high bytes clear, the
    // inside is replaced and the outline stops it.
    HBRUSH green = callEntry(gdi32::CreateSolidBrush, RGB(0, 255, 0));
    callEntry(gdi32::SelectObject, dc, green);
    check(callEntry(gdi32::ExtFloodFill, dc, 15, 15, RGB(0, 0, 255), FLOODFILLSURFACE) != FALSE, "ExtFloodFill");
    GdiFlush();
    check(pixelAt(s, 15, 15) == 0x0000FF00 && pixelAt(s, 28, 18) == 0x0000FF00, "the fill replaced the inside");
    check(pixelAt(s, 10, 10) == 0x00FF0000 && pixelAt(s, 40, 40) == 0x00FFFFFF, "the fill stopped at the outline");

    callEntry(gdi32::PatBlt, dc, 0, 0, 100, 100, WHITENESS);
    GdiFlush();
    // The system's WHITENESS sets every bit of a 32-bit pixel, its high byte
    // too (0xFFFFFFFF), where the Linux stand-in leaves that byte 0; a saved
    // picture (24 bits) drops it either way.
    check((pixelAt(s, 15, 15) & 0x00FFFFFF) == 0x00FFFFFF && (pixelAt(s, 63, 47) & 0x00FFFFFF) == 0x00FFFFFF,
          "PatBlt WHITENESS whitens");
    check(loader::lastLibraryError() == 0, "no last library error after calls that succeeded");

    callEntry(gdi32::SelectObject, dc, oldPen);
    callEntry(gdi32::SelectObject, dc, oldBrush);
    callEntry(gdi32::SelectObject, dc, previous);
    callEntry(gdi32::DeleteObject, pen);
    callEntry(gdi32::DeleteObject, brush);
    callEntry(gdi32::DeleteObject, green);
    callEntry(gdi32::DeleteObject, surface);
    callEntry(gdi32::DeleteDC, dc);
}

void failuresRaiseTheScriptsErrors()
{
    binding::Entry<decltype(::GetDesktopWindow)> noLibrary{"nosuchlibrary.dll", "GetDesktopWindow"};
    binding::Entry<decltype(::GetDesktopWindow)> noEntry{"gdi32", "NoSuchEntry"};
    HRESULT code = S_OK;
    try {
        binding::callEntry(noLibrary);
    } catch (const binding::BindingFailure& failure) {
        code = failure.code;
    }
    check(code == KANVO_E_FILENOTFOUND && errorDescription() == L"File not found: nosuchlibrary.dll",
          "a missing library: error 53, File not found: <library>");
    code = S_OK;
    try {
        binding::callEntry(noEntry);
    } catch (const binding::BindingFailure& failure) {
        code = failure.code;
    }
    check(code == KANVO_E_ENTRYNOTFOUND && errorDescription() == L"Can't find DLL entry point NoSuchEntry in gdi32",
          "a missing entry point: error 453, Can't find DLL entry point <entry> in <library>");
}

void convertersThroughTheTable(const std::string& folder)
{
    const std::string jpeg = folder + "/binding_check.jpg", gif = folder + "/binding_check.gif";
    check(binding::callEntry(binding::kanvjpeg::convertJPEG, "samples/sample.bmp", jpeg.c_str()) == 243,
          "convertJPEG through the table");
    BSTR bmpName = SysAllocStringByteLen("samples/sample.bmp", 18);
    BSTR gifName = SysAllocStringByteLen(gif.c_str(), UINT(gif.size()));
    check(binding::callEntry(binding::gifwrite::BMPTOGIF, &bmpName, &gifName) == 1, "BMPTOGIF through the table");
    SysFreeString(bmpName);
    SysFreeString(gifName);
}

} // namespace

// binding_check OUTDIR: the converters write into OUTDIR.
int main(int argc, char** argv)
{
    CoInitialize(nullptr);
    drawThroughTheTable();
    failuresRaiseTheScriptsErrors();
    convertersThroughTheTable(argc > 1 ? argv[1] : ".");
    CoUninitialize();
    return reportChecks("binding_check");
}
