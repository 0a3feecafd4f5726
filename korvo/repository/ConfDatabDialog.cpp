#include "korvo/repository/ConfDatabDialog.h"

#include "korvo/repository/ConfDatabase.h"
#include "korvo/repository/detail/ProjectProp.h"
#include "korvo/util/FileVersions.h"

#include "lang/Resource.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <iterator>

namespace
{
// The lock check boxes with their bits of the gateway's rights, in bit order.
struct LockBox
{
    int id;
    BYTE bit;
};
constexpr LockBox kLockBoxes[] = {
    {IDC_CONFDB_LOCK_TAGS, CConfDatabase::kRightTags},
    {IDC_CONFDB_LOCK_EVENTS, CConfDatabase::kRightEvents},
    {IDC_CONFDB_LOCK_MATHS, CConfDatabase::kRightMaths},
    {IDC_CONFDB_LOCK_SCREENS, CConfDatabase::kRightScreens},
    {IDC_CONFDB_LOCK_GROUPS, CConfDatabase::kRightGroups},
};
constexpr BYTE kLockBits = 0x1F;

DWORD ItemData(DWORD project, DWORD position)
{
    return (project << 16) | (position & 0xFFFF);
}
} // namespace

BEGIN_MESSAGE_MAP(CConfDatabDialog, CResizingDialog)
ON_NOTIFY(TVN_ITEMEXPANDING, IDC_CONFDB_TREE, OnItemExpanding)
ON_NOTIFY(TVN_SELCHANGED, IDC_CONFDB_TREE, OnSelectionChanged)
END_MESSAGE_MAP()

CConfDatabDialog::CConfDatabDialog(CConfDatabase* db, CWnd* parent)
    : CResizingDialog(IDD_CONF_DATABASE, parent), m_pDatabase(db)
{
    // OK and Cancel keep to the bottom, the tree takes the new room, its label stays; the
    // fields and the lock boxes keep to the right.
    SetAnchors(1, kMoveDown, 2, kMoveDown, 3, kGrowWidth | kGrowHeight, 4, 0, kEndOfList);
}

void CConfDatabDialog::DoDataExchange(CDataExchange* dx)
{
    CResizingDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CONFDB_TREE, m_tree);
    DDX_Text(dx, IDC_CONFDB_PROGRAM_VERSION, m_programVersion);
    DDX_Text(dx, IDC_CONFDB_COMMENT, m_comment);
    DDX_Text(dx, IDC_CONFDB_CREATED, m_created);
    DDX_Text(dx, IDC_CONFDB_MODIFIED, m_modified);
}

BOOL CConfDatabDialog::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    for (const LockBox& box : kLockBoxes)
        GetDlgItem(box.id)->EnableWindow(TRUE);
    if (m_pDatabase)
    {
        for (INT_PTR i = 0; i < m_pDatabase->projects.GetSize() && i <= 0xFFFF; ++i)
        {
            const DWORD index = static_cast<DWORD>(i);
            HTREEITEM item = m_tree.InsertItem(m_pDatabase->projects[i]->projectName);
            m_tree.SetItemData(item, ItemData(index, 0));
            // A child, so that the project shows that it can be opened; its versions are read
            // when it is.
            HTREEITEM placeholder = m_tree.InsertItem("nothing", item);
            m_tree.SetItemData(placeholder, ItemData(index, 1));
        }
    }
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

CAllProjectProp* CConfDatabDialog::ProjectAt(DWORD data) const
{
    const INT_PTR index = static_cast<INT_PTR>(data >> 16);
    if (!m_pDatabase || index >= m_pDatabase->projects.GetSize())
        return nullptr;
    return m_pDatabase->projects[index];
}

CProjectProp* CConfDatabDialog::VersionAt(DWORD data) const
{
    CAllProjectProp* project = ProjectAt(data);
    const INT_PTR position = static_cast<INT_PTR>(data & 0xFFFF);
    if (!project || position == 0 || position > project->versions.GetSize())
        return nullptr;
    return project->versions[position - 1];
}

