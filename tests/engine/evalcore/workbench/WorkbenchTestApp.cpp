// The test workbench: compiler, document, views, frames and application.
#include "tests/engine/evalcore/workbench/WorkbenchTestApp.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/MsgBase.h"
#include "platform/base/Archive.h"
#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace workbench_test
{
// Puts together a small MDI script workbench that tests drive without running a message loop.
// Workbench creates the application, files the view kinds, loads the main frame and opens scripts;
// each CWbDoc owns the text, variables, messages and compiler that its views draw. CWbCompiler
// turns the text into a linked chain of actions and hands that chain to a runner, which then holds
// it. Titles and pump turns go to one shared log, which a new Workbench empties, so workbenches
// are meant to live one after another.
std::vector<std::string>& EventLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace
{
void LoggingPump()
{
    // Logged before delivery, so "yield" stands ahead of the titles that the delivered messages
    // cause.
    EventLog().push_back("yield");
    AfxPumpWaitingMessages();
}

// Asks the active child frame to close, as a click on its close box does.
void PostCloseOfActiveChild()
{
    // The cast gives null when there is no main window or it is no MDI frame, and then nothing
    // happens. The close is posted, not sent, so the action that asked for it returns before the
    // child frame handles it.
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr)
        child->PostMessage(WM_CLOSE);
}

std::string Trimmed(const std::string& text)
{
    // Text of blanks alone gives an empty string, and past that test a last character is sure to
    // exist. "  x = a\n" has first 2 and last 6, so 5 characters are kept: "x = a".
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The statements of a script text, without the empty ones.
std::vector<std::string> Statements(const CString& text)
{
    std::vector<std::string> statements;
    std::string current;
    for (char ch : text.Str())
    {
        if (ch != ';')
        {
            current += ch;
            continue;
        }
        // Blank text before a semicolon is kept as an empty statement and takes a number of its
        // own; only a blank tail after the last semicolon is dropped. "y = x;\nz = y;\n" gives two
        // statements.
        statements.push_back(Trimmed(current));
        current.clear();
    }
    if (!Trimmed(current).empty())
        statements.push_back(Trimmed(current));
    return statements;
}
} // namespace

// ---- Compiler ----

IMPLEMENT_DYNCREATE(CWbNoteAction, CActionBase)

int CWbNoteAction::Execute(CErrorBase* errors)
{
    // A null list or one of another type fails the cast; the note is then left out and the action
    // still succeeds.
    if (auto* list = dynamic_cast<CTestErrors*>(errors))
    {
        list->m_lines.push_back("Note: the script was here");
        ++list->m_warnings;
    }
    return 1;
}

IMPLEMENT_DYNCREATE(CWbCompiler, CCompilerBase)

CWbCompiler::~CWbCompiler()
{
    // Covers a chain no runner took: SetMathRun clears m_pFirst when it hands the actions over.
    CActionBase::Delete(m_pFirst);
}

void CWbCompiler::Report(const std::string& line, bool error)
{
    auto* errors = dynamic_cast<CTestErrors*>(m_pErrors);
    if (!errors)
        return;
    errors->m_lines.push_back(line);
    // The conditional yields the counter itself, not a copy, so the increment lands in the list.
    ++(error ? errors->m_errors : errors->m_warnings);
}

// Rebuilds the chain from the text, one action for each statement that compiles. A bad statement
// is reported and skipped, so one pass gathers the errors of the whole text. The answer is 1 only
// with an error list present that counts no errors; warnings don't fail the compile, and after a
// failure the good actions stay in the chain.
int CWbCompiler::Translate()
{
    ++m_nTranslations;
    CActionBase::Delete(m_pFirst);
    // Must be cleared before the early return below, or the destructor would delete the same
    // actions again.
    m_pFirst = nullptr;
    if (m_pErrors)
        m_pErrors->ClearAllErrors();
    if (!m_pText || !CMathSet::m_pArgs)
        return 0;
    CActionBase* last = nullptr;
    int number = 0;
    for (const std::string& statement : Statements(*m_pText))
    {
        // Counts from 1 and includes statements that yield no action, so the number in a message
        // matches the gutter number in the source view.
        ++number;
        CActionBase* action = nullptr;
        if (statement == "fail")
            action = new CTestStep("fail", 0);
        else if (statement == "note")
            action = new CWbNoteAction;
        else if (statement == "close")
            action = new CTestCallAction(PostCloseOfActiveChild);
        if (action)
        {
            Append(action, last);
            continue;
        }
        if (statement == "warn")
        {
            Report("Warning in statement " + std::to_string(number) + ": warn", false);
            continue;
        }
        // Splits at the first equals sign: "y = x" gives target "y" and source "x". Without one,
        // the whole statement becomes the target and the source stays empty, which ends in the
        // error below.
        const auto equals = statement.find('=');
        const std::string target = Trimmed(statement.substr(0, equals));
        const std::string source =
            equals == std::string::npos ? std::string() : Trimmed(statement.substr(equals + 1));
        CArgBase* targetArg = target.empty() ? nullptr : CMathSet::m_pArgs->GetArg(target.c_str());
        CArgBase* sourceArg = source.empty() ? nullptr : CMathSet::m_pArgs->GetArg(source.c_str());
        if (!targetArg || !sourceArg)
        {
            Report("Error in statement " + std::to_string(number) + ": " + statement, true);
            continue;
        }
        Append(new CAssignAction(targetArg, sourceArg, nullptr), last);
    }
    return m_pErrors && m_pErrors->GetErrCount() == 0 ? 1 : 0;
}

// The caller keeps `last` between calls, so appending needs no walk along the chain. A null `last`
// makes the action the head, so m_pFirst must be null when a new chain starts.
void CWbCompiler::Append(CActionBase* action, CActionBase*& last)
{
    if (last)
        last->SetNext(action);
    else
        m_pFirst = action;
    last = action;
}

void CWbCompiler::SetMathRun(CMathRunBase* runner)
{
    if (!runner)
        return;
    runner->SetToRun(m_pFirst, nullptr);
    // The runner has the chain now; keeping the pointer would let the next Translate or the
    // destructor delete actions still in use.
    m_pFirst = nullptr;
}

// ---- Document ----

IMPLEMENT_DYNCREATE(CWbDoc, CDocument)

BEGIN_MESSAGE_MAP(CWbDoc, CDocument)
ON_COMMAND(ID_WB_COMPILE, OnCompile)
ON_COMMAND(ID_WB_MAKE_CPP, OnMakeCPP)
END_MESSAGE_MAP()

CWbDoc::CWbDoc()
{
    m_vars.AddArg(new CTestArg("x", 5));
    m_vars.AddArg(new CTestArg("y", 0, FALSE));
    m_vars.AddArg(new CTestArg("z", 0, FALSE));
    // The context receives the addresses of this document's own members, so it must not be used
    // after they are gone.
    CMathSet::Set(&m_vars, RUNTIME_CLASS(CTestArg), &m_strSource, nullptr, &m_errors);
    SetCompiler(&m_compiler);
}

// Clears explicitly because members are destroyed before the base class destructors run; by then
// m_vars and m_compiler would no longer exist.
CWbDoc::~CWbDoc()
{
    // The compiled script points at the variables.
    CEvalcoreDoc::Clear();
}

// Only the source text is stored, so a loaded script has to be compiled before it can run.
void CWbDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_strSource;
    else
        ar >> m_strSource;
}

