// CEvalcoreDoc: compiling, running, stepping and writing one script of a workbench
// document, with the status texts and views that show it.
#include "engine/evalcore/workbench/EvalcoreDoc.h"

#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/MathViews.h"
#include "engine/evalcore/workbench/EvalcoreApp.h"
#include "engine/evalcore/workbench/EvalcoreView.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"

namespace
{
// The folder part of a path in the system's form, with the trailing backslash.
CString FolderOf(const CString& path)
{
    const std::string& text = path.Str();
    const std::size_t slash = text.find_last_of('\\');
    // The + 1 keeps the backslash: "C:\a\b.txt" gives "C:\a\". A bare file name gives an empty
    // folder.
    return slash == std::string::npos ? CString() : CString(text.substr(0, slash + 1));
}

CString FileNameOf(const CString& path)
{
    const std::string& text = path.Str();
    const std::size_t slash = text.find_last_of('\\');
    return CString(slash == std::string::npos ? text : text.substr(slash + 1));
}
} // namespace

CEvalcoreDoc::CEvalcoreDoc() = default;

// The new object gets its own m_pAlive from the member initialiser, so destroying either document
// leaves the other's flag true.
CEvalcoreDoc::CEvalcoreDoc(const CEvalcoreDoc& other) : CMathSet(other), CMathRunBase() {}

// Assigns the engine context alone. A memberwise assignment would also share m_pAlive, and the
// death of one document would then end the other's operations.
CEvalcoreDoc& CEvalcoreDoc::operator=(const CEvalcoreDoc& other)
{
    CMathSet::operator=(other);
    return *this;
}

// Operations still on the stack hold their own reference to the flag, so they can read false from
// it after this object is gone.
CEvalcoreDoc::~CEvalcoreDoc()
{
    *m_pAlive = false;
}

// ---- The script ----

