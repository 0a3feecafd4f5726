// The page view's painting of a full page: 1600 x 1000 with 500 dynamic objects, each an item
// of one object that fills, frames and labels its rectangle. Four figures in one run:
//   - FullRepaint: one OnDraw of the whole page into the window, as a paint does;
//   - Repaint50Objects: 50 changed objects (two neighbouring rows) repainted through the
//     off-screen buffer of partial redraws and copied with one blit;
//   - PlainCdcLoop: the peer, a bare loop drawing the same 500 shapes into an image through
//     the device context, without the view;
//   - FullRepaintOfRealObjects: the same page made of the objects operator pages are made of
//     (two-state buttons with captions, bars with limits, dynamic texts), drawn as FullRepaint.
// Goals: the full repaint under 20 ms (both), the repaint of 50 objects under 2 ms.
#include "bench/support/BenchMain.h"

#include "bench/korvo_screens/BenchPageWindow.h"
#include "korvo/objects/2StButton.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/NewBar.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/ComplexWindowPos.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Path.h"
#include "platform/ui/CreateContext.h"
#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kPageWidth = 1600;
constexpr int kPageHeight = 1000;
constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr int kCellWidth = kPageWidth / kColumns; // 64
constexpr int kCellHeight = kPageHeight / kRows;  // 50

