// The small settings dialogs of the main window's registry values.
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/EditOption.h"
#include "korvo/tools/DefaultSoundDlg.h"
#include "korvo/tools/DirSetupDlg.h"
#include "korvo/tools/MathOption.h"
#include "korvo/tools/TimeShareDlg.h"

#include <algorithm>

// Runs the settings dialogs, each in the same way: the dialog's members are filled with the
// present values, and these are overwritten only after OK, so a cancelled dialog changes nothing.
// Time slices and folders belong to the main window and go to the registry. Script options and
// sounds belong to the project and mark it modified, while the editor options change only the
// window's flags in memory. RunSettingsDialog takes each id other than kCmdTimeSlices as the
// folder dialog.
void CMainFrame::RunSettingsDialog(UINT id)
{
    if (id == kCmdTimeSlices)
    {
        CTimeShareDlg dialog(this);
        dialog.m_idleTime = m_idleTime;
        // A negative value is shown as 0: cast directly, -1 would appear as 4294967295.
        dialog.m_sleep = static_cast<UINT>(std::max<LONG>(m_sleep, 0));
        dialog.m_idleTimeRep = m_idleTimeRep;
        if (dialog.DoModal() != IDOK)
            return;
        m_idleTime = dialog.m_idleTime;
        m_sleep = static_cast<LONG>(dialog.m_sleep);
        m_idleTimeRep = dialog.m_idleTimeRep;
        SaveRegistrySettings(TRUE);
        return;
    }
    CDirSetupDlg dialog(this);
    // The order here is the dialog's folder index, and the same table serves both copy loops. It
    // must name as many folders as kFolderCount says; a larger count would leave null pointers at
    // its end.
    CString* folders[CDirSetupDlg::kFolderCount] = {&m_exeFile, &m_archiveFile, &m_dearchiveFile,
                                                    &m_dataFile};
    for (int i = 0; i < CDirSetupDlg::kFolderCount; ++i)
        dialog.m_folders[i] = *folders[i];
    if (dialog.DoModal() != IDOK)
        return;
    for (int i = 0; i < CDirSetupDlg::kFolderCount; ++i)
        *folders[i] = dialog.m_folders[i];
    // A failed write is shown; the folders serve the running program all the same.
    SaveRegistrySettings(TRUE);
    // The day archive file is tried again, in the folders just chosen.
    m_dayFileFailed = 0;
}

int CMainFrame::RunScriptOptions()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return IDCANCEL;
    // A reference to the project's own array, so the assignments after OK change the project
    // directly.
    DWORD(&options)[CProjectContent::kScriptOptionCount] = document->Content().m_scriptOptions;
    static_assert(CProjectContent::kScriptOptionCount == CMathOption::kOptionCount);
    CMathOption dialog(this);
    // Values above the LONG range are capped, since 0xFFFFFFFF would otherwise reach the dialog as
    // -1. After OK the capped value, 2147483647, is what the project keeps unless the user changed
    // it.
    for (int i = 0; i < CMathOption::kOptionCount; ++i)
        dialog.m_options[i] = static_cast<LONG>(std::min<DWORD>(options[i], 0x7FFFFFFF));
    const int answer = static_cast<int>(dialog.DoModal());
    if (answer != IDOK)
        return answer;
    for (int i = 0; i < CMathOption::kOptionCount; ++i)
        options[i] = static_cast<DWORD>(dialog.m_options[i]);
    // OK alone marks the project modified; old and new values are not compared.
    document->SetModifiedFlag(TRUE);
    return IDOK;
}

int CMainFrame::RunEditorOptions()
{
    CEditOption dialog(this, m_pageViewOptions[kDottedMarks] != 0, m_pageViewOptions[kResizeTogether] != 0,
                       m_pageViewOptions[kScaleSizes] != 0, m_pageViewOptions[kThickMarks] != 0);
    const int answer = static_cast<int>(dialog.DoModal());
    if (answer != IDOK)
        return answer;
    // The flags are stored as 0 or 1 and nothing is saved here; IDOK tells the caller that they
    // were taken over.
    m_pageViewOptions[kDottedMarks] = dialog.m_bDottedMarks ? 1 : 0;
    m_pageViewOptions[kResizeTogether] = dialog.m_bResizeTogether ? 1 : 0;
    m_pageViewOptions[kScaleSizes] = dialog.m_bScaleSizes ? 1 : 0;
    m_pageViewOptions[kThickMarks] = dialog.m_bThickMarks ? 1 : 0;
    return IDOK;
}

int CMainFrame::RunDefaultSounds()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return IDCANCEL;
    CStringArray& sounds = document->Content().m_alarmTexts;
    CDefaultSoundDlg dialog(sounds, this);
    const int answer = static_cast<int>(dialog.DoModal());
    if (answer != IDOK)
        return answer;
    // The project's list is replaced as a whole, so no text of the old list remains behind a
    // shorter new one.
    sounds.RemoveAll();
    sounds.Copy(dialog.m_sounds);
    document->SetModifiedFlag(TRUE);
    return IDOK;
}
