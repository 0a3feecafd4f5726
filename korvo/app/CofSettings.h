// CCofSettings: the workstation settings of "korvo.cof" in the program folder (the last
// project, run mode, the access level with the level records and password slots, the recipe
// selection, the options of the option dialogs, the trend graph window, the day archive file
// and the graphic library) and the file's reading (every older layout converted) and writing.
//
// The main frame holds these settings by deriving from this class (so its LoadCofFile and
// SaveCofFile are these), with its registry settings, its shared state (access level, level
// records, run flag) and its recipe catalogue given at construction:
//     class CMainFrame : public CMDIFrameWnd, public CRegistrySettings, public CRecipeCatalogue,
//                        public CCofSettings
//     CMainFrame::CMainFrame() : CCofSettings(*this, GetMainFrameState(), *this) {}
// The file's layout is shared with the report generator and the graphic library manager.
#pragma once

#include "korvo/model/MainFrameState.h"
#include "korvo/util/PasswordSlot.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

#include <functional>
#include <vector>

class CRecipeCatalogue;
class CRegistrySettings;
class CServerList;

class CCofSettings
{
public:
    CCofSettings(const CRegistrySettings& folders, CMainFrameState& state, CRecipeCatalogue& recipes);
    virtual ~CCofSettings();
    CCofSettings(const CCofSettings&) = delete;
    CCofSettings& operator=(const CCofSettings&) = delete;

    // The defaults of every value the file holds (the main frame sets them at window
    // creation): level records cleared and named, access level 19, the options' defaults.
    // The password slots are left as they are.
    void SetCofDefaults();

    // Rebuilds the server list (when given), then reads the file. A file that cannot be read
    // shows message 10105, one of a newer version message 10283; both then apply the
    // missing-file defaults (the installation's initial passwords, rights 11, 24 and 25 of
    // level 2, no project). Fields past the end of a short file keep their defaults. TRUE
    // when a project path is known afterwards.
    BOOL LoadCofFile();
    // Writes the whole file in version 318 through a safe-save file (a new file is created
    // 0600), taking the project path from the current project first and rewriting clear
    // password slots in the salted form. A failure keeps the old file, goes to the program log
    // and, with showErrors, to m_showMessage. TRUE when written.
    BOOL SaveCofFile(BOOL showErrors);

    // "<program folder>\korvo.cof".
    CString GetCofFilePath() const;

    // Whether the typed text is the password of the level (0 to 18); FALSE for other levels.
    BOOL CheckLevelPassword(int level, const char* typed) const;

    // ---- stored values (offsets of version 318 in the comments)

