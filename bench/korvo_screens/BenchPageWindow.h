// The page benchmarks' window: a page of the benchmark's own shown by the page view in a frame
// window of its own, with the document the view and the objects ask and the main window's
// off-screen buffer of partial redraws.
#pragma once

#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/ComplexWindowPos.h"

#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GdiObject.h"

#include <functional>
#include <memory>

class BenchDocument : public CDocument, public CPageViewDocument, public CObjectDocumentLink
{
public:
    BenchDocument() { m_bAutoDelete = FALSE; }
    ~BenchDocument() override;
    CObArray* GetOpenPages() override { return &pages; }
    CComplexWindowPos* GetPageWindowState(int) override { return &state; }
    void AttachPageView(COnePage* page, CView* view) override { page->m_pView = view; }
    void DetachPageView(CView*, COnePage* page) override { page->m_pView = nullptr; }
    void RemovePage(COnePage* page) override { page->m_pView = nullptr; }
    void MarkPageFontsAndBitmaps(COneItem&) override {}
    BOOL IsProjectChangeAllowed() override { return TRUE; }
    int AddLoadedFont(const LOGFONT&) override { return 0; }
    int AddLoadedBitmap(const char*) override { return 0; }
    CObArray* GetDocumentPages() override { return &pages; }
    int FindTemplateParamCount(const char*) override { return -1; }

    CObArray pages;
    CComplexWindowPos state;
};

// The main window's off-screen buffer, made as the main window makes it.
class BenchFrameLink : public PageViewFrameLink
{
public:
    ~BenchFrameLink() override { DeleteOffscreenBuffer(); }
    BOOL CreateOffscreenBuffer(CDC* dc, int cx, int cy) override;
    void DeleteOffscreenBuffer() override;
    CDC* GetOffscreenBuffer() override { return m_previous ? &m_buffer : nullptr; }
    UINT GetPartPageFormat() override { return partPageFormat; }

    // The clipboard format of page items, once a benchmark registers it.
    UINT partPageFormat = 0;

private:
    CDC m_buffer;
    CBitmap m_bitmap;
    CBitmap* m_previous = nullptr;
};

struct BenchPageWindow
{
    BenchDocument document;
    BenchFrameLink frameLink;
    CSeam<PageViewFrameLink>::CScoped installed{&frameLink};
    std::unique_ptr<CScopedGraphicObjectLinks> links;
    CFrameWnd* frame = nullptr;
    CKorvolibView* view = nullptr;
    COnePage* page = nullptr;

    // A white page of the size whose items `fill` adds, in a window of `windowWidth` x
    // `windowHeight` without a sizing border (so the screen does not limit its size), its view
    // in `viewMode`. The objects draw with `application`'s tables where it is given.
    BenchPageWindow(int pageWidth, int pageHeight, int windowWidth, int windowHeight,
                    const std::function<void(COnePage&)>& fill, CObjectApplicationLink* application = nullptr,
                    int viewMode = -1);
    ~BenchPageWindow();
    BenchPageWindow(const BenchPageWindow&) = delete;
    BenchPageWindow& operator=(const BenchPageWindow&) = delete;
};
