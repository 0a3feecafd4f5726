// CReportCheckDlg: the modeless window (template 603) that lists the faults the report check
// found, one a line in list box 119 with one tab stop. It resizes its list and its button with
// itself, is never smaller than 200 by 60 pixels, and empties the document's list of faults
// when it closes (the check command is enabled again then).
#pragma once

#include "platform/ui/Dialog.h"

#include <functional>
#include <vector>

class CReportCheckDlg : public CDialog
{
public:
    // Shows the lines; closed tells the owner (the dialog deletes itself afterwards).
    CReportCheckDlg(const std::vector<CString>& lines, std::function<void()> closed);

    BOOL Create(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The tab stop: the number in the check's tab stop text, 0 when it is no number.
    static int TabStopFromText(const CString& text);

protected:
    void PostNcDestroy() override;
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* minMaxInfo);
    DECLARE_MESSAGE_MAP()

private:
    void Layout(int cx, int cy);
    std::vector<CString> m_lines;
    std::function<void()> m_closed;
};
