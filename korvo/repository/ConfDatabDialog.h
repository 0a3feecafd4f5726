// CConfDatabDialog: the choice of a project version in the project database. It shows the
// gateway's projects, reads a project's versions and lock state each time the project is
// expanded, shows the chosen version's texts, offers only the locks nobody holds, and on OK
// writes the choice into the gateway, which then opens the version.
#pragma once

#include "korvo/util/ResizingDialog.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/TreeCtrl.h"

class CAllProjectProp;
class CConfDatabase;
class CProjectProp;

class CConfDatabDialog : public CResizingDialog
{
public:
    CConfDatabDialog(CConfDatabase* db, CWnd* parent);

    // The item data of the last selected tree item: the project's index in the high word, the
    // version's position from 1 in the low word (0: the project itself).
    DWORD GetSelection() const { return m_selection; }

    // The text the program shows when a project's versions cannot be read.
    static constexpr const char* kVersionsUnreadable = "Chyba pri nacitani verzi projektu";

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnItemExpanding(NMHDR* header, LRESULT* result);
    void OnSelectionChanged(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CAllProjectProp* ProjectAt(DWORD data) const;
    // The version an item stands for; none for a project item and for a position its project
    // no longer lists (the placeholder of a project whose versions could not be read).
    CProjectProp* VersionAt(DWORD data) const;
    void EnableLocks(const CAllProjectProp* project, DWORD position);

    CConfDatabase* m_pDatabase;
    CTreeCtrl m_tree;
    DWORD m_selection = 0;
    CString m_programVersion;
    CString m_comment;
    CString m_created;
    CString m_modified;
};
