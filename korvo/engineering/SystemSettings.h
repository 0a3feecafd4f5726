// CSystemSettings: the configuration panel, the left part of the station sheet: the
// configuration tree, OK and Cancel, export, import and find. It loads and keeps the sheet's
// display switches and the active page in the settings record, passes the tree's selection and
// the editing's tree notifications on, and lays its buttons out along the sheet's right edge.
#pragma once

#include "korvo/engineering/KorvoMultiTab.h"

#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CStationSheet;

class CSystemSettings : public CDialog
{
public:
    static constexpr UINT kTemplateId = 4000;
    static constexpr int kButtonCount = 5;

    explicit CSystemSettings(CStationSheet* sheet);

    // Created as a child of the sheet and shown.
    BOOL CreatePanel();

    CKorvoMultiTab& GetTree() { return m_tree; }
    // The tab the tree control shows: 0 tree, 1 list.
    int GetTreeTab() const;
    // The objects of a page (0 tree, 1 list) in the order the page shows them.
    void GetPageObjects(int tab, CObArray& objects);
    // Fills the tree from the sheet's stations and selects the stored node.
    void FillTree();
    // The smallest sheet that keeps the buttons and the page area visible.
    CSize GetMinimumSize() const { return m_minSize; }
    // Makes the page area at least `area` large; the buttons below it and the tree beside it
    // follow, and so does the minimum size.
    void FitPageArea(CSize area);
    BYTE GetSwitches() const { return m_nSwitches; }
    const CString& GetLastSearch() const { return m_lastSearch; }

    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
    DECLARE_MESSAGE_MAP()

private:
    void Close(UINT id);
    void Find();
    void Import();

    CStationSheet* m_pSheet;
    CKorvoMultiTab m_tree;
    BOOL m_bInitialised = FALSE;
    BYTE m_nSwitches = 0;
    CString m_lastSearch;
    CRect m_rcButtons[kButtonCount];
    CRect m_rcTree;
    CRect m_rcPlaceholder;
    CSize m_minSize{0, 0};
};
