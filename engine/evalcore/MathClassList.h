// The class-wide lists of run-time classes that packages register for a base class of the
// engine (argument types, argument-set types, operator-set types, compilers, error lists,
// drawing surfaces), looked up by exact class name.
#pragma once

#include "platform/base/Object.h"

#include <cstddef>
#include <utility>
#include <vector>

class CMathClassList
{
public:
    CMathClassList();
    ~CMathClassList();
    CMathClassList(const CMathClassList&) = delete;
    CMathClassList& operator=(const CMathClassList&) = delete;

    // Appends the class unless one of the same class name is registered (the first wins).
    void Register(CRuntimeClass* runtimeClass);
    // Takes the class out of the list (a package that is unloaded takes its classes along).
    void Unregister(CRuntimeClass* runtimeClass);
    // The first registered class of exactly this name (case-sensitive), or null.
    CRuntimeClass* GetRegistered(const char* className) const;
    int GetSize() const { return static_cast<int>(m_classes.size()); }
    CRuntimeClass* GetAt(int index) const { return m_classes.at(static_cast<std::size_t>(index)); }

    // Registrations across every list: the sizes of all lists now, and what was registered
    // since such a mark (the loader takes a package's registrations back by them).
    using Marks = std::vector<std::pair<CMathClassList*, std::size_t>>;
    using Registrations = std::vector<std::pair<CMathClassList*, CRuntimeClass*>>;
    static Marks MarkAll();
    static Registrations RegisteredSince(const Marks& marks);

private:
    std::vector<CRuntimeClass*> m_classes;
};

// Declares the static pair Register/GetRegistered over the class's own list.
#define DECLARE_MATH_REGISTRY()                                                                              \
public:                                                                                                      \
    static CMathClassList m_rcaRegistered;                                                                   \
    static void Register(CRuntimeClass* runtimeClass)                                                        \
    {                                                                                                        \
        m_rcaRegistered.Register(runtimeClass);                                                              \
    }                                                                                                        \
    static CRuntimeClass* GetRegistered(const char* className)                                               \
    {                                                                                                        \
        return m_rcaRegistered.GetRegistered(className);                                                     \
    }

#define IMPLEMENT_MATH_REGISTRY(class_name) CMathClassList class_name::m_rcaRegistered;
