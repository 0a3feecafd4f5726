// A small script workbench built on the engine's workbench classes, as a workbench program
// would build one: an MDI application that offers three view kinds (the script's text, the
// values of its variables, the compiler's and runner's messages), a script document with
// its variables, message list and a compiler of "target = source;" statements, the views
// and the frames. Everything lives in the test program's own resources.
#pragma once

#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/MathViews.h"
#include "engine/evalcore/workbench/EvalcoreApp.h"
#include "engine/evalcore/workbench/EvalcoreDoc.h"
#include "engine/evalcore/workbench/EvalcoreView.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "tests/engine/evalcore/TestTypes.h"
#include "tests/engine/evalcore/workbench/WorkbenchTestIds.h"

#include <memory>
#include <string>
#include <vector>

namespace workbench_test
{
// What the workbench shows, in order: "title: <text>" for every title a child frame is given,
// "yield" for every turn of the engine's message pump (the workbench installs one that
// delivers what waits).
std::vector<std::string>& EventLog();

// The view kinds the workbench offers; kinds 3 and 4 are not offered.
enum Kind
{
    kSource = 0,
    kValues = 1,
    kErrors = 2
};

// Leaves a warning in the error list when it runs, and succeeds.
class CWbNoteAction : public CActionBase
{
    DECLARE_DYNCREATE(CWbNoteAction)
public:
    int Execute(CErrorBase* errors) override;
};

// Compiles statements "target = source;" over the variables of the context into
// assignments; "fail;" into an action that fails when it runs, "note;" into a CWbNoteAction,
// "close;" into an action that asks the active child frame to close.
// A statement "warn;" gives a warning; an unknown name or a statement of another form is an
// error.
class CWbCompiler : public CCompilerBase
{
    DECLARE_DYNCREATE(CWbCompiler)
public:
    ~CWbCompiler() override;
    int Translate() override;
    using CCompilerBase::Translate;
    CActionBase* GetFirstAction() override { return m_pFirst; }
    void SetMathRun(CMathRunBase* runner) override;

    int m_nTranslations = 0;

private:
    void Report(const std::string& line, bool error);
    void Append(CActionBase* action, CActionBase*& last);
    CActionBase* m_pFirst = nullptr;
};

class CWbDoc : public CDocument, public CEvalcoreDoc
{
    DECLARE_DYNCREATE(CWbDoc)
public:
    CWbDoc();
    ~CWbDoc() override;
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;

    CTestArg* Var(const char* name) { return static_cast<CTestArg*>(m_vars.GetArg(name)); }

    CString m_strSource;
    CTestArgSet m_vars;
    CTestErrors m_errors;
    CWbCompiler m_compiler;

protected:
    void OnCompile();
    void OnMakeCPP();
    DECLARE_MESSAGE_MAP()
};

// The script's text, one statement a line, with the line numbers in a gutter.
class CWbSourceView : public CView, public CEvalcoreView
{
    DECLARE_DYNCREATE(CWbSourceView)
public:
    CWbDoc* GetDocument() const { return static_cast<CWbDoc*>(m_pDocument); }
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;

protected:
    void OnRun() { Run(); }
    void OnDebug();
    void OnStepOver() { StepOver(); }
    void OnTraceInto() { TraceInto(); }
    void OnStop() { Stop(); }
    DECLARE_MESSAGE_MAP()
};

// "name = value" for every variable of the engine context the view took from its document.
class CWbValuesView : public CView, public CEvalcoreView
{
    DECLARE_DYNCREATE(CWbValuesView)
public:
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    int m_nInitialUpdates = 0;
};

// The lines of the error list of the engine context.
class CWbErrorView : public CView, public CEvalcoreView
{
    DECLARE_DYNCREATE(CWbErrorView)
public:
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
};

class CWbViews : public CMathViews
{
    DECLARE_DYNCREATE(CWbViews)
public:
    using CMathViews::GetRuntimeClass;
    CRuntimeClass* GetRuntimeClass(int kind) override;
    CDocTemplate* CreateTemplate(int kind, CRuntimeClass* docClass, CRuntimeClass* frameClass) override;
};

// The child frames keep the title they are given: the document's status texts go there.
class CWbChildFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CWbChildFrame)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Notes every title it is given in the event log.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A frame of its own beside the main frame, for views that are not MDI children.
class CWbTopFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CWbTopFrame)
};

class CWbMainFrame : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(CWbMainFrame)
};

class CWbApp : public CWinApp, public CEvalcoreApp
{
public:
    // Packages are looked for in `packageFolder` alone.
    explicit CWbApp(const CString& packageFolder);

    void GetDLLPaths(CStringArray& paths) override;
    void AddMathTemplate(CDocTemplate* docTemplate) override;
    CFrameWnd* GetMathMainFrame() override;

    CWbViews m_views;
    std::vector<CDocTemplate*> m_received;

private:
    CString m_strPackageFolder;
};

// The workbench with its templates and a shown main frame of the given size, torn down
// (documents, frame, templates) when it goes. `fileViews` false: the workbench files no
// CMathViews and so gets no templates.
class Workbench
{
public:
    explicit Workbench(bool fileViews = true, int width = 860, int height = 600);
    ~Workbench();
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // A new script in a frame of the source view, with the given text.
    CWbDoc* NewScript(const char* text = "y = x;\nz = y;\n");
    // Delivers what waits and runs the idle updates.
    void Settle();

    std::unique_ptr<CWbApp> app;
    CWbMainFrame* frame = nullptr;
    int initAnswer = -1;
};

// The frame that shows the first view of the kind on the document, or null.
CFrameWnd* FrameOf(CWbDoc* document, int kind);
// The frame's title.
std::string TitleOf(CWnd* frame);
} // namespace workbench_test
