// The fixed-type lists: run-time classes and archive forms. Every form is the count (a word,
// or 0xFFFF and a double word), then the elements from head to tail; loading appends them
// to what the list already holds.
#include "platform/base/List.h"

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)

namespace
{
// The fewest stored bytes of one element: an object reference is at least its tag word,
// a string at least its one-byte length.
constexpr UINT kMinObjectBytes = 2;
constexpr UINT kMinStringBytes = 1;
} // namespace

void CObList::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        for (CNode* node = m_pNodeHead; node; node = node->pNext)
            ar << node->data;
    }
    else
    {
        DWORD count = ar.ReadCount();
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * kMinObjectBytes);
        while (count--)
        {
            CObject* object = nullptr;
            ar >> object;
            AddTail(object);
        }
    }
}

void CStringList::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        for (CNode* node = m_pNodeHead; node; node = node->pNext)
            ar << node->data;
    }
    else
    {
        DWORD count = ar.ReadCount();
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * kMinStringBytes);
        while (count--)
        {
            CString text;
            ar >> text;
            AddTail(text);
        }
    }
}
