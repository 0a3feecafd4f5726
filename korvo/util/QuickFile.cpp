// Direct files with exact error reports.
#include "korvo/util/QuickFile.h"

IMPLEMENT_DYNAMIC(CExcFile, CFile)
IMPLEMENT_DYNAMIC(CQuickFile, CExcFile)

BOOL CQuickFile::Open(const char* path, UINT flags, CFileException* error)
{
    // Abort and not Close: Close can throw, and this method must not.
    if (IsOpen())
        CFile::Abort();
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    const CString name(path ? path : "");
    const CString full = AfxFullPath(name);
    // The failure is gathered in a local object, so `error` may be null and stays untouched when
    // the open succeeds.
    CFileException failure;
    if (!CFile::Open(full, flags, &failure))
    {
        m_strFileName.Empty();
        if (error)
        {
            *error = failure;
            error->m_strFileName = name;
        }
        return FALSE;
    }
    m_strFileName = full;
    return TRUE;
}

void CQuickFile::Close()
{
    bool refused = false;
    LONG osError = 0;
    if (IsOpen())
    {
        // The refusal is held back until the handle and name are cleared, so the object already
        // counts as closed when the exception leaves.
        try
        {
            CFile::Close();
        }
        catch (const CFileException& e)
        {
            refused = true;
            osError = e.m_lOsError;
        }
    }
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    // Copied before the name is emptied, because the exception still needs the full path.
    const CString path = m_strFileName;
    m_strFileName.Empty();
    if (refused)
        CFileException::ThrowOsError(osError, path);
}
