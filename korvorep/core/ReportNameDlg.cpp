// The report name dialog and the renaming of a pasted report until its name is free.
#include "korvorep/core/ReportNameDlg.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/StandardIds.h"

// Gets a free name for a pasted report by showing a modal dialog again and again.
// AskFreeReportName checks the name against the document's reports, opens the dialog with it and
// takes over the answer, which is checked in turn. The dialog changes its name only on OK, after
// cutting it to the byte limit, so the check sees the shortened name.
CReportNameDlg::CReportNameDlg(CWnd* parent, const char* proposed)
    : CDialog(IDD_REP_REPORT_NAME, parent), m_strName(proposed ? proposed : "")
{}

BOOL CReportNameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_REP_REPORT_NAME, m_strName);
    return TRUE;
}

BOOL CReportNameDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == IDOK)
    {
        CString text;
        GetDlgItemText(IDC_REP_REPORT_NAME, text);
        // At most 63 bytes, never half a character.
        std::string name = text.Str();
        if (name.size() > kMaxName)
        {
            std::size_t cut = kMaxName;
            // name[cut] is the first byte to be dropped; if it continues a UTF-8 character, the
            // cut moves back to that character's start. A two-byte character at bytes 62 and 63
            // gives a cut of 62.
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                --cut;
            name.resize(cut);
        }
        m_strName = name.c_str();
        EndDialog(IDOK);
        return TRUE;
    }
    // Only OK leaves: the pasted report needs a free name.
    if (id == IDCANCEL)
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

bool IsReportNameTaken(const CKorvolibDoc& document, const CString& name)
{
    for (int i = 0; i < document.GetReportCount(); ++i)
    {
        const COneReport* report = document.GetReport(i);
        if (report && report->m_strName == name)
            return true;
    }
    return false;
}

void AskFreeReportName(CWnd* parent, const CKorvolibDoc& document, CString& name)
{
    while (IsReportNameTaken(document, name))
    {
        CReportNameDlg dialog(parent, name);
        if (dialog.DoModal() == IDOK)
            name = dialog.m_strName;
    }
}
