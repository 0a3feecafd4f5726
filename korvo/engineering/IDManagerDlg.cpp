/*
 * Runs the identifier dialog on a CIDTagTree that holds the working numbers, while the tree
 * control mirrors it. A tag's item carries the tag's address as item data and the tag keeps the
 * item's handle, so both sides must change together. A category is filled when it is first
 * expanded or when renumbering or checking needs it. A typed number reaches its tag at once, but
 * the siblings are sorted only when the edit ends, so handlers that move on from an edit call
 * OnIdentifierKillFocus first. OnOK alone passes the numbers to the project.
 */
#include "korvo/engineering/IDManagerDlg.h"

#include "lang/Resource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CIDManagerDlg, CResizingDialog)

BEGIN_MESSAGE_MAP(CIDManagerDlg, CResizingDialog)
ON_NOTIFY(TVN_SELCHANGED, IDC_IDM_TREE, OnSelChanged)
ON_NOTIFY(TVN_ITEMEXPANDING, IDC_IDM_TREE, OnItemExpanding)
ON_EN_CHANGE(IDC_IDM_IDENTIFIER, OnIdentifierChange)
ON_EN_KILLFOCUS(IDC_IDM_IDENTIFIER, OnIdentifierKillFocus)
ON_EN_CHANGE(IDC_IDM_START, OnStartChange)
ON_BN_CLICKED(IDC_IDM_RENUMBER, OnRenumber)
ON_BN_CLICKED(IDC_IDM_CHECK, OnCheck)
ON_BN_CLICKED(IDC_IDM_EXTENDED, OnExtended)
ON_BN_CLICKED(IDC_IDM_ALL_CATEGORIES, OnAllCategories)
ON_BN_CLICKED(IDC_IDM_RULE_SEQUENTIAL, OnRuleChanged)
ON_BN_CLICKED(IDC_IDM_RULE_AFTER_HIGHEST, OnRuleChanged)
ON_BN_CLICKED(IDC_IDM_RULE_FILL_GAPS, OnRuleChanged)
ON_BN_CLICKED(IDC_IDM_USE_START, OnRuleChanged)
ON_BN_CLICKED(IDC_IDM_SORT_NAME, OnSortChanged)
ON_BN_CLICKED(IDC_IDM_SORT_ID, OnSortChanged)
END_MESSAGE_MAP()

namespace
{

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// A number field: leading blanks, an optional sign and digits; anything else counts as 0.
// Negative numbers mean no identifier; a number past INT_MAX is cut there.
int FieldNumber(const CString& text, BOOL* isNumber)
{
    const char* p = text;
    // Blanks are skipped by hand so that a field of blanks alone ends at the terminator and counts
    // as empty, which is a valid 0 below.
    while (*p == ' ')
        ++p;
    char* end = nullptr;
    const long long value = std::strtoll(p, &end, 10);
    // The whole rest must be digits: "12x" stops at the x, is reported as no number and gives 0,
    // while "-5" is a number but also gives 0.
    const BOOL number = end != p && *end == '\0';
    if (isNumber != nullptr)
        *isNumber = number || *p == '\0';
    if (!number || value < 1)
        return 0;
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value);
}

