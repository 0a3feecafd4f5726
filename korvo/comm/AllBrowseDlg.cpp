/*
 * Shows a tree of CNetTreeItem nodes in a tree control and fills it level by level as the user
 * expands it. An item made by InsertNode carries its node's pointer as item data, which is how a
 * notification finds the node again. An expanding item or the refresh button leads to
 * FillTreeChildren, which looks the node up if needed and then replaces the item's children. The
 * node's filled flag stands for the look-up and its inserted flag for the items, so both must stay
 * in step with the control. m_progress is set only while a ProgressScope stands.
 */
#include "korvo/comm/AllBrowseDlg.h"

#include "korvo/comm/NetTreeItem.h"
#include "korvo/util/Yield.h"

#include "lang/Resource.h"

#include "platform/ui/CommCtrl.h"

namespace
{
constexpr int kImageWidth = 16;
constexpr int kImageGrow = 13;
constexpr COLORREF kImageMask = RGB(255, 0, 255);

CString LoadText(UINT id, const char* fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// The progress window of one expansion, known to the dialog while it stands.
class ProgressScope
{
public:
    ProgressScope(CWnd* parent, CYield*& slot, BOOL cancel) : m_slot(slot), m_yield(parent, TRUE, cancel)
    {
        m_slot = &m_yield;
    }
    // The slot is cleared before m_yield is destroyed, because members go after the destructor's
    // body; the dialog is not left with a pointer to a dead window.
    ~ProgressScope() { m_slot = nullptr; }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    CYield& Yield() { return m_yield; }

private:
    CYield*& m_slot;
    CYield m_yield;
};
} // namespace

CAllBrowseDlg::CAllBrowseDlg(CWnd* parent, BOOL showRoot, BOOL ownRoot, int targetType, CNetTreeItem* root,
                             int fixedTarget, int networkTarget)
    : CResizingDialog(IDD_ALL_BROWSE, parent), m_root(root), m_ownRoot(ownRoot), m_showRoot(showRoot),
      m_targetType(targetType), m_fixedTarget(fixedTarget), m_networkTarget(networkTarget)
{
    // Tree, text and buttons: the buttons go down, the tree grows, the text grows in width.
    SetCtrlAnchorRange(1, 3, kMoveDown);
    SetCtrlAnchor(4, kGrowWidth | kGrowHeight);
    SetCtrlAnchor(5, kGrowWidth | kMoveDown);
}

CAllBrowseDlg::~CAllBrowseDlg()
{
    if (!m_root)
        return;
    // A kept tree goes on with its look-ups but without its inserted marks: the next dialog's
    // control starts empty, and FillTreeChildren would return early at a node still marked.
    if (m_ownRoot)
        delete m_root;
    else
        m_root->SetInserted(FALSE);
}

BOOL CAllBrowseDlg::OnInitDialog()
{
    // While this is set, OnNotify does no look-up for an expanding item, so the first items show
    // only what is already filled.
    m_initialising = TRUE;
    m_tree.SubclassDlgItem(IDC_ALL_BROWSE_TREE, this);
    if (!m_root)
    {
        // The new root is filled inside its constructor, so the progress window has to stand
        // before the node is made.
        ProgressScope progress(this, m_progress, FALSE);
        progress.Yield().SetText(LoadText(IDS_BROWSE_LOOKUP, "Looking for computers and servers..."));
        m_root = new CNetTreeItem(FALSE, CNetTreeItem::TypeName(CNetTreeItem::kRoot), CString(), CString(),
                                  CString(), nullptr, CNetTreeItem::kRoot, TRUE, TRUE, m_fixedTarget,
                                  m_networkTarget, m_targetType, nullptr, nullptr, &progress.Yield());
    }
    if (m_images.Create(IDB_NET_TREE, kImageWidth, kImageGrow, kImageMask))
        m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    if (m_showRoot)
        InsertNode(TVI_ROOT, m_root, TRUE);
    else
    {
        for (int i = 0; i < m_root->GetChildCount(); ++i)
            InsertNode(TVI_ROOT, m_root->GetChild(i), TRUE);
        // The hidden root has no item and does not pass through FillTreeChildren, so its mark is
        // set by hand.
        m_root->m_flags |= CNetTreeItem::kInserted;
    }
    m_initialising = FALSE;
    SetWindowText(CNetTreeItem::TypeName(m_targetType));
    CResizingDialog::OnInitDialog();
    // Brings the description and the buttons in line with the starting selection; with nothing
    // selected, OK and refresh are disabled.
    OnSelectionChanged(m_tree.GetSelectedItem());
    return TRUE;
}

HTREEITEM CAllBrowseDlg::InsertNode(HTREEITEM parent, CNetTreeItem* node, BOOL expandFilled)
{
    const HTREEITEM item =
        m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, node->m_name,
                          node->m_type, node->m_type, 0, 0, reinterpret_cast<LPARAM>(node), parent, TVI_LAST);
    if (!item)
        return nullptr;
    // FillTreeChildren called with FALSE hands TRUE back to InsertNode, so the two call each other
    // down the filled part of the tree and stop at nodes not looked up yet.
    if (expandFilled && node->IsFilled())
    {
        if (!node->HasChildrenArray())
            return item;
        FillTreeChildren(item, FALSE);
        m_tree.Expand(item, TVE_EXPAND);
    }
    // A node expanded above is marked inserted by now, so the placeholder goes only to a node
    // whose children have no items yet. FillTreeChildren removes it on the first expansion.
    if (node->HasChildrenArray() && !node->IsInserted())
        m_tree.InsertItem("", item);
    return item;
}

