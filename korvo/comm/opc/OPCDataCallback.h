// COPCDataCallback: the receiver of an OPC client's 2.0 data changes and write completions.
#pragma once

#include "korvo/comm/opc/OpcReceiver.h"

#include "platform/com/opc/OpcDa.h"

#include <atomic>

// Receives a client's callbacks through a reference-counted COM object tied to one COpcClient:
// OnDataChange and OnWriteComplete are declared here, while read and cancel completions are
// answered with S_OK and their arguments ignored.
class COPCDataCallback final : public IOPCDataCallback, public COpcReceiver
{
public:
    explicit COPCDataCallback(COpcClient* client);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT OnDataChange(DWORD transactionId, OPCHANDLE group, HRESULT masterQuality, HRESULT masterError,
                         DWORD count, OPCHANDLE* clientItems, VARIANT* values, WORD* qualities,
                         FILETIME* timeStamps, HRESULT* errors) override;
    HRESULT OnReadComplete(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD, OPCHANDLE*, VARIANT*, WORD*, FILETIME*,
                           HRESULT*) override
    {
        return S_OK;
    }
    HRESULT OnWriteComplete(DWORD transactionId, OPCHANDLE group, HRESULT masterError, DWORD count,
                            OPCHANDLE* clientItems, HRESULT* errors) override;
    HRESULT OnCancelComplete(DWORD, OPCHANDLE) override { return S_OK; }

private:
    // Private, so the object cannot live on the stack or be deleted from outside; its life is
    // governed by the reference count.
    ~COPCDataCallback() = default;
    // Starts at 1: the creator holds the first reference.
    std::atomic<LONG> m_refs{1};
};
