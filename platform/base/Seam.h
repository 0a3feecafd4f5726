// CSeam<Interface>: the one implementation of an interface that a lower layer declares and a
// higher layer (or a test) puts in place. Get answers the installed implementation, else the
// interface's default (null where the callers do without one), Installed the installed one
// alone; Install puts one in place (null: back to the default) and returns the one installed
// before; Remove takes one out if it is the installed one; CScoped installs one for a scope and
// puts the previous one back at its end, which is how tests install.
//
// The library that declares the interface owns its slot, declared in the interface's header
//     template <> CSeam<TrendSheetDropLink>::Slot CSeam<TrendSheetDropLink>::s_slot;
// and defined once in one of its sources, with the default where there is one:
//     template <> CSeam<TrendSheetDropLink>::Slot CSeam<TrendSheetDropLink>::s_slot{};
//     template <> CSeam<ShellServices>::Slot CSeam<ShellServices>::s_slot{&g_defaults};
// so the process has one slot however many libraries reach it.
#pragma once

#include <atomic>

template <class Interface> class CSeam
{
public:
    CSeam() = delete;

    // The installed implementation, else the default.
    static Interface* Get()
    {
        Interface* installed = s_slot.installed.load();
        return installed != nullptr ? installed : s_slot.fallback;
    }
    // The installed implementation; null while the default answers.
    static Interface* Installed() { return s_slot.installed.load(); }
    // Installs an implementation (not owned; null: the default) and returns the one installed
    // before (null when it was the default).
    static Interface* Install(Interface* implementation) { return s_slot.installed.exchange(implementation); }
    // Puts the default back if the implementation is the one installed (an owner that goes
    // leaves another's installation alone).
    static void Remove(Interface* implementation)
    {
        s_slot.installed.compare_exchange_strong(implementation, nullptr);
    }

    class CScoped
    {
    public:
        explicit CScoped(Interface* implementation) : m_previous(Install(implementation)) {}
        ~CScoped() { Install(m_previous); }
        CScoped(const CScoped&) = delete;
        CScoped& operator=(const CScoped&) = delete;

    private:
        Interface* m_previous;
    };

    struct Slot
    {
        constexpr Slot() = default;
        constexpr explicit Slot(Interface* defaultImplementation) : fallback(defaultImplementation) {}

        std::atomic<Interface*> installed{nullptr};
        Interface* const fallback = nullptr;
    };

private:
    static Slot s_slot;
};
