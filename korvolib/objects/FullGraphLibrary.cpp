// The trend graph in the library manager, which has no archived history and no variables: its
// refresh loads nothing and only repaints the strip a change left pending, and a mouse hit is
// the pressed state whatever the point.
#include "korvo/objects/FullGraph.h"

BOOL CFullGraph::Refresh()
{
    if (!(m_runFlags & kStripRepaint))
        return FALSE;
    m_repaint = RECT{m_stripLeft, m_rect.top, m_stripRight, m_rect.bottom + 1};
    m_runFlags &= static_cast<BYTE>(~kStripRepaint);
    return TRUE;
}

BOOL CFullGraph::MouseHit(int, int)
{
    return (m_runFlags & kPressed) ? TRUE : FALSE;
}
