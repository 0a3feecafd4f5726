// CMirtanClient: the archive store that hands the writer's transactions to an external archive
// server (IArchiveServer), a COM class found by its ProgID on this or another computer. The
// client passes every transaction's bytes as they are: value blocks, time marks, asynchronous
// values and events.
//
// COM lives on the archive writer's thread: Connect joins a single-threaded apartment there
// (through the program's OLE32 entries) and creates the server; the writes use the server from
// there, and ReleaseWriterThread gives the server and the apartment up before the thread ends.
// A write the server refuses fails, so that the kind goes into its backup.
#pragma once

#include "korvo/archive/KorDatabase.h"
#include "korvo/archive/detail/ArchiveServerInterface.h"

class CMirtanClient : public CKorDatabase
{
    DECLARE_DYNAMIC(CMirtanClient)
public:
    // `result` receives S_OK. An empty computer, or this computer's name in any letter case,
    // is this computer; another is reached as "\\" and its name.
    CMirtanClient(const ArchiveStoreLinks& links, HRESULT* result, const char* progId, const char* computer);
    ~CMirtanClient() override;

    // The failing step's result (an unknown ProgID, no apartment, no server), or S_OK once the
    // server was created: IsConnected then tells whether its first operation answered.
    HRESULT Connect() override;
    BOOL IsConnected() const override;
    BOOL WriteValues(CArchiveTransaction* transaction) override;
    BOOL WriteAsyncValues(CArchiveTransaction* transaction) override;
    BOOL WriteEvents(CArchiveTransaction* transaction) override;
    void ReleaseWriterThread() override;

    const CString& GetProgId() const { return m_progId; }
    // "\\" and the computer's name, or empty for this computer.
    const CString& GetComputer() const { return m_computer; }
    BOOL IsRemote() const { return (m_state & kRemote) != 0; }
    BOOL HasInitialisedCom() const { return (m_state & kComInitialised) != 0; }

private:
    enum State : BYTE
    {
        kConnected = 1,
        kComInitialised = 2,
        kRemote = 4
    };
    BOOL Put(CArchiveTransaction* transaction);
    void Release();

    BYTE m_state = 0;
    IArchiveServer* m_pServer = nullptr;
    CString m_progId;
    CString m_computer;
};
