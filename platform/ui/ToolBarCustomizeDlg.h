// The customise dialog of a tool bar that the user may change: the buttons the bar offers
// beside the ones it shows; Add, Remove, Reset and Help; every step asked of the bar through
// its customising notifications, as the tool bar control asks its owner.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/ToolBar.h"

#include <string>
#include <vector>

class CToolBarCustomizeDlg : public CDialog
{
public:
    static constexpr int kAvailableList = 201;
    static constexpr int kCurrentList = 202;
    static constexpr int kAddButton = 203;
    static constexpr int kRemoveButton = 204;
    static constexpr int kResetButton = 205;
    static constexpr int kHelpButton = 206;
    // A bar that never stops offering buttons is not asked past this many.
    static constexpr int kMaxOffered = 1024;

    explicit CToolBarCustomizeDlg(CToolBar* bar);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The buttons the bar offered, with their texts.
    struct Offered
    {
        TBBUTTON button;
        std::string text;
    };
    const std::vector<Offered>& GetOffered() const { return m_offered; }

    // The steps of the dialog's buttons (also for the keyboard and for tests).
    void AddSelected();
    void RemoveSelected();
    void Reset();

private:
    void Fill();
    std::string TextOf(const TBBUTTON& button) const;
    void End(int result);

    CToolBar* m_bar;
    std::vector<Offered> m_offered;
    std::vector<TBBUTTON> m_atStart;
    // Rows of the available list: indexes into m_offered, -1 the separator.
    std::vector<int> m_availableRows;
};
