// CEvalcoreApp: the script-engine half of a script workbench's application: it loads the
// script packages and makes the document templates of the workbench's five view kinds from
// the first CMathViews object that a package (or the workbench itself) filed. The workbench
// derives its application from its platform application class and from this one, and takes
// the templates made.
#pragma once

#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/MathViews.h"

class CDocTemplate;
class CFrameWnd;

class CEvalcoreApp : public CMathDLLs
{
public:
    // The working directory is the current directory at construction.
    CEvalcoreApp();

    using CMathDLLs::InitMathInstance;
    // Loads the packages (CMathDLLs::InitMathInstance), then makes a template for every view
    // kind the first filed CMathViews offers, on documents of `docClass` in frames of
    // `frameClass`, and hands each to AddMathTemplate. Without CMathViews it shows "NoViews"
    // and makes none. The loader's answer.
    virtual int InitMathInstance(CRuntimeClass* docClass, CRuntimeClass* frameClass);

    // The view class and the template of a kind (0 to 4); null until made, or for a kind
    // that is not offered.
    CRuntimeClass* GetMathViewRuntime(int kind) const;
    CDocTemplate* GetMathViewTemplate(int kind) const;
    // The current directory, read anew.
    CString GetWorkingDir();
    const CString& GetStartDir() const { return m_strWorkingDir; }

    // ---- What the workbench supplies ----
    // Takes a template made by InitMathInstance (the platform application owns it from then
    // on: CWinApp::AddDocTemplate).
    virtual void AddMathTemplate(CDocTemplate* docTemplate) = 0;
    // The frame whose client area the views align in.
    virtual CFrameWnd* GetMathMainFrame() = 0;

    // The running application as a workbench application, or null.
    static CEvalcoreApp* GetEvalcoreApp();

protected:
    CString m_strWorkingDir;
    CRuntimeClass* m_pViewClasses[CMathViews::kViewKinds] = {};
    CDocTemplate* m_pTemplates[CMathViews::kViewKinds] = {};
};
