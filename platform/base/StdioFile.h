// Buffered files for text: CStdioFile reads and writes lines over a C stream, and PathFopen
// opens a C stream by a system path for the few places that use C stdio on files. Both
// open through CFile, so share modes hold against every other opener.
//
// Text mode translates nothing: lines end in "\n" as written, and a "\r" read from a file is
// kept. The system's files are written and read here only.
#pragma once

#include "platform/base/File.h"

#include <cstdio>

class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    // Opens or throws CFileException.
    CStdioFile(const char* fileName, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;

    // Reads one line into the buffer (at most maxChars - 1 characters and a terminating
    // zero), keeping its "\n"; a longer line is continued by the next call. Null at the end
    // of the file.
    virtual char* ReadString(char* buffer, UINT maxChars);
    // Reads one line of any length without its "\n"; FALSE at the end of the file.
    virtual BOOL ReadString(CString& text);
    virtual void WriteString(const char* text);

    ULONGLONG GetPosition() const override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    void SetLength(ULONGLONG newLength) override;
    ULONGLONG GetLength() const override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void Flush() override;
    void Close() override;
    void Abort() override;
    // A stream cannot be duplicated or locked by ranges: CNotSupportedException.
    CFile* Duplicate() const override;
    void LockRange(ULONGLONG position, ULONGLONG count) override;
    void UnlockRange(ULONGLONG position, ULONGLONG count) override;

    FILE* m_pStream = nullptr;

private:
    enum class LastOp
    {
        none,
        read,
        write
    };
    // A stream open for update must be positioned between reading and writing.
    void Switch(LastOp next);
    [[noreturn]] void ThrowStreamError(int errnoValue) const;
    LastOp m_lastOp = LastOp::none;
};

// Opens a C stream by a system path with the modes of fopen ("r", "w", "a", each with "+"
// and "b" or "t" as wished; "b" and "t" change nothing). The stream shares the file with
// every other opener as shareDenyNone does, and its descriptor is closed on exec. Null on
// failure, with errno and the last error set (a file that another opener holds exclusively
// is EACCES and ERROR_SHARING_VIOLATION).
FILE* PathFopen(const char* systemPath, const char* mode);
