// CPropertyPage: one page of a property sheet, a child dialog made from its template the
// first time its tab is chosen. The sheet asks the page before it leaves (OnKillActive, which
// validates its data), tells it when it becomes the current page (OnSetActive), and when the
// user presses OK or Apply (OnApply, which calls OnOK) or Cancel (OnReset, which calls
// OnCancel). SetModified enables the sheet's Apply button.
#pragma once

#include "platform/ui/Dialog.h"

class CPropertySheet;

// m_psp.dwFlags.
constexpr DWORD PSP_DEFAULT = 0x0000;
constexpr DWORD PSP_USETITLE = 0x0008;
constexpr DWORD PSP_HASHELP = 0x0020;

struct PROPSHEETPAGE
{
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;
    LPCSTR pszTitle;
    LPARAM lParam;
};

class CPropertyPage : public CDialog
{
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    // captionId: a string of the resource module for the tab instead of the template's caption.
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    explicit CPropertyPage(LPCSTR templateName, UINT captionId = 0);
    void Construct(UINT templateId, UINT captionId = 0);
    void Construct(LPCSTR templateName, UINT captionId = 0);

    // Enables or disables the sheet's Apply button for this page.
    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return m_bModified; }
    // After a change that cannot be undone: Cancel becomes "Close".
    void CancelToClose();
    // Sends the message to every other page that exists; the first nonzero answer.
    LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);
    // The sheet the page is in, or null.
    CPropertySheet* GetSheet() const { return m_pSheet; }
    // The sheet's page keys (Ctrl+Tab, Ctrl+PageUp/PageDown) before the page's own.
    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- Overridables ----
    // The page becomes the current one; FALSE keeps it from showing.
    virtual BOOL OnSetActive();
    // The page is about to be left: its data is checked and read (UpdateData(TRUE)); FALSE
    // keeps it current.
    virtual BOOL OnKillActive();
    // OK or Apply: OnOK and TRUE; FALSE keeps the sheet open.
    virtual BOOL OnApply();
    void OnOK() override;
    // Cancel: OnCancel.
    virtual void OnReset();
    void OnCancel() override;
    // Whether Cancel may close the sheet.
    virtual BOOL OnQueryCancel();

    PROPSHEETPAGE m_psp{};

protected:
    friend class CPropertySheet;
    // The page's window, a child of the sheet; FALSE when its template cannot be made.
    BOOL CreatePage(CPropertySheet* sheet);
    // The tab's text.
    CString TabTitle() const;
    // The page's size in pixels, from its template; (0, 0) when there is none.
    SIZE TemplateSize() const;

    CPropertySheet* m_pSheet = nullptr;
    BOOL m_bModified = FALSE;
    BOOL m_bFirstSetActive = TRUE;
    CString m_strCaption;

private:
    void SetPageTemplate(LPCSTR templateName, UINT captionId);
    CString m_templateName;
};