void CWbDoc::DeleteContents()
{
    CEvalcoreDoc::Clear();
    m_strSource.Empty();
}

void CWbDoc::OnCompile()
{
    Compile();
}

void CWbDoc::OnMakeCPP()
{
    RunCPP();
}

// ---- Views ----

namespace
{
// Draws one line per 20 pixels, starting at y = 6. The third line (index 2) has its text at 46 and
// its marking band from 44 to 64. The default `marked` of -1 matches no line.
void DrawLines(CDC* dc, const CRect& client, COLORREF background, COLORREF ink,
               const std::vector<std::string>& lines, int marked = -1, bool numbered = false)
{
    dc->FillSolidRect(&client, background);
    CFont font;
    font.CreatePointFont(100, "DejaVu Sans Mono");
    CFont* old = dc->SelectObject(&font);
    // Keeps the text from painting its own background over the band and the gutter.
    dc->SetBkMode(TRANSPARENT);
    const int gutter = numbered ? 34 : 0;
    if (numbered)
        dc->FillSolidRect(0, 0, gutter - 4, client.bottom, RGB(225, 228, 235));
    int y = 6;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (static_cast<int>(i) == marked)
            dc->FillSolidRect(gutter, y - 2, client.right - gutter, 20, RGB(255, 236, 140));
        if (numbered)
        {
            dc->SetTextColor(RGB(120, 125, 140));
            dc->TextOut(6, y, CString(std::to_string(i + 1)));
        }
        dc->SetTextColor(ink);
        dc->TextOut(gutter + 8, y, CString(lines[i]));
        y += 20;
    }
    // The font must be out of the device context before it is destroyed at the end of this
    // function.
    dc->SelectObject(old);
}
} // namespace

