// What the main window keeps of every open trend graph window (CTrendGraphDefinition, which the
// run cycle's graph phase drives) and what the trend graph windows and their settings sheet ask
// of the main window (TrendGraphHost, installed by the main window while it lives).
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>

class CDC;
class CRgn;
class CWnd;
struct TrendGraphSettings;
struct TrendLimitSettings;

// One open trend graph window as the list keeps it: what the run cycle asks of it.
class CTrendGraphDefinition
{
public:
    virtual ~CTrendGraphDefinition() = default;
    // The id of the trend graph window (RemoveGraph finds the definition by it).
    virtual UINT GetWindowId() const = 0;
    // The window takes part in the graph state.
    virtual BOOL IsActive() const = 0;
    // The number of drawing steps of one pass.
    virtual int GetStepCount() const = 0;
    // New samples arrived: the drawing rectangle of the window's graph view is given.
    virtual BOOL UpdateSamples(RECT& drawing) = 0;
    virtual void DrawStep(CDC& dc, int step) = 0;
    // The steps drawn into the buffer go to the window's graph view, within the region.
    virtual void CopyToScreen(CDC& source, CRgn& region) = 0;
    // Closes the window (run stop); the window removes its definition as it goes.
    virtual void CloseWindow() = 0;
};

// The main window as the trend graph windows and their settings sheet reach it.
class TrendGraphHost
{
public:
    virtual ~TrendGraphHost() = default;
    virtual CWnd* GetMainWindow() = 0;
    // The clock a window starts its rings at and a replay advances (calendar seconds).
    virtual LONG& ReplayClock() = 0;
    // Counts a new window and gives its number (1 for the first while none is open).
    virtual WORD NextWindowNumber() = 0;
    virtual void AddGraph(std::unique_ptr<CTrendGraphDefinition> graph) = 0;
    virtual void RemoveGraph(UINT id) = 0;
    virtual void RestartGraphPhase() = 0;
    // The settings sheet while it is open, else null.
    virtual void SetGraphSheet(CWnd* sheet) = 0;
    // The current graph settings are kept in the settings file.
    virtual void SaveGraphSettings() = 0;
    // The folder the main window reads its day archive files from.
    virtual CString GetDearchiveFolder() = 0;
    // The main window's current graph settings (those new windows and projects start from);
    // null: the process's standby blocks answer.
    virtual TrendGraphSettings* GetCurrentGraphSettings() { return nullptr; }
    virtual TrendLimitSettings* GetCurrentLimitSettings() { return nullptr; }
};

// The installed main window, else null (windows then stand alone: own clock, own numbering).
template <> CSeam<TrendGraphHost>::Slot CSeam<TrendGraphHost>::s_slot;
