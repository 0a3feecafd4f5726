// CMainOptionSheet: the program option sheet. Its pages edit a copy of the program options
// (CMainOptions); only OK hands the copy back to the caller. Which pages it shows follows the
// rights predicates of the user at the sheet's construction.
#pragma once

#include "korvo/tools/detail/MainOptions.h"

#include "platform/base/String.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"

#include <vector>

class CMainFrameState;
class CMainOptionSheet;

// A page of the sheet: it holds nothing but the sheet; every control reads and writes the
// sheet's copy. Edits take their value when they lose the focus, check boxes on their click,
// lists on a change of selection; after each the page shows all its values again.
class CMainOptionPage : public CPropertyPage
{
public:
    CMainOptionPage(UINT templateId, CMainOptionSheet& sheet);
    // Sets every control of the page from the sheet's copy, with the enabling rules.
    virtual void ShowValues() = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // One case per control of the page; FALSE when the control is not the page's.
    virtual BOOL OnControl(int id, WORD code) = 0;

    CMainOptions& Options();
    void ShowCheck(int id, BOOL on, BOOL enabled = TRUE);
    void ShowNumber(int id, LONG value, BOOL enabled = TRUE);
    // The edit's text as a whole integer; FALSE (the stored value kept) when it does not parse.
    BOOL ReadNumber(int id, LONG& value) const;
    BOOL Checked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
    void Enable(int id, BOOL enabled);

    CMainOptionSheet& m_sheet;
};

#define MAIN_OPTION_PAGE(name)                                                                               \
    class name : public CMainOptionPage                                                                      \
    {                                                                                                        \
    public:                                                                                                  \
        explicit name(CMainOptionSheet& sheet);                                                              \
        void ShowValues() override;                                                                          \
                                                                                                             \
    protected:                                                                                               \
        BOOL OnControl(int id, WORD code) override;                                                          \
    }

MAIN_OPTION_PAGE(CMainLanguagePage);
MAIN_OPTION_PAGE(CMainAutoPage);
MAIN_OPTION_PAGE(CMainDiskPage);
MAIN_OPTION_PAGE(CMainArchivePage);
MAIN_OPTION_PAGE(CMainWarningPage);
MAIN_OPTION_PAGE(CMainWindowPage);
MAIN_OPTION_PAGE(CMainOnlinePrintPage);
MAIN_OPTION_PAGE(CMainEventsPage);
MAIN_OPTION_PAGE(CMainLogPage);

class CMainEventGroupPage : public CMainOptionPage
{
public:
    explicit CMainEventGroupPage(CMainOptionSheet& sheet);
    void ShowValues() override;
    // Renames the group at the list's caret through the one-line entry (top-level users only).
    void RenameGroupAtCaret();

protected:
    BOOL OnControl(int id, WORD code) override;
};

#undef MAIN_OPTION_PAGE

class CMainOptionSheet : public CPropertySheet
{
public:
    // The copy of the options, the run-mode flag and the rights come from the caller; the
    // report names fill the automatic-printing box.
    CMainOptionSheet(UINT captionId, const CMainOptions& options, const CMainFrameState& state,
                     std::vector<CString> reportNames, CWnd* parent = nullptr, UINT selectPage = 0);

    CMainOptions m_options;
    const BOOL m_running;
    const BOOL m_topLevel;
    const std::vector<CString> m_reportNames;

    CMainLanguagePage m_languagePage;
    CMainAutoPage m_autoPage;
    CMainDiskPage m_diskPage;
    CMainArchivePage m_archivePage;
    CMainWarningPage m_warningPage;
    CMainWindowPage m_windowPage;
    CMainOnlinePrintPage m_onlinePrintPage;
    CMainEventGroupPage m_eventGroupPage;
    CMainEventsPage m_eventsPage;
    CMainLogPage m_logPage;

protected:
    // Apply and Help hidden; OK at the page's left edge, Cancel beside it with its own text.
    BOOL OnInitDialog() override;
};
