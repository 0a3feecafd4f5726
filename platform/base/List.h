// The list collections of the class library: the CList template, the lists of objects,
// pointers and strings with their archive forms, and the typed-pointer list. A POSITION is
// the node of an element; it stays valid until that element is removed. Lists never
// delete the objects they point to.
#pragma once

#include "platform/base/CollectionSupport.h"

#include <climits>

template <class TYPE, class ARG_TYPE> class CList : public CObject
{
protected:
    struct CNode
    {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    // The block size is the class library's allocation step; nodes are allocated singly here.
    explicit CList(int blockSize = 10) : m_nBlockSize(blockSize) {}
    ~CList() override { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // Head and tail of an empty list are a misuse (CNotSupportedException).
    TYPE& GetHead() { return NonEmpty()->m_pNodeHead->data; }
    const TYPE& GetHead() const { return NonEmpty()->m_pNodeHead->data; }
    TYPE& GetTail() { return NonEmpty()->m_pNodeTail->data; }
    const TYPE& GetTail() const { return NonEmpty()->m_pNodeTail->data; }
    TYPE RemoveHead();
    TYPE RemoveTail();

    POSITION AddHead(ARG_TYPE newElement) { return ToPosition(LinkNew(nullptr, m_pNodeHead, newElement)); }
    POSITION AddTail(ARG_TYPE newElement) { return ToPosition(LinkNew(m_pNodeTail, nullptr, newElement)); }
    // Adds the elements of another list (or of this one) in their order.
    void AddHead(const CList* newList);
    void AddTail(const CList* newList);
    void RemoveAll();

    POSITION GetHeadPosition() const { return ToPosition(m_pNodeHead); }
    POSITION GetTailPosition() const { return ToPosition(m_pNodeTail); }
    // The element at position, which moves on to the next (or previous) one; null at the end.
    TYPE& GetNext(POSITION& position) { return Step(position, true)->data; }
    const TYPE& GetNext(POSITION& position) const { return Step(position, true)->data; }
    TYPE& GetPrev(POSITION& position) { return Step(position, false)->data; }
    const TYPE& GetPrev(POSITION& position) const { return Step(position, false)->data; }

    TYPE& GetAt(POSITION position) { return NodeOf(position)->data; }
    const TYPE& GetAt(POSITION position) const { return NodeOf(position)->data; }
    void SetAt(POSITION position, ARG_TYPE newElement) { NodeOf(position)->data = newElement; }
    void RemoveAt(POSITION position);
    // A null position inserts at the head (before) or at the tail (after).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement);
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement);

    // The first element equal to searchValue, after startAfter if given; null if none.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const;
    // The element at a zero-based index; null outside the list.
    POSITION FindIndex(int index) const;

    // Count (WriteCount), then the elements from head to tail through SerializeElements.
    // Loading appends to what the list holds.
    void Serialize(CArchive& ar) override;

protected:
    static POSITION ToPosition(CNode* node) { return reinterpret_cast<POSITION>(node); }
    static CNode* NodeOf(POSITION position)
    {
        if (position == nullptr)
            korvo::detail::ThrowCollectionMisuse();
        return reinterpret_cast<CNode*>(position);
    }
    const CList* NonEmpty() const
    {
        if (m_nCount == 0)
            korvo::detail::ThrowCollectionMisuse();
        return this;
    }
    CList* NonEmpty()
    {
        if (m_nCount == 0)
            korvo::detail::ThrowCollectionMisuse();
        return this;
    }
    static CNode* Step(POSITION& position, bool forward)
    {
        CNode* node = NodeOf(position);
        position = ToPosition(forward ? node->pNext : node->pPrev);
        return node;
    }
    CNode* LinkNew(CNode* prev, CNode* next, ARG_TYPE value);
    void Unlink(CNode* node);

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    int m_nCount = 0;
    int m_nBlockSize;
};

template <class TYPE, class ARG_TYPE>
typename CList<TYPE, ARG_TYPE>::CNode* CList<TYPE, ARG_TYPE>::LinkNew(CNode* prev, CNode* next,
                                                                      ARG_TYPE value)
{
    if (m_nCount == INT_MAX)
        AfxThrowMemoryException();
    CNode* node;
    try
    {
        // The value is copied before anything is linked, so it may be an element of this list.
        node = new CNode{next, prev, value};
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    if (prev)
        prev->pNext = node;
    else
        m_pNodeHead = node;
    if (next)
        next->pPrev = node;
    else
        m_pNodeTail = node;
    ++m_nCount;
    return node;
}

template <class TYPE, class ARG_TYPE> void CList<TYPE, ARG_TYPE>::Unlink(CNode* node)
{
    if (node->pPrev)
        node->pPrev->pNext = node->pNext;
    else
        m_pNodeHead = node->pNext;
    if (node->pNext)
        node->pNext->pPrev = node->pPrev;
    else
        m_pNodeTail = node->pPrev;
    --m_nCount;
    delete node;
}

template <class TYPE, class ARG_TYPE> TYPE CList<TYPE, ARG_TYPE>::RemoveHead()
{
    CNode* node = NonEmpty()->m_pNodeHead;
    TYPE value = std::move(node->data);
    Unlink(node);
    return value;
}

template <class TYPE, class ARG_TYPE> TYPE CList<TYPE, ARG_TYPE>::RemoveTail()
{
    CNode* node = NonEmpty()->m_pNodeTail;
    TYPE value = std::move(node->data);
    Unlink(node);
    return value;
}

template <class TYPE, class ARG_TYPE> void CList<TYPE, ARG_TYPE>::AddHead(const CList* newList)
{
    if (newList == nullptr)
        korvo::detail::ThrowCollectionMisuse();
    // Counted, so that a list added to itself adds each element once.
    CNode* node = newList->m_pNodeTail;
    for (int n = newList->m_nCount; n > 0; --n, node = node->pPrev)
        AddHead(node->data);
}

template <class TYPE, class ARG_TYPE> void CList<TYPE, ARG_TYPE>::AddTail(const CList* newList)
{
    if (newList == nullptr)
        korvo::detail::ThrowCollectionMisuse();
    CNode* node = newList->m_pNodeHead;
    for (int n = newList->m_nCount; n > 0; --n, node = node->pNext)
        AddTail(node->data);
}

template <class TYPE, class ARG_TYPE> void CList<TYPE, ARG_TYPE>::RemoveAll()
{
    CNode* node = m_pNodeHead;
    while (node)
    {
        CNode* next = node->pNext;
        delete node;
        node = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
}

template <class TYPE, class ARG_TYPE> void CList<TYPE, ARG_TYPE>::RemoveAt(POSITION position)
{
    Unlink(NodeOf(position));
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertBefore(POSITION position, ARG_TYPE newElement)
{
    if (position == nullptr)
        return AddHead(newElement);
    CNode* node = NodeOf(position);
    return ToPosition(LinkNew(node->pPrev, node, newElement));
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertAfter(POSITION position, ARG_TYPE newElement)
{
    if (position == nullptr)
        return AddTail(newElement);
    CNode* node = NodeOf(position);
    return ToPosition(LinkNew(node, node->pNext, newElement));
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Find(ARG_TYPE searchValue, POSITION startAfter) const
{
    CNode* node = startAfter ? NodeOf(startAfter)->pNext : m_pNodeHead;
    for (; node; node = node->pNext)
    {
        if (CompareElements<TYPE, std::remove_cvref_t<ARG_TYPE>>(&node->data, &searchValue))
            return ToPosition(node);
    }
    return nullptr;
}

template <class TYPE, class ARG_TYPE> POSITION CList<TYPE, ARG_TYPE>::FindIndex(int index) const
{
    if (index < 0 || index >= m_nCount)
        return nullptr;
    CNode* node = m_pNodeHead;
    while (index--)
        node = node->pNext;
    return ToPosition(node);
}

template <class TYPE, class ARG_TYPE> void CList<TYPE, ARG_TYPE>::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        for (CNode* node = m_pNodeHead; node; node = node->pNext)
            SerializeElements<TYPE>(ar, &node->data, 1);
    }
    else
    {
        DWORD count = ar.ReadCount();
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * korvo::detail::MinStoredSize<TYPE>());
        while (count--)
        {
            TYPE value{};
            SerializeElements<TYPE>(ar, &value, 1);
            AddTail(value);
        }
    }
}

class CObList : public CList<CObject*, CObject*>
{
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(int blockSize = 10) : CList(blockSize) {}
    // Count, then each element from head to tail as an object.
    void Serialize(CArchive& ar) override;
};

class CPtrList : public CList<void*, void*>
{
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(int blockSize = 10) : CList(blockSize) {}
    // Not archived, as in the class library: writes and reads nothing.
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }
};

class CStringList : public CList<CString, const CString&>
{
    DECLARE_SERIAL(CStringList)
public:
    explicit CStringList(int blockSize = 10) : CList(blockSize) {}
    // Count, then each string from head to tail.
    void Serialize(CArchive& ar) override;
};

// A list of BASE_CLASS (CObList or CPtrList) that hands out TYPE pointers. Loading an object
// list checks that every object read is a TYPE; one that is not is taken out (left null)
// and the load ends in CArchiveException(badClass).
template <class BASE_CLASS, class TYPE> class CTypedPtrList : public BASE_CLASS
{
public:
    explicit CTypedPtrList(int blockSize = 10) : BASE_CLASS(blockSize) {}

    TYPE& GetHead() { return korvo::detail::TypedSlot<TYPE>(BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return korvo::detail::TypedSlot<TYPE>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }

    TYPE& GetNext(POSITION& position)
    {
        return korvo::detail::TypedSlot<TYPE>(BASE_CLASS::GetNext(position));
    }
    TYPE GetNext(POSITION& position) const { return static_cast<TYPE>(BASE_CLASS::GetNext(position)); }
    TYPE& GetPrev(POSITION& position)
    {
        return korvo::detail::TypedSlot<TYPE>(BASE_CLASS::GetPrev(position));
    }
    TYPE GetPrev(POSITION& position) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(position)); }
    TYPE& GetAt(POSITION position) { return korvo::detail::TypedSlot<TYPE>(BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION position, TYPE newElement) { BASE_CLASS::SetAt(position, newElement); }

    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* newList) { BASE_CLASS::AddHead(newList); }
    void AddTail(CTypedPtrList* newList) { BASE_CLASS::AddTail(newList); }

    void Serialize(CArchive& ar) override
    {
        BASE_CLASS::Serialize(ar);
        if constexpr (std::is_base_of_v<CObList, BASE_CLASS>)
        {
            if (!ar.IsLoading())
                return;
            bool foreign = false;
            for (POSITION pos = this->GetHeadPosition(); pos;)
            {
                CObject*& element = BASE_CLASS::GetNext(pos);
                if (!korvo::detail::HoldsType<TYPE>(element))
                {
                    element = nullptr;
                    foreign = true;
                }
            }
            if (foreign)
                AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        }
    }
};
