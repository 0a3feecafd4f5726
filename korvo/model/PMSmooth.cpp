// Smoothing settings and their stored record.
#include "korvo/model/PMSmooth.h"

#include "platform/base/Archive.h"

IMPLEMENT_SERIAL(CPMSmooth, CObject, 0)

void CPMSmooth::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_setting.bits;
    else
        ar >> m_setting.bits;
}
