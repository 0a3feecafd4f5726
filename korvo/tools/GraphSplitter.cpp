// The trend graph window's frame: creation with its caption number, the row height probe, the
// splitter's two rows and their limits, the minimum tracking size and the run cycle kept turning while a
// menu of the window is open.
#include "korvo/tools/GraphSplitter.h"

#include "korvo/tools/GraphValList.h"
#include "korvo/tools/GraphWnd.h"
#include "korvo/tools/ResString.h"
#include "korvo/tools/TrendGraphDefinition.h"

#include "platform/ui/ListCtrl.h"

#include <algorithm>
#include <atomic>

BEGIN_MESSAGE_MAP(CGraphSplitter, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

namespace
{
std::atomic<UINT> g_nextGraphId{1};
// Numbering of windows that open without a main window.
WORD g_standaloneCounter = 0;
} // namespace

CGraphSplitter::CGraphSplitter(CWnd* mainWindow, std::unique_ptr<TrendGraphSettings> settings,
                               std::unique_ptr<TrendLimitSettings> limits, CPMaker* const curves[4])
    : m_pMainWnd(mainWindow), m_pSettings(std::move(settings)), m_pLimits(std::move(limits)),
      m_nGraphId(g_nextGraphId++)
{
    for (int k = 0; k < 4; ++k)
        m_curves[k] = curves ? curves[k] : nullptr;
    TrendGraphHost* host = CSeam<TrendGraphHost>::Get();
    const WORD number = host ? host->NextWindowNumber() : ++g_standaloneCounter;
    CString caption;
    caption.Format("%s %d", static_cast<const char*>(CResString(kCaption)), static_cast<int>(number));
    CreateEx(0, "MyView", caption, kStyle, 100, 100, 400, 300, mainWindow ? mainWindow->m_hWnd : nullptr,
             nullptr);
    // From here the window owns the object; one that never came up stays its creator's.
    m_bOwnedByWindow = m_hWnd != nullptr;
    if (m_hWnd)
        ShowWindow(SW_SHOW);
}

CListCtrl* CGraphSplitter::GetValueListCtrl() const
{
    return m_pValList && m_pValList->m_hWnd ? &m_pValList->GetListCtrl() : nullptr;
}

void CGraphSplitter::PaneGone(CWnd* pane)
{
    if (pane == m_pGraph)
        m_pGraph = nullptr;
    if (pane == m_pValList)
        m_pValList = nullptr;
}

int CGraphSplitter::MeasureRowHeight()
{
    CListCtrl probe;
    if (!probe.Create(WS_CHILD | LVS_LIST, RECT{0, 0, 200, 100}, this, 1))
        return 16;
    probe.InsertItem(0, "Texty");
    RECT label{};
    probe.GetItemRect(0, &label, LVIR_LABEL);
    probe.DestroyWindow();
    const int height = static_cast<int>(label.bottom - label.top) + 2;
    return height == 2 ? 16 : height;
}

int CGraphSplitter::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    m_nRowHeight = MeasureRowHeight();
    if (!m_wndSplitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, kPaneId))
        return -1;
    auto* list = new CGraphValList;
    auto* graph = new CGraphWnd;
    const TrendGraphSettings& s = *m_pSettings;
    const int rows = std::clamp<int>(s.m_nCurves, 0, 4) + (s.m_nCommonAxis && s.m_nSumCurve ? 1 : 0);
    RECT client{};
    GetClientRect(&client);
    const int listHeight = (std::min(rows, 4) + 1) * m_nRowHeight + 1;
    if (!list->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, client.right, listHeight},
                        &m_wndSplitter, m_wndSplitter.IdFromRowCol(0, 0)))
    {
        delete list;
        delete graph;
        return -1;
    }
    m_pValList = list;
    if (!graph->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE,
                         RECT{0, listHeight + kSplitterBar, client.right, client.bottom}, &m_wndSplitter,
                         m_wndSplitter.IdFromRowCol(1, 0)))
    {
        delete graph;
        return -1;
    }
    m_pGraph = graph;
    const TrendGraphSettings* settings = m_pSettings.get();
    const TrendLimitSettings* limits = m_pLimits.get();
    graph->Init(this, std::move(m_pSettings), std::move(m_pLimits), m_curves);
    list->Init(this, settings, limits, m_curves, graph->GetCurveCount(), graph->HasSumCurve());
    graph->FillValueColumn(&list->GetListCtrl());
    SetRowLimits();
    m_wndSplitter.RecalcLayout();
    return 0;
}

void CGraphSplitter::SetRowLimits()
{
    if (!m_pGraph || !m_pValList)
        return;
    const int rows = m_pGraph->GetRowCount();
    m_wndSplitter.SetRowInfo(0, (rows + 1) * m_nRowHeight + 1, 2 * m_nRowHeight);
    m_wndSplitter.SetRowInfo(1, m_pGraph->GetMinHeight(), m_pGraph->GetMinHeight());
}

void CGraphSplitter::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (type == SIZE_MINIMIZED && m_pGraph)
    {
        m_pGraph->Layout(SIZE_MINIMIZED, std::max(cx, 1), std::max(cy, 1));
        return;
    }
    if (!m_wndSplitter.m_hWnd || cx <= 0 || cy <= 0)
        return;
    m_wndSplitter.MoveWindow(0, 0, cx, cy);
    // A size the splitter already had sends it no notice, yet the panes must be laid out again
    // after the window comes back from its minimised layout.
    m_wndSplitter.RecalcLayout();
}

void CGraphSplitter::DrawStep(CDC* dc, BOOL full, int step)
{
    if (!m_pGraph || !m_pValList)
        return;
    m_pGraph->Draw(dc, full, step);
    m_pGraph->FillValueColumn(&m_pValList->GetListCtrl());
}

void CGraphSplitter::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CWnd::OnGetMinMaxInfo(info);
    if (!m_pGraph)
        return;
    // The frame's borders and caption are what the window is larger than its client area.
    RECT window{};
    RECT client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    const int extraX = (window.right - window.left) - (client.right - client.left);
    const int extraY = (window.bottom - window.top) - (client.bottom - client.top);
    info->ptMinTrackSize.x = m_pGraph->GetMinWidth() + extraX;
    info->ptMinTrackSize.y = m_pGraph->GetMinHeight() + 15 + extraY;
}

void CGraphSplitter::OnEnterIdle(UINT why, CWnd* who)
{
    CWnd::OnEnterIdle(why, who);
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->PostMessage(WM_COMMAND, CGraphWnd::kCmdRunCycle, 0);
}

void CGraphSplitter::PostNcDestroy()
{
    if (m_bOwnedByWindow)
        delete this;
}
