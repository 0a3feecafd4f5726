// The array collections of the class library: the CArray template, the fixed-type arrays
// (objects, pointers, bytes, words, double words, unsigned integers, strings) with their
// archive forms, and the typed-pointer array. Arrays never delete the objects they point to.
#pragma once

#include "platform/base/CollectionSupport.h"

#include <algorithm>
#include <climits>
#include <utility>

// A growable array of TYPE, passed in as ARG_TYPE. Growth keeps the class library's rule:
// a first allocation is exact; later ones grow by the growth step (SetSize's second
// argument, kept until changed), or, while that is 0, by min(1024, max(4, size / 8)).
template <class TYPE, class ARG_TYPE> class CArray : public CObject
{
public:
    CArray() = default;
    ~CArray() override { delete[] m_pData; }
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    int GetSize() const { return m_nSize; }
    int GetUpperBound() const { return m_nSize - 1; }
    // growBy -1 keeps the current growth step.
    void SetSize(int newSize, int growBy = -1);
    void FreeExtra();
    void RemoveAll() { SetSize(0, -1); }
    // How many elements fit before the next allocation.
    int GetAllocatedSize() const { return m_nMaxSize; }

    const TYPE& GetAt(int index) const { return m_pData[CheckIndex(index)]; }
    void SetAt(int index, ARG_TYPE newElement) { m_pData[CheckIndex(index)] = newElement; }
    TYPE& ElementAt(int index) { return m_pData[CheckIndex(index)]; }
    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }
    const TYPE& operator[](int index) const { return GetAt(index); }
    TYPE& operator[](int index) { return ElementAt(index); }

    void SetAtGrow(int index, ARG_TYPE newElement);
    int Add(ARG_TYPE newElement);
    // Returns the index of the first appended element.
    int Append(const CArray& source);
    void Copy(const CArray& source);

    // An index at or beyond the end grows the array to reach it.
    void InsertAt(int index, ARG_TYPE newElement, int count = 1);
    void InsertAt(int startIndex, const CArray* newArray);
    void RemoveAt(int index, int count = 1);

    // Count (WriteCount), then the elements through SerializeElements. Loading replaces the
    // contents.
    void Serialize(CArchive& ar) override;

protected:
    int CheckIndex(int index) const
    {
        if (index < 0 || index >= m_nSize)
            korvo::detail::ThrowCollectionMisuse();
        return index;
    }

    // Reads a stored count and sets the size to it, reading the elements with
    // read(first, last) as the array grows. The count is checked against the data that is
    // left, and on data of unknown length the array grows in steps, so a damaged count
    // ends in an archive error instead of a huge allocation.
    template <class ReadRange> void LoadCounted(CArchive& ar, UINT minElementBytes, ReadRange read);

    TYPE* m_pData = nullptr;
    int m_nSize = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0;

