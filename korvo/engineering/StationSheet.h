// CStationSheet: the modal sheet in which the engineer edits the project's stations, data
// blocks and process variables. It works on deep copies of the document's stations and of its
// removed-variable list; the caller installs the copies on OK and deletes them on Cancel, so
// that Cancel leaves the project exactly as it was. The left part is the configuration panel
// (tree, OK, Cancel, export, import, find); the right part shows the pages of the node chosen
// in the tree. The editing operations (StationSheetEditing.cpp) and the clipboard
// (StationSheetClipboard.cpp) change only the copies and tell the tree what changed.
#pragma once

#include "korvo/engineering/StationSheetPages.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/PropertySheet.h"

#include <string>
#include <unordered_map>

class CComStaDbsPmk;
class CDbs;
class CPMakerConf;
class CRoot;
class CStation;
class CSystemSettings;
class CBrowseDialog;
class SysDescription;
struct AccessLevelRecord;

class CStationSheet : public CPropertySheet
{
    DECLARE_DYNAMIC(CStationSheet)
public:
    // The tree's command id and the notification codes the editing sends with it (high word).
    static constexpr UINT kTreeNotifyId = 4001;
    enum TreeNotification : int
    {
        kVariableInserted = 1,
        kDbsInserted = 2,
        kStationInserted = 3,
        kVariableRemoving = 4,
        kDbsRemoving = 5,
        kStationRemoving = 6,
        kVariableRenamed = 7,
        kDbsRenamed = 8,
        kStationRenamed = 9,
        kSortStationsSwitched = 10,
        kSortVariablesSwitched = 11,
        kStationSystemChanged = 12,
        kVariableCopyInserted = 13,
        kVariableAddressChanged = 14,
        kPageActivated = 15,
        kVariablePasted = 16
    };
    // The clipboard states.
    enum ClipboardState : int
    {
        kClipNothing = 0,
        kClipStation = 1,
        kClipDbs = 2,
        kClipVariable = 3
    };
    // The word in front of every clipboard item: the version of the stored form that follows.
    static constexpr DWORD kClipboardVersion = 337;
    static constexpr UINT kClipboardTimer = 1;
    static constexpr UINT kClipboardPeriod = 1000;
    static constexpr UINT kPanelTemplate = 4000;
    // Posted at the end of the sheet's initialisation (a private message of the sheet).
    static constexpr UINT kApplyPlacementMessage = 0x8000 + 0x451;
    // Posted with a node of the sheet's lists (lParam): the tree selects it and the sheet shows
    // it, once the page that asked has finished its command (the node's pages may replace it).
    static constexpr UINT kShowObjectMessage = 0x8000 + 0x452;
    static constexpr int kFullVariablePages = 9;
    static constexpr int kReducedVariablePages = 4;

    // Copies the document's stations (behind a new root) and removed-variable list.
    CStationSheet(CWnd* parent, const AccessLevelRecord* accessLevels);
    // Deletes the browse dialog and the panel only: the lists are the caller's.
    ~CStationSheet() override;

    // ---- The lists (the caller's after the sheet has closed) ----
    // Element 0 is the root; stations from 1 on.
    CObArray m_stations;
    // CPMakerConf without a data block: deletion stubs and kept configurations.
    CObArray m_removedVariables;
    // Deletes every object of both lists, the root included, and empties them (Cancel).
    void DeleteLists();
    // After OK: takes the root out of the station list and deletes it.
    void DropRoot();

    int GetStationCount() const { return m_stations.GetSize() - 1; }
    CStation* GetStation(int index) const; // 1-based, as in the list
    CRoot* GetRoot() const;

    // ---- State ----
    CComStaDbsPmk* m_pSelected = nullptr;
    CStation* m_pCurStation = nullptr;
    CDbs* m_pCurDbs = nullptr;
    int m_nCurKind = 1; // 0 root, 1 station, 2 data block, 3 variable
    int m_nRememberedPage[4] = {0, 0, 0, 0};
    int m_nClipboardState = kClipNothing;
    BOOL m_bSortStationsBySystem = FALSE;
    BOOL m_bSortVariablesByAddress = FALSE;
    // The description chosen on the station list page for new stations.
    int m_nNewStationDescription = 0;
    BOOL m_bInitialising = TRUE;
    // Set by the panel when it asks the sheet to close.
    BOOL m_bPanelClosing = FALSE;
    const AccessLevelRecord* m_pAccessLevels;
    CSystemSettings* m_pPanel = nullptr;
    CBrowseDialog* m_pBrowseDialog = nullptr;

    // ---- Selection and page sets ----
    void OnSelectObject(CComStaDbsPmk* object);
    void SetPagesForKind(int kind, BOOL fullSet);
    // The page of a reduced (text variable) set that stands for a position of the full set.
    static int MapToReducedSet(int position);
    CStationSheetPage* GetCurrentPage() const;
    // Selects the object in the tree and shows its pages (without a panel: only its pages).
    void ShowObject(CComStaDbsPmk* object);
    // The object is still one of the sheet's stations, blocks or variables.
    BOOL HoldsObject(const CComStaDbsPmk* object) const;

    // ---- Export and import (station tree) ----
    void ExportToOdbc();
    void ImportFromOdbc();

