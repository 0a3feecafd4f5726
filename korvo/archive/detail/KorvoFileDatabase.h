// CKorvoFileDatabase: the archive store that writes every value transaction into a file of its
// own in the archive folder, for another program to collect. A file is complete once it is
// closed and the program never touches it again; the marker file "nacinak" in the folder is
// made anew whenever the store connects and before every file, so the collector can tell that
// the program writes there. The store keeps the database store's connection sequence, with
// the opening of a data source replaced by that marker.
//
// A file: "FBA" (value tables), "FBG" (time-mark table) or "FBS" (asynchronous table) and the
// version "100", the end of its data (little-endian 32 bits, written last), then the records
// in the layout in which they were queued, each stamped complete.
#pragma once

#include "korvo/archive/KorvoDatabase.h"

class CKorvoFileDatabase : public CKorvoDatabase
{
    DECLARE_DYNAMIC(CKorvoFileDatabase)
public:
    // The marker, behind the folder.
    static constexpr const char* kMarkerName = "\\nacinak";
    static constexpr int kFileVersion = 100;
    // The header: prefix, version and the end of the data.
    static constexpr DWORD kHeaderSize = 10;

    // The writer's store over `folder` (the settings' ArchiveFolder).
    CKorvoFileDatabase(const ArchiveStoreLinks& links, const char* folder);
    ~CKorvoFileDatabase() override;

    // Makes the marker file (the arguments do not matter here); FALSE, with the system's text
    // of the error in the program log, when the folder cannot be written to.
    BOOL Open(const char* dsn, BOOL exclusive = FALSE, BOOL readOnly = FALSE, const char* connect = "ODBC;",
              BOOL useCursorLibrary = TRUE) override;
    void Close() override;
    void Disconnect() override;
    BOOL IsConnected() const override;
    // Each writes the transaction's records into a new file (WriteRecordFile).
    BOOL WriteValues(CArchiveTransaction* transaction) override;
    BOOL WriteAsyncValues(CArchiveTransaction* transaction) override;
    // There are no tables: the check always passes, and none is ever found, so that the
    // writer closes the store after a failed write and opens it again at the next retry.
    BOOL CheckTables() override;
    BOOL HasAnyTable() override;
    BOOL PrepareStatements(CMainFrameState* frame) override;

    // The file of one transaction: 1 when it was written whole (or there was nothing to
    // write), 0 with the reason in the program log. The records are stamped in place. A file
    // that failed stays in the folder with the end of its data left where it was.
    BOOL WriteRecordFile(BYTE* records, DWORD count, WORD subCode);
    // The file name's prefix of a sub-code (empty for one without a table family).
    static const char* PrefixOf(WORD subCode);
    const CString& GetFolder() const { return m_folder; }

protected:
    ArchiveConnection BuildConnection(const ArchiveTimeouts& timeouts) const override;

private:
    BOOL CreateMarker();
    BOOL WriteStoreFile(BYTE* records, DWORD count, WORD subCode);
    void LogFileLine(const char* text);

    BOOL m_open = FALSE;
    CString m_folder;
};
