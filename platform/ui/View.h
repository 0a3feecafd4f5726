// CView: a child window of a frame that shows a document: it draws it (OnDraw, with the
// context prepared by OnPrepareDC), hears of changes (OnUpdate, from the document's
// UpdateAllViews) and of its first showing (OnInitialUpdate), is told when it becomes the
// frame's active view, and routes commands to its document after its own map.
#pragma once

#include "platform/ui/FrameWnd.h"

class CBrush;
class CDC;
class CDocument;
class CPreviewView;
struct CPrintInfo;
struct CPrintPreviewState;

class CView : public CWnd
{
    DECLARE_DYNAMIC(CView)
public:
    CView();
    // A view leaves its document when it goes.
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // ---- Overridables ----
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnInitialUpdate();
    // Invalidates the whole view.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
    // The frame's active view changes; the view that becomes active takes the focus.
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    virtual void OnActivateFrame(UINT state, CFrameWnd* frame);
    virtual BOOL IsSelected(const CObject* object) const;

    // ---- Printing and print preview ----
    // Before a job: sets the page range; FALSE stops it. The base does nothing (FALSE).
    virtual BOOL OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    // One page (info->m_nCurPage); the base draws the view (OnDraw).
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    // The preview closed: printing ends (OnEndPrinting), the frame leaves preview mode, the
    // view that was active before is active again and the preview view goes.
    virtual void OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CPreviewView* view);
    // Starts a print preview in the application's main window: a view of previewClass (a
    // CPreviewView) takes the main pane's place with a dialog bar from template `toolBarId`
    // above it, and shows the pages of printView. The view takes the state (and deletes it
    // when it closes); FALSE, with the frame as it was and the state still the caller's, when
    // the bar or the view cannot be made.
    BOOL DoPrintPreview(UINT toolBarId, CView* printView, CRuntimeClass* previewClass,
                        CPrintPreviewState* state);

    // ---- Overrides ----
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // Views delete themselves when their window is gone.
    void PostNcDestroy() override;

    // ---- Message handlers ----
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    void OnPaint();
    LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);

protected:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;

    DECLARE_MESSAGE_MAP()
};
