// The hash table of a registry of named configuration objects, sized for the names it will hold.
#pragma once

#include "platform/base/Map.h"

#include <cstddef>

// Gives the registry a hash table of about twice `names` entries: the class library's maps never
// grow their table, and a project's 100,000 tags in a table of the default size would make every
// lookup and registration walk a chain of thousands. The entries are taken out and put back; the
// objects stay.
void SizeRegistry(CMapStringToOb& registry, std::size_t names);