IMPLEMENT_DYNCREATE(CWbSourceView, CView)

BEGIN_MESSAGE_MAP(CWbSourceView, CView)
ON_COMMAND(ID_WB_RUN, OnRun)
ON_COMMAND(ID_WB_DEBUG, OnDebug)
ON_COMMAND(ID_WB_STEP_OVER, OnStepOver)
ON_COMMAND(ID_WB_TRACE_INTO, OnTraceInto)
ON_COMMAND(ID_WB_STOP, OnStop)
END_MESSAGE_MAP()

void CWbSourceView::OnInitialUpdate()
{
    // Comes before the base call, which starts the first update, so the engine context is in place
    // when the view draws.
    InitialUpdate();
    CView::OnInitialUpdate();
}

void CWbSourceView::OnDebug()
{
    if (CEvalcoreDoc* doc = GetMathDoc())
        doc->Debug();
}

void CWbSourceView::OnDraw(CDC* dc)
{
    CWbDoc* document = GetDocument();
    if (!document)
        return;
    std::vector<std::string> lines;
    for (const std::string& statement : Statements(document->m_strSource))
        lines.push_back(statement + ";");
    // The statement the runner stands at (one action per statement).
    int marked = -1;
    // The action's place in the chain serves as the line index: in "y = x;\nz = y;\n" the second
    // action has index 1 and marks the second line. With no active action nothing matches and
    // `marked` stays -1.
    int index = 0;
    for (CActionBase* action = document->GetFirstAction(); action; action = action->GetNext(), ++index)
    {
        if (action == document->GetActiveAction())
            marked = index;
    }
    CRect client;
    GetClientRect(&client);
    DrawLines(dc, client, RGB(255, 255, 255), RGB(20, 30, 90), lines, marked, true);
}

IMPLEMENT_DYNCREATE(CWbValuesView, CView)

void CWbValuesView::OnInitialUpdate()
{
    ++m_nInitialUpdates;
    InitialUpdate();
    CView::OnInitialUpdate();
}

void CWbValuesView::OnDraw(CDC* dc)
{
    std::vector<std::string> lines;
    for (LONG i = 0; CMathSet::m_pArgs && i < CMathSet::m_pArgs->GetCount(); ++i)
    {
        // The cast relies on the context holding CTestArg objects, as the set filled by CWbDoc
        // does.
        auto* arg = static_cast<CTestArg*>(CMathSet::m_pArgs->GetArg(i));
        CString value;
        arg->GetValueText(value);
        lines.push_back(std::string(arg->GetName()) + " = " + (arg->IsValid() ? value.Str() : "invalid"));
    }
    CRect client;
    GetClientRect(&client);
    DrawLines(dc, client, RGB(240, 250, 240), RGB(20, 90, 40), lines);
}

IMPLEMENT_DYNCREATE(CWbErrorView, CView)

void CWbErrorView::OnInitialUpdate()
{
    InitialUpdate();
    CView::OnInitialUpdate();
}

void CWbErrorView::OnDraw(CDC* dc)
{
    std::vector<std::string> lines;
    for (int i = 0; m_pErrors && i < m_pErrors->GetMsgCount(); ++i)
    {
        CString line;
        m_pErrors->GetMsg(i, line);
        lines.push_back(line.Str());
    }
    // Also shown when the view has no error list at all.
    if (lines.empty())
        lines.push_back("No messages");
    CRect client;
    GetClientRect(&client);
    DrawLines(dc, client, RGB(255, 244, 240), RGB(170, 30, 20), lines);
}

// ---- View kinds ----

IMPLEMENT_DYNCREATE(CWbViews, CMathViews)

CRuntimeClass* CWbViews::GetRuntimeClass(int kind)
{
    switch (kind)
    {
    case kSource:
        return RUNTIME_CLASS(CWbSourceView);
    case kValues:
        return RUNTIME_CLASS(CWbValuesView);
    case kErrors:
        return RUNTIME_CLASS(CWbErrorView);
    default:
        return nullptr;
    }
}

CDocTemplate* CWbViews::CreateTemplate(int kind, CRuntimeClass* docClass, CRuntimeClass* frameClass)
{
    CRuntimeClass* viewClass = GetRuntimeClass(kind);
    if (!viewClass)
        return nullptr;
    // The kind selects the resource by offset: kErrors is 2, so its template uses 303,
    // IDR_WB_ERRORS.
    return new CMultiDocTemplate(IDR_WB_KIND0 + kind, docClass, frameClass, viewClass);
}