int CEvalcoreDoc::Compile()
{
    // A local reference, because the member itself vanishes with the document. The checks after
    // the box, the save and the status text read this copy.
    const std::shared_ptr<bool> alive = m_pAlive;
    CDocument* document = GetDocument();
    // Only a changed document without a path is asked about; a changed one that has a path goes on
    // without being saved.
    if (document && document->IsModified() && document->GetPathName().IsEmpty())
    {
        const int answer = AfxMessageBox("The document must be saved before compilation.\nSave it now?",
                                         MB_YESNOCANCEL | MB_ICONQUESTION);
        // The flag is tested first, and both cases leave without using a member.
        if (!*alive || answer != IDYES)
            return 0;
        const BOOL saved = document->DoFileSave();
        if (!*alive)
            return 0;
        if (!saved)
        {
            AfxMessageBox("Unable to save the document!", MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
    }
    SetStatusBarText("Compiling...");
    if (!*alive)
        return 0;
    UpdateView();
    // The error list is read after Translate has run. A missing compiler or a missing list counts
    // as failure, and so does a single warning.
    if (m_pCompiler && m_pCompiler->Translate(this) && m_pErrors && m_pErrors->GetErrCount() == 0 &&
        m_pErrors->GetWarCount() == 0)
    {
        m_pCompiler->SetMathRun(this);
        SetStatusBarText("Compilation OK");
        return 1;
    }
    ActivateView(CMathViews::kErrorView);
    SetStatusBarText("Compiled with errors !!!");
    return 0;
}

int CEvalcoreDoc::Finish(int result, const char* ok, const char* withErrors)
{
    // The result passes through unchanged: a run that returns 1 but leaves a warning shows the
    // error view and still returns 1.
    if (EndedWithErrors(result))
    {
        ActivateView(CMathViews::kErrorView);
        SetStatusBarText(withErrors);
    }
    else
    {
        SetStatusBarText(ok);
    }
    return result;
}

int CEvalcoreDoc::Run()
{
    const std::shared_ptr<bool> alive = m_pAlive;
    SetStatusBarText("Running...");
    if (!*alive)
        return 0;
    const int result = CMathRunBase::Run();
    // The result is a local and can still be returned; Finish would read members of a destroyed
    // document.
    if (!*alive)
        return result;
    return Finish(result, "Running OK", "Running with errors !!!");
}

int CEvalcoreDoc::RunCPP()
{
    const std::shared_ptr<bool> alive = m_pAlive;
    // A document that has no folder yet has no place for its C++ file.
    const CString folder = GetDocPath(1);
    if (folder.IsEmpty())
    {
        SetStatusBarText("Making CPP with errors !!!");
        return 0;
    }
    SetStatusBarText("Making CPP...");
    if (!*alive)
        return 0;
    // The folder ends in a backslash, so plain joining gives a path such as "C:\a\CPP.CPP".
    const int result = CMathRunBase::RunCPP(folder + "CPP.CPP");
    SetStatusBarText(result ? "CPP OK" : "Making CPP with errors !!!");
    return result;
}

int CEvalcoreDoc::Debug()
{
    const std::shared_ptr<bool> alive = m_pAlive;
    SetStatusBarText("Debugging...");
    if (!*alive)
        return 0;
    // The debugger pumps messages between the steps; it ends by itself when the document
    // goes meanwhile.
    const int result = CMathRunBase::Debug();
    if (!*alive)
        return result;
    return Finish(result, "Debugging OK", "Debugging with errors !!!");
}

int CEvalcoreDoc::StepOverTraceInto(int stepOver)
{
    const std::shared_ptr<bool> alive = m_pAlive;
    // Without an active action this call only prepares the run. It skips Finish, so the error view
    // is not opened here.
    if (!GetActiveAction())
    {
        const int result = CMathRunBase::StepOverTraceInto(stepOver);
        if (*alive)
            SetStatusBarText("Prepared to step over/trace into");
        return result;
    }
    SetStatusBarText(stepOver ? "Step over..." : "Trace into...");
    if (!*alive)
        return 0;
    const int result = CMathRunBase::StepOverTraceInto(stepOver);
    if (!*alive)
        return result;
    return Finish(result, stepOver ? "Step over OK" : "Trace into OK", "Step over with errors !!!");
}

int CEvalcoreDoc::StepOverTraceIntoLine(int stepOver)
{
    return StepOverTraceInto(stepOver);
}

int CEvalcoreDoc::Stop()
{
    const int result = CMathRunBase::Stop();
    // A Stop that happens during Clear must not write a status text.
    if (!m_bClearing)
        SetStatusBarText("Stopped !!!");
    return result;
}

BOOL CEvalcoreDoc::IsRunning()
{
    return CMathRunBase::IsRunning() || GetActiveAction() != nullptr;
}

void CEvalcoreDoc::Clear()
{
    // The old value is put back rather than false, so that a nested Clear does not end the outer
    // one's silence.
    const bool clearing = m_bClearing;
    m_bClearing = true;
    CMathRunBase::Clear();
    m_bClearing = clearing;
}

CErrorBase* CEvalcoreDoc::GetErrors()
{
    return m_pErrors;
}

bool CEvalcoreDoc::EndedWithErrors(int result)
{
    // Zero is a failure whatever the list says; otherwise warnings count as much as errors.
    if (!result)
        return true;
    return m_pErrors && (m_pErrors->GetErrCount() > 0 || m_pErrors->GetWarCount() > 0);
}

// ---- Views ----

CView* CEvalcoreDoc::GetMathView(int kind)
{
    CEvalcoreApp* app = CEvalcoreApp::GetEvalcoreApp();
    CDocument* document = GetDocument();
    CRuntimeClass* viewClass = app ? app->GetMathViewRuntime(kind) : nullptr;
    if (!viewClass || !document)
        return nullptr;
    for (CView* view : document->Views())
    {
        if (!view->IsKindOf(viewClass))
            continue;
        // The lookup also refreshes the view it finds, so each caller gets it with the document's
        // present argument set and compiler. A view of the right class that is not a CEvalcoreView
        // is returned untouched.
        if (CEvalcoreView* mathView = ToMathView(view))
        {
            mathView->SetArgs(CMathSet::m_pArgs);
            mathView->SetCompiler(m_pCompiler);
        }
        return view;
    }
    return nullptr;
}

CFrameWnd* CEvalcoreDoc::CreateOrActivateMathFrame(int kind)
{
    // An open view is reused, so repeated calls do not pile up frames of one kind. If that view
    // has no frame the answer is null and none is made.
    if (CView* view = GetMathView(kind))
    {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame)
            frame->ActivateFrame();
        return frame;
    }
    CEvalcoreApp* app = CEvalcoreApp::GetEvalcoreApp();
    CDocTemplate* docTemplate = app ? app->GetMathViewTemplate(kind) : nullptr;
    CDocument* document = GetDocument();
    if (!docTemplate || !document)
        return nullptr;
    CFrameWnd* frame = docTemplate->CreateNewFrame(document, nullptr);
    // The new frame's views get their initial update from this call; creating the frame alone does
    // not send it.
    if (frame)
        docTemplate->InitialUpdateFrame(frame, document);
    return frame;
}

CEvalcoreView* CEvalcoreDoc::ToMathView(CView* view)
{
    return dynamic_cast<CEvalcoreView*>(view);
}

void CEvalcoreDoc::ActivateView(int kind)
{
    CreateOrActivateMathFrame(kind);
}

void CEvalcoreDoc::RefreshView(int kind)
{
    // A kind that is not open stays closed, unlike with ActivateView.
    if (CView* view = GetMathView(kind))
    {
        view->Invalidate();
        // Paints now instead of waiting for the message queue to reach the paint message.
        view->UpdateWindow();
    }
}

void CEvalcoreDoc::UpdateView()
{
    // Null names no sender, so no view is left out of the update.
    if (CDocument* document = GetDocument())
        document->UpdateAllViews(nullptr);
}

void CEvalcoreDoc::SetStatusBarText(const char* text)
{
    CDocument* document = GetDocument();
    // front() on an empty list would be undefined, so this test must precede it.
    if (!document || document->Views().empty())
        return;
    CFrameWnd* frame = document->Views().front()->GetParentFrame();
    if (!frame)
        return;
    frame->SetWindowText(text ? text : "");
    frame->RedrawWindow();
    // Must stay last: a handler run here may destroy the document. Callers that go on to use
    // members have to check their copy of m_pAlive first.
    CMathObject::YYield();
}

void CEvalcoreDoc::SetStatusBarText(UINT id)
{
    CString text;
    text.LoadString(id);
    SetStatusBarText(text);
}

// ---- The document's file ----

CString CEvalcoreDoc::GetDocPath(int withSlash)
{
    CString folder = FolderOf(GetDocPathName());
    // Drops the final backslash, "C:\a\" becoming "C:\a"; a folder that is only a backslash keeps
    // it.
    if (!withSlash && folder.GetLength() > 1)
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

CString CEvalcoreDoc::GetDocName()
{
    const CString name = FileNameOf(GetDocPathName());
    const int dot = name.ReverseFind('.');
    // Only the file name is searched, so dots in folder names do not matter. The last dot counts:
    // "plot.v2.txt" gives "plot.v2" here and ".txt" in GetDocExtension.
    return dot < 0 ? name : name.Left(dot);
}

CString CEvalcoreDoc::GetDocExtension()
{
    const CString name = FileNameOf(GetDocPathName());
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot);
}

CString CEvalcoreDoc::GetDocPathName()
{
    CDocument* document = GetDocument();
    return document ? document->GetPathName() : CString();
}

CDocument* CEvalcoreDoc::GetDocument()
{
    // Casts across to the platform base of the complete object. It gives null if there is none,
    // and also while this class's constructor or destructor runs, when the derived part does not
    // exist.
    return dynamic_cast<CDocument*>(static_cast<CMathSet*>(this));
}
