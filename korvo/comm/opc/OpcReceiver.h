// What an OPC client's receivers share: the owning client, the armed and busy flags that let
// a disconnect wait until no call is inside, the budget of error lines per connection, and
// the items' trace lines.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/com/Variant.h"

#include <atomic>

class COpcClient;
class COpcGroup;
class COpcItem;

class COpcReceiver
{
public:
    static constexpr BYTE kArmed = 0x01;
    static constexpr BYTE kBusy = 0x02;

    COpcReceiver(COpcClient* client, const char* prefix) : m_client(client), m_prefix(prefix) {}

    void Arm(DWORD budget)
    {
        m_budget.store(static_cast<LONG>(budget));
        m_flags.fetch_or(kArmed);
    }
    void Disarm() { m_flags.fetch_and(static_cast<BYTE>(~kArmed)); }
    BOOL IsBusy() const { return (m_flags.load() & kBusy) != 0; }
    BOOL IsArmed() const { return (m_flags.load() & kArmed) != 0; }
    LONG GetBudget() const { return m_budget.load(); }

protected:
    // Sets busy; FALSE (busy cleared again) when the receiver is not armed.
    BOOL Enter();
    // Clears busy; frees the thread's time cache when the call wrote to the log.
    void Leave();
    // "<prefix><display name><text>" within the budget, when the client's log is on.
    void Error(const char* text, const char* prefix = nullptr);
    void ErrorHandle(const char* text, DWORD handle, const char* prefix = nullptr);
    // The client's group of that handle, or null (with the error line).
    COpcGroup* GroupByHandle(DWORD handle);
    // One item of a trace line: its variable's name, "(<item ID>)", and for data ": ", the
    // quality class, the value as text and the note.
    static void TraceItem(CString& trace, const COpcItem& item);
    static void TraceData(CString& trace, const COpcItem& item, WORD quality, const VARIANT& value,
                          const char* note);
    // Writes the trace line (after the group's lock is released).
    void WriteTrace(const CString& trace, const char* prefix = nullptr);
    BOOL IsTracing() const;

    COpcClient* m_client;
    const char* m_prefix;
    std::atomic<LONG> m_budget{0};
    std::atomic<BYTE> m_flags{0};
};
