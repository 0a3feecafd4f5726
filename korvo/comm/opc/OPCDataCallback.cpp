// The OPC client's receiver of 2.0 data changes and write completions.
#include "korvo/comm/opc/OPCDataCallback.h"

#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/comm/opc/OpcItem.h"

namespace
{
// Takes the server's data changes and write completions and passes them to the client's groups and
// items. Both callbacks run between Enter and Leave, find the group by its handle, and work
// through the items under the group's lock. Trace text is gathered in a local string and written
// after the lock is released. Problems are reported through the base class, while the server gets
// S_OK in every case. This prefix replaces the constructor's "OnDataChange: " in lines about
// writes.
constexpr char kWritePrefix[] = "OnWriteComplete: ";
} // namespace

COPCDataCallback::COPCDataCallback(COpcClient* client) : COpcReceiver(client, "OnDataChange: ") {}

HRESULT COPCDataCallback::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOPCDataCallback)
    {
        *object = static_cast<IOPCDataCallback*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG COPCDataCallback::AddRef()
{
    return static_cast<ULONG>(++m_refs);
}

ULONG COPCDataCallback::Release()
{
    // The result is kept in a local because m_refs must not be read after the delete.
    const LONG count = --m_refs;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT COPCDataCallback::OnDataChange(DWORD, OPCHANDLE groupHandle, HRESULT, HRESULT, DWORD count,
                                       OPCHANDLE* clientItems, VARIANT* values, WORD* qualities,
                                       FILETIME* timeStamps, HRESULT*)
{
    if (!Enter())
        return S_OK;
    // Noted before the handle and arrays are checked, so even a call that is then rejected counts
    // as arrived data.
    m_client->NoteDataArrived();
    CString trace;
    COpcGroup* group = GroupByHandle(groupHandle);
    // Null arrays are accepted when count is 0, as the loop then never reads them.
    if (group && count > 0 && (!clientItems || !values || !qualities || !timeStamps))
    {
        Error("- Wrong Parameters");
        group = nullptr;
    }
    if (group)
    {
        const bool tracing = IsTracing();
        group->Lock();
        group->m_flags |= COpcGroup::kNewData;
        for (DWORD i = 0; i < count; ++i)
        {
            COpcItem* item = group->ItemByHandle(clientItems[i]);
            if (!item)
            {
                // An unknown handle costs only its own entry; the remaining items are still
                // stored.
                ErrorHandle("- Wrong Item ID = ", clientItems[i]);
                continue;
            }
            BOOL skipped = FALSE;
            const BOOL stored = item->StoreData(qualities[i], timeStamps[i], values[i], skipped);
            // A value that was not stored is traced as Filtered whatever skipped says; Skipped
            // appears only for a stored one.
            if (tracing)
                TraceData(trace, *item, qualities[i], values[i],
                          !stored   ? ": Filtered"
                          : skipped ? ": Skipped"
                                    : "");
        }
        group->Unlock();
    }
    if (!trace.IsEmpty())
        WriteTrace(trace);
    Leave();
    return S_OK;
}

HRESULT COPCDataCallback::OnWriteComplete(DWORD transactionId, OPCHANDLE groupHandle, HRESULT, DWORD count,
                                          OPCHANDLE* clientItems, HRESULT* errors)
{
    if (!Enter())
        return S_OK;
    CString trace;
    // Group handles are the group's index plus one: handle 1 is group 0, and 0 means no group.
    COpcGroup* group = groupHandle == 0 ? nullptr : m_client->GetGroup(static_cast<int>(groupHandle) - 1);
    if (transactionId == 0 || !group || (count > 0 && (!clientItems || !errors)))
        Error("- Wrong Transaction ID", kWritePrefix);
    else
    {
        const bool tracing = IsTracing();
        group->Lock();
        for (DWORD i = 0; i < count; ++i)
        {
            COpcItem* item = group->ItemByHandle(clientItems[i]);
            if (!item)
            {
                ErrorHandle("- Wrong Item ID = ", clientItems[i], kWritePrefix);
                continue;
            }
            // Each item gets its own result, so one call can complete some writes as failed and
            // others as done.
            item->CompleteWrite(errors[i]);
            if (tracing)
            {
                TraceItem(trace, *item);
                trace += SUCCEEDED(errors[i]) ? ": OK" : ": Err";
            }
        }
        group->Unlock();
    }
    if (!trace.IsEmpty())
        WriteTrace(trace, kWritePrefix);
    Leave();
    return S_OK;
}
