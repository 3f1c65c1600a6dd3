// Handle and object rules: bad handles fail with a last error, handles of
// deleted objects stay dead when their slot is reused, and the selection and
// deletion rules the component relies on.
#include "platform/gdi/gdi.h"
#include "platform/loader/builtin_module.h"
#include "tests/gdi/test_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

namespace {

HDC newMemoryDC()
{
    HDC screen = GetDC(GetDesktopWindow());
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(GetDesktopWindow(), screen);
    return dc;
}

} // namespace

TEST(Handles, BadHandlesFailAndSetLastError)
{
    HDC dc = newMemoryDC();
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HPEN stale = CreatePen(PS_SOLID, 1, 0);
    ASSERT_TRUE(DeleteObject(stale));
    const HGDIOBJ kForeign = 0x00ABCDEFu;
    struct Call {
        const char* what;
        std::function<bool()> fails;
    };
    const Call kCalls[] = {
        {"SelectObject(null dc)", [&] { return SelectObject(0, pen) == 0; }},
        {"SelectObject(pen as dc)", [&] { return SelectObject(pen, pen) == 0; }},
        {"SelectObject(stale pen)", [&] { return SelectObject(dc, stale) == 0; }},
        {"SelectObject(foreign)", [&] { return SelectObject(dc, kForeign) == 0; }},
        {"SelectObject(dc as object)", [&] { return SelectObject(dc, dc) == 0; }},
        {"DeleteObject(stale)", [&] { return !DeleteObject(stale); }},
        {"DeleteObject(dc)", [&] { return !DeleteObject(dc); }},
        {"DeleteObject(HGDI_ERROR)", [&] { return !DeleteObject(HGDI_ERROR); }},
        {"DeleteDC(pen)", [&] { return !DeleteDC(pen); }},
        {"LineTo(stale)", [&] { return !LineTo(stale, 1, 1); }},
        {"Rectangle(0)", [&] { return !Rectangle(0, 0, 0, 5, 5); }},
        {"Ellipse(foreign)", [&] { return !Ellipse(kForeign, 0, 0, 5, 5); }},
        {"ExtFloodFill(pen)", [&] { return !ExtFloodFill(pen, 0, 0, 0, FLOODFILLSURFACE); }},
        {"PatBlt(pen)", [&] { return !PatBlt(pen, 0, 0, 1, 1, WHITENESS); }},
        {"SetTextColor(pen)", [&] { return SetTextColor(pen, 0) == CLR_INVALID; }},
        {"SetBkMode(0)", [&] { return SetBkMode(0, OPAQUE) == 0; }},
        {"GetSurfacePixels(pen)", [&] { SurfacePixels p; return !GetSurfacePixels(pen, &p); }},
        {"GetDC(pen)", [&] { return GetDC(pen) == 0; }},
        {"ReleaseDC(stale)", [&] { return ReleaseDC(GetDesktopWindow(), stale) == 0; }},
        {"TextOutA(stale)", [&] { return !TextOutA(stale, 0, 0, "a", 1); }},
    };
    for (const Call& call : kCalls) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(call.fails()) << call.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << call.what;
    }
    DeleteObject(pen);
    DeleteDC(dc);
}

