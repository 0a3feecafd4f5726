// The application and main frame as the graphic objects' link.
#include "korvo/app/detail/MainFrameObjectLink.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"

#include <memory>

namespace
{
// Owns the link; the seam is given only the bare pointer.
std::unique_ptr<CMainFrameObjectLink> g_objectLink;
} // namespace

CFontBitmapTables* CMainFrameObjectLink::GetFontBitmapTables()
{
    return &m_app;
}

CBrush* CMainFrameObjectLink::GetPatternBrush()
{
    // Null until the brush has a handle, so callers must expect null; the memory DC below follows
    // the same rule.
    return m_app.m_patternBrush.GetSafeHandle() ? &m_app.m_patternBrush : nullptr;
}

CDC* CMainFrameObjectLink::GetMemoryDC()
{
    return m_frame.m_memoryDC.GetSafeHdc() ? &m_frame.m_memoryDC : nullptr;
}

CRgn* CMainFrameObjectLink::GetPaintClipRegion()
{
    return m_frame.m_pPaintClipRegion;
}

void InstallGraphicObjectLinks(CKorvolibApp& app, CMainFrame& frame)
{
    g_objectLink = std::make_unique<CMainFrameObjectLink>(app, frame);
    CSeam<CObjectApplicationLink>::Install(g_objectLink.get());
}

void RemoveGraphicObjectLinks()
{
    // The seam is emptied before the link is deleted, so it never holds a pointer to a deleted
    // object.
    CSeam<CObjectApplicationLink>::Install(nullptr);
    g_objectLink.reset();
}
