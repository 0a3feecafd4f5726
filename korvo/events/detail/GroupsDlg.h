// CGroupsDlg: the modal dialog in which the operator chooses the event groups whose events the
// alarm window shows: one line per group (its name), selected while the group is shown, and
// buttons that choose all or none. A change of the selection switches the group of the line
// that has the caret.
#pragma once

#include "platform/base/Array.h"
#include "platform/ui/Dialog.h"

class CGroupsDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 649;
    static constexpr int kListId = 650;
    static constexpr int kAllId = 652;
    static constexpr int kNoneId = 653;
    static constexpr int kGroupCount = 16;

    // The groups shown (bit n: group n + 1) and the groups' names.
    CGroupsDlg(CWnd* parent, WORD mask, const CStringArray& names);

    // After OK, the groups chosen.
    WORD m_mask;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowMask();

    CStringArray m_names;
};
