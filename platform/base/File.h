// CFile: a file opened by its system path, with the open and share modes of the class
// library. Share modes really exclude other openers, in this process and in others: every
// open records what it does and what it denies as locks that all openers consult.
#pragma once

#include "platform/base/Exception.h"
#include "platform/base/String.h"
#include "platform/base/Time.h"

struct CFileStatus;

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2
    };
    static constexpr int hFileNull = -1;

    CFile();
    // Opens or throws CFileException.
    CFile(const char* fileName, UINT openFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Returns FALSE and fills `error` (when given) if the file cannot be opened.
    virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual void SetLength(ULONGLONG newLength);
    virtual ULONGLONG GetLength() const;
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual void LockRange(ULONGLONG position, ULONGLONG count);
    virtual void UnlockRange(ULONGLONG position, ULONGLONG count);
    virtual void Flush();
    virtual void Close();
    // Closes without reporting errors; used where an error is being handled already.
    virtual void Abort();
    virtual CFile* Duplicate() const;

    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(const char* newName);

    // Mode bits of a file that this object creates (before the process's umask); the
    // settings and credential files are created private.
    void SetCreateMode(unsigned mode) { m_createMode = mode; }

    int GetHandle() const { return m_hFile; }
    BOOL IsOpen() const { return m_hFile != hFileNull; }

    static void Rename(const char* oldName, const char* newName);
    static void Remove(const char* fileName);

    // Bits of CFileStatus::m_attribute. Here a file is read-only when its owner may not
    // write it; hidden, system, volume and archive are never set.
    enum Attribute : BYTE
    {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20
    };
    // The status of the open file, or of a file or folder by its system path; FALSE when it
    // cannot be read (the status is then unchanged).
    BOOL GetStatus(CFileStatus& status) const;
    static BOOL GetStatus(const char* fileName, CFileStatus& status);

    int m_hFile = hFileNull;
    BOOL m_bCloseOnDelete = FALSE;
    CString m_strFileName;

private:
    unsigned m_createMode = 0666;
};

// The full system path of a possibly relative system path, resolved against the current
// folder.
CString AfxFullPath(const char* fileName);

// What CFile::GetStatus tells of a file. The creation time is the file's birth time where
// the file system keeps one, else its last modification.
struct CFileStatus
{
    CTime m_ctime;        // creation
    CTime m_mtime;        // last modification
    CTime m_atime;        // last access
    ULONGLONG m_size = 0; // bytes; 0 for a folder
    BYTE m_attribute = 0; // CFile::Attribute bits
    CString m_szFullName; // full system path
};
