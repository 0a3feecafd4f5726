// What the report generator keeps for the whole process below its shell: the version of the
// report document being read (which every stored record consults), the current document that
// the items' free functions work on, the variable lists that belong to the main window, the
// application's printer setup where there is no application object, and the link through
// which the document and the items reach the main window. The shell installs the link while
// its main window lives; without one the defaults of an interactive run apply.
#pragma once

#include "platform/base/Types.h"

#include "platform/base/Seam.h"

#include <memory>
#include <vector>

class CDC;
class CKorvolibDoc;
class CPMaker;
class CPMakerConf;

// The current report document format and the version of the file being read.
constexpr int kReportFileVersion = 323;
int GetReportFileVersion();
void SetReportFileVersion(int version);

class CReportFileVersionScope
{
public:
    explicit CReportFileVersionScope(int version);
    ~CReportFileVersionScope();
    CReportFileVersionScope(const CReportFileVersionScope&) = delete;
    CReportFileVersionScope& operator=(const CReportFileVersionScope&) = delete;

private:
    int m_previous;
};

// The document the items' free functions work on: the newest living report document.
CKorvolibDoc* GetCurrentReportDocument();

// The process variables the main window knows: the records stored in the report document
// (read with it, their validity periods taken over by the configured variables) and the
// variables of the system description. The snapshot a document stores is the configured list
// once the system description was read for that document, else the stored list it was read
// with, so that a document whose system description cannot be read keeps its records.
class CReportVariables
{
public:
    CReportVariables();
    ~CReportVariables();
    CReportVariables(const CReportVariables&) = delete;
    CReportVariables& operator=(const CReportVariables&) = delete;

    std::vector<std::unique_ptr<CPMaker>>& GetStored() { return m_stored; }
    const std::vector<std::unique_ptr<CPMakerConf>>& GetConfigured() const { return m_configured; }
    // The system description was read: its variables replace the configured list.
    void ReplaceConfigured(std::vector<std::unique_ptr<CPMakerConf>> configured);
    BOOL IsConfiguredRead() const { return m_configuredRead; }
    // A new document: no records, nothing read.
    void Clear();
    // A loaded document's records; the configured list waits for its system description.
    void TakeStored(std::vector<std::unique_ptr<CPMaker>> stored);
    // The records a document stores now (see above), in list order.
    std::vector<const CPMakerConf*> GetSnapshot() const;

private:
    std::vector<std::unique_ptr<CPMaker>> m_stored;
    std::vector<std::unique_ptr<CPMakerConf>> m_configured;
    BOOL m_configuredRead = FALSE;
};

// The main window's lists: the installed ones (the main frame's) or the process's own.
CReportVariables& GetReportVariables();

// What the document and the items ask of the main window. The main frame implements it.
class ReportShellLink
{
public:
    virtual ~ReportShellLink() = default;
    // A command-line run (PREVIEW, PRINT): no questions, no layout written back.
    virtual BOOL IsCommandLineRun() const = 0;
    // The reports the command line lists (empty in an interactive run).
    virtual const std::vector<WORD>& GetCommandLineReports() const = 0;
    // The window layout is written back into the report file at closing.
    virtual BOOL GetKeepLayout() const = 0;
    // The program closes itself: the save question offers only Yes and No.
    virtual BOOL IsClosingByProgram() const = 0;
    // Posts a command to the main window.
    virtual void PostFrameCommand(UINT id) = 0;
    // Pixels per inch of the main window's client area (0 where it does not say).
    virtual int GetScreenPixelsPerInch(BOOL vertical) const = 0;
    // The memory device contexts the items select their bitmaps into; null without them.
    virtual CDC* GetBitmapMemoryDC() = 0;
    virtual CDC* GetSecondMemoryDC() = 0;
    // The main window records its layout in the document (before it is saved).
    virtual void CaptureWindowLayout(CKorvolibDoc& document) = 0;
    // The main window's variable lists.
    virtual CReportVariables& GetVariables() = 0;
};

// The installed link (not owned), or none.
template <> CSeam<ReportShellLink>::Slot CSeam<ReportShellLink>::s_slot;

// The answers of the link, or an interactive run's where none is installed.
BOOL IsCommandLineReportRun();
BOOL IsClosingReportRunByProgram();
void PostReportFrameCommand(UINT id);
// 96 where the window does not say.
int GetReportScreenPixelsPerInch(BOOL vertical);