    // ---- Editing ----
    CStation* InsertStation(CStation* templ, const SysDescription* description);
    void RenameStation(CStation* station);
    void DeleteStation(CStation* station);
    void RemoveStation(CStation* station);
    int ApplySysDescription(const SysDescription* description, CStation* station, BOOL isNew);
    CDbs* InsertDbs(CDbs* templ, CStation* station, BOOL copyVariables);
    void RenameDbs(CDbs* dbs);
    void DeleteDbs(CDbs* dbs);
    void RemoveDbs(CDbs* dbs);
    // `notification`: the tree notification for the new variable; 0 for the usual one (pasted,
    // copy inserted or inserted).
    CPMakerConf* InsertPMaker(CPMakerConf* templ, CDbs* dbs, BOOL pasting, int notification = 0);
    int InsertPMakerArray(CDbs* dbs, CObArray& variables);
    void RenamePMaker(CPMakerConf* variable);
    void DeletePMaker(CPMakerConf* variable);
    void RemovePMaker(CPMakerConf* variable);
    BOOL IsPMakerNameUsed(const char* name) const;
    BOOL IsPMakerIDFree(DWORD id, const CPMakerConf* variable) const;
    struct ObjectCounts
    {
        int stations = 0;
        int blocks = 0;
        int variables = 0;
    };
    // Stations of that system kind (all for -1), their blocks and variables.
    ObjectCounts CountObjects(int systemKind) const;

    static void SortByName(CObArray& array);
    static void SortStationsBySystem(CObArray& array);
    static void SortPMakersByAddress(CObArray& array);

    // ---- Clipboard ----
    BOOL CopyStationToClipboard(CStation* station);
    BOOL CopyDbsToClipboard(CDbs* dbs);
    BOOL CopyPMakerToClipboard(CPMakerConf* variable);
    void CutStation(CStation* station);
    void CutDbs(CDbs* dbs);
    void CutPMaker(CPMakerConf* variable);
    void PasteStation();
    void PasteDbs(CStation* station);
    void PastePMaker(CDbs* dbs);
    // One tick of the clipboard timer (only while something was copied).
    void PollClipboard();

    // The clipboard formats, registered by name.
    static UINT GetStationFormat();
    static UINT GetDbsFormat();
    static UINT GetPMakerFormat();

    // A message of the pages (the same user answers as the editing's).
    int ShowPageMessage(UINT stringId, UINT type) { return ShowMessage(stringId, type); }

    // Sends a tree notification to the panel (to the sheet itself while there is none).
    virtual void NotifyTree(int code, LPARAM parameter);

protected:
    // The user's part, which tests answer: a name asked with the current or proposed name
    // preset (FALSE: cancelled or empty), a message by its string id (the answer's button id),
    // and the simple beep after a station or block was deleted.
    virtual BOOL AskName(CString& name);
    virtual int ShowMessage(UINT stringId, UINT type, const char* argument = nullptr);
    virtual void Beep();

    // ---- The window ----
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnMove(int x, int y);
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnTimer(UINT_PTR id);
    LRESULT OnApplyPlacement(WPARAM, LPARAM);
    LRESULT OnShowObjectPosted(WPARAM, LPARAM);
    void ApplyStoredPlacement();
    // The page area made large enough for every page of every node and its row of tabs.
    void FitPageArea();
    DECLARE_MESSAGE_MAP()

private:
    // One removal's answer to the question whether removed variables keep their configuration.
    struct RemovalScope
    {
        int answer = 0; // 0 not asked yet, else IDYES or IDNO
    };
    enum class NameKind
    {
        Station,
        Dbs,
        Variable
    };
    BOOL GetNewName(NameKind kind, const CComStaDbsPmk* templ, CStation* station, CString& name);
    // 0 accepted, else the message that refuses the name.
    UINT CheckNewName(NameKind kind, const CString& name, CStation* station) const;
    void TakeOutVariable(CPMakerConf* variable, RemovalScope& scope);
    void RemoveVariablesOf(CDbs* dbs, RemovalScope& scope);
    void ClearReferencesTo(const CString& name);
    void SortStations();
    void SortVariablesOf(CDbs* dbs);
    void ApplyAddress(CPMakerConf* variable, CPMakerConf* templ, CPMakerConf* takenOver, CDbs* dbs,
                      BOOL hadVariables, BOOL pasting);
    BOOL CopyToClipboard(UINT format, CObject& object, int state);
    template <class T> T* ReadClipboardObject(UINT format);

    void AddVariableName(const char* name);
    void RemoveVariableName(const char* name);
    void RebuildVariableNames();

    CStationSheetPage* AllPages(int index);

    // Names of all variables of all stations, with their counts (exact comparison).
    std::unordered_map<std::string, int> m_variableNames;

public:
    CStEditPage m_stEditPage;
    CStationPage m_stationPage;
    CStationDbPage m_stationDbPage;
    CDbsPage m_dbsPage;
    CPmTypePage m_pmTypePage;
    CPmValPage m_pmValPage;
    CPmValidityPage m_pmValidityPage;
    CPmFysLimPage m_pmFysLimPage;
    CPmLimPage m_pmLimPage;
    CPmAcsPage m_pmAcsPage;
    CPmArcPage m_pmArcPage;
    CPmArcLimPage m_pmArcLimPage;
    CPmMessPage m_pmMessPage;
};
