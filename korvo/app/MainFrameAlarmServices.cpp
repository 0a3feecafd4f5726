// The main window's services of the alarm window.
#include "korvo/app/detail/MainFrameAlarmServices.h"

#include "korvo/archive/ArchiveDayFileRecorder.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/screens/PMakerInfoDlg.h"

namespace
{
// Answers the alarm window's requests out of the open project, the main frame and the day file
// recorder. Project() looks the document up anew on each call and gives null when there is no
// application object or its document is of another type, so its callers check the result and then
// answer with an empty list or FALSE.
const CKorvolibDoc* Project()
{
    CKorvolibApp* app = CKorvolibApp::GetApp();
    return app ? dynamic_cast<const CKorvolibDoc*>(app->GetProjectDocument()) : nullptr;
}
} // namespace

void CMainFrameAlarmServices::GetAlarmTexts(CStringArray& texts) const
{
    texts.RemoveAll();
    if (const CKorvolibDoc* project = Project())
        texts.Copy(project->Content().m_alarmTexts);
}

void CMainFrameAlarmServices::GetEventGroupNames(CStringArray& names) const
{
    // Copy replaces what the caller's list held, so the size test sees only the link's names; when
    // there are none, the base class fills the list.
    names.Copy(CSeam<ProjectFrameLink>::Get()->GetEventGroupNames());
    if (names.GetSize() == 0)
        AlarmServices::GetEventGroupNames(names);
}

void CMainFrameAlarmServices::SaveSettingsFile()
{
    m_frame.SaveCofFile(FALSE);
}

BOOL CMainFrameAlarmServices::HasEventDefinitions() const
{
    const CKorvolibDoc* project = Project();
    return project && project->Content().m_events.GetSize() > 0 ? TRUE : FALSE;
}

void CMainFrameAlarmServices::RecordEventComment(const CErrorMessage& definition, LONGLONG raiseTime,
                                                 WORD cycleSequence, const char* comment)
{
    // Only an archive recorder takes the comment; with another type or none, the call does
    // nothing. A null or empty comment is still passed on, flagged FALSE.
    if (auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get()))
        recorder->GetDayFile().RecordEventComment(definition, comment, comment && *comment ? TRUE : FALSE,
                                                  raiseTime, cycleSequence);
}

void CMainFrameAlarmServices::ShowVariableInfo(CWnd* parent, CPMaker* variable)
{
    if (!variable)
        return;
    CPMakerInfoDlg information(parent ? parent : &m_frame, variable);
    information.DoModal();
}

void CMainFrameAlarmServices::ShowFoundObject(int pageIndex, int objectIndex)
{
    m_frame.ShowFoundObject(pageIndex, objectIndex);
}

void CMainFrameAlarmServices::ShowScriptPlace(int position)
{
    m_frame.ShowScriptPlace(position);
}
