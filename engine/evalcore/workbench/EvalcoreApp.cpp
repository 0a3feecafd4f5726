// CEvalcoreApp: package loading and the templates of the workbench's views.
#include "engine/evalcore/workbench/EvalcoreApp.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

namespace
{
// Loads the packages, then asks the first filed CMathViews for a view class and a template per
// kind and keeps both in arrays indexed by kind. The getters answer from these arrays after this
// bounds check, so an index outside them gives null.
bool IsKind(int kind)
{
    return kind >= 0 && kind < CMathViews::kViewKinds;
}
} // namespace

CEvalcoreApp::CEvalcoreApp() : m_strWorkingDir(CMathDLLs::GetCurrentDir(0)) {}

int CEvalcoreApp::InitMathInstance(CRuntimeClass* docClass, CRuntimeClass* frameClass)
{
    const int loaded = CMathDLLs::InitMathInstance();
    if (m_aMathViews.GetSize() == 0)
    {
        // Both arrays stay as they were, and the caller still gets the loader's answer.
        AfxMessageBox("NoViews", MB_OK | MB_ICONEXCLAMATION);
        return loaded;
    }
    auto* views = static_cast<CMathViews*>(m_aMathViews.GetAt(0));
    for (int kind = 0; kind < CMathViews::kViewKinds; ++kind)
    {
        m_pViewClasses[kind] = views->GetRuntimeClass(kind);
        m_pTemplates[kind] = views->CreateTemplate(kind, docClass, frameClass);
        if (m_pTemplates[kind])
            AddMathTemplate(m_pTemplates[kind]);
    }
    return loaded;
}

CRuntimeClass* CEvalcoreApp::GetMathViewRuntime(int kind) const
{
    return IsKind(kind) ? m_pViewClasses[kind] : nullptr;
}

CDocTemplate* CEvalcoreApp::GetMathViewTemplate(int kind) const
{
    return IsKind(kind) ? m_pTemplates[kind] : nullptr;
}

CString CEvalcoreApp::GetWorkingDir()
{
    return CMathDLLs::GetCurrentDir(0);
}

CEvalcoreApp* CEvalcoreApp::GetEvalcoreApp()
{
    // Casts across from the platform application to this base; null when the application does not
    // derive from both.
    return dynamic_cast<CEvalcoreApp*>(AfxGetApp());
}
