// The program's process-wide state in one place: every layer of the program lists the state it
// keeps for the whole process (published objects, installed services and hooks, file versions,
// settings records) in one part, and one call returns all of it to what a fresh start finds.
// Tests call that reset after every test; fakes go in through scoped installers, which give
// back what was there.
#pragma once

#include <memory>
#include <utility>

// One layer's process-wide state. Parts register when their library is loaded, lowest layer
// first, and reset in the reverse order: a higher layer's state goes before the state it
// builds on.
class CProgramStatePart
{
public:
    CProgramStatePart(const char* layer, void (*reset)());
    CProgramStatePart(const CProgramStatePart&) = delete;
    CProgramStatePart& operator=(const CProgramStatePart&) = delete;
};

// Resets every registered part.
void ResetProgramState();

// The layers whose parts are registered, in registration order (the reset's reverse).
int GetProgramStatePartCount();
const char* GetProgramStatePartLayer(int index);

// Gives a process-wide object the state of a freshly constructed one, whatever it allows of
// copying.
template <class Object> void ReconstructInPlace(Object& object)
{
    std::destroy_at(&object);
    std::construct_at(&object);
}

// Installs a value through a setter for a scope and gives back the value that was there
// before (as the getter read it) when the scope ends.
template <class Value, class Getter, class Setter> class CScopedInstall
{
public:
    CScopedInstall(Getter get, Setter set, Value value) : m_set(set), m_previous(get()) { m_set(std::move(value)); }
    ~CScopedInstall() { m_set(std::move(m_previous)); }
    CScopedInstall(const CScopedInstall&) = delete;
    CScopedInstall& operator=(const CScopedInstall&) = delete;

private:
    Setter m_set;
    Value m_previous;
};
