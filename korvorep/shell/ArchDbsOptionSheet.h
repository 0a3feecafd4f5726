// The archive database settings of a report document: the sheet with its connection, tables
// and table format pages. The two table pages edit an ArchiveSettings that their owner hands
// them, so the report's own settings use them too. The sheet never shows the stored password:
// its password field starts empty and only a typed one counts.
#pragma once

#include "korvorep/core/ArchiveSettings.h"

#include "korvo/util/SettingsPage.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/PropertySheet.h"

class CKorvolibDoc;

// The rules of the tables page: contradicting switches are resolved (both readers chosen:
// neither; no per-variable reading: no station table and no reading to the end; a station
// table reads to the end).
void ApplyArchTablesRules(ArchiveSettings& settings);
// A click on one of the two reader choices: checking one clears the other; both may be off.
void ToggleArchReader(ArchiveSettings& settings, int id);
struct ArchTablesEnables
{
    BOOL singleQueryTable = FALSE;
    BOOL valueTable = FALSE;
    BOOL tableSetting3 = FALSE;
    BOOL stationUsed = FALSE;
    BOOL readToEnd = FALSE;
    BOOL stationTable = FALSE;
};
ArchTablesEnables GetArchTablesEnables(const ArchiveSettings& settings);
// Binary columns hold numbers and raw time: identifiers as numbers, time as a number.
void ApplyArchFormatRules(ArchiveSettings& settings);

// The longest text the pages take into a name, user or password.
constexpr int kArchTextLimit = 63;

// A page over settings that its owner keeps.
class CArchSettingsPage : public CSettingsPage
{
public:
    explicit CArchSettingsPage(UINT templateId) : CSettingsPage(templateId) {}
    // The settings the page edits (they must outlive the page's window).
    void SetSettings(ArchiveSettings* settings) { m_pSettings = settings; }
    ArchiveSettings* GetSettings() const { return m_pSettings; }

protected:
    BOOL OnInitDialog() override;
    // The edit's text, at most kArchTextLimit characters.
    CString ReadEdit(int id) const;
    ArchiveSettings* m_pSettings = nullptr;
};

class CArchTablesPage : public CArchSettingsPage
{
public:
    CArchTablesPage();
    void Refresh() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CArchTableFormatPage : public CArchSettingsPage
{
public:
    CArchTableFormatPage();
    void Refresh() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CArchDbsOptionSheet;

class CArchConnectPage : public CPropertyPage
{
public:
    CArchConnectPage();
    // Shows the sheet's data source, user and typed password.
    void Refresh();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CArchDbsOptionSheet& Sheet() const;
};

class CArchDbsOptionSheet : public CPropertySheet
{
public:
    // The settings are copied in.
    CArchDbsOptionSheet(CWnd* parent, const CString& dataSource, const CString& user,
                        const ArchiveSettings& settings);

    // Takes the sheet's values into the document (after OK): the data source always; the user
    // and a typed password only when not empty (the password into the credentials file); the
    // table and format settings; the document's layout is marked modified.
    void TakeInto(CKorvolibDoc& document) const;

    // The connection test with the data source, user and the password typed since the sheet
    // opened (the stored one when none was typed); a message box says how it went.
    void TestArchiveConnection();

    // The names of the ODBC data sources; FALSE when no ODBC environment could be had.
    virtual BOOL ListDataSources(CStringArray& names);
    // The sheet's message boxes; tests answer them.
    virtual int ShowMessage(const CString& text, UINT type);

    CString m_dataSource;
    CString m_user;
    // Empty until the user types one.
    CString m_password;
    ArchiveSettings m_settings;

    CArchConnectPage m_connectPage;
    CArchTablesPage m_tablesPage;
    CArchTableFormatPage m_formatPage;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// The data source names of the driver manager, at most 29 characters each, until it reports
// no more or an error; FALSE when no ODBC environment can be allocated.
BOOL ListOdbcDataSourceNames(CStringArray& names);