// A deleted handle stays dead when its slot holds a new object, and new
// handles never repeat live or dead ones of the same slot.
TEST(Handles, ReuseCounterKeepsDeletedHandlesDead)
{
    std::vector<HPEN> first, second;
    for (int i = 0; i < 3000; ++i) first.push_back(CreatePen(PS_SOLID, 1, 0));
    for (HPEN p : first) ASSERT_TRUE(DeleteObject(p));
    for (int i = 0; i < 3000; ++i) second.push_back(CreatePen(PS_SOLID, 1, 0));
    std::set<HGDIOBJ> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    EXPECT_EQ(all.size(), 6000u);
    HDC dc = newMemoryDC();
    for (HPEN p : first) {
        ASSERT_EQ(SelectObject(dc, p), 0u);
        ASSERT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    for (HPEN p : second) {
        EXPECT_NE(p, 0u);
        EXPECT_NE(p, HGDI_ERROR);
        EXPECT_TRUE(DeleteObject(p));
    }
    DeleteDC(dc);
}

TEST(Handles, LastErrorIsPerThread)
{
    SetLastError(ERROR_BUSY);
    std::thread([] {
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        DeleteObject(0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }).join();
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
}

TEST(Objects, NewMemoryContextHoldsTheDefaults)
{
    HDC dc = newMemoryDC();
    HPEN pen = CreatePen(PS_SOLID, 3, 0xFF);
    HBRUSH brush = CreateSolidBrush(0xFF);
    HBITMAP surface = CreateSurfaceBitmap(4, 4);
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    HGDIOBJ defaultBitmap = SelectObject(dc, surface);
    EXPECT_NE(defaultBitmap, 0u);
    SurfacePixels pixels;
    EXPECT_FALSE(GetSurfacePixels(defaultBitmap, &pixels)); // 1x1 and pixel-less
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(dc, 0xFF), 0x000000u);
    EXPECT_EQ(SetBkColor(dc, 0xFF), 0xFFFFFFu);
    // SelectObject hands back what it displaced, also for the same object.
    EXPECT_EQ(SelectObject(dc, pen), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, defaultBitmap), surface);
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(surface));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(Objects, SelectedObjectsCannotBeDeleted)
{
    HDC dc = newMemoryDC();
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HBRUSH brush = CreateSolidBrush(0);
    HBITMAP surface = CreateSurfaceBitmap(2, 2);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush), oldBitmap = SelectObject(dc, surface);
    for (HGDIOBJ object : {pen, brush, surface}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(DeleteObject(object));
        EXPECT_EQ(GetLastError(), ERROR_BUSY);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    for (HGDIOBJ object : {pen, brush, surface}) EXPECT_TRUE(DeleteObject(object));
    DeleteDC(dc);
}

TEST(Objects, BitmapLivesInOneContextAtATime)
{
    HDC a = newMemoryDC(), b = newMemoryDC();
    HBITMAP surface = CreateSurfaceBitmap(2, 2);
    HGDIOBJ oldA = SelectObject(a, surface);
    ASSERT_NE(oldA, 0u);
    EXPECT_EQ(SelectObject(b, surface), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    SelectObject(a, oldA);
    EXPECT_NE(SelectObject(b, surface), 0u);
    // A screen context takes no bitmap.
    HDC screen = GetDC(GetDesktopWindow());
    HBITMAP other = CreateSurfaceBitmap(2, 2);
    EXPECT_EQ(SelectObject(screen, other), 0u);
    ReleaseDC(GetDesktopWindow(), screen);
    DeleteObject(other);
    // DeleteDC lets go of what it held without freeing it.
    EXPECT_TRUE(DeleteDC(b));
    SurfacePixels pixels;
    EXPECT_TRUE(GetSurfacePixels(surface, &pixels));
    EXPECT_NE(SelectObject(a, surface), 0u);
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteObject(surface));
}

TEST(Objects, StockObjectsAreNeverFreed)
{
    for (int index : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT,
                      DEFAULT_GUI_FONT}) {
        HGDIOBJ stock = GetStockObject(index);
        ASSERT_NE(stock, 0u) << index;
        EXPECT_TRUE(DeleteObject(stock));
        EXPECT_EQ(GetStockObject(index), stock);
        HDC dc = newMemoryDC();
        EXPECT_NE(SelectObject(dc, stock), 0u) << index; // still alive
        EXPECT_TRUE(DeleteObject(stock));                 // even while selected
        DeleteDC(dc);
    }
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetStockObject(99), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Objects, ScreenContextsHaveNoPixels)
{
    HWND desktop = GetDesktopWindow();
    EXPECT_EQ(GetDesktopWindow(), desktop);
    HDC screen = GetDC(desktop);
    ASSERT_NE(screen, 0u);
    HBRUSH brush = CreateSolidBrush(0xFF);
    HGDIOBJ old = SelectObject(screen, brush);
    EXPECT_TRUE(Rectangle(screen, 0, 0, 10, 10));
    EXPECT_TRUE(PatBlt(screen, 0, 0, 10, 10, WHITENESS));
    EXPECT_FALSE(ExtFloodFill(screen, 0, 0, 0, FLOODFILLSURFACE)); // no pixel to start from
    SelectObject(screen, old);
    DeleteObject(brush);
    HDC memory = CreateCompatibleDC(screen);
    EXPECT_EQ(ReleaseDC(desktop, memory), 0); // memory contexts go with DeleteDC
    EXPECT_EQ(ReleaseDC(desktop, screen), 1);
    EXPECT_EQ(ReleaseDC(desktop, screen), 0);
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_NE(CreateCompatibleDC(0), 0u) << "a null model means the screen";
}

