// CGraphSplitter: the frame of a trend graph window, a free-floating window owned by the main
// window with a static splitter of two rows: the value list above, the graph pane below (the list
// at its ideal height while the pane keeps its minimum; the user drags the bar between them). It
// keeps the window no smaller than the pane needs and keeps the run cycle turning while one of
// its menus is open.
#pragma once

#include "korvo/tools/SetGraphWndSheetSettings.h"

#include "platform/ui/SplitterWnd.h"
#include "platform/ui/Wnd.h"

#include <memory>

class CGraphValList;
class CGraphWnd;
class CListCtrl;
class CPMaker;

class CGraphSplitter : public CWnd
{
public:
    static constexpr DWORD kStyle = 0x80CF0000; // pop-up, caption, system menu, sizing, min/max boxes
    static constexpr UINT kCaption = 30650;
    static constexpr UINT kPaneId = 0xE900;
    static constexpr int kSplitterBar = CSplitterWnd::kBarHeight;

    // Counts the window with the main window, creates and shows it at once; the graph pane
    // takes both blocks. The object deletes itself after its window; when no window came up
    // (m_hWnd null) it is the creator's to delete.
    CGraphSplitter(CWnd* mainWindow, std::unique_ptr<TrendGraphSettings> settings,
                   std::unique_ptr<TrendLimitSettings> limits, CPMaker* const curves[4]);

    // One step of a redraw into the device context, then the value column.
    void DrawStep(CDC* dc, BOOL full, int step);

    CGraphWnd* GetGraphWnd() const { return m_pGraph; }
    CGraphValList* GetValList() const { return m_pValList; }
    CListCtrl* GetValueListCtrl() const;
    // The id by which the main window's list knows the window.
    UINT GetGraphId() const { return m_nGraphId; }
    int GetRowHeight() const { return m_nRowHeight; }
    // The window forgets its panes as they go (they delete themselves).
    void PaneGone(CWnd* pane);
    CSplitterWnd& GetSplitter() { return m_wndSplitter; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnEnterIdle(UINT why, CWnd* who);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    int MeasureRowHeight();
    void SetRowLimits();

    CWnd* m_pMainWnd = nullptr;
    std::unique_ptr<TrendGraphSettings> m_pSettings; // until the pane takes them
    std::unique_ptr<TrendLimitSettings> m_pLimits;
    CPMaker* m_curves[4] = {};
    int m_nRowHeight = 16;
    CSplitterWnd m_wndSplitter;
    CGraphWnd* m_pGraph = nullptr;
    CGraphValList* m_pValList = nullptr;
    UINT m_nGraphId = 0;
    BOOL m_bOwnedByWindow = FALSE;
};
