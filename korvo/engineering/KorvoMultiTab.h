// CKorvoMultiTab: the configuration tree of the station sheet and of the browse dialog: the
// root, the stations, their data blocks and their variables in a tree page and a list page. It
// follows the sheet's tree notifications (command 4001 with the code in the high word), gives
// every node its name and the images of its station's system kind, sorts as the sheet's two
// switches say, and hands the pages' clipboard keys to the sheet's copy, cut and paste.
#pragma once

#include "korvo/tools/ListPage.h"
#include "korvo/tools/MultiTab.h"
#include "korvo/tools/TreePage.h"

#include "platform/base/String.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CComStaDbsPmk;
class CObArray;
class CCollation;
class CStationSheet;
struct TreeSortContext;

// The collation keys of the nodes' names, each made once and kept until the nodes change
// (a node renamed or removed, the tree filled again).
class CNodeSortKeys
{
public:
    const std::string& KeyOf(const CComStaDbsPmk* node);
    void Clear();

private:
    std::shared_ptr<const CCollation> m_collation;
    std::unordered_map<const CComStaDbsPmk*, std::string> m_keys;
};

// The tree page: the siblings of a node sorted by the sheet's rules.
class CKorvoTreePage : public CTreePage
{
public:
    void SortAll() override;
    void SortLevel(DWORD_PTR object) override;
    // An item opened or closed sets or clears the tree's expanded flag of its object.
    void OnItemExpanding(NMTREEVIEW* info, LRESULT* result) override;
    // Opens every item whose object carries the tree's expanded flag.
    void ExpandFlaggedItems();

    // The flag of this tree: the station sheet's or the browse dialog's.
    BYTE m_expandedFlag = 0x01;
    BOOL m_bSortStationsBySystem = FALSE;
    BOOL m_bSortVariablesByAddress = FALSE;
    CNodeSortKeys* m_pKeys = nullptr; // the control's

private:
    void SortChildrenOf(HTREEITEM item, TreeSortContext& context);
};

// The list page: every node by name, in the process collation's order; the keys come from the
// nodes' names, made once per sort.
class CKorvoListPage : public CListPage
{
public:
    void SortAll() override;
    DWORD_PTR AddItemSorted(DWORD_PTR position, DWORD_PTR object) override;
    // Appends the objects in the page's order.
    void AddInOrder(const std::vector<CComStaDbsPmk*>& objects);

    BOOL m_bSortStationsBySystem = FALSE;
    BOOL m_bSortVariablesByAddress = FALSE;
    CNodeSortKeys* m_pKeys = nullptr; // the control's
};

class CKorvoMultiTab : public CMultiTab
{
public:
    // The images of a station of system kind k: closed folder 14 - 3k, open folder 15 - 3k,
    // variable 16 - 3k; the root's are 0 and 1.
    static int ClosedFolderImage(int kind) { return 14 - 3 * kind; }
    static int OpenFolderImage(int kind) { return 15 - 3 * kind; }
    static int VariableImage(int kind) { return 16 - 3 * kind; }

    // The owner is the panel or the browse dialog; the sheet does the editing.
    CKorvoMultiTab(CWnd* owner, CStationSheet* sheet);

    BOOL CreatePages(CWnd* parent, int left, int top, int right, int bottom, CWnd* notifyWnd, WORD notifyId,
                     UINT notifyCode) override;
    void Copy(CPtrArray& records) override;
    void Paste(CItemRecord* record) override;
    void Cut(CPtrArray& records) override;
    void GetItemViewData(DWORD_PTR object, CString& treeText, int& treeImage, int& treeSelectedImage,
                         CString& listText, int& listImage) override;

    // Both pages from the station list: the root (element 0), then each station with its
    // blocks and their variables, in list order.
    void FillFromStations(const CObArray& stations);
    // The node's names from the station down, joined by "\" (the root's is empty); null: the
    // current node.
    CString GetObjectPath(const CComStaDbsPmk* object = nullptr);

    void SetSortSwitches(BOOL stationsBySystem, BOOL variablesByAddress);
    // The objects' expanded flag that this tree keeps (before CreatePages), and the items
    // opened as their objects' flags say.
    void SetExpandedFlag(BYTE flag) { m_expandedFlag = flag; }
    void ExpandFlaggedItems();
    BOOL m_bSortStationsBySystem = FALSE;
    BOOL m_bSortVariablesByAddress = FALSE;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CComStaDbsPmk* ObjectOfRecord(const CItemRecord* record);
    void CopyOrCut(CPtrArray& records, BOOL cut);
    void AddUnderParent(CComStaDbsPmk* object);

    CWnd* m_pOwner;
    CStationSheet* m_pSheet;
    CKorvoTreePage* m_pKorvoTree = nullptr;
    CKorvoListPage* m_pKorvoList = nullptr;
    CNodeSortKeys m_keys;
    BYTE m_expandedFlag = 0x01;
};
