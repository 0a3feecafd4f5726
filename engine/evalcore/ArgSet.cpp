// CArgSet: the array of arguments and its name index.
#include "engine/evalcore/ArgSet.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

IMPLEMENT_DYNCREATE(CArgSet, CArgSetBase)

namespace
{
// FNV-1a over the name's bytes, taken as they stand (no string is made of the name).
std::uint64_t HashName(const char* name)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        hash = (hash ^ *p) * 0x100000001B3ULL;
    return hash ^ (hash >> 29);
}

constexpr LONG kStale = -2;
} // namespace

// Names by their hash in open addresses (at most half the slots used), each slot holding
// the index of the argument; the argument's name itself is compared, so the index keeps no
// copy of the names.
struct CArgSet::NameIndex
{
    struct Slot
    {
        std::uint64_t hash = 0;
        LONG index = -1;
    };
    std::vector<Slot> slots;
    std::size_t used = 0;
    std::unordered_map<const CArgBase*, LONG> byIdentity;

    explicit NameIndex(std::size_t count)
    {
        std::size_t size = 16;
        while (size < 2 * count + 2)
            size *= 2;
        slots.resize(size);
        byIdentity.reserve(count);
    }

    // The index of the lowest argument called `name`; -1 for none, or kStale when an entry
    // of the name's hash no longer matches its argument's name (it was renamed behind the
    // set's back, or two names share a hash: the index is then built anew and asked once
    // more).
    LONG Find(const char* name, CArgArray& args) const
    {
        const std::uint64_t hash = HashName(name);
        const std::size_t mask = slots.size() - 1;
        bool mismatch = false;
        for (std::size_t i = hash & mask; slots[i].index >= 0; i = (i + 1) & mask)
        {
            if (slots[i].hash != hash)
                continue;
            CArgBase* arg = slots[i].index < args.GetSize() ? args.GetAt(slots[i].index) : nullptr;
            if (arg && std::strcmp(arg->GetName(), name) == 0)
                return slots[i].index;
            mismatch = true;
        }
        return mismatch ? kStale : -1;
    }

    // The first entry of a name is the lowest index, so later duplicates never replace it.
    void Enter(CArgBase* arg, LONG index, CArgArray& args)
    {
        if (!arg)
            return;
        byIdentity.emplace(arg, index);
        const char* name = arg->GetName();
        const std::uint64_t hash = HashName(name);
        if ((used + 1) * 2 > slots.size())
            Grow();
        const std::size_t mask = slots.size() - 1;
        std::size_t i = hash & mask;
        for (; slots[i].index >= 0; i = (i + 1) & mask)
        {
            if (slots[i].hash == hash && slots[i].index < args.GetSize())
            {
                CArgBase* other = args.GetAt(slots[i].index);
                if (other && std::strcmp(other->GetName(), name) == 0)
                    return;
            }
        }
        slots[i] = {hash, index};
        ++used;
    }

    void Grow()
    {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        for (const Slot& slot : old)
        {
            if (slot.index < 0)
                continue;
            std::size_t i = slot.hash & mask;
            while (slots[i].index >= 0)
                i = (i + 1) & mask;
            slots[i] = slot;
        }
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
        const int count = m_args.GetSize();
        m_pIndex = std::make_unique<NameIndex>(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_pIndex->Enter(m_args.GetAt(i), i, m_args);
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
        m_pIndex->Enter(arg, index, m_args);
}

void CArgSet::SetGrowth(int count)
{
    if (count > 0)
        m_args.SetSize(m_args.GetSize(), count);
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
        // An argument that is in the set twice is destroyed once. The destroyed ones are
        // marked in a table of open addresses, twice as large as the set: one allocation for
        // the whole set (a compiled script's set holds thousands).
        const int count = m_args.GetSize();
        std::size_t size = 16;
        while (size < 2 * static_cast<std::size_t>(count))
            size *= 2;
        std::vector<const CArgBase*> destroyed(size, nullptr);
        for (int i = 0; i < count; ++i)
        {
            CArgBase* arg = m_args.GetAt(i);
            if (!arg)
                continue;
            std::size_t slot =
                (reinterpret_cast<std::uintptr_t>(arg) >> 4) * 0x9E3779B97F4A7C15ULL & (size - 1);
            while (destroyed[slot] && destroyed[slot] != arg)
                slot = (slot + 1) & (size - 1);
            if (destroyed[slot])
                continue;
            destroyed[slot] = arg;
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
        // A name that changed since it was entered makes the index stale: build it anew.
        const LONG index = Index().Find(name, m_args);
        if (index != kStale)
            return index;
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
