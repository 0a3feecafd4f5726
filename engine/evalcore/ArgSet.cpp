// CArgSet: the array of arguments and its name index.
#include "engine/evalcore/ArgSet.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

IMPLEMENT_DYNCREATE(CArgSet, CArgSetBase)

struct CArgSet::NameIndex
{
    std::unordered_map<std::string, LONG> byName;
    std::unordered_map<const CArgBase*, LONG> byIdentity;

    // The first entry of a key is the lowest index, so later duplicates never replace it.
    void Enter(CArgBase* arg, LONG index)
    {
        if (!arg)
            return;
        byName.emplace(arg->GetName(), index);
        byIdentity.emplace(arg, index);
    }
};

CArgSet::CArgSet() = default;

CArgSet::~CArgSet() = default;

void CArgSet::DropIndex()
{
    m_pIndex.reset();
}

CArgSet::NameIndex& CArgSet::Index()
{
    if (!m_pIndex)
    {
        m_pIndex = std::make_unique<NameIndex>();
        const int count = m_args.GetSize();
        m_pIndex->byName.reserve(static_cast<std::size_t>(count));
        m_pIndex->byIdentity.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_pIndex->Enter(m_args.GetAt(i), i);
    }
    return *m_pIndex;
}

LONG CArgSet::GetCount()
{
    return m_args.GetSize();
}

void CArgSet::AddArg(CArgBase* arg)
{
    const int index = m_args.Add(arg);
    if (m_pIndex)
        m_pIndex->Enter(arg, index);
}

void CArgSet::DelArg(LONG index)
{
    CArgBase* arg = m_args.GetAt(index);
    if (!arg)
        return;
    DropIndex();
    m_args.RemoveAt(index);
    // The same argument may be in the set twice; it dies with its last place.
    for (int i = 0; i < m_args.GetSize(); ++i)
    {
        if (m_args.GetAt(i) == arg)
            return;
    }
    delete arg;
}

int CArgSet::DeleteMembers()
{
    return m_bDeleteMembers;
}

void CArgSet::DeleteAll()
{
    DropIndex();
    if (DeleteMembers())
    {
        // An argument that is in the set twice is destroyed once.
        std::unordered_set<CArgBase*> destroyed;
        for (int i = 0; i < m_args.GetSize(); ++i)
        {
            CArgBase* arg = m_args.GetAt(i);
            if (arg && destroyed.insert(arg).second)
                delete arg;
        }
    }
    m_args.RemoveAll();
}

CArgBase* CArgSet::GetArg(const char* name)
{
    const LONG index = GetIdx(name);
    return index >= 0 ? m_args.GetAt(index) : nullptr;
}

CArgBase* CArgSet::GetArg(LONG index)
{
    return m_args.GetAt(index);
}

LONG CArgSet::GetIdx(const char* name)
{
    if (!name)
        return -1;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        NameIndex& index = Index();
        auto it = index.byName.find(name);
        if (it == index.byName.end())
            return -1;
        // A name that changed since it was entered makes the index stale: build it anew.
        CArgBase* arg = it->second < m_args.GetSize() ? m_args.GetAt(it->second) : nullptr;
        if (arg && std::strcmp(arg->GetName(), name) == 0)
            return it->second;
        DropIndex();
    }
    return -1;
}

LONG CArgSet::GetIdx(CArgBase* arg)
{
    if (!arg)
        return -1;
    NameIndex& index = Index();
    auto it = index.byIdentity.find(arg);
    return it == index.byIdentity.end() ? -1 : it->second;
}

const char* CArgSet::GetName(LONG index)
{
    CArgBase* arg = m_args.GetAt(index);
    return arg ? arg->GetName() : "";
}

const char* CArgSet::GetName(CArgBase* arg)
{
    return arg ? arg->GetName() : nullptr;
}

void CArgSet::Add(CArgSetBase* other)
{
    if (!other)
        return;
    // The count is taken first, so that adding a set to itself doubles it once.
    const LONG count = other->GetCount();
    for (LONG i = 0; i < count; ++i)
        AddArg(other->GetArg(i));
}
