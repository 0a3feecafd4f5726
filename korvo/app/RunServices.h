// What the running program calls of subsystems outside the main frame, and of the main
// window's own parts that tests keep quiet: the pause between slices, the free space of the
// archive folder's drive, the DDE server of the process variables and the stations'
// data-server and DDE clients (the communication layer's own classes by default), the main
// window's OPC server (made with the window) and its handler, the OPC clients, the trend graph
// windows and the input overview (none open until the operator tools install theirs), the
// per-computer data file and the windows run start opens on a refusal, the graphic library,
// the schedules' test run, the recipe project list and the day archive file's log-in record.
// Tests install quiet or recording fakes.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CDbs;
class CDC;
class CKorvolibDoc;
class CMainFrame;
class CPMaker;
class CRgn;
class CStation;

class RunServices
{
public:
    virtual ~RunServices() = default;

    virtual void Sleep(DWORD milliseconds);
    // Free megabytes of the drive of the folder (system form); -1 when it cannot be told.
    virtual LONGLONG FreeDiskMegabytes(const CString& folder);

    // ---- The DDE server of the process variables
    virtual void CreateDdeServer(const char* service, const char* topic);
    virtual void UpdateDdeServer();
    virtual void DeleteDdeServer();

    // ---- The main window's own
    // The OPC server's handler, made and started with the main window, ended with it
    // (CMainFrame::StartOpcServer, StopOpcServer).
    virtual void StartOpcServer(CMainFrame& frame);
    virtual void StopOpcServer(CMainFrame& frame);
    // The graphic library of the settings file (CMainFrame::LoadLibraryFile); with ask a file
    // dialog chooses it.
    virtual void LoadGraphicLibrary(CMainFrame& frame, BOOL ask);
    // Whether the test run of the schedules is closed; the main window closes only then. By
    // default the schedules answer.
    virtual BOOL IsPMCalendarTestClosed();
    // The recipe project list in its choose mode (CMainFrame::ChooseProjectFromList): TRUE on
    // OK with the chosen project entry and, when a variant was chosen, its running index (else
    // -1).
    virtual BOOL ChooseRecipeProject(CMainFrame& frame, int& projectIndex, int& variantIndex);
    // The day archive file's log-in record (the time of day and the new level), written only
    // while the day archive file is being written.
    virtual void RecordLogin(CMainFrame& frame, WORD level);

    // ---- The OPC server (its items bound to the variables while the run lasts)
    // By default the main window's OPC server handler, when it has one.
    virtual void BindOpcServerItems();
    virtual void UpdateOpcServerItems();
    virtual void UnbindOpcServerItems();
    virtual void ProcessOpcServerWrites();

    // ---- The stations' data-server and DDE clients
    // Adds a data block with variables of a data-server station (kind 0) to the station's
    // client, made on first use.
    virtual void AddDataServerBlock(CStation& station, CDbs& block);
    // Adds a variable of a DDE-server station (kind 1) to the station's client.
    virtual void AddDdeClientVariable(CStation& station, CPMaker& variable);
    // Every DDE client's step of the cycle.
    virtual void StepDdeClients();
    virtual BOOL HasDdeClient(CStation& station);
    virtual BOOL IsDdeClientConnected(CStation& station);
    // The station's client, disconnected, tries again at its next step instead of waiting out
    // its retry period.
    virtual void RetryDdeClientNow(CStation& station);
    // Deletes the clients of the stations of kinds 0 and 1.
    virtual void DeleteDdeClients();

    // ---- The OPC clients (stations of kind 4)
    // Adds the group of a block to the station's client (made on first use) with an item per
    // variable of the block.
    // By default the communication layer's OPC clients, one per server description, reached
    // through the description's OPC link while the run lasts.
    virtual void AddOpcGroup(CStation& station, CDbs& block, const CString& name, float deadband, DWORD rate);
    virtual void MarkOpcClientsReady();
    virtual void CollectOpcWrites();
    virtual BOOL HasOpcClient(CStation& station);
    virtual BOOL IsOpcClientStarted(CStation& station);
    virtual BOOL IsOpcClientConnected(CStation& station);
    // The station's client, whose last attempt failed, attempts at its next worker pass,
    // unless it is connected.
    virtual void ConnectOpcClientNow(CStation& station);
    // Stops every OPC client (their workers are told to end and delete them) and forgets them.
    virtual void StopOpcClients();

    // ---- Trend graph windows and the input overview
    // By default the main window's list of trend graph windows (TrendGraphList.h).
    virtual int GetGraphWindowCount();
    virtual BOOL IsGraphWindowActive(int index);
    virtual int GetGraphStepCount(int index);
    // New samples arrived: the drawing rectangle of the window's graph view is given.
    virtual BOOL UpdateGraphSamples(int index, RECT& drawing);
    virtual void DrawGraphStep(int index, CDC& dc, int step);
    virtual void CopyGraphToScreen(int index, CDC& source, CRgn& region);
    virtual void CloseGraphWindows();

    // ---- Files and windows
    // Reads the per-computer data file at run start; FALSE when it could not be read (the
    // program log then names the file and why, and so does the message that follows).
    virtual BOOL ReadDataFile(CKorvolibDoc& document);
    // Rewrites the per-computer data file (with 0 from the run cycle).
    virtual void UpdateDataFile(CKorvolibDoc& document, int reason);
    // The window of the configuration errors after a refused start.
    virtual void OpenCheckErrorWindow(CMainFrame& frame);
    // The message of a missing data file at run start.
    virtual void ShowMessage(UINT id);
    // A message composed at run start (a day file that could not be written, naming it).
    virtual void ShowMessageText(const CString& text);

private:
    // Why the last read of the data file failed.
    CString m_dataFileFailure;
};

// The installed services, else the defaults (never null).
template <> CSeam<RunServices>::Slot CSeam<RunServices>::s_slot;