// Shows the wait cursor for the length of a block, early returns included. Copying is ruled out
// because a second destructor would end the cursor twice.
struct WaitCursor
{
    WaitCursor() { AfxBeginWaitCursor(); }
    ~WaitCursor() { AfxEndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Clears the handles of the node and its whole subtree; ShowCategory reads a null handle as "not
// shown", so a stale one would keep the category from coming back.
void ForgetItems(CIDTag& node)
{
    node.m_hItem = nullptr;
    for (auto& child : node.Children())
        ForgetItems(*child);
}

// Orders items in the control by the same comparisons as CIDTagTree::SortChildren. Both item
// values must be tag addresses; byId is the value SortItems puts into TVSORTCB.
int CompareTags(LPARAM first, LPARAM second, LPARAM byId)
{
    const auto* a = reinterpret_cast<const CIDTag*>(first);
    const auto* b = reinterpret_cast<const CIDTag*>(second);
    if (byId != 0)
        return a->GetId() < b->GetId() ? -1 : (a->GetId() > b->GetId() ? 1 : 0);
    return std::strcmp(a->GetName(), b->GetName());
}

} // namespace

CIDManagerDlg::CIDManagerDlg(const IDProjectLists& lists, CWnd* parent) : CResizingDialog(kTemplateId, parent)
{
    const CString names[] = {LoadText(IDS_IDM_ROOT),     LoadText(IDS_CONFIG_ROOT_NAME),
                             LoadText(IDS_IDM_MESSAGES), LoadText(IDS_IDM_SCRIPTS),
                             LoadText(IDS_IDM_GROUPS),   LoadText(IDS_IDM_SERVERS)};
    // The order must follow the category numbers: index 0 names the root and 1 to 5 name
    // kVariables to kServers. The pointers need to last only for this constructor, as each tag
    // keeps its own copy of its name.
    const char* texts[] = {names[0], names[1], names[2], names[3], names[4], names[5]};
    m_tree = std::make_unique<CIDTagTree>(lists, texts);
    // The tree takes the extra space; everything else stays at the right edge.
    SetCtrlAnchor(1, kGrowWidth | kGrowHeight);
    SetCtrlAnchorRange(2, 22, kMoveRight);
}

CIDManagerDlg::~CIDManagerDlg() = default;

void CIDManagerDlg::DoDataExchange(CDataExchange* exchange)
{
    CResizingDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_IDM_TREE, m_treeCtrl);
    DDX_Control(exchange, IDC_IDM_CATEGORY, m_categoryBox);
}

BOOL CIDManagerDlg::OnInitDialog()
{
    // The base comes first because its data exchange binds m_treeCtrl and m_categoryBox, which the
    // lines below use.
    CResizingDialog::OnInitDialog();
    m_images.Create(IDB_CONFIG_TREE, 18, 1, RGB(255, 0, 255));
    m_treeCtrl.SetImageList(&m_images, TVSIL_NORMAL);
    if (auto* field = static_cast<CEdit*>(GetDlgItem(IDC_IDM_IDENTIFIER)))
        field->LimitText(9);
    if (auto* field = static_cast<CEdit*>(GetDlgItem(IDC_IDM_START)))
        field->LimitText(9);

    CIDTag& root = m_tree->Root();
    root.m_hItem = m_treeCtrl.InsertItem(root.GetText(), ImageOf(root), ImageOf(root));
    m_treeCtrl.SetItemData(root.m_hItem, reinterpret_cast<DWORD_PTR>(&root));
    // Only the two categories of the plain scope are shown at first, matching m_extended, which
    // starts as FALSE.
    ShowCategory(CIDTag::kVariables, TRUE);
    ShowCategory(CIDTag::kMessages, TRUE);
    FillCategoryBox();
    m_treeCtrl.Expand(root.m_hItem, TVE_EXPAND);
    m_treeCtrl.SelectItem(root.m_hItem);

    CheckDlgButton(IDC_IDM_ALL_CATEGORIES, BST_CHECKED);
    CheckRadioButton(IDC_IDM_RULE_SEQUENTIAL, IDC_IDM_RULE_FILL_GAPS, IDC_IDM_RULE_AFTER_HIGHEST);
    CheckRadioButton(IDC_IDM_SORT_NAME, IDC_IDM_SORT_ID, IDC_IDM_SORT_NAME);
    // Setting a check mark from code sends no click message, so the handler is called directly to
    // bring the category box in line.
    OnAllCategories();
    UpdateEnabling();
    return TRUE;
}

// Picks the tag's picture in the image list. Stations, blocks and variables take consecutive
// images from the base set in Load: with base 11 a station shows 11, its blocks 12 and their
// variables 13.
int CIDManagerDlg::ImageOf(const CIDTag& tag) const
{
    switch (tag.GetKind())
    {
    case CIDTag::kRoot:
        return 28;
    case CIDTag::kVariables:
        return 26;
    case CIDTag::kMessages:
        return 27;
    case CIDTag::kScripts:
        return 23;
    case CIDTag::kGroups:
        return 25;
    case CIDTag::kServers:
        return 24;
    case CIDTag::kStation:
        return tag.m_nImageBase;
    case CIDTag::kDataBlock:
        return tag.m_nImageBase + 1;
    case CIDTag::kVariable:
        return tag.m_nImageBase + 2;
    case CIDTag::kMessage:
        return 27;
    case CIDTag::kModule:
        return 22;
    case CIDTag::kServer:
        return 20;
    case CIDTag::kGroup:
        return 21;
    default:
        return 0;
    }
}

