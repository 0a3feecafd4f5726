// The fixed-type arrays: run-time classes and archive forms. Every form starts with the
// count (a word, or 0xFFFF and a double word); loading sets the size to the stored count,
// so what the array held before is replaced (objects it pointed to are not deleted).
#include "platform/base/Array.h"

IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)

namespace
{
// The fewest stored bytes of one element: an object reference is at least its tag word,
// a string at least its one-byte length.
constexpr UINT kMinObjectBytes = 2;
constexpr UINT kMinStringBytes = 1;
} // namespace

void CObArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nSize));
        for (int i = 0; i < m_nSize; ++i)
            ar << m_pData[i];
    }
    else
    {
        LoadCounted(ar, kMinObjectBytes, [&](int first, int last) {
            for (int i = first; i < last; ++i)
                ar >> m_pData[i];
        });
    }
}

void CByteArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nSize));
        if (m_nSize > 0)
            ar.Write(m_pData, static_cast<UINT>(m_nSize));
    }
    else
    {
        LoadCounted(ar, 1, [&](int first, int last) {
            ar.ReadExact(m_pData + first, static_cast<UINT>(last - first));
        });
    }
}

void CWordArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nSize));
        for (int i = 0; i < m_nSize; ++i)
            ar << m_pData[i];
    }
    else
    {
        LoadCounted(ar, sizeof(WORD), [&](int first, int last) {
            for (int i = first; i < last; ++i)
                ar >> m_pData[i];
        });
    }
}

void CDWordArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nSize));
        for (int i = 0; i < m_nSize; ++i)
            ar << m_pData[i];
    }
    else
    {
        LoadCounted(ar, sizeof(DWORD), [&](int first, int last) {
            for (int i = first; i < last; ++i)
                ar >> m_pData[i];
        });
    }
}

void CStringArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nSize));
        for (int i = 0; i < m_nSize; ++i)
            ar << m_pData[i];
    }
    else
    {
        LoadCounted(ar, kMinStringBytes, [&](int first, int last) {
            for (int i = first; i < last; ++i)
                ar >> m_pData[i];
        });
    }
}
