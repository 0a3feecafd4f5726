// CProjectContent: everything a project file set holds, kept apart from the document that
// shows it so that a project is read into a fresh content and takes the document's place only
// once it has been read whole: a damaged file leaves the open project as it was.
#pragma once

#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/util/ComplexWindowPos.h"

#include "platform/base/Array.h"
#include "platform/base/Map.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

#include <memory>
#include <vector>

class CCaraGl;
class COnePage;
class CStation;

// A Windows window placement of old project files: eleven 32-bit values (length, flags,
// show command, minimised and maximised positions, normal rectangle).
struct OldWindowPlacement
{
    LONG values[11] = {};
    DWORD Flags() const { return static_cast<DWORD>(values[1]); }
    LONG ShowCommand() const { return values[2]; }
    RECT NormalRect() const { return RECT{values[7], values[8], values[9], values[10]}; }
};

class CProjectContent
{
public:
    static constexpr int kAlarmTextCount = 37;
    static constexpr int kOpenWindowSlots = 8;
    static constexpr int kScriptOptionCount = 6;
    static constexpr WORD kAbsentNumber = 0xFFFF;

    // Empty lists, one page placement, 37 empty alarm texts, default settings; no page and no
    // line definitions (the document's defaults step adds them).
    CProjectContent();
    // Deletes everything it owns.
    ~CProjectContent();
    CProjectContent(const CProjectContent&) = delete;
    CProjectContent& operator=(const CProjectContent&) = delete;

    // Deletes every owned object and empties every list (the registries' entries too).
    void DeleteAll();
    // Owned object arrays: deletes the elements, empties the array.
    static void DeleteObjects(CObArray& array);
    static void DeleteObjects(CMapStringToOb& map);
    // Deletes the entries of the five registries (an entry in two of them once) and empties
    // them and the two object lists.
    void DeleteRegistries();
    COnePage* GetPage(int index) const;

    // Every process variable in station, data block, variable order.
    void RebuildVariableList();

    // ---- Layout (workstation layout file, old project files) ----
    WORD m_layoutWord = 0;
    LONG m_layoutFlag = 1;
    LONG m_layoutValue = 1;
    CDWordArray m_layoutList1;
    CDWordArray m_layoutList2;
    CObArray m_pagePositions; // CComplexWindowPos, one per page
    CComplexWindowPos m_mainWindowPos;
    OldWindowPlacement m_mainPlacement;
    OldWindowPlacement m_pagePlacements[kOpenWindowSlots];
    LONG m_openWindowPages[kOpenWindowSlots] = {};
    POINT m_windowScroll[kOpenWindowSlots] = {};
    LONG m_openWindowCount = 0;
    LONG m_layoutSwitches[3] = {1, 1, 1};
    LONG m_oldLayoutValue = 1;

    // ---- The project ----
    CObArray m_pages;    // COnePage, owned
    CObArray m_stations; // CStation, owned
    // CPMakerConf without a data block, owned: the variables taken out of a project bound to the
    // configuration database (deletion stubs and kept configurations); in memory only.
    CObArray m_removedVariables;
    CObArray m_serverDescriptions; // SysDescription, owned
    CObArray m_events;             // CErrorMessage, owned
    CObArray m_dbObjects1;         // owned
    CObArray m_dbObjects2;         // owned
    CStringArray m_textList;
    CMapStringToPtr m_nameMap;
    CObArray m_appAssignments;    // CDbsAppConfProp, owned
    CObArray m_objectAssignments; // CDbsConfObject, owned
    CMapStringToOb m_registryG;   // owning their entries
    CMapStringToOb m_registryT;
    CMapStringToOb m_registryE;
    CMapStringToOb m_registryM;
    CMapStringToOb m_registryS;
    CObArray m_namedList1;              // CConfGroup, owned: the recycle bin of groups
    CObArray m_namedList2;              // CConfMathObject, owned: the recycle bin of script modules
    CStringArray m_alarmTexts;          // 37 texts
    CCaraGl* m_pDefaultLines = nullptr; // owned
    CPSortObArray m_allVariables;       // station, data block, variable order
    CPSortObArray m_variablesByName;
    CPSortObArray m_variablesByComment;
    CString m_scriptText;

    // ---- Paths stored in the project file ----
    CString m_reportPath;
    CString m_systemPath;
    CString m_dataFilePath;
    BOOL m_relativePaths = FALSE; // lower-case header: paths relative to the project folder

    // ---- Settings ----
    WORD m_pageCount = 0;
    HGLOBAL m_hDevMode = nullptr; // printer settings blocks, owned
    HGLOBAL m_hDevNames = nullptr;
    ArchiveSettings m_archive;
    DWORD m_scriptOptions[kScriptOptionCount] = {1, 1, 3600, 10, 2, 0};
    BOOL m_configurationForm = FALSE; // the system description is written as "KCF"

    // ---- Numbering of fonts and bitmaps while a file is read ----
    CWordArray m_fontIndexMap; // load-time number -> application slot; kAbsentNumber
    CWordArray m_bitmapIndexMap;
    std::vector<std::unique_ptr<LOGFONT>> m_loadedFonts;
    CStringArray m_loadedBitmapNames;
    void ClearLoadedFontsAndBitmaps();

    // A password found in an older project file, on its way to the credentials file; never
    // written back into a project file.
    CString m_legacyArchivePassword;

    // ---- Companion files that were there but could not be read when the project was opened ----
    // The system description or the data file: they go together, as the data file holds the
    // values of the description's variables.
    BOOL m_descriptionUnread = FALSE;
    BOOL m_scheduleUnread = FALSE;
    // The files a save leaves as they are while they exist, so that nothing they hold is lost:
    // those that could not be read and those that go with them.
    CStringArray m_keptFiles;
    BOOL IsKeptFile(const char* path) const;
};