    CString m_projectName;                            // 7: last project file, at most 255 bytes
    PasswordSlot m_passwordSlots[kPasswordSlotCount]; // 263: slot n for level n
    // 871: the access level and 875: the level records are the shared state's; 873: the
    // autostart flag is written from its run flag and read into m_autoStart.
    LONG m_autoStart = 0;
    LONG m_dayChange[3] = {};   // 4331: day change of the run cycle
    WORD m_dayArchiveYear = 0;  // 4343: the current day archive file
    WORD m_dayArchiveMonth = 0; //       0 to 11
    WORD m_dayArchiveDay = 0;
    WORD m_dayArchiveSequence = 0;
    WORD m_mainOptions[5] = {}; // 4351: option sheet (3rd and 5th: archive page)
    static constexpr int kMainFullImageOption = 2; // every value again after a shift start
    // 4361, 4363: the recipe catalogue's project and variant index.
    LONG m_projectSource = 1;            // 4365: projects through the file dialog
    WORD m_warningWindowOptions[4] = {}; // 4367: warning page (2), window page (2)
    COLORREF m_graphColours[8] = {};     // 4375, 4391: trend graph window
    LOGFONT m_graphFonts[4] = {};        // 4407: trend graph window
    WORD m_graphWords[2] = {};           // 4647
    LONG m_graphLongs[4] = {};           // 4651
    WORD m_graphWords2[3] = {};          // 4667
    LONG m_graphLongs2[2] = {};          // 4673
    LONG m_graphBlockValue = 0;          // 4681: second settings block of the graph
    LONG m_graphBlockColours[3] = {};    //       window
    BYTE m_graphBlockSpare[6] = {};
    WORD m_archivePageOption = 1;      // 4703
    WORD m_graphOption = 1;            // 4705
    WORD m_pageViewOptions[4] = {};    // 4707
    LONG m_spareOption = 0;            // 4715: the report print sheet remembers its dates
    WORD m_operatorToolOption = 0;     // 4719
    WORD m_oldDayFileOptions[2] = {};  // 4721: archive page, old day files
    WORD m_autoActionOption = 0;       // 4725: automatic-actions page
    WORD m_ddeWarningOption = 1;       // 4727: warning page, DDE
    CString m_reportText;              // 4729: automatic report printing, at most 63 bytes
    WORD m_shiftReportValues[6] = {};  // 4793: shift change and report printing
    // 4805: events and alarms, and 4831: the long options, both kept in the shared state,
    // where the layers below the application read them by name.
    WORD (&m_eventValues)[CMainFrameState::kEventValueCount];
    LONG (&m_longOptions)[CMainFrameState::kLongOptionCount];
    WORD m_alarmExplanationOption = 0; // 4883
    LONG m_archiveOptions[2] = {};     // 4885
    LONG m_dayArchiveValue = -1;       // 4893
    LONG m_value316 = 0;               // 4897: from version 316
    LONG m_dayArchiveOption = 0;       // 4901: archive page, from version 317
    CString m_graphicLibraryPath;      // 4905: from version 318, at most 255 bytes

    // Not stored: the day archive file's path, composed after reading.
    CString m_dayArchivePath;

    // Known meanings within the groups above.
    static constexpr int kAlarmSoundFlags = 7; // in m_eventValues
    static constexpr int kWindowFlashing = 3;  // in m_warningWindowOptions

    // ---- the main frame's surroundings

    // Shows a message to the user (the user-interface layer's message box); none: not shown.
    std::function<void(const CString& text)> m_showMessage;
    // The path of the current project document; none: m_projectName is kept as it is.
    std::function<CString()> m_currentProjectPath;
    // The process's server list, rebuilt when the file is read; none: not rebuilt.
    CServerList* m_pServerList = nullptr;

    static constexpr const char* kFileName = "korvo.cof";
    static constexpr int kFileVersion = 318;
    static constexpr int kFileSize = 5161;
    static constexpr unsigned kNewFileMode = 0600;
    static constexpr UINT kFileMissingId = 10105;
    static constexpr UINT kFileTooNewId = 10283;
    static constexpr UINT kConvertedLevelNameId = 10224;
    static constexpr UINT kLevelNamePrefixId = 10225;
    static constexpr UINT kLevel18NameId = 10226;
    static constexpr UINT kLevel19NameId = 10227;

protected:
    // The run's archive switches are kept in the options of the file (the day archive file in
    // the fourth 32-bit option, values into the archive database in the first, the two event
    // switches in the two archiving options), as are the run's other option values (disk
    // thresholds, data file period, page window maximum): the owner takes them after every
    // read (loading) and gives them before every write.
    virtual void ExchangeArchiveSwitches(BOOL /*loading*/) {}

private:
    class Stream;
    void TransferCurrentLayout(Stream& s, int version, bool& passwordsRead, bool& recordsRead);
    void ReadOldLayout(Stream& s, int version);
    void TransferPasswordBlock(Stream& s, bool& read);
    void TransferLevelRecords(Stream& s, int recordSize, bool& read);
    void ApplyMissingFileDefaults();
    void AfterRead(int version);
    void Show(const CString& text) const;

    const CRegistrySettings& m_folders;
    CMainFrameState& m_state;
    CRecipeCatalogue& m_recipeCatalogue;
};