TEST(Objects, SurfaceSizesAreChecked)
{
    const int32_t kBad[][2] = {{0, 5}, {5, 0}, {-1, 1}, {1, -1}, {(1 << 20) + 1, 1}, {65536, 65536}, {INT32_MAX, INT32_MAX}};
    for (const auto& size : kBad) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateSurfaceBitmap(size[0], size[1]), 0u) << size[0] << "x" << size[1];
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(CreateSurfaceBitmapUnfilled(size[0], size[1]), 0u) << size[0] << "x" << size[1];
    }
    HBITMAP unfilled = CreateSurfaceBitmapUnfilled(3, 2);
    SurfacePixels u;
    ASSERT_TRUE(GetSurfacePixels(unfilled, &u));
    EXPECT_EQ(u.width, 3);
    EXPECT_EQ(u.strideBytes, 12);
    DeleteObject(unfilled);
    HBITMAP surface = CreateSurfaceBitmap(3, 2);
    SurfacePixels p;
    ASSERT_TRUE(GetSurfacePixels(surface, &p));
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.strideBytes, 12);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.pixels[i], 0x00FFFFFFu);
    EXPECT_FALSE(GetSurfacePixels(surface, nullptr));
    DeleteObject(surface);
}

TEST(Objects, PenStylesAndCurrentPosition)
{
    EXPECT_EQ(CreatePen(7, 1, 0), 0u);
    EXPECT_EQ(CreatePen(-1, 1, 0), 0u);
    TestCanvas canvas(8, 8);
    POINT previous{-1, -1};
    EXPECT_TRUE(MoveToEx(canvas.dc, 3, 4, &previous));
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(previous.y, 0);
    HGDIOBJ old = SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    EXPECT_TRUE(LineTo(canvas.dc, 7, 7));
    EXPECT_EQ(canvas.count(kSentinel), 64u) << "a null pen draws nothing";
    MoveToEx(canvas.dc, 0, 0, &previous);
    EXPECT_EQ(previous.x, 7);
    EXPECT_EQ(previous.y, 7);
    SelectObject(canvas.dc, old);
}

TEST(Modules, ExportTablesName)
{
    struct Expected {
        const BuiltinModule& module;
        std::vector<std::pair<std::string_view, void*>> entries;
    };
    const Expected kModules[] = {
        {user32Module(),
         {{"GetDesktopWindow", (void*)&GetDesktopWindow}, {"GetDC", (void*)&GetDC}, {"ReleaseDC", (void*)&ReleaseDC}}},
        {gdi32Module(),
         {{"CreateCompatibleDC", (void*)&CreateCompatibleDC}, {"SelectObject", (void*)&SelectObject},
          {"DeleteObject", (void*)&DeleteObject}, {"DeleteDC", (void*)&DeleteDC}, {"PatBlt", (void*)&PatBlt},
          {"MoveToEx", (void*)&MoveToEx}, {"LineTo", (void*)&LineTo}, {"CreatePen", (void*)&CreatePen},
          {"GetStockObject", (void*)&GetStockObject}, {"CreateSolidBrush", (void*)&CreateSolidBrush},
          {"Pie", (void*)&Pie}, {"Arc", (void*)&Arc}, {"Ellipse", (void*)&Ellipse}, {"RoundRect", (void*)&RoundRect},
          {"Rectangle", (void*)&Rectangle}, {"ExtFloodFill", (void*)&ExtFloodFill}, {"CreateFontA", (void*)&CreateFontA},
          {"GetTextExtentPointA", (void*)&GetTextExtentPointA}, {"TextOutA", (void*)&TextOutA},
          {"SetBkMode", (void*)&SetBkMode}, {"SetTextColor", (void*)&SetTextColor}}},
    };
    EXPECT_EQ(user32Module().name, "user32");
    EXPECT_EQ(gdi32Module().name, "gdi32");
    for (const Expected& m : kModules) {
        for (const auto& entry : m.entries) {
            auto found = std::find_if(m.module.entries.begin(), m.module.entries.end(),
                                      [&](const BuiltinEntry& e) { return e.name == entry.first; });
            ASSERT_NE(found, m.module.entries.end()) << entry.first;
            EXPECT_EQ(found->address, entry.second) << entry.first;
        }
    }
}