// A dynamic object: its rectangle filled with its colour, framed in black and labelled.
class CBenchObject : public CKisRect
{
public:
    CBenchObject(RECT rect, const char* label) : m_label(label) { m_rect = rect; }
    void Draw(CDC* dc, const POINT* origin, const POINT*, float) override
    {
        CRect r(m_rect);
        r.OffsetRect(*origin);
        DrawShape(dc, r, m_colour, m_label);
    }
    static void DrawShape(CDC* dc, CRect r, COLORREF colour, const CString& label)
    {
        dc->FillSolidRect(&r, colour);
        CBrush black;
        black.CreateSolidBrush(RGB(0, 0, 0));
        dc->FrameRect(&r, &black);
        dc->SetBkMode(TRANSPARENT);
        dc->DrawText(label, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    COLORREF m_colour = RGB(120, 180, 240);
    CString m_label;
};

CRect CellRect(int index)
{
    const int column = index % kColumns;
    const int row = index / kColumns;
    return CRect(column * kCellWidth + 2, row * kCellHeight + 2, (column + 1) * kCellWidth - 2,
                 (row + 1) * kCellHeight - 2);
}

// The application's side the real objects draw with: its font tables and memory context.
class BenchApplication : public CObjectApplicationLink
{
public:
    BenchApplication()
    {
        memory.CreateCompatibleDC(nullptr);
        tables.AddDefaultFontAndBitmap();
        LOGFONT font;
        SetDefaultLogFont(&font);
        std::strcpy(font.lfFaceName, "Arial");
        font.lfHeight = -12;
        fontId = static_cast<WORD>(tables.AddFont(font));
    }
    ~BenchApplication() override { tables.DeleteAll(); }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return &memory; }
    CRgn* GetPaintClipRegion() override { return nullptr; }

    CFontBitmapTables tables;
    CDC memory;
    WORD fontId = 0;
};

// In turn a two-state button with its caption, a bar with its limits shown and a dynamic text
// of three digits, each filling the cell.
CKisRect* MakeRealObject(int index, const CRect& cell, WORD font)
{
    const RECT face{0, 0, cell.Width(), cell.Height()};
    switch (index % 3)
    {
    case 0: {
        auto* button = new C2StButton;
        button->SetLookCount(2);
        button->m_captions.SetAt(0, "Stopped");
        button->m_captions.SetAt(1, "Running");
        button->m_backgrounds.SetAt(0, 0xC0C0C0u | 0x9A000000u); // caption centred, one line
        button->m_backgrounds.SetAt(1, 0x00C000u | 0x9A000000u);
        button->m_nFont = font;
        button->m_nValue = index % 2;
        button->SetRect(face);
        return button;
    }
    case 1: {
        auto* bar = new CHorizontalBarNew;
        bar->m_nFlagsB = 0x3C | static_cast<DWORD>(index % 4);
        const LONG limits[] = {10, 20, 80, 90};
        for (int k = 0; k < 4; ++k)
            bar->m_limits[k].SetLong(limits[k]);
        bar->m_value.SetLong(index % 101);
        bar->SetRect(face);
        bar->RecalcMetrics();
        return bar;
    }
    default: {
        auto* text = new CDynText;
        text->m_nFont = font;
        text->m_nDigits = 3;
        text->m_value = LongOrFloat::FromLong(index);
        text->SetRect(face);
        return text;
    }
    }
}

// The page's objects: the bench object unless `make` gives each cell its own. The window's
// client area shows the whole page.
struct PageWindow : BenchPageWindow
{
    explicit PageWindow(CObjectApplicationLink* application = nullptr,
                        std::function<CKisRect*(int, const CRect&)> make = {})
        : BenchPageWindow(
              kPageWidth, kPageHeight, kPageWidth, kPageHeight,
              [&make](COnePage& page) {
                  for (int i = 0; i < kColumns * kRows; ++i)
                  {
                      auto* item = new COneItem;
                      const CRect r = CellRect(i);
                      item->m_rect = r;
                      char label[16];
                      std::snprintf(label, sizeof label, "%d", i);
                      item->AddObject(make ? make(i, r)
                                           : new CBenchObject(RECT{0, 0, r.Width(), r.Height()}, label));
                      page.AddItem(item);
                  }
              },
              application)
    {}
};

// Made on first use, gone before the user interface ends.
std::unique_ptr<PageWindow> g_pageWindow;

PageWindow& ThePageWindow()
{
    if (!g_pageWindow)
        g_pageWindow = std::make_unique<PageWindow>();
    return *g_pageWindow;
}

void MeasureFullRepaint(benchmark::State& state, PageWindow& w)
{
    if (!w.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    CRect client;
    w.view->GetClientRect(&client);
    CClientDC dc(w.view);
    w.view->OnPrepareDC(&dc);
    for (auto _ : state)
    {
        w.view->m_rcUpdate = client;
        w.view->OnDraw(&dc);
    }
    state.counters["client_px"] = static_cast<double>(client.Width()) * client.Height();
}

void BM_FullRepaint(benchmark::State& state)
{
    MeasureFullRepaint(state, ThePageWindow());
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_Repaint50Objects(benchmark::State& state)
{
    PageWindow& w = ThePageWindow();
    if (!w.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    // Two neighbouring rows in the middle of the page: the rectangle that holds them holds
    // nothing else.
    constexpr int kFirst = 10 * kColumns;
    CRect area = CellRect(kFirst);
    area.UnionRect(&area, CellRect(kFirst + 2 * kColumns - 1));
    area.InflateRect(2, 2);
    w.view->m_redrawItems.RemoveAll();
    for (int i = kFirst; i < kFirst + 2 * kColumns; ++i)
        w.view->m_redrawItems.Add(static_cast<WORD>(i));
    CClientDC dc(w.view);
    const CPoint scroll = w.view->GetDeviceScrollPosition();
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    if (!w.frameLink.CreateOffscreenBuffer(&dc, area.Width(), area.Height()))
    {
        state.SkipWithError("no off-screen buffer");
        return;
    }
    int step = 0;
    for (auto _ : state)
    {
        const COLORREF colour = (step++ & 1) ? RGB(240, 200, 120) : RGB(120, 180, 240);
        for (int i = kFirst; i < kFirst + 2 * kColumns; ++i)
            static_cast<CBenchObject*>(w.page->GetItem(i)->GetObject(0))->m_colour = colour;
        w.view->RedrawItemsOffscreen(&dc, &scroll, &area);
    }
    w.frameLink.DeleteOffscreenBuffer();
}
BENCHMARK(BM_Repaint50Objects)->Unit(benchmark::kMillisecond);

void BM_PlainCdcLoop(benchmark::State& state)
{
    CClientDC screen(nullptr);
    CDC image;
    image.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateBitmap(kPageWidth, kPageHeight, 1, 32, nullptr);
    CBitmap* previous = image.SelectObject(&bitmap);
    std::vector<CString> labels;
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        char label[16];
        std::snprintf(label, sizeof label, "%d", i);
        labels.emplace_back(label);
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kColumns * kRows; ++i)
            CBenchObject::DrawShape(&image, CellRect(i), RGB(120, 180, 240), labels[i]);
    }
    image.SelectObject(previous);
}
BENCHMARK(BM_PlainCdcLoop)->Unit(benchmark::kMillisecond);

// A window of its own, gone before the next benchmark: the page views' frame link it
// installs must not outlive it.
void BM_FullRepaintOfRealObjects(benchmark::State& state)
{
    BenchApplication application;
    const WORD font = application.fontId;
    PageWindow w(&application,
                 [font](int index, const CRect& cell) { return MakeRealObject(index, cell, font); });
    MeasureFullRepaint(state, w);
    // To look at what was measured.
    if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"); folder && *folder && w.view)
        SaveWindowToPng(w.view->m_hWnd, SystemPath(std::string(folder) + "/page-of-real-objects.png"));
}
BENCHMARK(BM_FullRepaintOfRealObjects)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.start = [] {
        RegisterScreenClasses();
        FillSharedCacheKeys();
        return true;
    };
    program.end = [] {
        g_pageWindow.reset();
        DestroySharedObjects();
    };
    return RunBenchProgram(argc, argv, program);
}