void CIDManagerDlg::InsertChildren(CIDTag& node)
{
    if (node.GetKind() >= CIDTag::kVariables && node.GetKind() <= CIDTag::kServers &&
        !m_tree->IsLoaded(node.GetKind()))
    {
        // The placeholder gives the category an expand button; OnItemExpanding then swaps it for
        // the real children. It gets no tag as item data, so code that reads item data must expect
        // null.
        m_treeCtrl.InsertItem(kNotLoadedText, node.m_hItem);
        return;
    }
    for (auto& child : node.Children())
    {
        const int image = ImageOf(*child);
        child->m_hItem = m_treeCtrl.InsertItem(child->GetText(), image, image, node.m_hItem);
        // Sorting moves the owning pointers and not the tags, so this address stays valid until
        // Load clears the category.
        m_treeCtrl.SetItemData(child->m_hItem, reinterpret_cast<DWORD_PTR>(child.get()));
        InsertChildren(*child);
    }
}

// Adds or removes a category's items and does nothing if it is already in the wanted state. Hiding
// keeps the tags, so numbers changed earlier reappear on the next show and are still written on
// OK.
void CIDManagerDlg::ShowCategory(int category, BOOL show)
{
    CIDTag& tag = m_tree->Category(category);
    if (!show)
    {
        if (tag.m_hItem != nullptr)
        {
            // The items go with the category; no tag below it may keep its handle.
            m_editedTag = nullptr;
            m_identifierEdited = FALSE;
            m_treeCtrl.DeleteItem(tag.m_hItem);
            ForgetItems(tag);
        }
        return;
    }
    if (tag.m_hItem != nullptr)
        return;
    const int image = ImageOf(tag);
    tag.m_hItem = m_treeCtrl.InsertItem(tag.GetText(), image, image, m_tree->Root().m_hItem);
    m_treeCtrl.SetItemData(tag.m_hItem, reinterpret_cast<DWORD_PTR>(&tag));
    InsertChildren(tag);
}

// Rebuilds a category from the project and then its items. Numbers not yet written back would be
// lost, so both callers first make sure that the category is not loaded.
void CIDManagerDlg::ReloadCategory(int category)
{
    WaitCursor wait;
    CIDTag& tag = m_tree->Category(category);
    // Load destroys the category's tags, so the pointer to the edited one must not outlive this
    // point.
    m_editedTag = nullptr;
    m_tree->Load(category);
    // A hidden category has no items to replace; ShowCategory inserts them from the loaded tags
    // later.
    if (tag.m_hItem == nullptr)
        return;
    while (HTREEITEM child = m_treeCtrl.GetChildItem(tag.m_hItem))
        m_treeCtrl.DeleteItem(child);
    // This must follow Load, which marks the category as loaded; otherwise InsertChildren would
    // only put the placeholder back.
    InsertChildren(tag);
}

// Goes through ReloadCategory instead of leaving the loading to CIDTagTree, so that the items are
// built too. A category loaded behind the control's back would keep its placeholder, as
// OnItemExpanding passes over loaded ones.
void CIDManagerDlg::LoadScope()
{
    const int last = m_extended ? CIDTagTree::kCategoryCount : CIDTag::kMessages;
    for (int category = 1; category <= last; ++category)
        if (!m_tree->IsLoaded(category))
            ReloadCategory(category);
}

// Keeps the strings in category order, because OnCheck takes the list index plus 1 as the category
// number.
void CIDManagerDlg::FillCategoryBox()
{
    const int selected = m_categoryBox.GetCurSel();
    m_categoryBox.ResetContent();
    const int last = m_extended ? CIDTagTree::kCategoryCount : CIDTag::kMessages;
    for (int category = 1; category <= last; ++category)
        m_categoryBox.AddString(m_tree->Category(category).GetName());
    // A selection that no longer fits falls back to the first entry: index 3 is kept while five
    // categories are listed, but becomes 0 when only two are. No selection (-1) also becomes 0.
    m_categoryBox.SetCurSel(selected >= 0 && selected < last ? selected : 0);
}

CIDTag* CIDManagerDlg::SelectedTag() const
{
    HTREEITEM item = m_treeCtrl.GetSelectedItem();
    return item != nullptr ? reinterpret_cast<CIDTag*>(m_treeCtrl.GetItemData(item)) : nullptr;
}