void CConfDatabDialog::OnItemExpanding(NMHDR* header, LRESULT* result)
{
    *result = 0; // the expansion itself is never refused
    const auto* view = reinterpret_cast<const NMTREEVIEW*>(header);
    HTREEITEM item = view->itemNew.hItem;
    if (!item || (view->itemNew.state & TVIS_EXPANDED) || (view->action & TVE_EXPAND) == 0)
        return;
    const DWORD data = static_cast<DWORD>(m_tree.GetItemData(item));
    CAllProjectProp* project = ProjectAt(data);
    if (!project || (data & 0xFFFF) != 0)
        return;
    // The versions and the locks as the database holds them now.
    project->FreeVersions();
    if (!m_pDatabase->LoadProjProp(project))
    {
        AfxMessageBox(kVersionsUnreadable, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    while (HTREEITEM child = m_tree.GetChildItem(item))
        m_tree.DeleteItem(child);
    const DWORD index = data >> 16;
    for (INT_PTR n = 1; n <= project->versions.GetSize() && n <= 0xFFFF; ++n)
    {
        CString text;
        text.Format("%s-%d", project->projectName.GetString(), static_cast<int>(n));
        HTREEITEM child = m_tree.InsertItem(text, item);
        m_tree.SetItemData(child, ItemData(index, static_cast<DWORD>(n)));
    }
    UpdateData(FALSE);
}

void CConfDatabDialog::OnSelectionChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* view = reinterpret_cast<const NMTREEVIEW*>(header);
    m_selection = view->itemNew.hItem ? static_cast<DWORD>(m_tree.GetItemData(view->itemNew.hItem)) : 0;
    const CAllProjectProp* project = ProjectAt(m_selection);
    const CProjectProp* version = VersionAt(m_selection);
    if (version)
    {
        m_created = version->createDate;
        m_modified = version->modifyDate;
        m_programVersion = version->programVersion;
        m_comment = version->versionComment;
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        EnableLocks(project, m_selection & 0xFFFF);
    }
    else
    {
        // A project, or the placeholder of one whose versions could not be read: nothing to
        // open.
        m_created.Empty();
        m_modified.Empty();
        m_programVersion.Empty();
        m_comment = project && (m_selection & 0xFFFF) == 0 ? project->projectComment : CString();
        GetDlgItem(IDOK)->EnableWindow(FALSE);
        for (const LockBox& box : kLockBoxes)
            GetDlgItem(box.id)->EnableWindow(FALSE);
    }
    UpdateData(FALSE);
}

void CConfDatabDialog::EnableLocks(const CAllProjectProp* project, DWORD position)
{
    // A version other than the one somebody works on opens without locks.
    const bool otherThanInWork = project->versionInWork != 0 && project->versionInWork != position;
    const BOOL free[] = {
        project->tagLock == 0,
        project->eventLock == 0,
        project->mathLock == 0,
        project->screenLock == 0,
        // Groups name tags: only with both free.
        project->groupLock == 0 && project->tagLock == 0,
    };
    for (std::size_t i = 0; i < std::size(kLockBoxes); ++i)
        GetDlgItem(kLockBoxes[i].id)->EnableWindow(!otherThanInWork && free[i]);
}

void CConfDatabDialog::OnOK()
{
    CAllProjectProp* project = ProjectAt(m_selection);
    const CProjectProp* version = VersionAt(m_selection);
    if (!project || !version)
        return;
    CConfDatabase& db = *m_pDatabase;
    db.projectId = static_cast<WORD>(version->projectId);
    db.writeProjectId = db.projectId;
    db.versionId = version->versionId;
    db.projectName = project->projectName;
    BYTE rights = static_cast<BYTE>(db.rights & ~kLockBits);
    for (const LockBox& box : kLockBoxes)
    {
        CWnd* check = GetDlgItem(box.id);
        if (check->IsWindowEnabled() && IsDlgButtonChecked(box.id) == BST_CHECKED)
            rights = static_cast<BYTE>(rights | box.bit);
    }
    db.rights = rights;
    db.lockedByOthers = project->IsLockedByAnyWork();
    const bool currentFormats =
        version->ksfVersion == kSystemFileVersion && version->kprVersion == kProjectFileVersion;
    if (db.lockedByOthers && !currentFormats)
    {
        AfxMessageBox(IDP_CONFDB_OLD_FORMAT_LOCKED, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The load reads the version's data in the formats it was stored with. A version that names
    // no format (an unreadable text) is read in the newest.
    if (version->ksfVersion)
        SetSystemFileVersion(version->ksfVersion);
    if (version->kprVersion)
        SetProjectFileVersion(version->kprVersion);
    EndDialog(IDOK);
}
