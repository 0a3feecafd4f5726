// CEvalcoreView: commands of a workbench view and the placing of its frame.
#include "engine/evalcore/workbench/EvalcoreView.h"

#include "engine/evalcore/workbench/EvalcoreApp.h"
#include "engine/evalcore/workbench/EvalcoreDoc.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

// Passes a view's run and step commands to its document and places the view's frame. Both start
// from GetView, which casts across to the platform view; from there the code reaches the frame or
// the document's engine half. When one of these is absent, commands return 0 and moves do nothing.
// Placement reads the current rectangle, changes one part of it and moves the frame, all in the
// coordinates that MoveWindow expects.
CEvalcoreView::CEvalcoreView() = default;

CEvalcoreView::~CEvalcoreView() = default;

void CEvalcoreView::InitialUpdate()
{
    // Without a document of the engine's kind the view keeps the context it has.
    if (CEvalcoreDoc* doc = GetMathDoc())
        Set(static_cast<CMathSet*>(doc));
}

void CEvalcoreView::ActivateView()
{
    CFrameWnd* frame = GetFrame();
    if (!frame)
        return;
    // An MDI child is first made the active one among its siblings, then its frame is activated.
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame))
        child->MDIActivate();
    frame->ActivateFrame();
}

// Only sets the title. Unlike the document's method of this name it does not pump messages.
void CEvalcoreView::SetStatusBarText(const char* text)
{
    if (CFrameWnd* frame = GetFrame())
        frame->SetWindowText(text ? text : "");
}

int CEvalcoreView::Run()
{
    CEvalcoreDoc* doc = GetMathDoc();
    // The document pumps messages while it runs, so this view may be closed meanwhile; nothing of
    // it is used after the call.
    return doc ? doc->Run() : 0;
}

int CEvalcoreView::StepOver()
{
    CEvalcoreDoc* doc = GetMathDoc();
    return doc ? doc->StepOver() : 0;
}

int CEvalcoreView::TraceInto()
{
    CEvalcoreDoc* doc = GetMathDoc();
    return doc ? doc->TraceInto() : 0;
}

int CEvalcoreView::StepOverLine()
{
    CEvalcoreDoc* doc = GetMathDoc();
    return doc ? doc->StepOverLine() : 0;
}

int CEvalcoreView::TraceIntoLine()
{
    CEvalcoreDoc* doc = GetMathDoc();
    return doc ? doc->TraceIntoLine() : 0;
}

int CEvalcoreView::Stop()
{
    CEvalcoreDoc* doc = GetMathDoc();
    return doc ? doc->Stop() : 0;
}

CView* CEvalcoreView::GetView()
{
    return dynamic_cast<CView*>(this);
}

CFrameWnd* CEvalcoreView::GetFrame()
{
    CView* view = GetView();
    return view ? view->GetParentFrame() : nullptr;
}

CEvalcoreDoc* CEvalcoreView::GetMathDoc()
{
    CView* view = GetView();
    return view ? dynamic_cast<CEvalcoreDoc*>(view->GetDocument()) : nullptr;
}

// ---- The frame's place ----

namespace
{
// The frame's rectangle in its parent's client coordinates (screen coordinates for a
// top-level frame).
CRect PlaceOf(CFrameWnd* frame)
{
    CRect rect;
    frame->GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates, but a child is moved in its parent's. With the
    // parent's client origin at 100,50, a frame at 300,200 lies at 200,150.
    if (CWnd* parent = frame->GetParent())
        parent->ScreenToClient(&rect);
    return rect;
}
} // namespace

void CEvalcoreView::MoveView(const CRect& rect)
{
    if (CFrameWnd* frame = GetFrame())
        frame->MoveWindow(&rect);
}

void CEvalcoreView::MoveView(int x, int y)
{
    CFrameWnd* frame = GetFrame();
    if (!frame)
        return;
    // The present size is read back because MoveWindow sets position and size together.
    const CRect place = PlaceOf(frame);
    frame->MoveWindow(x, y, place.Width(), place.Height());
}

int CEvalcoreView::GetWidth()
{
    return GetWidthHeight().cx;
}

int CEvalcoreView::GetHeight()
{
    return GetWidthHeight().cy;
}

CSize CEvalcoreView::GetWidthHeight()
{
    CFrameWnd* frame = GetFrame();
    if (!frame)
        return CSize(0, 0);
    const CRect place = PlaceOf(frame);
    return CSize(place.Width(), place.Height());
}

void CEvalcoreView::SetSize(int width, int height)
{
    CFrameWnd* frame = GetFrame();
    if (!frame)
        return;
    const CRect place = PlaceOf(frame);
    // Keeps the top left corner, so the frame grows or shrinks to the right and downwards.
    frame->MoveWindow(place.left, place.top, width, height);
}

bool CEvalcoreView::GetPlaces(CRect& client, CRect& frameRect)
{
    CFrameWnd* frame = GetFrame();
    if (!frame)
        return false;
    frameRect = PlaceOf(frame);
    // An MDI child lies in the MDI client, which fills the main frame's client area; a frame
    // of its own aligns in the main frame's client area on the screen.
    if (CWnd* parent = frame->GetParent())
    {
        // This rectangle starts at 0,0 and matches the parent coordinates that PlaceOf gives for a
        // child.
        parent->GetClientRect(&client);
        return true;
    }
    CEvalcoreApp* app = CEvalcoreApp::GetEvalcoreApp();
    CWnd* main = app ? static_cast<CWnd*>(app->GetMathMainFrame()) : AfxGetMainWnd();
    // The main frame cannot be aligned within itself.
    if (!main || main == frame)
        return false;
    main->GetClientRect(&client);
    // A frame without a parent is placed in screen coordinates, so the client area has to be
    // converted to them.
    main->ClientToScreen(&client);
    return true;
}

void CEvalcoreView::MoveVert(int align)
{
    CRect client, place;
    // The alignment is tested first, so alignNone returns before any window is asked.
    if ((align != alignStart && align != alignEnd) || !GetPlaces(client, place))
        return;
    TRACE("MainClient=%d,%d,%d,%d, FrameWindow=%d,%d,%d,%d", client.left, client.top, client.right,
          client.bottom, place.left, place.top, place.right, place.bottom);
    // With the client bottom at 600 and a height of 200, alignEnd gives a top of 400.
    const int top = align == alignStart ? client.top : client.bottom - place.Height();
    // GetPlaces succeeds only when there is a frame, so the pointer needs no further test.
    GetFrame()->MoveWindow(place.left, top, place.Width(), place.Height());
}

void CEvalcoreView::MoveHorz(int align)
{
    CRect client, place;
    if ((align != alignStart && align != alignEnd) || !GetPlaces(client, place))
        return;
    // With the client's right edge at 800 and a width of 300, alignEnd gives 500.
    const int left = align == alignStart ? client.left : client.right - place.Width();
    GetFrame()->MoveWindow(left, place.top, place.Width(), place.Height());
}

void CEvalcoreView::AlignInMainFrm(int horz, int vert)
{
    // Each call reads the frame's place anew, so the vertical move keeps the left edge that the
    // horizontal one has just set.
    MoveHorz(horz);
    MoveVert(vert);
}
