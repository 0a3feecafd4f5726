// The main window's report list (command 57648): the dialog, then its result applied to the
// document and the report windows.
#include "korvorep/shell/MainFrame.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportViewLink.h"
#include "korvorep/shell/ReportListDlg.h"

#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace
{
ReportViewLink* ViewOfWindow(CMDIChildWnd* child)
{
    return child ? dynamic_cast<ReportViewLink*>(child->GetActiveView()) : nullptr;
}
} // namespace

// OK and Close both keep the edits, and only OK opens the chosen reports; any other result drops
// the working copy.
void CMainFrame::OnReportList()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document)
        return;
    CReportListDlg dialog(this, *document);
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK || result == IDCLOSE)
        ApplyReportList(dialog, result == IDOK);
    else
        dialog.DiscardWorkingCopy();
}

void CMainFrame::ApplyReportList(CReportListDlg& dialog, BOOL open)
{
    CKorvolibDoc& document = dialog.m_document;
    if (dialog.m_bWorkingCopy)
    {
        // The edited list sits in m_secondReports. After the swap it is the document's list and
        // the old one lies in its place, so the discard that follows drops the old reports instead
        // of the edits.
        std::swap(document.m_reports, document.m_secondReports);
        dialog.DiscardWorkingCopy();
        if (dialog.m_bDeleted || dialog.m_bPasted)
        {
            document.RebuildFontsAndBitmaps(TRUE, TRUE, dialog.m_bPasted, TRUE);
            if (dialog.m_bPasted)
                document.ApplyPrinterPageSizes();
        }
    }
    if (dialog.m_bListChanged)
        document.m_nStructureChanged = 1;
    // Deleting report 1 of 0, 1 and 2 turns report 2 into 1, so a window still holding 2 would
    // name a report past the end.
    if (dialog.m_bDeleted)
    {
        // The windows' report numbers no longer name the same reports.
        document.m_nLayoutModified = 1;
        CloseReportWindows();
    }
    else
    {
        if (dialog.m_bAddedOrChanged || dialog.m_bPasted)
            document.m_nLayoutModified = 1;
        // The swap may have put other report objects behind the same numbers, so each view left
        // open is matched to its report again.
        for (ReportViewLink* view : document.GetReportViews())
            view->SyncWithReport();
    }
    if (open && !dialog.m_chosen.empty())
    {
        const std::vector<WORD>& chosen = dialog.m_chosen;
        const auto isChosen = [&](int report) {
            return std::find(chosen.begin(), chosen.end(), static_cast<WORD>(report)) != chosen.end();
        };
        std::vector<WORD> toOpen;
        for (WORD report : chosen)
        {
            bool hasWindow = false;
            for (CMDIChildWnd* child : ReportWindowsTopmostFirst())
            {
                ReportViewLink* view = ViewOfWindow(child);
                hasWindow = hasWindow || (view && view->GetReportNumber() == report);
            }
            if (!hasWindow)
                toOpen.push_back(report);
        }
        // At most eight windows: windows of reports not chosen make room, in view order.
        std::vector<CMDIChildWnd*> windows = ReportWindowsTopmostFirst();
        // With 7 windows and 3 reports to open the excess is 7 + 3 - 8 = 2, so up to two windows
        // of reports not chosen are destroyed, beginning with the topmost.
        int excess = static_cast<int>(windows.size() + toOpen.size()) - ReportWindowLayout::kWindows;
        for (CMDIChildWnd* child : windows)
        {
            if (excess <= 0)
                break;
            ReportViewLink* view = ViewOfWindow(child);
            if (view && !isChosen(view->GetReportNumber()))
            {
                child->DestroyWindow();
                --excess;
            }
        }
        // The last first, so that the first chosen report's window ends on top.
        for (auto it = toOpen.rbegin(); it != toOpen.rend(); ++it)
        {
            // The first failure ends the opening; windows already made stay.
            if (!CreateReportWindow(*it))
            {
                AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
                break;
            }
        }
        // Needed when the first chosen report already had a window: with 2 and 5 chosen and 2
        // open, only 5 is created and lands on top, and this brings 2 forward. The list is fetched
        // anew because windows may have come and gone since.
        for (CMDIChildWnd* child : ReportWindowsTopmostFirst())
        {
            ReportViewLink* view = ViewOfWindow(child);
            if (view && view->GetReportNumber() == chosen.front())
            {
                if (child->IsIconic())
                    MDIRestore(child);
                MDIActivate(child);
                break;
            }
        }
    }
    document.UpdateAllViews(nullptr);
}
