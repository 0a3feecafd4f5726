// The exception classes, their texts and the throw helpers.
#include "platform/base/Exception.h"

#include "platform/base/Path.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
// Turns error causes into readable sentences and throws the matching exception objects.
// Descriptions are built on demand by the virtual GetErrorText; what, GetErrorMessage and
// ReportError all go through it, so overriding that one method changes all three. File errors
// start as errno values, which are mapped to a cause and kept next to it. ReportError hands the
// text to one process-wide callback, held in an atomic so that it can be installed while other
// threads report, and writes to standard error until one is set.
std::atomic<ErrorReporter> g_reporter{nullptr};
}

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

BOOL CException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    // With no room for even the terminator nothing is written, but the help context has been
    // cleared by then.
    if (!buffer || maxChars == 0)
        return FALSE;
    const CString text = GetErrorText();
    // One byte is held back for the terminator: with maxChars 16 at most 15 bytes of text are
    // copied. The result tells only whether there was a description, not whether it was cut.
    const int length = Utf8PrefixLength(text.View(), static_cast<int>(maxChars) - 1);
    std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return !text.IsEmpty();
}

CString CException::GetErrorText() const
{
    return "An unknown error occurred.";
}

int CException::ReportError(UINT type, UINT) const
{
    const CString text = GetErrorText();
    // The pointer is loaded once into a local, so a concurrent SetErrorReporter(nullptr) cannot
    // clear it between the test and the call.
    if (ErrorReporter reporter = g_reporter.load())
        return reporter(text, type);
    std::fprintf(stderr, "%s\n", text.GetString());
    return 0;
}

// The text is rebuilt on every call and kept in m_what, so the returned pointer holds only until
// the next what() on this object or its destruction. Building it may throw, which must not leave a
// noexcept function; the literal is the fallback.
const char* CException::what() const noexcept
{
    try
    {
        m_what = GetErrorText().Str();
    }
    catch (...)
    {
        return "exception";
    }
    return m_what.c_str();
}

CString CMemoryException::GetErrorText() const
{
    return "Out of memory.";
}

CString CNotSupportedException::GetErrorText() const
{
    return "The operation is not supported.";
}

CString CResourceException::GetErrorText() const
{
    return "A required resource was unavailable.";
}

CString CUserException::GetErrorText() const
{
    return "The operation was cancelled.";
}

CArchiveException::CArchiveException(int cause, const char* archiveName)
    : m_cause(cause), m_strFileName(archiveName)
{
}

CString CArchiveException::GetErrorText() const
{
    // Indexed by m_cause, so the order must follow the enum in the class: cause 3 is endOfFile and
    // picks "An attempt was made to access past the end of". A new cause needs its text at the
    // same position.
    static const char* const texts[] = {
        "No error occurred",
        "An unknown error occurred while accessing",
        "An attempt was made to write to the reading",
        "An attempt was made to access past the end of",
        "An attempt was made to read from the writing",
        "The data or an index is invalid in",
        "An unexpected object class was found in",
        "An object of an unexpected version was found in",
    };
    // m_cause is a public plain int, so a value outside the table falls back to generic instead of
    // indexing past the end.
    const int cause = (m_cause >= 0 && m_cause < static_cast<int>(countof(texts))) ? m_cause : generic;
    CString text = texts[cause];
    // The user reads the path in the host's form.
    text += m_strFileName.IsEmpty() ? CString(" an unnamed file.")
                                    : " " + DisplayPath(m_strFileName.GetString()) + ".";
    return text;
}

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

CString CFileException::GetErrorText() const
{
    // Same rule as for archives: one text for each enum value, in enum order, from none (0) to
    // endOfFile (14).
    static const char* const texts[] = {
        "No error occurred with",
        "An unknown error occurred while accessing",
        "Could not find",
        "The path is invalid:",
        "Too many files are open to open",
        "Access was denied to",
        "An invalid file handle was used with",
        "The current folder cannot be removed:",
        "The folder is full; cannot create",
        "A seek failed on",
        "A hardware input/output error occurred while accessing",
        "A sharing violation occurred while accessing",
        "A locking violation occurred while accessing",
        "The disk is full while accessing",
        "An attempt was made to access past the end of",
    };
    const int cause = (m_cause >= 0 && m_cause < static_cast<int>(countof(texts))) ? m_cause : generic;
    CString text = texts[cause];
    // The user reads the path in the host's form.
    text += m_strFileName.IsEmpty() ? CString(" an unnamed file.")
                                    : " " + DisplayPath(m_strFileName.GetString()) + ".";
    // Only the generic text says nothing about the reason, so the system's own message is added
    // there. EINTR, for example, has no cause of its own and ends with the strerror text in
    // brackets. The default error number -1 and 0 add nothing.
    if (m_lOsError > 0 && cause == generic)
        text += FormatString(" (%s)", std::strerror(m_lOsError));
    return text;
}

int CFileException::OsErrorToException(LONG osError)
{
    return ErrnoToException(static_cast<int>(osError));
}

// Several errno values share a cause, so the mapping cannot be reversed; the throw helpers
// therefore keep the original number in m_lOsError. Callers that know more than the number choose
// the cause themselves: CFile::Seek reports EINVAL as badSeek, not as the badPath given here.
int CFileException::ErrnoToException(int errnoValue)
{
    switch (errnoValue)
    {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
        return removeCurrentDir;
    case ESPIPE:
        return badSeek;
    case EIO:
        return hardIO;
    case ETXTBSY:
        return sharingViolation;
    case EDEADLK:
    case EAGAIN:
        return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    default:
        return generic;
    }
}

void CFileException::ThrowOsError(LONG osError, const char* fileName)
{
    throw CFileException(OsErrorToException(osError), osError, fileName);
}

void CFileException::ThrowErrno(int errnoValue, const char* fileName)
{
    throw CFileException(ErrnoToException(errnoValue), errnoValue, fileName);
}

void AfxThrowMemoryException()
{
    throw CMemoryException();
}

void AfxThrowNotSupportedException()
{
    throw CNotSupportedException();
}

void AfxThrowResourceException()
{
    throw CResourceException();
}

void AfxThrowUserException()
{
    throw CUserException();
}

void AfxThrowArchiveException(int cause, const char* archiveName)
{
    throw CArchiveException(cause, archiveName);
}

void AfxThrowFileException(int cause, LONG osError, const char* fileName)
{
    throw CFileException(cause, osError, fileName);
}

// Passing null brings back the output to standard error.
void SetErrorReporter(ErrorReporter reporter)
{
    g_reporter.store(reporter);
}