void CIDManagerDlg::OnSelChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    // Must run while m_editedTag still points to the tag being left, so that its siblings get
    // sorted.
    OnIdentifierKillFocus();
    CIDTag* tag = SelectedTag();
    m_editedTag = tag != nullptr && tag->IsObject() ? tag : nullptr;
    // Setting the text raises a change notification; the flag keeps OnIdentifierChange from taking
    // it for typing.
    m_updatingField = TRUE;
    CString text;
    if (m_editedTag != nullptr)
        text.Format("%d", m_editedTag->GetId());
    SetDlgItemText(IDC_IDM_IDENTIFIER, text);
    m_updatingField = FALSE;
    m_identifierEdited = FALSE;
    UpdateEnabling();
}

// Loads a category before the control opens it, so the real children are there when it unfolds. A
// result of 0 lets the expansion go on.
void CIDManagerDlg::OnItemExpanding(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* view = reinterpret_cast<NMTREEVIEW*>(header);
    auto* tag = reinterpret_cast<CIDTag*>(m_treeCtrl.GetItemData(view->itemNew.hItem));
    if (tag != nullptr && tag->GetKind() >= CIDTag::kVariables && tag->GetKind() <= CIDTag::kServers &&
        !m_tree->IsLoaded(tag->GetKind()))
        ReloadCategory(tag->GetKind());
}

void CIDManagerDlg::OnIdentifierChange()
{
    if (m_updatingField || m_editedTag == nullptr)
        return;
    CString text;
    GetDlgItemText(IDC_IDM_IDENTIFIER, text);
    BOOL isNumber = TRUE;
    const int id = FieldNumber(text, &isNumber);
    m_editedTag->SetId(id);
    // Text that is no number is replaced by "0", except a lone minus sign, which may be the start
    // of a negative number. An empty field is left empty and counts as 0.
    if (!isNumber && text != "-")
    {
        m_updatingField = TRUE;
        SetDlgItemText(IDC_IDM_IDENTIFIER, "0");
        m_updatingField = FALSE;
    }
    // Only the text changes while typing; sorting here would make the item jump at every digit.
    RefreshText(*m_editedTag);
    m_identifierEdited = TRUE;
}

// Ends a pending edit by sorting the edited tag among its siblings. Clearing the flag first makes
// repeated calls harmless, as it is called both for the lost focus and from other handlers.
void CIDManagerDlg::OnIdentifierKillFocus()
{
    if (!m_identifierEdited || m_editedTag == nullptr)
        return;
    m_identifierEdited = FALSE;
    if (CIDTag* parent = m_editedTag->GetParent())
        SortItems(*parent, FALSE);
}

// Sorts the tags first and then their items, so that both show one order; with deep it goes on
// through all levels below.
void CIDManagerDlg::SortItems(CIDTag& node, BOOL deep)
{
    m_tree->SortChildren(node, FALSE);
    // An unloaded category has no children here but does have the placeholder item, which carries
    // no tag for CompareTags to read.
    if (node.m_hItem != nullptr && (!node.Children().empty()))
    {
        TVSORTCB sort{node.m_hItem, CompareTags, m_tree->IsSortedById() ? 1 : 0};
        m_treeCtrl.SortChildrenCB(&sort);
    }
    if (deep)
        for (auto& child : node.Children())
            if (!child->Children().empty())
                SortItems(*child, TRUE);
}

void CIDManagerDlg::RefreshText(CIDTag& tag)
{
    if (tag.m_hItem != nullptr)
        m_treeCtrl.SetItemText(tag.m_hItem, tag.GetText());
}

void CIDManagerDlg::RefreshTexts(CIDTag& node)
{
    for (auto& child : node.Children())
    {
        RefreshText(*child);
        RefreshTexts(*child);
    }
}

void CIDManagerDlg::UpdateEnabling()
{
    const BOOL sequential = IsDlgButtonChecked(IDC_IDM_RULE_SEQUENTIAL) == BST_CHECKED;
    const BOOL useStart = sequential && IsDlgButtonChecked(IDC_IDM_USE_START) == BST_CHECKED;
    CString start;
    GetDlgItemText(IDC_IDM_START, start);
    if (CWnd* box = GetDlgItem(IDC_IDM_USE_START))
        box->EnableWindow(sequential);
    if (CWnd* field = GetDlgItem(IDC_IDM_START))
        field->EnableWindow(useStart);
    const CIDTag* tag = SelectedTag();
    const int kind = tag != nullptr ? tag->GetKind() : CIDTag::kRoot;
    // Relies on the order of CIDTag::Kind: the root, the categories, stations and blocks are at
    // most kDataBlock (7), while kinds above it have nothing below them to renumber. No selection
    // counts as the root here.
    const BOOL scopeNode = kind <= CIDTag::kDataBlock;
    if (CWnd* button = GetDlgItem(IDC_IDM_RENUMBER))
        button->EnableWindow(scopeNode && !(useStart && start.IsEmpty()));
}

