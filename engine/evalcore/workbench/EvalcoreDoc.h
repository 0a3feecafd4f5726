// CEvalcoreDoc: the script-engine half of a workbench document: the engine context of one
// script (source text, argument set, class of temporaries, operator set, error list,
// compiler) and the runner of its compiled form. The workbench derives its document from
// the platform's CDocument and from this class; the operations compile, run, debug, step
// and write the script as C++ source, and show what they do as status texts in the title of
// the frame of the document's first view. A compile, run, debug or step that fails or leaves
// messages in the error list shows the error view.
#pragma once

#include "engine/evalcore/MathRunBase.h"
#include "engine/evalcore/MathSet.h"
#include "platform/base/String.h"

#include <memory>

class CDocument;
class CEvalcoreView;
class CFrameWnd;
class CView;

class CEvalcoreDoc : public CMathSet, public CMathRunBase
{
public:
    CEvalcoreDoc();
    // Copy the engine context; the runner part starts empty.
    CEvalcoreDoc(const CEvalcoreDoc& other);
    CEvalcoreDoc& operator=(const CEvalcoreDoc& other);
    ~CEvalcoreDoc() override;

    // ---- The script ----
    // Compiles the source text; a new document with changes is saved first (the user is
    // asked, and anything but yes stops). The compiled script goes to the runner only when
    // the compiler reported neither errors nor warnings; otherwise the runner keeps the
    // script it had.
    virtual int Compile();
    int Run() override;
    // Writes the script as C++ source into "CPP.CPP" in the document's folder (appended);
    // fails for a document that has no file yet.
    virtual int RunCPP();
    using CMathRunBase::RunCPP;
    int Debug() override;
    // One step; the first of a stepping run only prepares it.
    int StepOverTraceInto(int stepOver) override;
    // Statements are the lines of a script: the same as StepOverTraceInto.
    int StepOverTraceIntoLine(int stepOver) override;
    int Stop() override;
    // While a debug or stepping run stands somewhere.
    BOOL IsRunning() override;
    // Clears without telling the user that a run stopped.
    void Clear() override;
    CErrorBase* GetErrors() override;

    // ---- Views ----
    // The open view of the kind, given the document's argument set and compiler; null.
    CView* GetMathView(int kind);
    // Activates the frame of the kind's view, or opens one with the kind's template.
    CFrameWnd* CreateOrActivateMathFrame(int kind);
    static CEvalcoreView* ToMathView(CView* view);
    void ActivateView(int kind);
    // Redraws the kind's view.
    void RefreshView(int kind);
    // Tells every view of the document that it changed.
    void UpdateView();
    // The text as the title of the first view's frame, drawn at once; the message queue is
    // pumped once.
    void SetStatusBarText(const char* text);
    void SetStatusBarText(UINT id);

    // ---- The document's file ----
    // The folder of the document's path (empty for a document without one), with a trailing
    // backslash when withSlash is non-zero.
    CString GetDocPath(int withSlash);
    // The file name without folder and extension.
    CString GetDocName();
    // The extension with its dot ("" for none).
    CString GetDocExtension();
    CString GetDocPathName();

    // The platform document this object is part of (by default the object itself).
    virtual CDocument* GetDocument();

private:
    // Whether the last operation left messages in the error list (or failed).
    bool EndedWithErrors(int result);
    // The status text that ends an operation, with the error view where it left messages.
    // Returns `result`.
    int Finish(int result, const char* ok, const char* withErrors);
    bool m_bClearing = false;
    // True while the document exists. The message pump runs under every status text, box and
    // debug run, and a handler it runs may close the document: an operation then ends
    // without touching it again.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