private:
    void Reallocate(int newMax);
};

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::Reallocate(int newMax)
{
    TYPE* data =
        newMax > 0 ? korvo::detail::AllocateElements<TYPE>(static_cast<std::size_t>(newMax)) : nullptr;
    std::move(m_pData, m_pData + m_nSize, data);
    delete[] m_pData;
    m_pData = data;
    m_nMaxSize = newMax;
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::SetSize(int newSize, int growBy)
{
    if (newSize < 0)
        korvo::detail::ThrowCollectionMisuse();
    if (growBy >= 0)
        m_nGrowBy = growBy;

    if (newSize == 0)
    {
        delete[] m_pData;
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }
    else if (m_pData == nullptr)
    {
        m_pData = korvo::detail::AllocateElements<TYPE>(static_cast<std::size_t>(newSize));
        m_nSize = m_nMaxSize = newSize;
    }
    else if (newSize <= m_nMaxSize)
    {
        // Slots given up are reset, so that they hold nothing and grow back empty.
        std::fill(m_pData + std::min(newSize, m_nSize), m_pData + m_nSize, TYPE());
        m_nSize = newSize;
    }
    else
    {
        int step = m_nGrowBy;
        if (step == 0)
            step = std::min(1024, std::max(4, m_nSize / 8));
        const long long stepped = static_cast<long long>(m_nMaxSize) + step;
        const int newMax = newSize < stepped ? static_cast<int>(stepped) : newSize;
        Reallocate(newMax);
        m_nSize = newSize;
    }
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::FreeExtra()
{
    if (m_nSize != m_nMaxSize)
        Reallocate(m_nSize);
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::SetAtGrow(int index, ARG_TYPE newElement)
{
    if (index < 0)
        korvo::detail::ThrowCollectionMisuse();
    if (index >= m_nSize)
    {
        // The new element may live in this array; take it before the array moves.
        TYPE value(newElement);
        if (index == INT_MAX)
            AfxThrowMemoryException();
        SetSize(index + 1, -1);
        m_pData[index] = std::move(value);
        return;
    }
    m_pData[index] = newElement;
}

template <class TYPE, class ARG_TYPE> int CArray<TYPE, ARG_TYPE>::Add(ARG_TYPE newElement)
{
    const int index = m_nSize;
    if (index < m_nMaxSize)
    {
        // Room is kept: the slot behind the last element holds an empty element already,
        // as SetSize leaves it, so appending is one write.
        m_pData[index] = newElement;
        m_nSize = index + 1;
        return index;
    }
    SetAtGrow(index, newElement);
    return index;
}

template <class TYPE, class ARG_TYPE> int CArray<TYPE, ARG_TYPE>::Append(const CArray& source)
{
    const int oldSize = m_nSize;
    const int count = source.m_nSize;
    if (static_cast<long long>(oldSize) + count > INT_MAX)
        AfxThrowMemoryException();
    SetSize(oldSize + count, -1);
    // Appending an array to itself copies its first half, which SetSize left in place.
    std::copy(source.m_pData, source.m_pData + count, m_pData + oldSize);
    return oldSize;
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::Copy(const CArray& source)
{
    if (&source == this)
        return;
    SetSize(source.m_nSize, -1);
    std::copy(source.m_pData, source.m_pData + source.m_nSize, m_pData);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(int index, ARG_TYPE newElement, int count)
{
    if (index < 0 || count <= 0)
        korvo::detail::ThrowCollectionMisuse();
    TYPE value(newElement);
    if (index >= m_nSize)
    {
        if (static_cast<long long>(index) + count > INT_MAX)
            AfxThrowMemoryException();
        SetSize(index + count, -1);
    }
    else
    {
        if (static_cast<long long>(m_nSize) + count > INT_MAX)
            AfxThrowMemoryException();
        const int oldSize = m_nSize;
        SetSize(m_nSize + count, -1);
        std::move_backward(m_pData + index, m_pData + oldSize, m_pData + oldSize + count);
    }
    std::fill(m_pData + index, m_pData + index + count, value);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(int startIndex, const CArray* newArray)
{
    if (newArray == nullptr || startIndex < 0)
        korvo::detail::ThrowCollectionMisuse();
    const int count = newArray->m_nSize;
    if (count == 0)
        return;
    if (newArray == this)
    {
        // Inserting an array into itself: insert a copy of what it held.
        CArray copy;
        copy.Copy(*this);
        InsertAt(startIndex, &copy);
        return;
    }
    InsertAt(startIndex, newArray->m_pData[0], count);
    std::copy(newArray->m_pData, newArray->m_pData + count, m_pData + startIndex);
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::RemoveAt(int index, int count)
{
    if (index < 0 || count < 0 || static_cast<long long>(index) + count > m_nSize)
        korvo::detail::ThrowCollectionMisuse();
    std::move(m_pData + index + count, m_pData + m_nSize, m_pData + index);
    std::fill(m_pData + m_nSize - count, m_pData + m_nSize, TYPE());
    m_nSize -= count;
}

template <class TYPE, class ARG_TYPE>
template <class ReadRange>
void CArray<TYPE, ARG_TYPE>::LoadCounted(CArchive& ar, UINT minElementBytes, ReadRange read)
{
    const DWORD count = ar.ReadCount();
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * minElementBytes);
    if (count > static_cast<DWORD>(INT_MAX))
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    constexpr int kStep = 64 * 1024;
    const int total = static_cast<int>(count);
    SetSize(std::min(total, kStep), -1);
    for (int first = 0; first < total; first += kStep)
    {
        const int last = std::min(total, first + kStep);
        if (last > m_nSize)
            SetSize(last, -1);
        read(first, last);
    }
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nSize));
        SerializeElements<TYPE>(ar, m_pData, m_nSize);
    }
    else
    {
        LoadCounted(ar, korvo::detail::MinStoredSize<TYPE>(),
                    [&](int first, int last) { SerializeElements<TYPE>(ar, m_pData + first, last - first); });
    }
}

// The fixed-type arrays. Those with an archive form are registered with schema 0 and are
// created by name when they are read as objects.

class CObArray : public CArray<CObject*, CObject*>
{
    DECLARE_SERIAL(CObArray)
public:
    // Count, then each element as an object (null, back-reference or new object).
    void Serialize(CArchive& ar) override;
};

class CPtrArray : public CArray<void*, void*>
{
    DECLARE_DYNAMIC(CPtrArray)
public:
    // Not archived, as in the class library: writes and reads nothing.
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }
};

class CByteArray : public CArray<BYTE, BYTE>
{
    DECLARE_SERIAL(CByteArray)
public:
    // Count, then the bytes.
    void Serialize(CArchive& ar) override;
};

class CWordArray : public CArray<WORD, WORD>
{
    DECLARE_SERIAL(CWordArray)
public:
    // Count, then each word, little-endian.
    void Serialize(CArchive& ar) override;
};

class CDWordArray : public CArray<DWORD, DWORD>
{
    DECLARE_SERIAL(CDWordArray)
public:
    // Count, then each double word, little-endian.
    void Serialize(CArchive& ar) override;
};

// The class library never gave unsigned integers a stored width.
class CUIntArray : public CArray<UINT, UINT>
{
    DECLARE_DYNAMIC(CUIntArray)
public:
    // Not archived, as in the class library: writes and reads nothing.
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }
};

class CStringArray : public CArray<CString, const CString&>
{
    DECLARE_SERIAL(CStringArray)
public:
    // Count, then each string.
    void Serialize(CArchive& ar) override;
};

// An array of BASE_CLASS (CObArray or CPtrArray) that hands out TYPE pointers. Loading an
// object array checks that every object read is a TYPE; one that is not is taken out (left
// null) and the load ends in CArchiveException(badClass).
template <class BASE_CLASS, class TYPE> class CTypedPtrArray : public BASE_CLASS
{
public:
    TYPE GetAt(int index) const { return static_cast<TYPE>(BASE_CLASS::GetAt(index)); }
    TYPE& ElementAt(int index) { return korvo::detail::TypedSlot<TYPE>(BASE_CLASS::ElementAt(index)); }
    void SetAt(int index, TYPE newElement) { BASE_CLASS::SetAt(index, newElement); }
    void SetAtGrow(int index, TYPE newElement) { BASE_CLASS::SetAtGrow(index, newElement); }
    int Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    int Append(const CTypedPtrArray& source) { return BASE_CLASS::Append(source); }
    void Copy(const CTypedPtrArray& source) { BASE_CLASS::Copy(source); }
    void InsertAt(int index, TYPE newElement, int count = 1)
    {
        BASE_CLASS::InsertAt(index, newElement, count);
    }
    void InsertAt(int startIndex, CTypedPtrArray* newArray) { BASE_CLASS::InsertAt(startIndex, newArray); }
    TYPE operator[](int index) const { return GetAt(index); }
    TYPE& operator[](int index) { return ElementAt(index); }

    void Serialize(CArchive& ar) override
    {
        BASE_CLASS::Serialize(ar);
        if constexpr (std::is_base_of_v<CObArray, BASE_CLASS>)
        {
            if (!ar.IsLoading())
                return;
            bool foreign = false;
            for (int i = 0; i < this->GetSize(); ++i)
            {
                if (!korvo::detail::HoldsType<TYPE>(BASE_CLASS::GetAt(i)))
                {
                    BASE_CLASS::SetAt(i, nullptr);
                    foreign = true;
                }
            }
            if (foreign)
                AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        }
    }
};
