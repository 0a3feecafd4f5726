// The fixed-type maps: run-time classes and archive forms. Every form is the count (a word,
// or 0xFFFF and a double word), then each entry in iteration order, key before value;
// loading adds the entries to what the map holds (a key it has already gets the new value).
#include "platform/base/Map.h"

IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)

namespace
{
// The fewest stored bytes of one part of an entry: a string is at least its one-byte length,
// an object reference at least its tag word.
constexpr UINT kMinStringBytes = 1;
constexpr UINT kMinObjectBytes = 2;

template <class Map, class Fn> void ForEachEntry(const Map& map, Fn fn)
{
    POSITION pos = map.GetStartPosition();
    while (pos)
    {
        typename Map::BASE_KEY key{};
        typename Map::BASE_VALUE value{};
        map.GetNextAssoc(pos, key, value);
        fn(key, value);
    }
}
} // namespace

void CMapStringToOb::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        ForEachEntry(*this, [&](const CString& key, CObject* value) { ar << key << value; });
    }
    else
    {
        DWORD count = ar.ReadCount();
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * (kMinStringBytes + kMinObjectBytes));
        while (count--)
        {
            CString key;
            CObject* value = nullptr;
            ar >> key >> value;
            SetAt(key, value);
        }
    }
}

void CMapStringToString::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        ForEachEntry(*this, [&](const CString& key, const CString& value) { ar << key << value; });
    }
    else
    {
        DWORD count = ar.ReadCount();
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * (kMinStringBytes + kMinStringBytes));
        while (count--)
        {
            CString key;
            CString value;
            ar >> key >> value;
            SetAt(key, value);
        }
    }
}

void CMapWordToOb::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        ForEachEntry(*this, [&](WORD key, CObject* value) { ar << key << value; });
    }
    else
    {
        DWORD count = ar.ReadCount();
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * (sizeof(WORD) + kMinObjectBytes));
        while (count--)
        {
            WORD key = 0;
            CObject* value = nullptr;
            ar >> key >> value;
            SetAt(key, value);
        }
    }
}
