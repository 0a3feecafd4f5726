// The workstation layout file (.KWL): what belongs to one workstation rather than to the
// project: the settings of three operator tools, the placement of the main window and of every
// page window, the tool bar docking state, the data file in use and the last position of the
// OPC item browsing dialog. Named like the project file with the last two letters of its
// extension replaced by "WL".
#pragma once

#include "korvo/util/ComplexWindowPos.h"

#include "platform/base/Array.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/DockState.h"

class CArchive;

// The layout the project document keeps for the file.
class CWorkLayout
{
public:
    static constexpr int kWindowSlots = 8;

    CWorkLayout() = default;
    ~CWorkLayout();
    CWorkLayout(const CWorkLayout&) = delete;
    CWorkLayout& operator=(const CWorkLayout&) = delete;

    // One placement per page and one for the main window, each zoom 1.0, maximised, no valid
    // rectangle; the layout value is the page count; both lists empty; the docking state
    // cleared. The switches, the open windows and the data file path stay.
    void SetDefaults(int pageCount);
    // Deletes the placements.
    void DeletePlacements();
    void Swap(CWorkLayout& other);

    CComplexWindowPos m_mainWindow;
    CTypedPtrArray<CObArray, CComplexWindowPos*> m_pagePlacements; // owned, in page order
    CDWordArray m_layoutList1;
    CDWordArray m_layoutList2;
    // The number of page placements minus the entries of the first list (as read; writing
    // stores the count of what it writes).
    LONG m_layoutValue = 1;
    LONG m_layoutSwitches[3] = {1, 1, 1};
    LONG m_openWindowCount = 0;
    LONG m_openWindowPages[kWindowSlots] = {};
    CDockState m_dockState;
    // The data file in use (absolute).
    CString m_dataFilePath;
};

// The stored records of other parts of the program that the file carries: the three tool
// settings (kept process-wide by their dialogs) and the OPC item dialog's last rectangle.
// Loading goes into pending copies that are adopted only when the whole file was read.
class WorkstationRecords
{
public:
    virtual ~WorkstationRecords() = default;
    // The system settings, the report print sheet's and the trend graph window's records.
    virtual void StoreToolSettings(CArchive& ar) = 0;
    virtual void LoadToolSettings(CArchive& ar) = 0;
    virtual RECT GetOpcItemDialogRect() const = 0;
    // Adopts what LoadToolSettings read; the rectangle when one was read (else it stays).
    virtual void Adopt(const RECT* opcItemDialogRect) = 0;
    // Forgets what LoadToolSettings read.
    virtual void Discard() = 0;
};

// What the file needs of the project document.
class WorkLayoutDocument
{
public:
    virtual ~WorkLayoutDocument() = default;
    // Empty while the project has never been saved or opened.
    virtual CString GetWorkLayoutPath() const = 0;
    virtual int GetPageCount() const = 0;
    // Paths in the project's files are relative to its folder (which ends in a backslash).
    virtual BOOL UsesRelativePaths() const = 0;
    virtual CString GetProjectFolder() const = 0;
    virtual CWorkLayout& GetWorkLayout() = 0;
    // Set: the file is not written unless forced (forcing clears it).
    virtual BOOL IsLayoutFileBlocked() const = 0;
    virtual void SetLayoutFileBlocked(BOOL blocked) = 0;
    // Set: the layout is saved already; nothing is written.
    virtual BOOL IsSavedState() const = 0;
    // The main window's option of keeping the workstation layout.
    virtual BOOL KeepsWorkLayout() const = 0;
};

class CWorkLayoutFile
{
public:
    static constexpr char kMagic[] = "KWL";

    // Writes the layout when the project has a path, the file is not blocked (force clears the
    // block) and the option asks for it. Written through a safe-save file: a failure is
    // logged and leaves the old file. FALSE when blocked or when writing failed.
    static BOOL Save(WorkLayoutDocument& document, WorkstationRecords& records, BOOL force);
    // Reads the layout at the end of a project open. A missing, damaged or inconsistent file
    // is logged and gives the default layout, except that a project file older than 309 keeps
    // the layout it carried when the file cannot be opened. Never fails the open.
    static void Load(WorkLayoutDocument& document, WorkstationRecords& records, BOOL projectFileOlderThan309);

    // The file's contents after the header, for the path given.
    static void Write(CArchive& ar, const CWorkLayout& layout, WorkstationRecords& records,
                      const CString& dataFilePath);
    // Reads a whole file into `layout` (which must be empty) and the pending records; the
    // rectangle when the version carries it. Throws the archive's and CMyDocException.
    static void Read(CArchive& ar, const char* path, CWorkLayout& layout, WorkstationRecords& records,
                     RECT& opcItemDialogRect, bool& hasRect);
};
