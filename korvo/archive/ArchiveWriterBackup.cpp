// Stand-in for the archive writer's backup files until they are built: the writer calls its
// backup operations where it must, and each of them does to the writer what a backup does
// (a kind going into backup sets its error indicator and the retry time; a pending replay
// ends), but keeps nothing: the transactions are lost, counted, and said once per kind in
// the program log. A backup file found in the archive folder is left as it is.
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/ArchiveWriter.h"

namespace
{
const char* const kKindNames[kArchiveKindCount] = {"values", "asynchronous values", "events"};
} // namespace

void CArchiveWriter::LoseInBackup(ArchiveKind kind, LONG count)
{
    m_unkept[kind] += count;
    if (m_unkeptReported[kind])
        return;
    m_unkeptReported[kind] = TRUE;
    CString line;
    line.Format(
        "Archive writer: backup files are not available here; %s that the store cannot take are lost.",
        kKindNames[kind]);
    LogLine(line);
}

BOOL CArchiveWriter::SpillWithoutFiles(ArchiveKind kind)
{
    std::deque<CArchiveTransaction*> spilled = TakeOutputQueue(kind);
    if (spilled.empty())
        return FALSE;
    if (m_backupCapable[kind])
    {
        m_frame.m_archiveErrorIndicator[kind] = 1;
        m_retryTime = Now() + m_retryInterval;
    }
    LoseInBackup(kind, static_cast<LONG>(spilled.size()));
    for (CArchiveTransaction* transaction : spilled)
        delete transaction;
    return FALSE;
}

BOOL CArchiveWriter::ReplayWithoutFiles(ArchiveKind kind)
{
    m_replayPending[kind] = FALSE;
    if (!m_replayReported[kind])
    {
        m_replayReported[kind] = TRUE;
        CString line;
        line.Format("Archive writer: the backup file %s is kept; it is not replayed.",
                    m_backupPaths[kind == kArchiveValues        ? kValueBlockFile
                                  : kind == kArchiveAsyncValues ? kAsyncFile
                                                                : kEventFile]
                        .GetString());
        LogLine(line);
    }
    return FALSE;
}

BOOL CArchiveWriter::SpillValues()
{
    return SpillWithoutFiles(kArchiveValues);
}

BOOL CArchiveWriter::SpillAsyncValues()
{
    return SpillWithoutFiles(kArchiveAsyncValues);
}

BOOL CArchiveWriter::SpillEvents()
{
    return SpillWithoutFiles(kArchiveEvents);
}

BOOL CArchiveWriter::AppendValueBackup(CArchiveTransaction*)
{
    LoseInBackup(kArchiveValues, 1);
    return FALSE;
}

BOOL CArchiveWriter::AppendAsyncBackup(CArchiveTransaction*)
{
    LoseInBackup(kArchiveAsyncValues, 1);
    return FALSE;
}

BOOL CArchiveWriter::AppendEventBackup(CArchiveTransaction*)
{
    LoseInBackup(kArchiveEvents, 1);
    return FALSE;
}

BOOL CArchiveWriter::ReplayValueBackup()
{
    return ReplayWithoutFiles(kArchiveValues);
}

BOOL CArchiveWriter::ReplayAsyncBackup()
{
    return ReplayWithoutFiles(kArchiveAsyncValues);
}

BOOL CArchiveWriter::ReplayEventBackup()
{
    return ReplayWithoutFiles(kArchiveEvents);
}

BOOL CArchiveWriter::KeepAtStop(CArchiveTransaction* transaction)
{
    LoseInBackup(transaction->GetKind(), 1);
    return FALSE;
}
