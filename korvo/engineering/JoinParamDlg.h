// CJoinParamDlg: joins the variable slots of one object to process variables by name, on a
// working copy of the object. On a template page the page's parameters are offered as "@name"
// variables while the dialog lives. Its size, position and the list's column widths are kept
// for the rest of the program run.
#pragma once

#include "korvo/tools/PMListAndEdit.h"
#include "korvo/util/ResizingDialog.h"

#include "platform/ui/ComboBox.h"

#include <memory>
#include <vector>

class CKisRect;
class COnePage;
class CPMaker;

class CJoinParamDlg : public CResizingDialog
{
public:
    // `object` is the caller's object, of which the dialog makes its working copy.
    CJoinParamDlg(CKisRect& object, CWnd* parent, COnePage* page);
    ~CJoinParamDlg() override;
    CJoinParamDlg(const CJoinParamDlg&) = delete;
    CJoinParamDlg& operator=(const CJoinParamDlg&) = delete;

    // What the program run remembers of the last dialog.
    struct Remembered
    {
        POINT position{-10000, -10000}; // none yet: -10000 each
        SIZE size{-1, -1};
        int columns[2] = {-1, -1};
    };
    static Remembered& GetRemembered();

    BOOL m_bTemplatePage = FALSE;
    int m_nTemplateParams = 0;
    // The current slot counted without the enable variable: -1 is the enable variable.
    int m_nSlot = 0;
    BOOL m_bPropsChanged = FALSE;
    // The working copy, handed to the caller after OK.
    std::unique_ptr<CKisRect> m_pObj;
    CPMListAndEdit m_list;

    // The slot's place among the object's variable names.
    int SlotIndex() const;
    // Puts the list's selection into the current slot: a selected variable's name; without a
    // selection the enable variable's name is cleared and a value slot keeps its name.
    void ApplySelection();
    void Refresh();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSlotChange();
    void OnFormatChange();
    void OnListSelection();
    void OnListDoubleClick();
    void OnSearchChange();
    void OnProperties();
    void OnInformation();
    void OnGotoConfiguration();
    void OnWindowPosChanged(WINDOWPOS* position);
    void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()

private:
    void AddTemporaries(COnePage* page);
    void RemoveTemporaries();
    void RememberColumns();
    void ClampSlot();
    void FillSlots();

    CComboBox m_slots;
    CComboBox m_formats;
    std::vector<std::unique_ptr<CPMaker>> m_temporaries;
    BOOL m_bRefreshing = FALSE;
    BOOL m_bPlaced = FALSE; // shown once, at the remembered position when there is one
};

// Lets every object's join command run the dialog (the main window calls it at start, with
// the item join dialog).
void InstallJoinParamDialog();
