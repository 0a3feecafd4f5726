// What the OPC client's receivers share.
#include "korvo/comm/opc/OpcReceiver.h"

#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcClientEnvironment.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/comm/opc/OpcItem.h"
#include "korvo/model/PMaker.h"
#include "korvo/util/ProgramLog.h"

#include "platform/com/Bstr.h"
#include "platform/com/VariantConversion.h"

namespace
{
// Receivers are called on several threads at once: what a call wrote is its thread's.
thread_local BOOL t_logged = FALSE;
} // namespace

// A call that gets TRUE must end with Leave, or the receiver stays busy for whoever waits on
// IsBusy.
BOOL COpcReceiver::Enter()
{
    // Busy is set before armed is tested. In the reverse order, a Disarm between the two steps
    // could find the receiver idle while this call still went on inside.
    m_flags.fetch_or(kBusy);
    if (!(m_flags.load() & kArmed))
    {
        m_flags.fetch_and(static_cast<BYTE>(~kBusy));
        return FALSE;
    }
    t_logged = FALSE;
    return TRUE;
}

void COpcReceiver::Leave()
{
    // Calls come on threads the program does not own.
    if (t_logged)
        COpcClient::FreeCallerTimeCache();
    m_flags.fetch_and(static_cast<BYTE>(~kBusy));
}

void COpcReceiver::Error(const char* text, const char* prefix)
{
    if (!m_client->IsLogOn())
        return;
    // Takes one line from the budget without a lock. A failed exchange reloads the budget and the
    // test runs again: with 1 left and two threads, one stores 0 and writes, the other sees 0 and
    // returns.
    LONG budget = m_budget.load();
    do
    {
        if (budget <= 0)
            return;
    } while (!m_budget.compare_exchange_weak(budget, budget - 1));
    CString line = CString(prefix ? prefix : m_prefix) + m_client->GetDisplayName() + text;
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
    t_logged = TRUE;
}

void COpcReceiver::ErrorHandle(const char* text, DWORD handle, const char* prefix)
{
    CString line;
    line.Format("%s%u", text, handle);
    Error(line, prefix);
}

COpcGroup* COpcReceiver::GroupByHandle(DWORD handle)
{
    // Handles are the group index plus one, so handle 3 means index 2, and 0 is refused before the
    // subtraction.
    COpcGroup* group = handle == 0 ? nullptr : m_client->GetGroup(static_cast<int>(handle) - 1);
    if (!group)
        ErrorHandle("- Wrong Group ID = ", handle);
    return group;
}

BOOL COpcReceiver::IsTracing() const
{
    return m_client->IsTraceOn() && CSeam<OpcClientEnvironment>::Get()->HasMainWindow();
}

void COpcReceiver::TraceItem(CString& trace, const COpcItem& item)
{
    if (!trace.IsEmpty())
        trace += ", ";
    trace += item.GetVariableName();
    if (item.m_variable)
    {
        const char* itemName = item.m_variable->GetText(kDDEItemName);
        if (itemName && *itemName)
            trace += CString("(") + itemName + ")";
    }
}

// Appends to a line that may already hold other items, giving for example "Level(L1): G 12.5"
// followed by the note.
void COpcReceiver::TraceData(CString& trace, const COpcItem& item, WORD quality, const VARIANT& value,
                             const char* note)
{
    TraceItem(trace, item);
    trace += ": ";
    // Only the two class bits count: 0x318 masks to 0x00 and prints B. The remaining pattern,
    // 0x80, prints no letter.
    switch (quality & 0xC0)
    {
    case 0xC0:
        trace += "G ";
        break;
    case 0x40:
        trace += "U ";
        break;
    case 0x00:
        trace += "B ";
        break;
    default:
        break;
    }
    VARIANT text;
    // VariantChangeType clears its destination first, so it must hold a valid empty variant.
    VariantInit(&text);
    if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        trace += Utf16ToUtf8(std::u16string_view(text.bstrVal, SysStringLen(text.bstrVal)));
    else
        trace += "- - -";
    VariantClear(&text);
    trace += note;
}

// Trace lines do not draw on the error budget, but they mark the thread as having logged, so that
// Leave frees its time cache.
void COpcReceiver::WriteTrace(const CString& trace, const char* prefix)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(CString(prefix ? prefix : m_prefix) + " -> " + trace);
    t_logged = TRUE;
}