// ---- Frames ----

IMPLEMENT_DYNCREATE(CWbChildFrame, CMDIChildWnd)

BOOL CWbChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // With this style the framework would write the document's name into the caption, over the
    // status text set there.
    cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE);
    return CMDIChildWnd::PreCreateWindow(cs);
}

LRESULT CWbChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Setting a window's text arrives as this message. A null text is logged as an empty title.
    if (message == WM_SETTEXT)
        EventLog().push_back(std::string("title: ") + (lParam ? reinterpret_cast<const char*>(lParam) : ""));
    return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

IMPLEMENT_DYNCREATE(CWbTopFrame, CFrameWnd)

IMPLEMENT_DYNCREATE(CWbMainFrame, CMDIFrameWnd)

// ---- Application ----

CWbApp::CWbApp(const CString& packageFolder) : CWinApp("Workbench"), m_strPackageFolder(packageFolder) {}

void CWbApp::GetDLLPaths(CStringArray& paths)
{
    paths.RemoveAll();
    paths.Add(m_strPackageFolder);
}

void CWbApp::AddMathTemplate(CDocTemplate* docTemplate)
{
    // Only notes the pointer; the template itself is handed to the application in the next call.
    m_received.push_back(docTemplate);
    AddDocTemplate(docTemplate);
}

CFrameWnd* CWbApp::GetMathMainFrame()
{
    return static_cast<CFrameWnd*>(m_pMainWnd);
}

// ---- The whole ----

Workbench::Workbench(bool fileViews, int width, int height)
    : app(std::make_unique<CWbApp>(SystemPath(korvo::test::NewTestFolder())))
{
    AfxSetResourceHandle(AfxGetInstanceHandle());
    EventLog().clear();
    CMathObject::SetMessagePump(LoggingPump);
    if (fileViews)
        app->Add(&app->m_views);
    // The view kinds must be filed before this call, which makes the templates from them.
    initAnswer = app->InitMathInstance(RUNTIME_CLASS(CWbDoc), RUNTIME_CLASS(CWbChildFrame));
    frame = new CWbMainFrame;
    if (!frame->LoadFrame(IDR_WB_FRAME))
    {
        // A frame that fails to load destroys itself, so the pointer is dropped, not deleted.
        // Callers then find `frame` null.
        frame = nullptr;
        return;
    }
    app->m_pMainWnd = frame;
    frame->SetWindowPos(nullptr, 20, 20, width, height, SWP_NOZORDER);
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    Settle();
}

Workbench::~Workbench()
{
    if (frame && ::IsWindow(frame->m_hWnd))
    {
        // Documents close while the main frame still exists; DestroyWindow then also frees the
        // frame object, so there is no delete.
        app->CloseAllDocuments(TRUE);
        frame->DestroyWindow();
    }
    AfxPumpWaitingMessages();
    // The loop's quit for the main window is not for the next test.
    MSG msg;
    while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {}
    app->ExitMathInstance();
    app.reset();
    // The pump is set for the whole engine, not per workbench, so it must be taken out here; it
    // goes last so that teardown can still yield.
    CMathObject::SetMessagePump(nullptr);
}

CWbDoc* Workbench::NewScript(const char* text)
{
    CDocTemplate* source = app->GetMathViewTemplate(kSource);
    auto* document = source ? static_cast<CWbDoc*>(source->OpenDocumentFile(nullptr)) : nullptr;
    if (document)
    {
        // Set after opening, since creating a new document empties its contents. The text is not
        // compiled here, and without a source template the result is null.
        document->m_strSource = text;
        document->UpdateAllViews(nullptr);
    }
    Settle();
    return document;
}

void Workbench::Settle()
{
    AfxPumpWaitingMessages();
    if (frame && ::IsWindow(frame->m_hWnd))
    {
        // Stands in for the idle work of a running message loop. The messages are pumped once more
        // afterwards because update handlers may post new ones.
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    AfxPumpWaitingMessages();
}

CFrameWnd* FrameOf(CWbDoc* document, int kind)
{
    CView* view = document ? document->GetMathView(kind) : nullptr;
    return view ? view->GetParentFrame() : nullptr;
}

std::string TitleOf(CWnd* frame)
{
    CString title;
    if (frame)
        frame->GetWindowText(title);
    return title.Str();
}
} // namespace workbench_test
