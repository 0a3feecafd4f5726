// The class-wide lists of registered run-time classes.
#include "engine/evalcore/MathClassList.h"

#include <cstring>

void CMathClassList::Register(CRuntimeClass* runtimeClass)
{
    if (!runtimeClass || GetRegistered(runtimeClass->m_lpszClassName))
        return;
    m_classes.push_back(runtimeClass);
}

CRuntimeClass* CMathClassList::GetRegistered(const char* className) const
{
    if (!className)
        return nullptr;
    for (CRuntimeClass* runtimeClass : m_classes)
    {
        if (std::strcmp(runtimeClass->m_lpszClassName, className) == 0)
            return runtimeClass;
    }
    return nullptr;
}
