// CEvalcoreView: the script-engine half of a workbench view: a copy of its document's engine
// context, the run and step commands (they go to the document), and the placing of the
// view's frame within the main frame's client area. The workbench derives its views from a
// platform view class and from this one.
#pragma once

#include "engine/evalcore/MathSet.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"

class CEvalcoreDoc;
class CFrameWnd;
class CView;

class CEvalcoreView : public CMathSet
{
public:
    // How a frame is aligned along one axis of the main frame's client area.
    enum Align
    {
        alignNone = 0,
        alignStart = 1,
        alignEnd = 2
    };

    CEvalcoreView();
    virtual ~CEvalcoreView();

    // Takes the document's engine context.
    virtual void InitialUpdate();
    virtual void ActivateView();
    // The text as the title of the view's frame.
    virtual void SetStatusBarText(const char* text);
    virtual int Run();
    virtual int StepOver();
    virtual int TraceInto();
    virtual int StepOverLine();
    virtual int TraceIntoLine();
    virtual int Stop();

    // The platform view this object is part of (by default the object itself), its frame and
    // its document's engine half.
    virtual CView* GetView();
    CFrameWnd* GetFrame();
    CEvalcoreDoc* GetMathDoc();

    // ---- The frame's place, in its parent's client coordinates ----
    void MoveView(const CRect& rect);
    void MoveView(int x, int y);
    int GetWidth();
    int GetHeight();
    CSize GetWidthHeight();
    void SetSize(int width, int height);
    // Aligns the frame along one axis of the main frame's client area (Align); any other
    // value leaves the frame where it is.
    void MoveVert(int align);
    void MoveHorz(int align);
    void AlignInMainFrm(int horz, int vert);

private:
    // The main frame's client area and the frame's rectangle, in one coordinate system.
    bool GetPlaces(CRect& client, CRect& frame);
};
