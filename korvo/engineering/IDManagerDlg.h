// CIDManagerDlg: the identifier manager. Shows the project's identified objects in a tree,
// lets the engineer edit single identifiers, renumber branches by a rule and check for
// duplicate or missing identifiers; the project takes the numbers only on OK.
#pragma once

#include "korvo/engineering/IDTag.h"
#include "korvo/util/ResizingDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CIDManagerDlg : public CResizingDialog
{
    DECLARE_DYNAMIC(CIDManagerDlg)
public:
    static constexpr UINT kTemplateId = 4041;
    static constexpr const char* kNotLoadedText = "Temp";

    CIDManagerDlg(const IDProjectLists& lists, CWnd* parent = nullptr);
    ~CIDManagerDlg() override;

    CIDTagTree& Tree() { return *m_tree; }
    CTreeCtrl& TreeCtrl() { return m_treeCtrl; }
    BOOL IsExtended() const { return m_extended; }

    // The checking's duplicate dialog; tests put their own in its place.
    std::function<void(std::vector<CIDTag*>& listed, const std::map<int, CIDTag*>& inUse, CWnd* parent)>
        m_showDuplicates;

    void OnRenumber();
    void OnCheck();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void OnOK() override;

    void OnSelChanged(NMHDR* header, LRESULT* result);
    void OnItemExpanding(NMHDR* header, LRESULT* result);
    void OnIdentifierChange();
    void OnIdentifierKillFocus();
    void OnExtended();
    void OnAllCategories();
    void OnRuleChanged();
    void OnStartChange();
    void OnSortChanged();

    DECLARE_MESSAGE_MAP()

private:
    CIDTag* SelectedTag() const;
    // Inserts the node's children as tree items (recursively); a category not yet loaded gets
    // the "Temp" child.
    void InsertChildren(CIDTag& node);
    void ShowCategory(int category, BOOL show);
    void ReloadCategory(int category);
    void LoadScope();
    void SortItems(CIDTag& node, BOOL deep);
    void RefreshText(CIDTag& tag);
    void RefreshTexts(CIDTag& node);
    void UpdateEnabling();
    void FillCategoryBox();
    int ImageOf(const CIDTag& tag) const;

    std::unique_ptr<CIDTagTree> m_tree;
    CTreeCtrl m_treeCtrl;
    CComboBox m_categoryBox;
    CImageList m_images;
    BOOL m_extended = FALSE;
    BOOL m_identifierEdited = FALSE;
    BOOL m_updatingField = FALSE;
    CIDTag* m_editedTag = nullptr;
};
