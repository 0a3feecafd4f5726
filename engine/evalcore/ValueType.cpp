// CValueType: the class-wide registry of value types.
#include "engine/evalcore/ValueType.h"

#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/Evalcore.h"

#include <string>
#include <unordered_map>

// Gives each distinct type name a 16-bit identifier and translates between the two. The
// constructor files new names in one process-wide registry, which holds a map for each direction
// and a list in registration order. The static lookups call EvalcoreStartup before they read the
// registry or the engine's type pointers, directly or through another lookup; the constructor does
// not.
IMPLEMENT_DYNAMIC(CValueType, CMathObject)

CValueType* CValueType::m_tFloat = nullptr;
CValueType* CValueType::m_tLong = nullptr;
CValueType* CValueType::m_tString = nullptr;
CValueType* CValueType::m_tArgList = nullptr;

namespace
{
struct TypeRegistry
{
    std::unordered_map<std::string, WORD> nameToId;
    std::unordered_map<WORD, CString> idToName;
    CStringArray names;
    WORD counter = 0;
};

// Made on first use and never destroyed: packages register types while they load, and
// stored scripts are read until the very end of the process.
TypeRegistry& Registry()
{
    static TypeRegistry* registry = new TypeRegistry;
    return *registry;
}
} // namespace

CValueType::CValueType(const char* name) : m_strName(name ? name : "")
{
    TypeRegistry& registry = Registry();
    auto it = registry.nameToId.find(m_strName.Str());
    // A second object with a known name shares the first one's identifier and adds nothing to the
    // registry.
    if (it != registry.nameToId.end())
    {
        m_wID = it->second;
        return;
    }
    // Incrementing first makes the first identifier 1, which leaves 0 free as GetID's answer for
    // an unknown name.
    m_wID = ++registry.counter;
    registry.nameToId.emplace(m_strName.Str(), m_wID);
    registry.idToName[m_wID] = m_strName;
    registry.names.Add(m_strName);
}

const char* CValueType::GetName()
{
    return m_strName;
}

WORD CValueType::FloatID()
{
    // Must come first: the pointer is null until start-up has created the type.
    EvalcoreStartup();
    return m_tFloat->GetID();
}

WORD CValueType::LongID()
{
    EvalcoreStartup();
    return m_tLong->GetID();
}

WORD CValueType::StringID()
{
    EvalcoreStartup();
    return m_tString->GetID();
}

WORD CValueType::ArgListID()
{
    EvalcoreStartup();
    return m_tArgList->GetID();
}

const CStringArray& CValueType::GetTypeNames()
{
    EvalcoreStartup();
    return Registry().names;
}

BOOL CValueType::IsLF(WORD id)
{
    return id == FloatID() || id == LongID();
}

BOOL CValueType::IsLF(CArgBase* arg)
{
    // A null argument counts as neither float nor long.
    return arg && IsLF(arg->GetValueTypeID());
}

BOOL CValueType::IsString(WORD id)
{
    return id == StringID();
}

BOOL CValueType::IsString(CArgBase* arg)
{
    return arg && IsString(arg->GetValueTypeID());
}

const char* CValueType::GetName(WORD id)
{
    EvalcoreStartup();
    TypeRegistry& registry = Registry();
    auto it = registry.idToName.find(id);
    // The returned text belongs to the registry entry, which is never removed, so the caller must
    // not free it.
    return it == registry.idToName.end() ? "???" : it->second.GetString();
}

WORD CValueType::GetID(const char* name)
{
    EvalcoreStartup();
    if (!name)
        return 0;
    TypeRegistry& registry = Registry();
    auto it = registry.nameToId.find(name);
    return it == registry.nameToId.end() ? 0 : it->second;
}
