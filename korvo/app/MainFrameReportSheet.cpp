// The report print sheet as the main window opens it.
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/tools/ProtokolSheet.h"
#include "korvo/util/ProjectPath.h"

#include "lang/Resource.h"

void CMainFrame::OnReportSheet(UINT id)
{
    if (!IsCommandAllowed(id))
        return;
    // The report document is found from the project's folder, as the automatic printing
    // finds it.
    CString document;
    if (CKorvolibDoc* project = CKorvolibDoc::GetCurrent())
    {
        const CString path = project->GetPathName();
        const int slash = path.ReverseFind('\\');
        const CString stored = project->Content().m_reportPath;
        if (!stored.IsEmpty())
            document = MakeAbsolutePath(slash >= 0 ? path.Left(slash) : CString(), stored);
    }
    CProtokolSheet sheet(IDS_PROTOKOL_CAPTION, g_protokolSettings, document,
                         m_dearchiveFile.IsEmpty() ? DayFileFolder() : m_dearchiveFile, m_spareOption, this);
    sheet.m_bPrint = id == kCmdReportPrint ? 1 : 0;
    sheet.DoModal();
}
