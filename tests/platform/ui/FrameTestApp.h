// A small MDI application for the frame tests: two kinds of documents (drawings shown in a
// scrolling view, notes shown in a plain view) in child frames of a main frame with two tool
// bars and a status bar, its menus, accelerators and strings in the test program's
// resources. Handlers of the routing commands note who took the command.
#pragma once

#include "platform/base/Archive.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WinApp.h"
#include "tests/platform/ui/FrameTestIds.h"

#include <memory>
#include <string>
#include <vector>

namespace frame_test
{
// Who handled the routing commands, in order.
std::vector<std::string>& RouteLog();

class CDrawingDoc : public CDocument
{
    DECLARE_DYNCREATE(CDrawingDoc)
public:
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;

    int m_circles = 2;
    bool m_grid = true;

protected:
    void OnRouteAll();
    void OnRouteDoc();
    DECLARE_MESSAGE_MAP()
};

class CDrawingView : public CScrollView
{
    DECLARE_DYNCREATE(CDrawingView)
public:
    CDrawingDoc* GetDocument() const { return static_cast<CDrawingDoc*>(m_pDocument); }
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    int m_activations = 0;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

protected:
    void OnRouteAll();
    void OnAddShape();
    void OnGrid();
    void OnUpdateGrid(CCmdUI* cmdUI);
    DECLARE_MESSAGE_MAP()
};

class CNotesDoc : public CDocument
{
    DECLARE_DYNCREATE(CNotesDoc)
public:
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    BOOL OnNewDocument() override;

    std::vector<CString> m_lines;
    bool m_bold = false;

protected:
    void OnBold();
    void OnUpdateBold(CCmdUI* cmdUI);
    DECLARE_MESSAGE_MAP()
};

class CNotesView : public CView
{
    DECLARE_DYNCREATE(CNotesView)
public:
    CNotesDoc* GetDocument() const { return static_cast<CNotesDoc*>(m_pDocument); }
    void OnDraw(CDC* dc) override;
};

class CTestChildFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CTestChildFrame)
protected:
    void OnRouteAll();
    void OnRouteDoc();
    void OnRouteChild();
    DECLARE_MESSAGE_MAP()
};

class CTestMainFrame : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(CTestMainFrame)
public:
    CToolBar m_wndToolBar;
    CToolBar m_wndShapeBar;
    CStatusBar m_wndStatusBar;

protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnRouteAll();
    void OnRouteDoc();
    void OnRouteChild();
    void OnRouteMain();
    DECLARE_MESSAGE_MAP()
};

class CTestApp : public CWinApp
{
public:
    CTestApp();
    CMultiDocTemplate* m_pDrawingTemplate = nullptr;
    CMultiDocTemplate* m_pNotesTemplate = nullptr;

    void OnFileNew() { CWinApp::OnFileNew(); }
    void OnFileOpen() { CWinApp::OnFileOpen(); }

protected:
    void OnRouteAll();
    void OnRouteDoc();
    void OnRouteChild();
    void OnRouteMain();
    void OnRouteApp();
    DECLARE_MESSAGE_MAP()
};

// The application with its templates and a shown main frame of the given size; torn down
// (frame, documents, templates) when it goes.
class TestApplication
{
public:
    explicit TestApplication(int width = 900, int height = 640);
    ~TestApplication();
    TestApplication(const TestApplication&) = delete;
    TestApplication& operator=(const TestApplication&) = delete;

    CDrawingDoc* NewDrawing();
    CNotesDoc* NewNotes();
    // Delivers what waits and runs the idle update of the bars.
    void Settle();

    std::unique_ptr<CTestApp> app;
    CTestMainFrame* frame = nullptr;
};
} // namespace frame_test
