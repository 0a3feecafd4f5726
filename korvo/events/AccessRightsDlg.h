// CAccessRightsDlg: the access rights dialog (template 639), the view of a CAccessRightsModel.
// List 313 chooses the level, list 314 shows its rights (a selected line is granted) and edit
// 315 its name. The lists are taken over by the model whenever the selection of either list
// changes or is cancelled, when the name field loses the focus (its text first becomes the
// shown level's name) and when OK or Cancel closes the dialog. On OK the main window takes
// the records (GetRecords) and saves the settings file.
#pragma once

#include "korvo/events/AccessRightsModel.h"

#include "platform/ui/Dialog.h"

#include <memory>

class CAccessRightsDlg : public CDialog
{
public:
    // editorLevel and editorRecord: the level that edits and its record as it is now (none
    // for levels 0 and 1).
    CAccessRightsDlg(CWnd* parent, const AccessLevelRecord (&records)[CMainFrameState::kLevelRecordCount],
                     WORD editorLevel, const AccessLevelRecord* editorRecord);

    const CAccessRightsModel& GetModel() const { return m_model; }
    void GetRecords(AccessLevelRecord (&records)[CMainFrameState::kLevelRecordCount]) const
    {
        m_model.GetRecords(records);
    }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void TakeOver();
    // The lines of 314 that differ from the shown record's rights are set to them (from the
    // last to the first).
    void ShowRights();
    void StoreName();

    CAccessRightsModel m_model;
};
