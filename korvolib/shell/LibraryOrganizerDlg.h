// CLibraryOrganizerDlg: the library's groups and their items. The user makes, renames and
// deletes groups and items, copies items to the clipboard and pastes them, and chooses up to
// eight items to open (OK). The first change makes a working copy of every group (the
// document's working-copy array), which the main window takes over after OK or Close and drops
// after Cancel. Names: a group's differs from every other group's, an item's from every other
// item's of the whole library, compared byte by byte.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CKorvolibDoc;
class COneItem;

class CLibraryOrganizerDlg : public CDialog
{
public:
    CLibraryOrganizerDlg(CWnd* parent, CKorvolibDoc& document, int currentGroup);

    // The groups shown: the document's until the first change, then the working copy.
    CObArray& Groups() const;

    // ---- the buttons (tests call them as the user would)
    void OnNewGroup();
    void OnDeleteGroup();
    void OnRenameGroup();
    void OnNewItem();
    void OnDeleteItems();
    void OnItemProperties();
    void OnCopyItems();
    void OnPasteItems();
    // Rebuilds the lists named and the buttons' states.
    void Refresh(BOOL groups, BOOL items);
    void EnableControls();

    // The item indexes of the selected entries of the items list, from the top.
    std::vector<int> SelectedItems() const;

    CKorvolibDoc& m_document;
    // The group whose items are listed; -1 without groups.
    int m_nCurrentGroup = 0;
    // List position -> group index, item index.
    std::vector<WORD> m_groupMap;
    std::vector<WORD> m_itemMap;
    std::vector<WORD> m_chosenGroups;
    std::vector<WORD> m_chosenItems;
    BOOL m_bRenamedOrAdded = FALSE;
    BOOL m_bDeleted = FALSE;
    BOOL m_bStructureChanged = FALSE;
    BOOL m_bTablesChanged = FALSE;
    BOOL m_bEdited = FALSE;

    static constexpr int kMaxChosen = 8;
    static constexpr int kMaxName = 63;
    static constexpr UINT kHelpId = 57648;
    static constexpr UINT_PTR kPasteTimer = 1;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    BOOL MakeWorkingCopy();
    BOOL GroupNameTaken(const CString& name, int except) const;
    BOOL ItemNameTaken(const CString& name, const COneItem* except) const;
    BOOL CanPaste() const;
    void EndWith(int result);
};

// The group name dialog (602, edit 2113).
class CGroupNameDlg : public CDialog
{
public:
    CGroupNameDlg(CWnd* parent, const CString& name);
    BOOL OnInitDialog() override;
    void OnOK() override;
    CString m_strName;
};

// The item properties dialog (603): name 2114, width 2115 and height 2116 (a value is taken only
// when it is a number greater than 1), check box 2117 the item's flag byte.
class CItemPropertiesDlg : public CDialog
{
public:
    CItemPropertiesDlg(CWnd* parent, const CString& name, LONG width, LONG height, BYTE flags);
    BOOL OnInitDialog() override;
    void OnOK() override;
    CString m_strName;
    LONG m_nWidth;
    LONG m_nHeight;
    BYTE m_nFlags;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// The name of a pasted item whose name is taken (604, edit 202): OK takes the text, Cancel skips
// the item.
class CPastedNameDlg : public CDialog
{
public:
    CPastedNameDlg(CWnd* parent, const CString& name);
    BOOL OnInitDialog() override;
    void OnOK() override;
    CString m_strName;
};
