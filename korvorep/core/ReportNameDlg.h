// CReportNameDlg: asks for another name for a pasted report whose name the document has
// already (template 628, edit 250). It ends only with OK, taking at most 63 characters.
// AskFreeReportName repeats it until the name is free in the document.
#pragma once

#include "platform/ui/Dialog.h"

class CKorvolibDoc;

class CReportNameDlg : public CDialog
{
public:
    CReportNameDlg(CWnd* parent, const char* proposed);

    BOOL OnInitDialog() override;
    // OK takes the name and ends the dialog; every other command, Cancel too, leaves it open.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    static constexpr int kMaxName = 63;

    CString m_strName;
};

// True when a report of the document has exactly this name (case counts).
bool IsReportNameTaken(const CKorvolibDoc& document, const CString& name);
// While the name is taken, the dialog asks for another one starting from the current name.
void AskFreeReportName(CWnd* parent, const CKorvolibDoc& document, CString& name);