void CAllBrowseDlg::FillTreeChildren(HTREEITEM item, BOOL fillIfNeeded)
{
    auto* node = reinterpret_cast<CNetTreeItem*>(m_tree.GetItemData(item));
    if (!node)
        return;
    if (!node->IsFilled() && fillIfNeeded)
    {
        // With both targets -1 the node falls back on its own target type, and enumerated children
        // are not filled in turn: one expansion costs one level. Expand does not set the filled
        // flag itself, so it is set here.
        node->Expand(-1, -1, nullptr, m_progress);
        node->m_flags |= CNetTreeItem::kFilled;
    }
    // Collapsing and expanding again ends here and keeps the items as they are.
    if (node->IsInserted())
        return;
    // Removes the placeholder or, after a refresh, the items of the former children.
    while (HTREEITEM child = m_tree.GetChildItem(item))
        m_tree.DeleteItem(child);
    // Marked first, so that a child's placeholder check sees its parent done.
    node->m_flags |= CNetTreeItem::kInserted;
    for (int i = 0; i < node->GetChildCount(); ++i)
        InsertNode(item, node->GetChild(i), !fillIfNeeded);
}

void CAllBrowseDlg::OnSelectionChanged(HTREEITEM item)
{
    m_selectedItem = item;
    m_selectedNode = item ? reinterpret_cast<CNetTreeItem*>(m_tree.GetItemData(item)) : nullptr;
    SetDlgItemText(IDC_ALL_BROWSE_TEXT, m_selectedNode ? m_selectedNode->GetDescription() : CString());
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_selectedNode && m_selectedNode->m_type == m_targetType);
    if (CWnd* refresh = GetDlgItem(IDC_ALL_BROWSE_REFRESH))
        refresh->EnableWindow(m_selectedNode && m_selectedNode->HasChildrenArray());
}

void CAllBrowseDlg::OnRefresh()
{
    if (!m_selectedNode || !m_selectedItem)
        return;
    // This clears the filled and inserted flags, without which FillTreeChildren would neither look
    // up again nor rebuild the items. The emptied children array stays, so the node can still be
    // refreshed.
    m_selectedNode->DeleteChildren();
    if (m_initialising)
    {
        FillTreeChildren(m_selectedItem, TRUE);
        return;
    }
    {
        ProgressScope progress(this, m_progress, TRUE);
        FillTreeChildren(m_selectedItem, TRUE);
    }
    ShowLookupProblem(m_selectedItem);
}

void CAllBrowseDlg::ShowLookupProblem(HTREEITEM item)
{
    // Folders left empty because another computer's registry is not reached would say
    // nothing: the reason takes the description field.
    const auto* node = item ? reinterpret_cast<const CNetTreeItem*>(m_tree.GetItemData(item)) : nullptr;
    if (!node)
        return;
    if (const CString problem = node->GetLookupProblem(); !problem.IsEmpty())
        SetDlgItemText(IDC_ALL_BROWSE_TEXT, problem);
}

BOOL CAllBrowseDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_ALL_BROWSE_REFRESH && HIWORD(wParam) == BN_CLICKED)
    {
        OnRefresh();
        return TRUE;
    }
    return CResizingDialog::OnCommand(wParam, lParam);
}

BOOL CAllBrowseDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_ALL_BROWSE_TREE)
    {
        const auto* view = reinterpret_cast<const NMTREEVIEW*>(lParam);
        if (header->code == TVN_ITEMEXPANDING)
        {
            if ((view->action & TVE_EXPAND) && !m_initialising)
            {
                {
                    // The inner block closes the progress window before the look-up problem is
                    // shown.
                    ProgressScope progress(this, m_progress, TRUE);
                    FillTreeChildren(view->itemNew.hItem, TRUE);
                }
                ShowLookupProblem(view->itemNew.hItem);
            }
            // A result of zero lets the control go on with the expansion.
            if (result)
                *result = 0;
            return TRUE;
        }
        if (header->code == TVN_SELCHANGED)
        {
            OnSelectionChanged(view->itemNew.hItem);
            if (result)
                *result = 0;
            return TRUE;
        }
    }
    return CResizingDialog::OnNotify(wParam, lParam, result);
}
