// The handler of process variables: the writes of clients, performed on the main thread in run
// mode, and the refusals the installation's rules give.
#include "korvo/comm/opc/OpcSHandler.h"

#include "korvo/comm/ExternalWrites.h"
#include "korvo/comm/opc/OPCTransactionBase.h"
#include "korvo/comm/opc/OpcServerItems.h"
#include "korvo/comm/opc/OpcText.h"
#include "korvo/model/ExternalWriteLog.h"
#include "korvo/model/PMaker.h"

#include "platform/com/VariantConversion.h"

namespace
{
// Carries out the writes that clients have queued for process variables. ProcessWrites takes the
// write lock and calls PerformWrites, which empties the transaction queue and hands each entry to
// WriteItem. That checks the rights, converts the value, writes it and records the change. Each
// entry is completed with its own result, so one refused value does not stop the rest of its
// transaction.
COpcServerItems& ItemOf(CObject* item)
{
    return *static_cast<COpcServerItems*>(item);
}
} // namespace

// ---- Writes ----

void COpcSHandler::ProcessWrites()
{
    // Taken before m_bound is read, so the items cannot be bound or detached between the check and
    // the writes.
    std::lock_guard writes(m_writeLock);
    // In run mode the variables belong to the main thread.
    if (m_bound && GetCurrentThreadId() != m_mainThread)
        return;
    PerformWrites();
}

// Runs with m_writeLock held. The mutex is not recursive, so nothing called from here may enter
// ProcessWrites again on the same thread.
void COpcSHandler::PerformWrites()
{
    while (COPCTransactionBase* transaction = DequeueTransaction())
    {
        for (DWORD i = 0; i < transaction->GetEntryCount(); ++i)
        {
            VARIANT converted;
            // WriteItem can return before it touches the variant, yet the variant is still passed
            // on and cleared below, so it must start out as VT_EMPTY.
            VariantInit(&converted);
            // A synchronous write whose caller stopped waiting was answered with RPC_E_TIMEOUT.
            const HRESULT result =
                transaction->IsSynchronous() && transaction->IsCancelled()
                    ? RPC_E_TIMEOUT
                    : WriteItem(ItemOf(transaction->GetHandlerItem(i)), transaction->GetValue(i), &converted,
                                transaction->GetCaller());
            transaction->CompleteWriteEntry(i, result, &converted);
            VariantClear(&converted);
        }
        transaction->Release();
    }
}

HRESULT COpcSHandler::WriteItem(COpcServerItems& item, const VARIANT& value, VARIANT* converted,
                                const std::string& caller)
{
    CPMaker* variable;
    VARTYPE type;
    DWORD rights;
    {
        // The fields are copied in one step and the lock is dropped before the variable is called,
        // so threads reading the item do not wait for the write.
        std::lock_guard lock(item.m_lock);
        variable = item.m_pVariable;
        type = item.m_type;
        rights = item.m_accessRights;
    }
    if (!variable)
        return OPC_E_UNKNOWNITEMID;
    if (variable->IsReadOnly() || !(rights & OPC_WRITEABLE))
    {
        LogRefusal(*variable, caller, "it is read-only");
        return OPC_E_BADRIGHTS;
    }
    if (!ExternalWriteAllowed(m_externalWrites, *variable))
    {
        LogRefusal(*variable, caller,
                   "the installation does not let other programs write it (ExternalWrites)");
        return OPC_E_BADRIGHTS;
    }
    // Converts before anything is written, so a value that does not fit the item's type leaves the
    // variable untouched. The text "12" sent to a VT_I4 item arrives as lVal 12.
    const HRESULT changed = VariantChangeType(converted, &value, 0, type);
    if (FAILED(changed))
        return changed;
    // Has to be read before the switch, because the log entry needs the old text beside the new
    // one.
    const CString before = variable->GetValueText();
    CString written;
    switch (type)
    {
    case VT_R4:
        variable->WriteFloat(converted->fltVal);
        written.Format("%g", static_cast<double>(converted->fltVal));
        break;
    case VT_BSTR: {
        char* text = WideToAnsi(converted->bstrVal ? converted->bstrVal : u"");
        variable->WriteText(text ? text : "");
        written = text ? text : "";
        delete[] text;
        break;
    }
    default:
        variable->WriteLong(converted->lVal);
        written.Format("%d", static_cast<int>(converted->lVal));
        break;
    }
    if (ExternalWriteLog* log = CSeam<ExternalWriteLog>::Get())
        log->RecordExternalWrite(*variable, "OPC", caller.empty() ? "another program" : caller.c_str(),
                                 before, written);
    return S_OK;
}

void COpcSHandler::LogRefusal(const CPMaker& variable, const std::string& caller, const char* why)
{
    const std::string peer = caller.empty() ? std::string("another program") : caller;
    // The key leaves out the reason, so a second refusal of the same pair stays silent even when
    // its reason differs.
    if (!m_refusalsLogged.emplace(peer, variable.GetNameText()).second)
        return;
    CString line;
    line.Format("OPC server: refused a write of %s by %s: %s", variable.GetNameText(), peer.c_str(), why);
    LogText(line);
}
