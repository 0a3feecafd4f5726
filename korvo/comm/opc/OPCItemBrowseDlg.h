// COPCItemBrowseDlg: picks items of an OPC Data Access server to make process variables of
// them. The server's address space is shown as a tree and as a flat list, loaded as branches
// are opened; the engineer collects leaves into the picked list, each with a proposed variable
// name that can be edited. Names a variable already has or that are no identifiers are shown
// in blue and keep OK disabled. After OK the picked nodes are the result, in row order.
#pragma once

#include "korvo/comm/opc/OPCTreeItem.h"
#include "korvo/tools/ListPage.h"
#include "korvo/tools/MultiTab.h"
#include "korvo/tools/TreePage.h"
#include "korvo/util/ResizingDialog.h"

#include "platform/base/Array.h"
#include "platform/ui/ListCtrl.h"

#include <functional>

class IBaseBrowserObject;
class IUnknown;
class COPCItemBrowseDlg;

// The tree page: a branch loads its children when it is opened the first time.
class COPCItemTreePage : public CTreePage
{
public:
    DWORD_PTR AddItem(DWORD_PTR parent, DWORD_PTR object) override;
    void OnItemExpanding(NMTREEVIEW* info, LRESULT* result) override;
};

// The list page: every node loaded, leaves with their own image.
class COPCItemListPage : public CListPage
{
public:
    DWORD_PTR AddItem(DWORD_PTR position, DWORD_PTR object) override;
};

class COPCItemMultiTab : public CMultiTab
{
public:
    // Node images: a folder not opened yet, the same selected, an opened folder, the same
    // selected, a leaf; tab images of the tree and the list.
    static constexpr int kClosedImage = 0;
    static constexpr int kClosedSelectedImage = 1;
    static constexpr int kOpenImage = 2;
    static constexpr int kOpenSelectedImage = 3;
    static constexpr int kLeafImage = 4;

    COPCItemMultiTab();
    void EnableTreePage(BOOL on) { m_bTreeEnabled = on ? 1 : 0; }
    // The tree text is the node's name, the list text its item ID.
    void GetItemViewData(DWORD_PTR object, CString& treeText, int& treeImage, int& treeSelectedImage,
                         CString& listText, int& listImage) override;
};

// The picked items: the proposed name (editable) and the item ID; rows whose name is a
// conflict are drawn in blue.
class COPCItemListCtrl : public CListCtrl
{
public:
    explicit COPCItemListCtrl(COPCItemBrowseDlg* dialog) : m_pDialog(dialog) {}
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

private:
    COPCItemBrowseDlg* m_pDialog;
};

class COPCItemBrowseDlg : public CResizingDialog
{
public:
    // Whether a process variable of the station sheet already has the name.
    using NameUsed = std::function<BOOL(const char* name)>;

    COPCItemBrowseDlg(IUnknown* server, NameUsed nameUsed, CWnd* parent);
    ~COPCItemBrowseDlg() override;
    COPCItemBrowseDlg(const COPCItemBrowseDlg&) = delete;
    COPCItemBrowseDlg& operator=(const COPCItemBrowseDlg&) = delete;

    // The size the dialog was last given, one per program run; the project's work list keeps it.
    static RECT& RememberedRect();

    // A leaf of the address space becomes a row (once per name); a name in use or no
    // identifier becomes a conflict. `select` selects and focuses its row.
    void AddPickedItem(CTreeItem* node, BOOL select);
    // The selected item with all its loaded descendants.
    void AddSubtree(HTREEITEM item);
    // Below an item that is not selected: its selected descendants with theirs.
    void AddSelectedBelow(HTREEITEM item);
    void RemoveSelected();
    BOOL IsConflict(const char* name) const;
    // The Add button: the list page's selected leaves, or the tree page's selected branches.
    void OnAdd();

    COPCItemListCtrl* m_pList;
    COPCItemMultiTab* m_pTab;
    CObArray m_topLevel;
    BOOL m_bNoTreePage = FALSE;
    BOOL m_bInitialising = TRUE;
    CArray<CTreeItem*, CTreeItem*> m_result;
    CStringArray m_conflicts;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* message) override;
    void OnOK() override;
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void CreateTabControl();
    void RemoveConflict(const char* name);
    void UpdateOk();
    BOOL IsUnusable(const char* name) const;

    NameUsed m_nameUsed;
    IBaseBrowserObject* m_pServer = nullptr;
};
