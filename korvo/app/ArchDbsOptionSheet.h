// CArchDbsOptionSheet: the sheet in which the engineer edits the project's archive settings. It
// works on a copy; every control writes into the copy as soon as it changes or loses the focus,
// and each page applies the settings' rules and shows the copy again. The caller writes the
// copy back on OK. The stored password is never loaded: the password edit starts empty and
// only a typed one counts.
#pragma once

#include "korvo/model/ArchiveSettings.h"
#include "korvo/util/SettingsPage.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/PropertySheet.h"

#include <cstdint>
#include <functional>

class CArchDbsOptionSheet;

// The pages' common part: the sheet's copies and the refresh after every change (Refresh
// applies the rules to the sheet's copies and shows them).
class CArchDbsPage : public CSettingsPage
{
public:
    explicit CArchDbsPage(UINT templateId) : CSettingsPage(templateId) {}

protected:
    CArchDbsOptionSheet& Sheet() const;
    ArchiveSettings& Settings() const;
    // An unsigned number of an edit; FALSE when it holds no number.
    BOOL ReadNumber(int id, DWORD& value) const;
};

class CArchConnectPage : public CArchDbsPage
{
public:
    CArchConnectPage() : CArchDbsPage(IDD_PAGE) {}
    static constexpr UINT IDD_PAGE = 670;
    void Refresh() override;
    // The ODBC data sources into the list; FALSE when ODBC could not be reached (the sheet
    // then ends as cancelled).
    BOOL FillDataSources();
    void FillArchiveServers();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CArchTablesPage : public CArchDbsPage
{
public:
    CArchTablesPage() : CArchDbsPage(IDD_PAGE) {}
    static constexpr UINT IDD_PAGE = 671;
    void Refresh() override;
    // Set while a new table name is being typed.
    BOOL m_bEditingNewName = FALSE;
    BOOL m_bEndingLabelEdit = FALSE;
    CListCtrl m_list;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

public:
    void AddTable();
    void RemoveTable();
    // The end of a label's editing: a new text replaces the entry.
    void RenameTable(int index, const char* text);
};

class CArchTableFormatPage : public CArchDbsPage
{
public:
    CArchTableFormatPage() : CArchDbsPage(IDD_PAGE) {}
    static constexpr UINT IDD_PAGE = 672;
    void Refresh() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CArchSetupPage : public CArchDbsPage
{
public:
    CArchSetupPage() : CArchDbsPage(IDD_PAGE) {}
    static constexpr UINT IDD_PAGE = 673;
    void Refresh() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CArchDbsOptionSheet : public CPropertySheet
{
public:
    // `settings` is copied; `archiveFolder` is where the embedded archive database lies (the
    // connection test's target when no data source is named).
    CArchDbsOptionSheet(CWnd* parent, const ArchiveSettings& settings, const CString& archiveFolder);
    ~CArchDbsOptionSheet() override;
    CArchDbsOptionSheet(const CArchDbsOptionSheet&) = delete;
    CArchDbsOptionSheet& operator=(const CArchDbsOptionSheet&) = delete;

    ArchiveSettings m_settings;
    // Empty until the engineer types one; the stored one is never loaded.
    CString m_password;
    BOOL m_bPasswordEntered = FALSE;
    CString m_archiveFolder;
    // The external archive server's ProgID and computer (kept in the registry, not the project).
    CString m_serverProgId;
    CString m_serverComputer;
    // The external archive servers found (ProgIDs) and their descriptions.
    CStringArray m_serverIds;
    CStringArray m_serverTexts;

    // The connection test with the copies (log lines, then a message box).
    void OnTestConnection();
    // The message boxes; tests answer them.
    virtual int ShowMessage(const CString& text, UINT type);
    // The ODBC data sources offered (ListOdbcDataSources); FALSE when they cannot be listed.
    // Tests stand in for an ODBC environment that cannot be had.
    virtual BOOL ListDataSources(CStringArray& names);

    CArchConnectPage m_connectPage;
    CArchTablesPage m_tablesPage;
    CArchTableFormatPage m_formatPage;
    CArchSetupPage m_setupPage;

protected:
    BOOL OnInitDialog() override;

private:
    // While another window of the program is modal the sheet is disabled, and afterwards as it
    // was before.
    void OnModalLoop(HWND modalWindow, UINT idleReason, BOOL entering);
    std::uintptr_t m_modalObserver = 0;
    int m_otherModalLoops = 0;
    BOOL m_enabledBeforeModal = TRUE;
};

// The data sources of a lister, which answers SQL_SUCCESS (or with info) with the next name and
// anything else when there are no more or it failed.
void CollectDataSources(const std::function<short(CString& name)>& next, CStringArray& names);
// The ODBC data sources; FALSE when no ODBC environment could be had.
BOOL ListOdbcDataSources(CStringArray& names);
// The classes under HKEY_CLASSES_ROOT that offer themselves as external archive servers: a
// subkey named exactly "MIRTAN"; its default value is the description.
void FindArchiveServers(CStringArray& progIds, CStringArray& descriptions);
