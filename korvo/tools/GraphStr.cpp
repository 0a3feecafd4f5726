// The graph definition: what the run cycle's graph phase asks of an open trend graph window.
#include "korvo/tools/detail/GraphStr.h"

#include "korvo/tools/GraphSplitter.h"
#include "korvo/tools/GraphWnd.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"

void CGraphStr::SetFrame(CGraphSplitter* frame)
{
    m_pFrame = frame;
    m_nWindowId = frame ? frame->GetGraphId() : 0;
}

BOOL CGraphStr::UpdateSamples(RECT& drawing)
{
    CGraphWnd* graph = m_pFrame ? m_pFrame->GetGraphWnd() : nullptr;
    if (!graph || !graph->UpdateSamples())
        return FALSE;
    drawing = graph->GetDirtyRect();
    return TRUE;
}

void CGraphStr::DrawStep(CDC& dc, int step)
{
    if (m_pFrame)
        m_pFrame->DrawStep(&dc, FALSE, step);
}

void CGraphStr::CopyToScreen(CDC& source, CRgn& region)
{
    CGraphWnd* graph = m_pFrame ? m_pFrame->GetGraphWnd() : nullptr;
    if (!graph || !graph->m_hWnd)
        return;
    RECT box{};
    if (region.GetRgnBox(&box) == NULLREGION || box.left >= box.right || box.top >= box.bottom)
        return;
    CClientDC dc(graph);
    dc.SelectClipRgn(&region);
    dc.BitBlt(box.left, box.top, box.right - box.left, box.bottom - box.top, &source, box.left, box.top,
              SRCCOPY);
}

void CGraphStr::CloseWindow()
{
    // The pane's end removes this definition: nothing of it is touched after the window goes.
    CGraphSplitter* frame = m_pFrame;
    m_pFrame = nullptr;
    if (frame && frame->m_hWnd)
        frame->DestroyWindow();
}

template <> CSeam<TrendGraphHost>::Slot CSeam<TrendGraphHost>::s_slot{};
