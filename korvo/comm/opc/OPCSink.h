// COPCSink: the receiver of an OPC client's 1.0a data streams, one for data with time stamps
// (kind 0) and one for write completions (kind 1). Every offset, count, handle and string
// length of a stream is checked against its block before it is read; a bad item is refused
// with an error line (within the receiver's budget) and the others go on.
#pragma once

#include "korvo/comm/opc/OpcReceiver.h"

#include "platform/com/DataObject.h"
#include "platform/com/opc/OpcDa.h"

#include <atomic>

class IStream;

class COPCSink final : public IAdviseSink, public COpcReceiver
{
public:
    static constexpr BYTE kData = 0;
    static constexpr BYTE kWriteComplete = 1;

    COPCSink(COpcClient* client, BYTE kind);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override;
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}

    BYTE GetKind() const { return m_kind; }

    // One VARIANT of a stream at its position, within `limit` bytes of the block: the array
    // bit gives E_NOTIMPL, a type the streams do not carry E_FAIL, a string whose byte count
    // is odd or passes the block E_FAIL.
    static HRESULT ReadStreamVariant(IStream* stream, ULONGLONG position, ULONGLONG limit, VARIANT* value);

private:
    ~COPCSink() = default;
    void ReadData(IStream* headers, IStream* values, ULONGLONG size, CString& trace);
    void ReadWriteCompletion(IStream* headers, ULONGLONG size, CString& trace);
    // The item's header at 20 + 20 i and its value; FALSE when it cannot be read.
    BOOL ReadItemValue(IStream* headers, IStream* values, ULONGLONG size, DWORD index, OPCITEMHEADER1& header,
                       VARIANT* value);

    std::atomic<LONG> m_refs{1};
    BYTE m_kind;
};
