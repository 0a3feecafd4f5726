// The archive store's base: connect-string rules, the ODBC result checker of the archive,
// disconnecting after an error and the write contract.
#include "korvo/archive/KorDatabase.h"

#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/util/ProgramLog.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CKorDatabase, CDatabase)

CKorDatabase::CKorDatabase() = default;

CKorDatabase::~CKorDatabase() = default;

void CKorDatabase::Serialize(CArchive&) {}

void CKorDatabase::AssertValid() const {}

void CKorDatabase::Dump(CDumpContext&) const {}

BOOL CKorDatabase::Open(const char* dsn, BOOL exclusive, BOOL readOnly, const char* connect,
                        BOOL useCursorLibrary)
{
    static constexpr char prefix[] = "ODBC;";
    constexpr int prefixLength = sizeof(prefix) - 1;
    const CString given = connect ? connect : "";
    if (given.GetLength() < prefixLength || given.Left(prefixLength).CompareNoCase(prefix) != 0)
        return FALSE;
    CString rest = given.Mid(prefixLength);
    if (dsn && *dsn)
    {
        rest += ";DSN=";
        rest += dsn;
    }
    DWORD options = noOdbcDialog;
    if (exclusive)
        options |= openExclusive;
    if (readOnly)
        options |= openReadOnly;
    if (useCursorLibrary)
        options |= useCursorLib;
    return OpenEx(rest, options);
}

void CKorDatabase::ThrowDBException(RETCODE retCode)
{
    AfxThrowDBException(retCode, this, m_hstmt);
}

HRESULT CKorDatabase::Connect()
{
    m_connected = TRUE;
    return S_OK;
}

HRESULT CKorDatabase::DisconnectOnError()
{
    constexpr DWORD databaseOptions =
        kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
    if (!m_pMainFrame || !(m_pMainFrame->m_archiveRunOptions & databaseOptions) || !IsConnected())
        return E_FAIL;
    try
    {
        Disconnect();
    }
    catch (const CException&)
    {
        // The connection is given up either way.
    }
    if (!m_pSettings || m_pSettings->ArchiveStore != ArchiveSettings::kFileStore)
    {
        CString line;
        line.Format(kConnectionClosedId, GetStoreName().GetString());
        LogLine(line);
    }
    return S_OK;
}

BOOL CKorDatabase::IsConnected() const
{
    return m_hdbc != SQL_NULL_HDBC || m_connected;
}

CString CKorDatabase::GetStoreName() const
{
    return m_pSettings ? m_pSettings->DataSourceName : CString();
}

void CKorDatabase::Disconnect()
{
    m_connected = FALSE;
}

BOOL CKorDatabase::WriteValues(CArchiveTransaction* transaction)
{
    CompleteWrite(transaction, TRUE);
    return TRUE;
}

BOOL CKorDatabase::WriteAsyncValues(CArchiveTransaction* transaction)
{
    CompleteWrite(transaction, TRUE);
    return TRUE;
}

BOOL CKorDatabase::WriteEvents(CArchiveTransaction* transaction)
{
    CompleteWrite(transaction, TRUE);
    return TRUE;
}

BOOL CKorDatabase::CheckTables()
{
    return TRUE;
}

BOOL CKorDatabase::HasAnyTable()
{
    return TRUE;
}

void CKorDatabase::ReleaseWriterThread() {}

BOOL CKorDatabase::CheckOdbcResult(RETCODE result, HSTMT statement, const char* accepted)
{
    if (result == SQL_SUCCESS || result == SQL_NO_DATA)
        return TRUE;
    if (result == SQL_INVALID_HANDLE)
    {
        LogLine("ODBC Error, Invalid handle");
        return FALSE;
    }
    if (result != SQL_SUCCESS_WITH_INFO && result != SQL_ERROR)
        return FALSE;

    CDBException texts(result);
    texts.BuildErrorString(this, statement != SQL_NULL_HSTMT ? statement : m_hstmt);
    if (!texts.m_strError.IsEmpty())
    {
        CString line = result == SQL_ERROR ? "ODBC Error, " : "ODBC Success With Info, ";
        line += texts.m_strError;
        line += texts.m_strStateNativeOrigin;
        // The state text ends in a line feed.
        LogLine(line.Left(line.GetLength() - 1));
    }
    if (result == SQL_SUCCESS_WITH_INFO)
        return TRUE;
    if (!accepted || !*accepted || std::strcmp(accepted, kNoAcceptedState) == 0)
        return FALSE;
    // Where a row that is already there counts as written, only a repeated key is accepted:
    // the class also holds NOT NULL, CHECK and foreign-key failures, rows that were never
    // written. The drivers do not report the class's own state; each tells a repeated key in
    // its own way.
    if (std::strcmp(accepted, kIntegrityState) == 0)
        return IsDuplicateKey(texts);
    return !texts.m_strStateNativeOrigin.IsEmpty() && texts.m_strStateNativeOrigin.Find(accepted) >= 0;
}

void CKorDatabase::Attach(const ArchiveStoreLinks& links)
{
    m_pWriter = links.writer;
    m_pSettings = links.settings;
    m_pMainFrame = links.frame;
    m_pLog = links.log;
    TakeBatchSizes();
}

void CKorDatabase::TakeBatchSizes()
{
    if (m_pSettings)
    {
        // The run's value transaction capacity: a row of the largest wide table is never
        // split, so a batch holds at least one.
        m_valueBatchSize = m_pSettings->ValuesPerTransaction;
        if (m_pSettings->WideValueTables && m_pMainFrame)
        {
            for (const auto& table : m_pMainFrame->m_wideTables)
                m_valueBatchSize = std::max<DWORD>(m_valueBatchSize, static_cast<DWORD>(table.size()));
        }
        m_asyncBatchSize = m_pSettings->AsyncValuesPerTransaction;
    }
}

void CKorDatabase::CompleteWrite(CArchiveTransaction* transaction, BOOL written)
{
    const ArchiveKind kind = transaction->GetKind();
    const BOOL release = written ? TRUE : transaction->m_forced;
    if (m_pWriter)
        m_pWriter->CompleteTransaction(transaction, release);
    // Written only when it changes: the word shares its line with the queue length, which
    // the run cycle counts up.
    if (written && m_pMainFrame &&
        m_pMainFrame->m_archiveErrorIndicator[kind].load(std::memory_order_relaxed) != 0)
        m_pMainFrame->m_archiveErrorIndicator[kind] = 0;
}

void CKorDatabase::LogLine(const char* text)
{
    CLogErrorArray* log = m_pLog ? m_pLog : GetProgramLog();
    if (log)
        log->AddError(text);
}
