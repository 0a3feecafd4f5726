// What the main window gives its trend graph windows and their settings sheet: itself as
// their owner, the replay clock, the window counter, its list of graph definitions with the
// run cycle's graph phase, the sheet flag, its settings file and its archive folder.
#pragma once

#include "korvo/tools/SetGraphWndSheetSettings.h"
#include "korvo/tools/TrendGraphDefinition.h"

class CMainFrame;

class CMainFrameTrendGraphHost : public TrendGraphHost
{
public:
    explicit CMainFrameTrendGraphHost(CMainFrame& frame) : m_frame(frame) {}

    CWnd* GetMainWindow() override;
    LONG& ReplayClock() override { return m_replayClock; }
    WORD NextWindowNumber() override;
    void AddGraph(std::unique_ptr<CTrendGraphDefinition> graph) override;
    void RemoveGraph(UINT id) override;
    void RestartGraphPhase() override;
    void SetGraphSheet(CWnd* sheet) override;
    void SaveGraphSettings() override;
    CString GetDearchiveFolder() override;
    TrendGraphSettings* GetCurrentGraphSettings() override { return &m_graph; }
    TrendLimitSettings* GetCurrentLimitSettings() override { return &m_limits; }

    // The current blocks from the settings file's fields, and back into them (the archive
    // sample delay has no field: it keeps its value).
    void TakeFromCof();
    void PutIntoCof();

private:
    CMainFrame& m_frame;
    LONG m_replayClock = 0;
    TrendGraphSettings m_graph;
    TrendLimitSettings m_limits;
};
