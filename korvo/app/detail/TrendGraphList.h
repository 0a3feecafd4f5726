// The main window's list of open trend graph windows and its settings sheet. Each trend graph
// window registers its definition with CMainFrame::AddGraph when it opens and removes it with
// CMainFrame::RemoveGraph when it closes; the run cycle's graph state draws them in list order.
// The settings sheet that opens new windows (command 1144) is made through TrendGraphSheets
// and records itself with CMainFrame::SetGraphSheet while it is open.
#pragma once

#include "korvo/tools/TrendGraphDefinition.h"
#include "platform/base/Seam.h"

#include "platform/base/Types.h"

class CMainFrame;
struct TrendGraphSettings;
struct TrendLimitSettings;

// The settings sheet's maker.
class TrendGraphSheets
{
public:
    virtual ~TrendGraphSheets() = default;
    // Creates the modeless trend graph settings sheet over the frame with the frame's two
    // graph definition buffers; the sheet records itself with CMainFrame::SetGraphSheet. FALSE
    // when no sheet could be made. The default makes the real sheet.
    virtual BOOL CreateSheet(CMainFrame& frame, TrendGraphSettings& graph, TrendLimitSettings& limits);
};

// The installed settings sheet maker, else the defaults (never null).
template <> CSeam<TrendGraphSheets>::Slot CSeam<TrendGraphSheets>::s_slot;
