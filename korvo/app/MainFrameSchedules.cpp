// The main window's side of the scheduling dialog: made on the first command and afterwards
// only shown, told of rebuilt variable indexes around the stations sheet, and destroyed with
// the project.
#include "korvo/app/MainFrame.h"

#include "korvo/events/PMakerCalendarDlg.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/project/KorvolibDoc.h"

namespace
{
// What the dialog asks of the project: the schedule file and the project's folder.
class ProjectScheduleOwner final : public CPMakerCalendarDlg::Owner
{
public:
    BOOL SaveScheduleFile() override
    {
        CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
        return document ? document->SaveScheduleFile() : FALSE;
    }
    CString GetProjectFolder() override
    {
        CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
        return document ? document->m_folder : CString();
    }
};

ProjectScheduleOwner g_scheduleOwner;
} // namespace

void CMainFrame::OnPMakerCalendar()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    // In run mode the indexes stay as the run took them.
    if (document && !IsRunning())
        document->UpdatePMakerIndexes();
    CPSortObArray* byName = document ? document->GetPMakerIndexByName() : nullptr;
    CPSortObArray* byComment = document ? document->GetPMakerIndexByComment() : nullptr;
    if (m_pScheduleDialog)
        m_pScheduleDialog->SetVariableArrays(byName, byComment);
    else
        m_pScheduleDialog = new CPMakerCalendarDlg(byName, byComment, this, &g_scheduleOwner);
    m_pScheduleDialog->ShowDialog();
}

void CMainFrame::RefreshCalendarVariables()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!m_pScheduleDialog)
    {
        // Entries a run left bound would point at the variables about to go.
        RebindPMCalendarEntries(GetPMCalendars().Names(),
                                document ? document->GetPMakerIndexByName() : nullptr);
        return;
    }
    m_pScheduleDialog->SetVariableArrays(document ? document->GetPMakerIndexByName() : nullptr,
                                         document ? document->GetPMakerIndexByComment() : nullptr);
}

void CMainFrame::KeepCalendarVariable(BOOL keep)
{
    if (m_pScheduleDialog)
        m_pScheduleDialog->KeepSelectedVariable(keep);
}

void CMainFrame::CloseToolWindows(BOOL alsoSchedules)
{
    CloseInputOverview();
    CloseScheduleDialog(alsoSchedules);
}

void CMainFrame::CloseScheduleDialog(BOOL emptySchedules)
{
    delete m_pScheduleDialog;
    m_pScheduleDialog = nullptr;
    if (emptySchedules)
        GetPMCalendars().DeleteAll();
}
