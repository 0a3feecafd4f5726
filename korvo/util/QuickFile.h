// CQuickFile: a direct file whose open reports the failure (with the name as given) and whose
// close throws the system's refusal with the file's full path.
#pragma once

#include "platform/base/File.h"

// The file class that CQuickFile derives from; it adds nothing the program uses.
class CExcFile : public CFile
{
    DECLARE_DYNAMIC(CExcFile)
};

class CQuickFile : public CExcFile
{
    DECLARE_DYNAMIC(CQuickFile)
public:
    // Opens or creates the file by the access, sharing and creation bits of `flags`; the
    // file path becomes the full path. On failure `error` (when given) holds the system
    // error, its cause and the name as passed; never throws.
    BOOL Open(const char* path, UINT flags, CFileException* error = nullptr) override;
    // Throws CFileException with the system error and the full path when the system refuses
    // to close the file; the object is closed either way.
    void Close() override;
};
