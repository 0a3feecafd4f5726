// The external archive server's client.
#include "korvo/archive/detail/MirtanClient.h"

#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/util/Ole32Entries.h"

#include "platform/base/String.h"
#include "platform/base/SystemInfo.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"

#include <cstring>
#include <string>

// Hands whole transactions to an archive server reached through COM, on this computer or on a
// named one. The constructor settles which, Connect creates the server object and keeps its
// reference, and the three write methods share Put. Separate bits of m_state record whether COM
// was initialised and whether the server is connected, and Release clears both. COM initialisation
// belongs to a thread, so Connect, the writes and ReleaseWriterThread belong on the same one.
IMPLEMENT_DYNAMIC(CMirtanClient, CKorDatabase)

CMirtanClient::CMirtanClient(const ArchiveStoreLinks& links, HRESULT* result, const char* progId,
                             const char* computer)
    : m_progId(progId ? progId : "")
{
    Attach(links);
    if (result)
        *result = S_OK;
    const CString name = computer ? computer : "";
    if (name.IsEmpty())
        return;
    // This computer's own name, in upper or lower case, counts as local; another name, say SRV1,
    // is kept as \\SRV1 and marked remote.
    char own[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof own;
    if (GetComputerName(own, &size) && name.CompareNoCase(own) == 0)
        return;
    m_computer = "\\\\" + name;
    m_state |= kRemote;
}

CMirtanClient::~CMirtanClient() = default;

HRESULT CMirtanClient::Connect()
{
    m_state &= ~kConnected;
    CLSID clsid{};
    const std::u16string progId = Utf8ToUtf16(m_progId.View());
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (FAILED(hr))
        return hr;
    // The bit keeps a repeated Connect from initialising COM again, so the single CoUninitialize
    // in Release balances it.
    if (!(m_state & kComInitialised))
    {
        hr = CallCoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(hr))
            return hr;
        m_state |= kComInitialised;
    }
    MULTI_QI query{&IID_IArchiveServer, nullptr, S_OK};
    if (m_state & kRemote)
    {
        const std::u16string computer = Utf8ToUtf16(m_computer.View());
        COSERVERINFO server{0, computer.c_str(), nullptr, 0};
        hr = CallCoCreateInstanceEx(clsid, nullptr, CLSCTX_REMOTE_SERVER, &server, 1, &query);
    }
    else
        hr = CallCoCreateInstanceEx(clsid, nullptr,
                                    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                    nullptr, 1, &query);
    // The interface asked for has a result of its own, which decides when the call as a whole
    // succeeded.
    if (SUCCEEDED(hr) && FAILED(query.hr))
        hr = query.hr;
    if (FAILED(hr) || !query.pItf)
    {
        if (query.pItf)
            query.pItf->Release();
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    m_pServer = static_cast<IArchiveServer*>(query.pItf);
    m_state |= kConnected;

    BYTE* info = nullptr;
    if (FAILED(m_pServer->GetServerInfo(&info)))
        Release();
    else if (info)
    {
        // The text's address lies unaligned in the block.
        void* text = nullptr;
        // The text is a separate allocation, so its address is copied out before the block that
        // holds it is freed.
        std::memcpy(&text, info + kArchiveServerTextAt, sizeof text);
        CoTaskMemFree(text);
        CoTaskMemFree(info);
    }
    TakeBatchSizes();
    return S_OK;
}

void CMirtanClient::Release()
{
    // The server is released before CoUninitialize, since its pointer must not be used once COM is
    // shut down on the thread.
    if (m_pServer)
        m_pServer->Release();
    m_pServer = nullptr;
    if (m_state & kComInitialised)
        CoUninitialize();
    m_state &= ~(kComInitialised | kConnected);
}

BOOL CMirtanClient::IsConnected() const
{
    return (m_state & kConnected) && m_pServer;
}

BOOL CMirtanClient::Put(CArchiveTransaction* transaction)
{
    BOOL written = FALSE;
    if (m_pServer)
        written = SUCCEEDED(m_pServer->PutTransaction(transaction->m_type, transaction->m_byteLength,
                                                      transaction->GetData()));
    // Reached without a server too, so the transaction is then completed with FALSE.
    CompleteWrite(transaction, written);
    return written;
}

BOOL CMirtanClient::WriteValues(CArchiveTransaction* transaction)
{
    return Put(transaction);
}

BOOL CMirtanClient::WriteAsyncValues(CArchiveTransaction* transaction)
{
    return Put(transaction);
}

BOOL CMirtanClient::WriteEvents(CArchiveTransaction* transaction)
{
    return Put(transaction);
}

void CMirtanClient::ReleaseWriterThread()
{
    Release();
}
