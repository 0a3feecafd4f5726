// The main window's list of open trend graph windows and its settings sheet. Each trend graph
// window registers its definition with CMainFrame::AddGraph when it opens and removes it with
// CMainFrame::RemoveGraph when it closes; the run cycle's graph state draws them in list order.
// The settings sheet that opens new windows (command 1144) is made through TrendGraphSheets
// and records itself with CMainFrame::SetGraphSheet while it is open.
#pragma once

#include "korvo/util/Seam.h"

#include "platform/base/Types.h"

class CDC;
class CMainFrame;
class CRgn;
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

// The settings sheet's maker.
class TrendGraphSheets
{
public:
    virtual ~TrendGraphSheets() = default;
    // Creates the modeless trend graph settings sheet over the frame with the frame's two
    // graph definition buffers; the sheet records itself with CMainFrame::SetGraphSheet. FALSE
    // when no sheet could be made (the default until the sheet is installed).
    virtual BOOL CreateSheet(CMainFrame& frame, TrendGraphSettings& graph, TrendLimitSettings& limits);
};

// The installed settings sheet maker, else the defaults (never null).
template <> CSeam<TrendGraphSheets>::Slot CSeam<TrendGraphSheets>::s_slot;
