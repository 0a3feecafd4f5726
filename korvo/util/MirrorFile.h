// CMyMirrorFile: a file written whole through a temporary file beside the target, which
// replaces the target in one step only when it has been closed completely. A crash or a
// failure leaves the old file or the new one, never none and never a mixture.
#pragma once

#include "platform/base/File.h"

class CMyMirrorFile : public CFile
{
    DECLARE_DYNAMIC(CMyMirrorFile)
public:
    CMyMirrorFile() = default;
    // A file neither closed nor aborted is aborted: the target stays as it was.
    ~CMyMirrorFile() override;

    // An open that creates and truncates (modeCreate without modeNoTruncate) writes a new
    // temporary file in the target's folder, with the target's mode and owner (a new target:
    // the new-file mode below), and names it in m_strMirrorName; the file path stays
    // the target's. Any other open writes the target itself and leaves the mirror name empty.
    BOOL Open(const char* path, UINT flags, CFileException* error = nullptr) override;
    // Flushes and closes the file; then the temporary file replaces the target (the folder
    // is flushed too). Throws CFileException: a failed close names the target; a read-only
    // target (no write bit) names the target and leaves the new contents in the temporary
    // file; a failed replacement names "<temporary> -> <target>".
    void Close() override;
    // Closes without throwing and removes the temporary file; the target is untouched.
    void Abort() override;

    // The mode bits a new target gets (before the process's umask; 0666 unless set); an
    // existing target keeps its own. Private settings files are created 0600.
    void SetNewFileMode(unsigned mode) { m_newFileMode = mode & 07777; }

    CString m_strMirrorName;

private:
    unsigned m_newFileMode = 0666;
};
