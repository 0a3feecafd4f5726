// The file store: one file per value transaction in the archive folder.
#include "korvo/archive/detail/KorvoFileDatabase.h"

#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/util/ProgramLog.h"

#include "lang/ids/Archive.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include <cstdio>

// Stores each batch of records as a new file in one folder instead of in tables, so the questions
// about tables get fixed answers. WriteValues and WriteAsyncValues pass the transaction's buffer
// through WriteStoreFile to WriteRecordFile, then hand the result to CompleteWrite. CreateMarker
// tests that the folder can be written: Open takes its result as the open state, and it runs again
// before a record file is made. The write path itself does not look at m_open.
IMPLEMENT_DYNAMIC(CKorvoFileDatabase, CKorvoDatabase)

CKorvoFileDatabase::CKorvoFileDatabase(const ArchiveStoreLinks& links, const char* folder)
    : CKorvoDatabase(links), m_folder(folder ? folder : "")
{
    // A folder given with its separator names the same folder.
    while (m_folder.GetLength() > 1 && m_folder[m_folder.GetLength() - 1] == '\\')
        m_folder = m_folder.Left(m_folder.GetLength() - 1);
}

CKorvoFileDatabase::~CKorvoFileDatabase() = default;

// Falls back to the program log when the store has no log of its own; with neither, the line is
// dropped.
void CKorvoFileDatabase::LogFileLine(const char* text)
{
    CLogErrorArray* log = m_pLog ? m_pLog : GetProgramLog();
    if (log)
        log->AddError(text);
}

ArchiveConnection CKorvoFileDatabase::BuildConnection(const ArchiveTimeouts&) const
{
    ArchiveConnection connection;
    connection.connect = "ODBC;";
    connection.name = DisplayPath(m_folder.GetString());
    return connection;
}

BOOL CKorvoFileDatabase::CreateMarker()
{
    if (m_folder.IsEmpty())
    {
        // Without a folder the marker and the files would land in the root folder.
        LogFileLine("Archive files: no archive folder is set for the archive files.");
        return FALSE;
    }
    CFile marker;
    CFileException error;
    marker.SetCreateMode(0600); // the archives are the user's own
    if (!marker.Open(m_folder + kMarkerName, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone,
                     &error))
    {
        char text[257];
        error.GetErrorMessage(text, sizeof text);
        LogFileLine(text);
        return FALSE;
    }
    // Abort closes the handle without throwing, unlike Close; the empty marker stays in the
    // folder.
    marker.Abort();
    return TRUE;
}

// The arguments are ignored, since the folder was fixed in the constructor; a marker that cannot
// be created leaves the store closed.
BOOL CKorvoFileDatabase::Open(const char*, BOOL, BOOL, const char*, BOOL)
{
    m_open = CreateMarker();
    return m_open;
}

void CKorvoFileDatabase::Close()
{
    m_open = FALSE;
}

void CKorvoFileDatabase::Disconnect()
{
    Close();
}

BOOL CKorvoFileDatabase::IsConnected() const
{
    return m_open;
}

BOOL CKorvoFileDatabase::CheckTables()
{
    return TRUE;
}

BOOL CKorvoFileDatabase::HasAnyTable()
{
    return FALSE;
}

BOOL CKorvoFileDatabase::PrepareStatements(CMainFrameState*)
{
    return CheckTables();
}

const char* CKorvoFileDatabase::PrefixOf(WORD subCode)
{
    switch (subCode)
    {
    case ArchiveRecord::kValueTables:
        return "FBA";
    case ArchiveRecord::kTimeMarkTable:
        return "FBG";
    case ArchiveRecord::kAsyncValueTable:
        return "FBS";
    default:
        return "";
    }
}

BOOL CKorvoFileDatabase::WriteRecordFile(BYTE* records, DWORD count, WORD subCode)
{
    // A file without records would end at the header size, 10, and so look unfinished to a
    // collector.
    if (count == 0)
        return TRUE;
    const char* prefix = PrefixOf(subCode);
    if (!CreateMarker())
        return FALSE;
    char name[MAX_PATH] = {};
    // With 0 as the unique number, GetTempFileName picks a free name and creates the empty file
    // itself, so the Open below finds it already there.
    if (GetTempFileName(m_folder, prefix, 0, name) == 0 || name[0] == '\0')
    {
        CString text;
        text.LoadString(IDS_ARCHIVE_NO_FILE_NAME);
        LogFileLine(text + DisplayPath(m_folder.GetString()));
        return FALSE;
    }
    CFile file;
    CFileException error;
    file.SetCreateMode(0600); // the archives are the user's own
    if (!file.Open(name, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite, &error))
    {
        char text[257];
        error.GetErrorMessage(text, sizeof text);
        LogFileLine(text);
        return FALSE;
    }
    try
    {
        char head[kHeaderSize] = {};
        // Three prefix letters and three version digits fill bytes 0 to 5; the limit of 7 leaves
        // room for the terminator at byte 6, which the size then overwrites.
        std::snprintf(head, 7, "%s%03d", prefix, kFileVersion);
        WriteLittleDword(reinterpret_cast<BYTE*>(head) + 6, kHeaderSize);
        file.Write(head, kHeaderSize);
        // Stamped before the write so that the records in the file already carry the stored
        // status.
        StampArchiveRecords(records, static_cast<int>(count), ArchiveRecord::kStoredStatus);
        file.Write(records, count * ArchiveRecord::kSize);
        file.Flush();
        // The end of the data is written last: a collector that finds 10 there finds an
        // unfinished file.
        BYTE end[4];
        // Counted from the start of the file: 3 records give 3 * kSize + 10.
        WriteLittleDword(end, count * ArchiveRecord::kSize + kHeaderSize);
        file.Seek(6, CFile::begin);
        file.Write(end, sizeof end);
        file.Close();
    }
    catch (const CFileException& e)
    {
        // Abort does not throw, so the log line and the FALSE result are still reached.
        file.Abort();
        char text[257];
        e.GetErrorMessage(text, sizeof text);
        LogFileLine(text);
        return FALSE;
    }
    return TRUE;
}

// Turns a CException raised outside the inner try into a log line and FALSE, so that the callers
// still get to CompleteWrite.
BOOL CKorvoFileDatabase::WriteStoreFile(BYTE* records, DWORD count, WORD subCode)
{
    try
    {
        return WriteRecordFile(records, count, subCode);
    }
    catch (const CException& e)
    {
        LogFileLine(e.GetErrorText());
        return FALSE;
    }
}

BOOL CKorvoFileDatabase::WriteValues(CArchiveTransaction* transaction)
{
    const BOOL written =
        WriteStoreFile(transaction->GetData(), transaction->m_recordCount, transaction->m_subCode);
    CompleteWrite(transaction, written);
    return written;
}

BOOL CKorvoFileDatabase::WriteAsyncValues(CArchiveTransaction* transaction)
{
    const BOOL written =
        WriteStoreFile(transaction->GetData(), transaction->m_recordCount, transaction->m_subCode);
    CompleteWrite(transaction, written);
    return written;
}
