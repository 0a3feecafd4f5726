// CProtokolSheet: the report print sheet. The operator picks a report of the project's report
// document, where its data comes from (the archive database, the own archive folder or a
// picked folder of day files) and the period; OK starts the report generator to print or
// preview it. The choices are g_protokolSettings' (or the given settings object's).
#pragma once

#include "korvo/tools/ProtokolSheetSettings.h"
#include "korvo/util/Calendar.h"
#include "korvo/util/TimeOfDayExchange.h"

#include "platform/base/String.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"

#include <functional>
#include <memory>
#include <vector>

class CDataExchange;
class CProtokolSheet;

// The report list and the data source.
class CProtokolPage : public CPropertyPage
{
public:
    explicit CProtokolPage(CProtokolSheet& sheet);
    BOOL OnInitDialog() override;
    void OnReportChanged();
    void OnSourceChanged();
    void OnBrowse();
    // Refills the source box from the settings and selects the chosen source.
    void FillSources();
    void UpdateControls();

    std::vector<CString> m_names;
    std::vector<WORD> m_kinds;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Puts the folder at the top of the picked folders (once) and chooses it.
    void ChooseFolder(const CString& folder);

    CProtokolSheet& m_sheet;
};

// The report type with its numbers.
class CProtokolTypePage : public CPropertyPage
{
public:
    explicit CProtokolTypePage(CProtokolSheet& sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void Exchange();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CProtokolSheet& m_sheet;
    int m_type = 0;
    int m_catchCount = 1;
    int m_triggerNumber = 1;
    LONG m_offsetMinutes = 0;
};

// The period: dates, times of day, or a shift of the start day.
class CProtokolDbsPage : public CPropertyPage
{
public:
    explicit CProtokolDbsPage(CProtokolSheet& sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void ShowShiftLabels();
    void Exchange();

    CCalendar m_fromDate;
    CCalendar m_toDate;
    CTime m_from;
    CTime m_to;
    int m_shift = -1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void EnableByType();

    CProtokolSheet& m_sheet;
    int m_remember = 0;
};

class CProtokolSheet : public CPropertySheet
{
public:
    // The report document's path (already absolute), the own archive folder and the main
    // window's remember-date flag.
    CProtokolSheet(UINT captionId, CProtokolSheetSettings& settings, CString reportDocument,
                   CString dearchiveFolder, LONG& rememberDate, CWnd* parent = nullptr);

    // The folder of the day files: the chosen source, or the own archive folder.
    CString GetDataFolder() const;
    // Looks at the four shift files of the start date; a chosen shift without a file gives way
    // to the first with one.
    void RefreshShiftFiles();
    // OK's text by the mode; enabled with a report and a usable period.
    void UpdateOkButton();
    // The report page changed the source between the database and a folder.
    void RebuildPages();

    BYTE m_bPrint = 1;
    BYTE m_nReportKind = 1;
    LONG m_arrShiftStart[4] = {-1, -1, -1, -1};
    LONG m_arrShiftLength[4] = {-1, -1, -1, -1};
    CProtokolSheetSettings& m_settings;
    const CString m_reportDocument;
    const CString m_dearchiveFolder;
    LONG& m_rememberDate;
    // Starts the report generator; FALSE when it did not start (the reason is in the log).
    std::function<BOOL(const std::vector<CString>& argv)> m_start;
    // The reason of the last failed start, shown to the operator.
    std::function<CString()> m_lastFailure;

    CProtokolPage m_reportPage;
    std::unique_ptr<CProtokolTypePage> m_pTypePage;
    std::unique_ptr<CProtokolDbsPage> m_pDbsPage;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK();
};
