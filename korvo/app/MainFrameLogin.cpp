// The main window's log-in and access rights commands, and how it takes their results over.
#include "korvo/app/MainFrame.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/RunServices.h"
#include "korvo/events/AccessRightsDlg.h"
#include "korvo/events/AccessRightsModel.h"
#include "korvo/events/LoginModel.h"
#include "korvo/events/PasswordDlg.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <iterator>

namespace
{
CKorvolibDoc* OpenProject()
{
    CKorvolibApp* app = CKorvolibApp::GetApp();
    return app ? dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument()) : nullptr;
}
} // namespace

void CMainFrame::OnLogIn()
{
    // A command can arrive without its menu (a posted message): the rule is asked again.
    if (!PermitChange(m_runStarting == 0, "log-in while run mode starts"))
        return;
    // The dialog gets the present records, slots and level; a confirmed result is put into force
    // by ApplyLogin alone.
    PasswordDlg dialog(this, m_levelRecords, m_passwordSlots, m_accessLevel, &m_loginThrottle);
    if (dialog.DoModal() != IDOK)
        return;
    ApplyLogin(dialog.GetResult());
}

void CMainFrame::ApplyLogin(const CLoginResult& result)
{
    // Read before the level is overwritten, because the test below needs both the old and the new
    // one.
    const WORD previous = m_accessLevel;
    // A level above kLevelAfterStart is stored as kLevelAfterStart.
    m_accessLevel = std::min<WORD>(result.GetLevel(), kLevelAfterStart);
    ApplyMainWindowRights();

    for (int slot = 0; slot < kPasswordSlotCount; ++slot)
    {
        // Slots that the dialog did not change keep their contents.
        if (result.IsSlotChanged(slot))
            m_passwordSlots[slot] = result.GetSlot(slot);
    }

    if (CKorvolibDoc* project = OpenProject())
    {
        // Outside run mode, a drop from level 2 or higher to 1 or 0 rebuilds the variable indexes
        // and then checks the configuration. Going from 3 to 1 does so; 3 to 2 and 1 to 0 do not.
        if (!m_runFlag && m_accessLevel <= 1 && previous >= 2)
        {
            ProjectFrameLink& frame = *CSeam<ProjectFrameLink>::Get();
            frame.VariableListChanged() = TRUE;
            project->UpdatePMakerIndexes();
            frame.CheckConfiguration(*project);
        }
        SaveCofFile(TRUE);
    }

    // Records the limited level, not the one the dialog returned.
    if (m_runFlag)
        RecordLogin(m_accessLevel);

    UpdateScriptEditorReadOnly();
}

CString CMainFrame::LevelPaneText() const
{
    CString name = GetLevelName(m_accessLevel);
    if (name.IsEmpty())
    {
        // A level without a name is shown by the prefix text and its number: level 3 gives the
        // prefix followed by "3".
        name.LoadString(kLevelNamePrefixId);
        name += FormatString("%d", static_cast<int>(m_accessLevel));
    }
    return name;
}

void CMainFrame::OnUpdateLevelPane(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
    cmdUI->SetText(LevelPaneText());
}

void CMainFrame::RecordLogin(WORD level)
{
    CSeam<RunServices>::Get()->RecordLogin(*this, level);
}

void CMainFrame::OnAccessRights()
{
    if (!PermitChange(m_runStarting == 0 && HasRight(kRightAccessRightsDialog), "the access rights dialog"))
        return;
    CAccessRightsDlg dialog(this, m_levelRecords, m_accessLevel, GetLevelRecord(m_accessLevel));
    if (dialog.DoModal() != IDOK)
        return;
    // Filled from the dialog only after OK; m_levelRecords stays as it was until ApplyAccessRights
    // has accepted the new records.
    AccessLevelRecord records[kLevelRecordCount];
    dialog.GetRecords(records);
    ApplyAccessRights(records);
}

BOOL CMainFrame::ApplyAccessRights(const AccessLevelRecord (&records)[kLevelRecordCount])
{
    // Negative when no new right goes beyond what the editing level holds, otherwise the number of
    // the first such right found. It has to be asked before the copy below, as it compares the new
    // records with those still in force. A refusal changes nothing.
    const int beyond =
        FindGrantBeyondEditor(m_levelRecords, records, m_accessLevel, GetLevelRecord(m_accessLevel));
    if (!PermitChange(beyond < 0,
                      FormatString("access rights that grant right %d, which the level does not hold", beyond)
                          .GetString()))
        return FALSE;
    // The copy comes first: saving and applying the rights both work from the records in force.
    std::copy(std::begin(records), std::end(records), m_levelRecords);
    SaveCofFile(TRUE);
    // The current level's own rights may have changed, the right to arrange the window too.
    ApplyMainWindowRights();
    return TRUE;
}
