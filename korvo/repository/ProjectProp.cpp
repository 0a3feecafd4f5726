// The project list records.
#include "korvo/repository/detail/ProjectProp.h"

CAllProjectProp::~CAllProjectProp()
{
    FreeVersions();
}

// Owns its elements; a second call finds an empty list and deletes nothing.
void CAllProjectProp::FreeVersions()
{
    for (INT_PTR i = 0; i < versions.GetSize(); ++i)
        delete versions[i];
    versions.RemoveAll();
}
