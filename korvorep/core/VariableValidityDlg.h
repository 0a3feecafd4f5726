// CVariableValidityDlg: the validity periods of the configured variables (template 641): a
// sorted list of their names, the selected variable's archive identifier and its validity
// period, which the user edits. It works on copies of all variables and gives their periods to
// the variables on OK.
#pragma once

#include "korvorep/core/PMakerConf.h"

#include "platform/ui/Dialog.h"

#include <vector>

class CReportVariables;

class CVariableValidityDlg : public CDialog
{
public:
    CVariableValidityDlg(CReportVariables& variables, CWnd* parent);

    const std::vector<CPMakerConf>& GetCopies() const { return m_copies; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    // The copy of the selected entry, or null.
    CPMakerConf* Selected();
    void ShowSelected();
    void TakePeriod();

    CReportVariables& m_variables;
    std::vector<CPMakerConf> m_copies;
};
