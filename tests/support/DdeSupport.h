// What the conversation layer's tests share: instances whose callbacks are functions of the
// test, pumping the thread's queue until something has happened, and data as text.
#pragma once

#include "platform/base/MessageQueue.h"
#include "platform/dde/Ddeml.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace korvo::test
{
using DdeHandler = std::function<HDDEDATA(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                          HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2)>;

inline std::vector<DdeHandler>& DdeSlots()
{
    static std::vector<DdeHandler> slots(4);
    return slots;
}

template <int Slot>
HDDEDATA DdeSlotCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                         ULONG_PTR data1, ULONG_PTR data2)
{
    const DdeHandler& handler = DdeSlots()[Slot];
    return handler ? handler(type, format, conversation, hsz1, hsz2, data, data1, data2) : nullptr;
}

inline PFNCALLBACK DdeSlotFunction(int slot)
{
    static const PFNCALLBACK functions[] = {&DdeSlotCallback<0>, &DdeSlotCallback<1>, &DdeSlotCallback<2>,
                                            &DdeSlotCallback<3>};
    return functions[slot];
}

// An instance of the calling thread whose callback is a function of the test.
class TestDdeInstance
{
public:
    TestDdeInstance(int slot, DdeHandler handler, DWORD flags) : m_slot(slot)
    {
        DdeSlots()[static_cast<std::size_t>(slot)] = std::move(handler);
        DdeInitializeA(&m_id, DdeSlotFunction(slot), flags, 0);
    }
    ~TestDdeInstance()
    {
        if (m_id)
            DdeUninitialize(m_id);
        DdeSlots()[static_cast<std::size_t>(m_slot)] = nullptr;
    }
    TestDdeInstance(const TestDdeInstance&) = delete;
    TestDdeInstance& operator=(const TestDdeInstance&) = delete;

    DWORD Id() const { return m_id; }
    HSZ Str(const char* text) const { return DdeCreateStringHandleA(m_id, text, CP_WINANSI); }
    void End()
    {
        DdeUninitialize(m_id);
        m_id = 0;
    }

private:
    int m_slot;
    DWORD m_id = 0;
};

// Runs the thread's calls and messages until `done` says so; false when it did not within
// `milliseconds` (a generous bound for work in flight, never a timing rule).
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {}
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

inline HDDEDATA DdeYes()
{
    return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(1));
}

inline HDDEDATA DdeAck(UINT flags = DDE_FACK)
{
    return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(flags));
}

inline std::string DataText(HDDEDATA data)
{
    std::string text(DdeGetData(data, nullptr, 0, 0), '\0');
    DdeGetData(data, reinterpret_cast<BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0);
    return text;
}

inline HDDEDATA TextData(DWORD instance, HSZ item, UINT format, const std::string& text)
{
    return DdeCreateDataHandle(instance, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>(text.size() + 1), 0, item, format, 0);
}
} // namespace korvo::test
