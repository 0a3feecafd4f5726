// The window placement record and its stored form.
#include "korvo/util/ComplexWindowPos.h"

#include "platform/base/Archive.h"

IMPLEMENT_SERIAL(CComplexWindowPos, CObject, 0)

void CComplexWindowPos::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_rect.left << m_rect.top << m_rect.right << m_rect.bottom;
        ar << m_scroll.x << m_scroll.y;
        ar << m_zoom << m_showState << m_flags;
        return;
    }
    // The reads have to follow the writes above in the same order and types, because the archive
    // stores bare values; swapping two fields would misread existing projects.
    ar >> m_rect.left >> m_rect.top >> m_rect.right >> m_rect.bottom;
    ar >> m_scroll.x >> m_scroll.y;
    ar >> m_zoom >> m_showState >> m_flags;
}
