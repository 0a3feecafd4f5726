// The class-wide lists of registered run-time classes.
#include "engine/evalcore/MathClassList.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
// Every list of the process; the lists are static members, made before any package loads.
std::mutex& ListsMutex()
{
    // Made on first use, so a static list in another source file can lock it whatever the order of
    // static initialization. It is complete before that list's constructor ends, and so is
    // destroyed after the list.
    static std::mutex mutex;
    return mutex;
}

std::vector<CMathClassList*>& AllLists()
{
    static std::vector<CMathClassList*> lists;
    return lists;
}
} // namespace

CMathClassList::CMathClassList()
{
    std::lock_guard lock(ListsMutex());
    AllLists().push_back(this);
}

CMathClassList::~CMathClassList()
{
    // Takes the list out so that MarkAll and RegisteredSince do not follow a pointer to a
    // destroyed list.
    std::lock_guard lock(ListsMutex());
    auto& lists = AllLists();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void CMathClassList::Unregister(CRuntimeClass* runtimeClass)
{
    m_classes.erase(std::remove(m_classes.begin(), m_classes.end(), runtimeClass), m_classes.end());
}

CMathClassList::Marks CMathClassList::MarkAll()
{
    std::lock_guard lock(ListsMutex());
    Marks marks;
    for (CMathClassList* list : AllLists())
        marks.emplace_back(list, list->m_classes.size());
    return marks;
}

CMathClassList::Registrations CMathClassList::RegisteredSince(const Marks& marks)
{
    std::lock_guard lock(ListsMutex());
    Registrations added;
    for (CMathClassList* list : AllLists())
    {
        // A list that has no mark was made after MarkAll, so its classes all count as new.
        std::size_t from = 0;
        for (const auto& [marked, size] : marks)
        {
            if (marked == list)
                from = size;
        }
        // Register only appends, so the new classes sit behind the marked size: a mark of 3 and a
        // size of 5 give entries 3 and 4. This holds only if nothing was unregistered in between.
        for (std::size_t i = from; i < list->m_classes.size(); ++i)
            added.emplace_back(list, list->m_classes[i]);
    }
    return added;
}

void CMathClassList::Register(CRuntimeClass* runtimeClass)
{
    // The comparison is by name, not by pointer, so a second class of a known name is dropped
    // silently and RegisteredSince does not report it.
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
