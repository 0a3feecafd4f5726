// CKorDatabase: the archive store as the archive writer sees it, an ODBC connection extended
// by what the writer needs: connect, disconnect after an error, write the three kinds of
// transactions, check the tables. The ODBC store, the file store and the external archive
// server's client derive from it; this base stores nothing and takes every transaction.
//
// The write contract with the writer: the writer appends a transaction to its output queue
// of the kind and calls the write operation; the store hands the transaction back through
// CArchiveWriter::CompleteTransaction, released after a successful write and with the
// transaction's forced flag after a failed one (an ordinary transaction that failed stays at
// the front of its output queue for the backup), and sets the kind's error indicator in the
// main frame to 0 after a success. After the hand-back the transaction may be gone.
#pragma once

#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/model/MainFrameState.h"

#include "platform/com/ComTypes.h"
#include "platform/db/Database.h"

class CArchiveTransaction;
class CArchiveWriter;
class CLogErrorArray;
struct ArchiveSettings;

class CKorDatabase : public CDatabase
{
    DECLARE_DYNAMIC(CKorDatabase)
public:
    // The accepted state of calls that accept no error: it occurs in no SQL state.
    static constexpr const char* kNoAcceptedState = "<no state>";
    // The accepted state of inserts where a row whose key is already there counts as written.
    static constexpr const char* kIntegrityState = "23000";
    // Program log: the store's connection was closed (with the data source's name).
    static constexpr UINT kConnectionClosedId = 30519;

    // Without main frame, settings and writer; the derived constructors attach them.
    CKorDatabase();
    ~CKorDatabase() override;

    void Serialize(CArchive& ar) override;
    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;

    // The connect string (empty when none is given) must begin with "ODBC;", in any case,
    // else FALSE without contacting the driver manager. The rest of it, followed by ";DSN="
    // and the data source's name when one is given, is opened without any connection dialog
    // (a missing password fails instead of prompting), exclusive, read-only and with the
    // cursor library as the flags say.
    BOOL Open(const char* dsn, BOOL exclusive = FALSE, BOOL readOnly = FALSE, const char* connect = "ODBC;",
              BOOL useCursorLibrary = TRUE) override;
    // Throws the database exception of this connection with the default statement.
    void ThrowDBException(RETCODE retCode) override;

    // S_OK when the store can take transactions; the base store is then connected.
    virtual HRESULT Connect();
    // E_FAIL, doing nothing, when the main frame archives nothing into the database or the
    // store is not connected. Otherwise disconnects (an exception of the database layer is
    // ignored), logs that the connection was closed (not for the file store) and gives S_OK.
    virtual HRESULT DisconnectOnError();
    // The connection is open (or the base store is connected).
    virtual BOOL IsConnected() const;
    // What the program log calls the store: the settings' data source name.
    virtual CString GetStoreName() const;
    // Closes the connection and frees what Connect prepared.
    virtual void Disconnect();
    // TRUE when the transaction is stored (types 1 to 3, 4, 5); see the write contract.
    virtual BOOL WriteValues(CArchiveTransaction* transaction);
    virtual BOOL WriteAsyncValues(CArchiveTransaction* transaction);
    virtual BOOL WriteEvents(CArchiveTransaction* transaction);
    // FALSE when at least one kind is enabled and none of the enabled kinds could be set up.
    virtual BOOL CheckTables();
    // FALSE only when at least one archive table was looked for and none was found.
    virtual BOOL HasAnyTable();
    // Called on the writer's thread after its last round (the store was connected and
    // written there): what belongs to that thread is given up here. Nothing in this base.
    virtual void ReleaseWriterThread();

    // Passes an ODBC result through the one checker of the archive: success and no data are
    // accepted quietly; success with information is logged ("ODBC Success With Info, " and
    // the texts of the connection, else of the statement) and accepted; an error is logged
    // ("ODBC Error, ...") and accepted only when its state text contains `accepted` (with
    // kIntegrityState only when the row's key is already there, as the driver tells it);
    // an invalid handle is logged and fails; any other result fails quietly. Without a
    // statement the default statement is used.
    BOOL CheckOdbcResult(RETCODE result, HSTMT statement = SQL_NULL_HSTMT,
                         const char* accepted = kNoAcceptedState);

    // Allocated by the ODBC store when it prepares its statements; used for error texts.
    HSTMT m_hstmt = SQL_NULL_HSTMT;
    CLogErrorArray* m_pLog = nullptr;
    CMainFrameState* m_pMainFrame = nullptr;
    // The writer's copy of the archive settings.
    const ArchiveSettings* m_pSettings = nullptr;
    CArchiveWriter* m_pWriter = nullptr;
    // Records per replayed transaction (backup files): the settings' numbers, for values at
    // least the variables of the largest wide value table.
    DWORD m_valueBatchSize = 0;
    DWORD m_asyncBatchSize = 0;

protected:
    // The derived constructors' part: main frame, settings, writer and log, and the batch
    // sizes of the settings.
    void Attach(const ArchiveStoreLinks& links);
    // The batch sizes of the settings: asynchronous AsyncValuesPerTransaction; values the
    // run's value transaction capacity.
    void TakeBatchSizes();
    // The write contract: hands the transaction back to the writer (released when written,
    // else as its forced flag says) and clears the kind's error indicator after a success.
    void CompleteWrite(CArchiveTransaction* transaction, BOOL written);
    void LogLine(const char* text);

private:
    BOOL m_connected = FALSE;
};
