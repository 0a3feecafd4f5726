// CTabbedDialog: a modal dialog whose controls are grouped into pages chosen by a strip of tabs
// it paints itself, in one or more rows. Each tab (CDialogTab) names a child template; a hidden
// page dialog (CTabPageDialog) is made from it, its controls arranged below the strip, and a page
// is shown by moving its controls into the dialog itself. Choosing a tab of another row turns
// the rows so that the chosen one lies next to the page. The dialog grows to the largest page
// and moves its buttons below it; a derived dialog learns of each page change by OnTabShown.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

#include <memory>
#include <vector>

class CDialogTab : public CObject
{
public:
    // The text is the string of the id; 65535 is a dummy tab that pads a row.
    CDialogTab(UINT id, BOOL enabled);

    static constexpr UINT kDummy = 65535;

    UINT m_id;
    CString m_text;
    BOOL m_enabled;
};

class CTabbedDialog;

// A tab's page: made modeless and hidden from the tab's template, holding the page's controls
// while another page is shown; it hands their commands to the tabbed dialog once it is built.
class CTabPageDialog : public CDialog
{
public:
    explicit CTabPageDialog(CTabbedDialog* owner);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    CTabbedDialog* m_pOwner;
};

class CTabbedDialog : public CDialog
{
public:
    explicit CTabbedDialog(CWnd* parent);
    ~CTabbedDialog() override;

    // Button styles: which of OK, Cancel and button 8 stay.
    static constexpr int kStyleOk = 0;
    static constexpr int kStyleOkCancel = 2;
    static constexpr int kStyleOkButton8 = 8;

    // The tabs (owned from now on), per row, the tab to show first and the button style; before
    // the dialog runs.
    void SetTabs(std::vector<std::unique_ptr<CDialogTab>> tabs, int perRow, int selected, int style);
    // The pages made and arranged, the window grown: 1; -1 with nothing to build (fewer than two
    // tabs, no enabled one); 0 when a page cannot be made (the dialog ended as cancelled).
    int BuildTabPages();
    // Shows the selected tab's page unless it is the one shown.
    void ShowSelectedTab();
    // After a page was shown.
    virtual void OnTabShown();

    BOOL IsBuilding() const { return m_building != 0; }

    std::vector<std::unique_ptr<CDialogTab>> m_tabs;
    int m_selected = 0;
    std::vector<CTabPageDialog*> m_pages;        // one per position; the pages delete themselves
    std::vector<std::vector<HWND>> m_controls;   // the controls of each position's page
    std::vector<RECT> m_tabRects;                // fixed: they do not turn with the tabs
    RECT m_stripRect{0, 0, 0, 0};
    RECT m_pageRect{0, 0, 0, 0};
    int m_perRow = 0;
    int m_rows = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_buttonStyle = kStyleOkCancel;
    int m_enabledTabs = 0;
    int m_building = 1;
    int m_shown = -1;
    int m_rotation = 0;
    int m_eraseAllowed = 1;

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
