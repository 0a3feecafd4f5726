// CPropertySheet: a dialog of tabbed pages (CPropertyPage) with OK, Cancel and Apply (and Help
// with PSH_HASHELP, no Apply with PSH_NOAPPLYNOW) below the tabs. The sheet is as large as the
// largest page; a page's window is made the first time it is shown. Modal (DoModal, which runs
// like CDialog::DoModal: the owner disabled and told WM_ENTERIDLE) or modeless (Create, whose
// buttons are hidden until the program shows them). Ctrl+Tab and Ctrl+PageDown go to the next
// page, with Shift or PageUp to the one before.
#pragma once

#include "platform/ui/PropertyPage.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/Wnd.h"

#include <vector>

// m_psh.dwFlags.
constexpr DWORD PSH_DEFAULT = 0x0000;
constexpr DWORD PSH_WIZARD = 0x0020;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_HASHELP = 0x0200;
constexpr DWORD PSH_MODELESS = 0x0400;

// The ids of the sheet's own controls.
#define ID_APPLY_NOW 0x3021
#define AFX_IDC_TAB_CONTROL 0x3020

// PressButton.
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr int PSBTN_HELP = 6;

struct PROPSHEETHEADER
{
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
};

class CPropertySheet : public CWnd
{
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;
    void Construct(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    void Construct(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);

    // ---- Pages ----
    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const;
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(CPropertyPage* page) const;
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const;
    // FALSE when the current page refuses to be left or there is no such page.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);

    // ---- The sheet ----
    INT_PTR DoModal();
    // A modeless sheet; style -1 is a pop-up with caption, system menu and modal frame, shown.
    BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
    void SetTitle(LPCSTR title, UINT style = 0);
    CTabCtrl* GetTabControl() const;
    // The size of a tab control that shows each of `pages` whole and all their tabs in one row,
    // for a sheet whose set of pages changes while it is open; (0, 0) before the sheet is made.
    SIZE GetTabAreaFor(const std::vector<CPropertyPage*>& pages);
    // Tabs stay in one row here either way.
    void EnableStackedTabs(BOOL stacked);
    // As if the user pressed the button (PSBTN_*).
    void PressButton(int button);
    void EndDialog(int result);

    BOOL PreTranslateMessage(MSG* msg) override;

    PROPSHEETHEADER m_psh{};
    CWnd* m_pParentWnd = nullptr;

    // With the pages: a page's modified state changed.
    void PageChanged(CPropertyPage* page);

protected:
    virtual BOOL OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnApplyNow();
    void OnHelp();
    void OnTabChanging(NMHDR* header, LRESULT* result);
    void OnTabChanged(NMHDR* header, LRESULT* result);
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateSheet(HWND parent, DWORD style, bool modeless);
    void Arrange();
    // Makes the page current: its window made on first use, placed, shown, OnSetActive.
    BOOL ShowPage(int index);
    // Runs OnApply on every page that exists; FALSE when one refused.
    BOOL ApplyPages();
    bool UsesApply() const { return !(m_psh.dwFlags & PSH_NOAPPLYNOW); }

    std::vector<CPropertyPage*> m_pages;
    int m_current = -1;
    CString m_caption;
    bool m_modeless = false;
};
