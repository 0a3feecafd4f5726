// CAllBrowseDlg: the resizable dialog that shows the browse tree of this computer, its OPC
// servers and the network, and lets the user pick one node of the wanted type. The tree is
// looked up as the user expands it; a caller may keep the tree for the next dialog.
#pragma once

#include "korvo/util/ResizingDialog.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"

class CNetTreeItem;
class CYield;

class CAllBrowseDlg : public CResizingDialog
{
public:
    // root: a tree kept from an earlier dialog, or none (the dialog makes one). Without
    // ownRoot the tree outlives the dialog (GetRoot) and only its inserted marks are cleared.
    CAllBrowseDlg(CWnd* parent, BOOL showRoot, BOOL ownRoot, int targetType, CNetTreeItem* root = nullptr,
                  int fixedTarget = -1, int networkTarget = -1);
    ~CAllBrowseDlg() override;
    CAllBrowseDlg(const CAllBrowseDlg&) = delete;
    CAllBrowseDlg& operator=(const CAllBrowseDlg&) = delete;

    // The node chosen (after OK) and the tree's root (the one given or the one made).
    CNetTreeItem* GetSelectedNode() const { return m_selectedNode; }
    CNetTreeItem* GetRoot() const { return m_root; }

    BOOL OnInitDialog() override;
    // Inserts the node's item as the last child of parent; with expandFilled a filled node
    // shows its children at once, expanded; a node whose children are not yet items gets one
    // empty placeholder so that it shows an expand button.
    HTREEITEM InsertNode(HTREEITEM parent, CNetTreeItem* node, BOOL expandFilled);
    // Looks the item's node up when asked and needed, and makes its children the item's.
    void FillTreeChildren(HTREEITEM item, BOOL fillIfNeeded);
    // Looks the selected node's children up anew.
    void OnRefresh();

    CTreeCtrl m_tree;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnSelectionChanged(HTREEITEM item);
    // Shows in the description field why the item's look-up found nothing, when it says why.
    void ShowLookupProblem(HTREEITEM item);

    CImageList m_images;
    CNetTreeItem* m_root;
    BOOL m_ownRoot;
    BOOL m_showRoot;
    int m_targetType;
    int m_fixedTarget;
    int m_networkTarget;
    HTREEITEM m_selectedItem = nullptr;
    CNetTreeItem* m_selectedNode = nullptr;
    BOOL m_initialising = FALSE;
    CYield* m_progress = nullptr;
};
