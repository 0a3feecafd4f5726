// Registry tables sized once for the names to come.
#include "korvo/model/RegistrySize.h"

#include <utility>
#include <vector>

// Rebuilds a registry's hash table for the expected number of names, carrying the entries over
// through a temporary list.
void SizeRegistry(CMapStringToOb& registry, std::size_t names)
{
    const auto wanted = static_cast<UINT>(names * 2 + 17) | 1U;
    // A table of at least half the wanted size is kept, which spares the rebuild: 100 names want
    // 217 slots, so 108 suffice.
    if (registry.GetHashTableSize() >= wanted / 2)
        return;
    std::vector<std::pair<CString, CObject*>> entries;
    entries.reserve(static_cast<std::size_t>(registry.GetCount()));
    POSITION position = registry.GetStartPosition();
    while (position)
    {
        CString name;
        CObject* entry = nullptr;
        registry.GetNextAssoc(position, name, entry);
        entries.emplace_back(name, entry);
    }
    registry.RemoveAll();
    registry.InitHashTable(wanted);
    for (const auto& [name, entry] : entries)
        registry.SetAt(name, entry);
}
