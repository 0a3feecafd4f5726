// CPackageObject: storage for an object of the package that the package's start-up builds and
// its shut-down destroys. The storage has its address from the moment the library is
// loaded, so other objects can refer to it before it is built.
#pragma once

#include "platform/base/Types.h"

#include <new>
#include <utility>

template <class T> class CPackageObject
{
public:
    T* Get() { return reinterpret_cast<T*>(m_storage); }
    T* operator->() { return Get(); }
    operator T*() { return Get(); }
    BOOL IsBuilt() const { return m_built; }

    template <class... Args> void Build(Args&&... args)
    {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
        m_built = true;
    }
    void Destroy()
    {
        if (!m_built)
            return;
        m_built = false;
        Get()->~T();
    }

private:
    // Initialised with constants, so an object of static storage is ready before any
    // start-up code of any library runs.
    alignas(T) unsigned char m_storage[sizeof(T)]{};
    bool m_built{};
};