void CIDManagerDlg::OnRuleChanged()
{
    UpdateEnabling();
}
void CIDManagerDlg::OnStartChange()
{
    UpdateEnabling();
}

void CIDManagerDlg::OnAllCategories()
{
    m_categoryBox.EnableWindow(IsDlgButtonChecked(IDC_IDM_ALL_CATEGORIES) != BST_CHECKED);
}

void CIDManagerDlg::OnExtended()
{
    m_extended = IsDlgButtonChecked(IDC_IDM_EXTENDED) == BST_CHECKED;
    // Categories 3 to 5 belong to the extended scope only; m_extended serves as the show flag.
    for (int category = CIDTag::kScripts; category <= CIDTagTree::kCategoryCount; ++category)
        ShowCategory(category, m_extended);
    FillCategoryBox();
    UpdateEnabling();
}

void CIDManagerDlg::OnSortChanged()
{
    const BOOL byId = IsDlgButtonChecked(IDC_IDM_SORT_ID) == BST_CHECKED;
    m_tree->SetSortById(byId);
    SortItems(m_tree->Root(), TRUE);
}

void CIDManagerDlg::OnRenumber()
{
    OnIdentifierKillFocus();
    CIDTag* scope = SelectedTag();
    if (scope == nullptr)
        return;
    WaitCursor wait;
    // The scope stays valid across this call: category nodes are never replaced, and a station or
    // block can be selected only if its category is already loaded.
    LoadScope();
    int rule = CIDTagTree::kAfterHighest;
    if (IsDlgButtonChecked(IDC_IDM_RULE_SEQUENTIAL) == BST_CHECKED)
        rule = CIDTagTree::kSequential;
    else if (IsDlgButtonChecked(IDC_IDM_RULE_FILL_GAPS) == BST_CHECKED)
        rule = CIDTagTree::kFillGaps;
    int start = 1;
    // The enabled state set by UpdateEnabling decides whether the start number counts. An
    // unreadable one gives 0, which Renumber raises to 1.
    if (CWnd* field = GetDlgItem(IDC_IDM_START); field != nullptr && field->IsWindowEnabled())
    {
        CString text;
        field->GetWindowText(text);
        start = FieldNumber(text, nullptr);
    }
    for (CIDTag* tag : m_tree->Renumber(*scope, rule, start, m_extended))
        RefreshText(*tag);
    if (m_editedTag != nullptr)
    {
        CString text;
        text.Format("%d", m_editedTag->GetId());
        m_updatingField = TRUE;
        SetDlgItemText(IDC_IDM_IDENTIFIER, text);
        m_updatingField = FALSE;
    }
    AfxMessageBox("Ok", MB_OK | MB_ICONINFORMATION);
}

void CIDManagerDlg::OnCheck()
{
    OnIdentifierKillFocus();
    WaitCursor wait;
    LoadScope();
    int category = 0;
    // Category 0 stands for all; otherwise the list index 0 means category 1, the variables.
    if (IsDlgButtonChecked(IDC_IDM_ALL_CATEGORIES) != BST_CHECKED)
        category = m_categoryBox.GetCurSel() + 1;
    std::map<int, CIDTag*> inUse;
    std::vector<CIDTag*> listed = m_tree->Check(m_extended, category, &inUse);
    if (listed.empty())
    {
        AfxMessageBox("Ok", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (m_showDuplicates)
        m_showDuplicates(listed, inUse, this);
    // The callback gets the tags themselves, so numbers it changes there are redrawn here.
    for (CIDTag* tag : listed)
        RefreshText(*tag);
}

void CIDManagerDlg::OnOK()
{
    OnIdentifierKillFocus();
    // Takes in every loaded category, also one that is hidden again. Closing the dialog without OK
    // skips this and leaves the project as it was.
    m_tree->WriteBack();
    CResizingDialog::OnOK();
}
