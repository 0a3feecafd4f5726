// CView: joining its document, painting through OnDraw, updates and activation.
#include "platform/ui/View.h"

#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/FrameSupport.h"

// Joins a window to a document for as long as the view lives: creation adds it to the document
// named in the create context, and the destructor takes it out again. Painting and the default
// printing both end in OnDraw, which derived classes supply. The first showing goes through
// OnUpdate, which only invalidates, so the drawing itself follows later in OnPaint.
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

using namespace korvo::ui;

CView::CView() = default;

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = ViewWindowClass();
    // A view draws its whole area itself: no border of the frame's choosing around it.
    cs.style &= ~WS_BORDER;
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT createStruct)
{
    // The create parameter is cast without a check, so whoever creates a view must pass a
    // CCreateContext or null. Without a document the view is still created.
    if (auto* context = static_cast<CCreateContext*>(createStruct->lpCreateParams);
        context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // The frame must let go of this view now, because PostNcDestroy deletes it soon after.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    Default();
}

void CView::PostNcDestroy()
{
    // Views must therefore be allocated with new, and nothing may touch a member after this.
    delete this;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {}

void CView::OnActivateView(BOOL activate, CView* activateView, CView*)
{
    if (activate && activateView == this && m_hWnd && ::GetFocus() != m_hWnd)
        SetFocus();
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

BOOL CView::IsSelected(const CObject*) const
{
    return FALSE;
}

BOOL CView::OnPreparePrinting(CPrintInfo*)
{
    return FALSE;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* dc, CPrintInfo*)
{
    // OnPrepareDC is not called here, unlike in OnPaint, so the context has to arrive prepared.
    OnDraw(dc);
}

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The view's own map first, then its document's.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}
