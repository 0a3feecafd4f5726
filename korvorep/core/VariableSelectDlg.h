// CVariableSelectDlg: the selection of a report item's variable among the configured variables
// of the system description (template 117): a sorted list of the names and an edit field in
// which typing selects the first name that begins with the text. It works on a copy of the
// item and edits its first variable, or its second when the item's selector says so; the
// caller takes the copy's name and archive identifier. Also the chooser that the items'
// property dialogs run.
#pragma once

#include "korvorep/core/VariableChooser.h"

#include "platform/ui/Dialog.h"

#include <memory>
#include <vector>

class CKisRect;
class CPMakerConf;

class CVariableSelectDlg : public CDialog
{
public:
    CVariableSelectDlg(const CKisRect& item, const std::vector<std::unique_ptr<CPMakerConf>>& variables,
                       CWnd* parent);
    ~CVariableSelectDlg() override;

    // The copy of the item, with the name and identifier chosen after OK.
    CKisRect* GetItem() const { return m_pItem; }
    // The name the copy's edited variable has.
    const CString& EditedName() const;

    static constexpr int kMaxTyped = 63;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    CString& Edited();
    LONG& EditedId();
    void TakeSelection();

    CKisRect* m_pItem = nullptr;
    const std::vector<std::unique_ptr<CPMakerConf>>& m_variables;
    BOOL m_bSettingText = FALSE;
};

// The chooser the property dialogs call: the dialog over the main window's configured variables.
class CVariableSelectChooser : public ReportVariableChooser
{
public:
    BOOL Choose(const CKisRect& item, CWnd* parent, CString& name, LONG& archiveId) override;
    std::vector<CString> GetConfiguredNames() const override;
};

// The program's chooser (one for the process).
ReportVariableChooser& GetVariableSelectChooser();
