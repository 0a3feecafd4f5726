// The hash maps of the class library: the CMap template, the fixed-type maps (string, pointer
// and word keys) with their archive forms, and the typed-pointer map. Iteration order is the
// class library's: buckets 0 to n-1, each bucket newest entry first, so anything written in
// iteration order comes out byte for byte the same. Maps never delete the objects they hold.
#pragma once

#include "platform/base/CollectionSupport.h"

#include <climits>
#include <cstdint>

// The class library's string hash: hash * 33 + c over the characters taken as signed char.
inline UINT HashStringKey(const char* key)
{
    UINT hash = 0;
    if (key)
    {
        for (; *key; ++key)
            hash = (hash << 5) + hash + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key)));
    }
    return hash;
}

// The hash of a map key. Numbers and pointers hash as their low 32 bits shifted right by 4;
// strings (const char* or CString) by HashStringKey. Other key types need a specialisation.
template <class ARG_KEY> UINT HashKey(ARG_KEY key)
{
    using K = std::remove_cvref_t<ARG_KEY>;
    if constexpr (std::is_convertible_v<const K&, const char*>)
        return HashStringKey(static_cast<const char*>(key));
    else if constexpr (std::is_pointer_v<K>)
        return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(key)) >> 4;
    else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>)
        return static_cast<UINT>(static_cast<DWORD>(key)) >> 4;
    else
        static_assert(sizeof(K) == 0, "HashKey needs a specialisation for this key type");
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject
{
protected:
    struct CAssoc
    {
        CAssoc* pNext;
        UINT nHashValue; // the bucket
        KEY key;
        VALUE value;
    };

public:
    using BASE_KEY = KEY;
    using BASE_ARG_KEY = ARG_KEY;
    using BASE_VALUE = VALUE;
    using BASE_ARG_VALUE = ARG_VALUE;

    // The block size is the class library's allocation step; entries are allocated singly here.
    explicit CMap(int blockSize = 10) : m_nBlockSize(blockSize) {}
    ~CMap() override { RemoveAll(); }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const;
    // The value of key, entered with a zero value when the key is new.
    VALUE& operator[](ARG_KEY key);
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key);
    void RemoveAll();

    // Null for an empty map. An entry may be removed once GetNextAssoc has returned it.
    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Only on an empty map (else CNotSupportedException): the number of buckets, 17 by default.
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE);

    // Count (WriteCount), then key and value of each entry in iteration order through
    // SerializeElements. Loading adds the entries to what the map holds.
    void Serialize(CArchive& ar) override;

protected:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& bucket) const;
    CAssoc* FirstFrom(UINT bucket) const;

    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    int m_nCount = 0;
    int m_nBlockSize;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc*
CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetAssocAt(ARG_KEY key, UINT& bucket) const
{
    bucket = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    if (m_pHashTable == nullptr)
        return nullptr;
    for (CAssoc* assoc = m_pHashTable[bucket]; assoc; assoc = assoc->pNext)
    {
        if (CompareElements<KEY, std::remove_cvref_t<ARG_KEY>>(&assoc->key, &key))
            return assoc;
    }
    return nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc*
CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::FirstFrom(UINT bucket) const
{
    if (m_pHashTable == nullptr)
        return nullptr;
    for (; bucket < m_nHashTableSize; ++bucket)
    {
        if (m_pHashTable[bucket])
            return m_pHashTable[bucket];
    }
    return nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Lookup(ARG_KEY key, VALUE& rValue) const
{
    UINT bucket;
    CAssoc* assoc = GetAssocAt(key, bucket);
    if (assoc == nullptr)
        return FALSE;
    rValue = assoc->value;
    return TRUE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key)
{
    UINT bucket;
    if (CAssoc* assoc = GetAssocAt(key, bucket))
        return assoc->value;
    if (m_nCount == INT_MAX)
        AfxThrowMemoryException();
    if (m_pHashTable == nullptr)
        InitHashTable(m_nHashTableSize);
    CAssoc* assoc;
    try
    {
        assoc = new CAssoc{m_pHashTable[bucket], bucket, KEY(key), VALUE()};
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    // A new entry goes in front of its bucket: iteration meets the newest first.
    m_pHashTable[bucket] = assoc;
    ++m_nCount;
    return assoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key)
{
    if (m_pHashTable == nullptr)
        return FALSE;
    const UINT bucket = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    for (CAssoc** link = &m_pHashTable[bucket]; *link; link = &(*link)->pNext)
    {
        CAssoc* assoc = *link;
        if (CompareElements<KEY, std::remove_cvref_t<ARG_KEY>>(&assoc->key, &key))
        {
            *link = assoc->pNext;
            delete assoc;
            if (--m_nCount == 0)
                RemoveAll();
            return TRUE;
        }
    }
    return FALSE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll()
{
    if (m_pHashTable)
    {
        for (UINT bucket = 0; bucket < m_nHashTableSize; ++bucket)
        {
            CAssoc* assoc = m_pHashTable[bucket];
            while (assoc)
            {
                CAssoc* next = assoc->pNext;
                delete assoc;
                assoc = next;
            }
        }
        delete[] m_pHashTable;
        m_pHashTable = nullptr;
    }
    m_nCount = 0;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
POSITION CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetStartPosition() const
{
    return m_nCount == 0 ? nullptr : reinterpret_cast<POSITION>(FirstFrom(0));
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION& rNextPosition, KEY& rKey,
                                                        VALUE& rValue) const
{
    if (rNextPosition == nullptr)
        korvo::detail::ThrowCollectionMisuse();
    auto* assoc = reinterpret_cast<CAssoc*>(rNextPosition);
    CAssoc* next = assoc->pNext ? assoc->pNext : FirstFrom(assoc->nHashValue + 1);
    rNextPosition = reinterpret_cast<POSITION>(next);
    rKey = assoc->key;
    rValue = assoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT hashSize, BOOL allocNow)
{
    // The entries' buckets depend on the size; the class library never rehashes.
    if (m_nCount != 0 || hashSize == 0)
        korvo::detail::ThrowCollectionMisuse();
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
    m_nHashTableSize = hashSize;
    if (allocNow)
        m_pHashTable = korvo::detail::AllocateElements<CAssoc*>(hashSize);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        for (CAssoc* assoc = FirstFrom(0); assoc;
             assoc = assoc->pNext ? assoc->pNext : FirstFrom(assoc->nHashValue + 1))
        {
            SerializeElements<KEY>(ar, &assoc->key, 1);
            SerializeElements<VALUE>(ar, &assoc->value, 1);
        }
    }
    else
    {
        DWORD count = ar.ReadCount();
        ar.RequireAvailable(static_cast<ULONGLONG>(count) *
                            (korvo::detail::MinStoredSize<KEY>() + korvo::detail::MinStoredSize<VALUE>()));
        while (count--)
        {
            KEY key{};
            VALUE value{};
            SerializeElements<KEY>(ar, &key, 1);
            SerializeElements<VALUE>(ar, &value, 1);
            SetAt(key, value);
        }
    }
}

// The fixed-type maps. A string key is taken as a C string (it ends at its first zero byte).

class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*>
{
    DECLARE_SERIAL(CMapStringToOb)
public:
    explicit CMapStringToOb(int blockSize = 10) : CMap(blockSize) {}
    // Count, then in iteration order each key string and its object.
    void Serialize(CArchive& ar) override;
};

class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*>
{
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(int blockSize = 10) : CMap(blockSize) {}
    // Not archived, as in the class library: writes and reads nothing.
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }
};

class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR>
{
    DECLARE_SERIAL(CMapStringToString)
public:
    explicit CMapStringToString(int blockSize = 10) : CMap(blockSize) {}
    // Count, then in iteration order each key string and its value string.
    void Serialize(CArchive& ar) override;
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(int blockSize = 10) : CMap(blockSize) {}
    // Not archived, as in the class library: writes and reads nothing.
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD>
{
    DECLARE_DYNAMIC(CMapPtrToWord)
public:
    explicit CMapPtrToWord(int blockSize = 10) : CMap(blockSize) {}
    // Not archived, as in the class library: writes and reads nothing.
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*>
{
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(int blockSize = 10) : CMap(blockSize) {}
    // Not archived, as in the class library: writes and reads nothing.
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }
};

class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*>
{
    DECLARE_SERIAL(CMapWordToOb)
public:
    explicit CMapWordToOb(int blockSize = 10) : CMap(blockSize) {}
    // Count, then in iteration order each key word and its object.
    void Serialize(CArchive& ar) override;
};

// A map of BASE_CLASS (one of the fixed-type maps) that takes and hands out KEY and VALUE
// pointers. Loading an object map checks that every object read is a VALUE; one that is not
// is taken out (its key is left with a null value) and the load ends in
// CArchiveException(badClass).
template <class BASE_CLASS, class KEY, class VALUE> class CTypedPtrMap : public BASE_CLASS
{
public:
    explicit CTypedPtrMap(int blockSize = 10) : BASE_CLASS(blockSize) {}

    BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_VALUE value{};
        if (!BASE_CLASS::Lookup(key, value))
            return FALSE;
        rValue = static_cast<VALUE>(value);
        return TRUE;
    }
    VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key)
    {
        return korvo::detail::TypedSlot<VALUE>(BASE_CLASS::operator[](key));
    }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_KEY key{};
        typename BASE_CLASS::BASE_VALUE value{};
        BASE_CLASS::GetNextAssoc(rPosition, key, value);
        rKey = static_cast<KEY>(key);
        rValue = static_cast<VALUE>(value);
    }

    void Serialize(CArchive& ar) override
    {
        BASE_CLASS::Serialize(ar);
        if constexpr (std::is_same_v<typename BASE_CLASS::BASE_VALUE, CObject*>)
        {
            if (!ar.IsLoading())
                return;
            bool foreign = false;
            for (POSITION pos = this->GetStartPosition(); pos;)
            {
                typename BASE_CLASS::BASE_KEY key{};
                CObject* value = nullptr;
                BASE_CLASS::GetNextAssoc(pos, key, value);
                if (!korvo::detail::HoldsType<VALUE>(value))
                {
                    BASE_CLASS::SetAt(key, nullptr);
                    foreign = true;
                }
            }
            if (foreign)
                AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        }
    }
};
