// The class library's exceptions. They are thrown and caught by value (catch by reference
// to the base CException catches every kind); each one can describe itself.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <exception>

class CException : public CObject, public std::exception
{
    DECLARE_DYNAMIC(CException)
public:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    ~CException() override = default;

    // Copies the description into the buffer, cut to fit and always terminated.
    virtual BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const;
    // The description as text.
    virtual CString GetErrorText() const;
    // Shows the description to the user (through the message box of the user-interface
    // layer, or standard error where there is none).
    virtual int ReportError(UINT type = 0, UINT messageId = 0) const;
    // Exceptions are values here; Delete is kept for code shaped like the class library's.
    void Delete() {}

    const char* what() const noexcept override;

private:
    mutable std::string m_what;
};

class CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    CString GetErrorText() const override;
};

class CNotSupportedException : public CException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CString GetErrorText() const override;
};

class CResourceException : public CException
{
    DECLARE_DYNAMIC(CResourceException)
public:
    CString GetErrorText() const override;
};

// "Already reported to the user": callers stop quietly.
class CUserException : public CException
{
    DECLARE_DYNAMIC(CUserException)
public:
    CString GetErrorText() const override;
};

class CArchiveException : public CException
{
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum
    {
        none,
        generic,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema
    };

    explicit CArchiveException(int cause = none, const char* archiveName = nullptr);
    CString GetErrorText() const override;

    int m_cause;
    CString m_strFileName;
};

class CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    enum
    {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr);
    CString GetErrorText() const override;

    // The cause that an operating-system error number stands for.
    static int OsErrorToException(LONG osError);
    static int ErrnoToException(int errnoValue);
    [[noreturn]] static void ThrowOsError(LONG osError, const char* fileName = nullptr);
    [[noreturn]] static void ThrowErrno(int errnoValue, const char* fileName = nullptr);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowArchiveException(int cause, const char* archiveName = nullptr);
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);

// Where ReportError shows its text; the user-interface layer installs its message box.
using ErrorReporter = int (*)(const char* text, UINT type);
void SetErrorReporter(ErrorReporter reporter);
