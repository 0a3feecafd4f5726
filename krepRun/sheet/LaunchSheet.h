// The report launcher's one window: a property sheet that holds the launcher's whole state
// (the open report document, the data source, the report, the period and the report type),
// keeps each document's choices in the registry and starts the report generator with them.
#pragma once

#include "krepRun/sheet/LaunchReportPage.h"

#include "korvo/util/DayShifts.h"

#include "platform/base/Registry.h"
#include "platform/base/String.h"
#include "platform/base/Time.h"
#include "platform/base/Types.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PropertySheet.h"

#include <array>
#include <memory>
#include <vector>

class CLaunchRangePage;
class CLaunchTypePage;

class CLaunchSheet : public CPropertySheet
{
    DECLARE_DYNAMIC(CLaunchSheet)
public:
    CLaunchSheet();
    ~CLaunchSheet() override;

    // Makes `path` the open document: its remembered choices, its report list and the pages
    // that fit them.
    void OpenDocument(const CString& path);
    CString GetArchiveFolder() const;
    CString GetProgramFolder() const { return m_programFolder; }
    // "View" is enabled exactly when a report is chosen and its period is known: the database
    // as the source, a range, or a selected shift.
    void UpdateViewButton();
    BOOL ViewAllowed() const;

    // The document's choices in the registry (the launcher's key of the local machine).
    void LoadSettings(const CString& path);
    void SaveSettings(const CString& path);
    static BOOL OpenSlotKey(HKEY launcherKey, int slot, HKEY& slotKey);

    // Fills the shift begins and lengths from the day files of the from time's day.
    void ScanShiftFiles();

    // The report generator's arguments for the current choices (argv[0] the program); FALSE
    // when they cannot be carried.
    BOOL BuildViewCommand(std::vector<CString>& argv) const;
    // "View": takes the value typed last, then starts the report generator; the sheet stays.
    void OnView();

    // Reads the folders and the last document from the registry and opens it (the sheet's
    // start without its window, for the start-up and for tests).
    void LoadStartState();

    static constexpr const char* kLauncherKey = "SOFTWARE\\HALM\\Korvo\\RepLaunch";
    static constexpr int kSlots = 5;
    static constexpr int kMaxFolders = 10;
    static constexpr int kMaxSources = 2 + kMaxFolders;
    static constexpr DWORD kNoShift = DayShifts::kNone;

    // The state, in the order the launcher keeps it.
    CMenu m_menu;
    CString m_documentPath;
    CString m_programFolder;
    CString m_retrievalFolder;
    CString m_chosenFolder;
    BOOL m_useRetrievalFolder = TRUE;
    std::array<BYTE, kSlots> m_usedSlots{};
    int m_slot = -1;
    std::vector<CString> m_sources;
    CString m_reportName;
    CString m_sourceText;
    BOOL m_databaseSource = FALSE;
    int m_reportIndex = 0;
    int m_triggerNumber = 1;
    int m_endCount = 1;
    int m_offset = 0;
    BYTE m_action = 0;
    CTime m_fromTime;
    CTime m_toTime;
    signed char m_selectedShift = -1;
    WORD m_intervalFlag = 0;
    std::vector<DWORD> m_shiftBegins;
    std::vector<DWORD> m_shiftLengths;
    int m_rememberDate = 0;

    CLaunchReportPage m_reportPage;
    std::unique_ptr<CLaunchTypePage> m_typePage;
    std::unique_ptr<CLaunchRangePage> m_rangePage;

    // The fixed source entries.
    static CString RetrievalEntry();
    static CString DatabaseEntry();

    // Pages after the report page: made new from the state (the Type page only for a folder
    // source); removed and deleted.
    void AddTypePage();
    void AddRangePage();
    void RemoveTypePage();
    void RemoveRangePage();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnAssociate();
    void OnAbout();
    void OnSheetOK();
    DECLARE_MESSAGE_MAP()
};
