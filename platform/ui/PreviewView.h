// The class library's print preview: CPreviewView shows the pages a view prints, drawn by that
// view's own printing code into page images at the printer's resolution scaled to the screen,
// one or two pages at a time, with a tool bar above it (a CDialogBar) whose commands step
// through the pages, zoom, print and close the preview. While the preview is open it takes the
// place of the frame's main pane; CPrintPreviewState keeps what the frame gave up for it.
#pragma once

#include "platform/ui/ScrollView.h"

#include <vector>

class CControlBar;
class CDialogBar;
class CFrameWnd;

struct CPrintPreviewState
{
    // The id the frame's main pane had.
    UINT nIDMainPane = 0xE900;
    HMENU hMenu = nullptr;
    DWORD dwStates = 0;
    CView* pViewActiveOld = nullptr;
    BOOL (*lpfnCloseProc)(CFrameWnd* frame) = nullptr;
    HACCEL hAccelTable = nullptr;
    // The bars that were shown before the preview hid them.
    std::vector<CControlBar*> hiddenBars;
};

class CPreviewView : public CScrollView
{
    DECLARE_DYNCREATE(CPreviewView)
public:
    CPreviewView();
    ~CPreviewView() override;

    // Prepares printing of the view for the preview (its OnPreparePrinting with a preview's
    // print information, then OnBeginPrinting on its printer); FALSE when it refuses or no
    // printer context can be had.
    virtual BOOL SetPrintView(CView* printView);

    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;

    // ---- Commands of the tool bar ----
    void OnPreviewClose();
    void OnPreviewPrint();
    void OnNextPage();
    void OnPrevPage();
    void OnNumPageChange();
    void OnZoomIn();
    void OnZoomOut();
    void OnUpdateNextPage(CCmdUI* cmdUI);
    void OnUpdatePrevPage(CCmdUI* cmdUI);
    void OnUpdateNumPageChange(CCmdUI* cmdUI);
    void OnUpdateZoomIn(CCmdUI* cmdUI);
    void OnUpdateZoomOut(CCmdUI* cmdUI);
    void OnSize(UINT type, int cx, int cy);

    // The page first shown and how many are shown (1 or 2); zoom 0 fits the pages into the
    // window, 1 and 2 show one page two and four times as large.
    UINT GetCurrentPage() const { return m_nCurrentPage; }
    UINT GetPagesShown() const { return m_nPages; }
    int GetZoomState() const { return m_nZoomState; }
    // Where page slot 0 or 1 is drawn, in the view's client coordinates (empty when not shown).
    CRect GetPageRect(int slot) const;

    CView* m_pPrintView = nullptr;
    CPrintInfo* m_pPreviewInfo = nullptr;
    // Owned once the preview is made.
    CPrintPreviewState* m_pPreviewState = nullptr;
    CDialogBar* m_pToolBar = nullptr;
    // The printer the pages are laid out for (the print information's context).
    CDC* m_pPrinterDC = nullptr;

protected:
    // The page description in the frame's message bar.
    void ShowPageDescription();
    void UpdateScrollSizes();
    CSize PrinterPageSize() const;

    UINT m_nCurrentPage = 1;
    UINT m_nPages = 1;
    int m_nZoomState = 0;

    DECLARE_MESSAGE_MAP()
};
