// Operating-system services several parts of the program share: the text of a system error
// code, system errors in the program log, the file version text of a program file, and the
// deletion of registry key trees.
#pragma once

#include "platform/base/Registry.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>
#include <vector>

// Appends the text of an error code: a platform error code (the numbers of WinError.h), a
// network error code (2100 to 2999) or an HRESULT. Interface-specific codes (facility 4) are
// looked up in the program's own message table first. Texts come from the platform's message
// tables; a code without a text gets string 30517.
void AppendSystemErrorText(DWORD code, CString& text);
// "<context>: 0x<code>: <text>", added to the program log when `log` is set and the program
// has a log.
void LogSystemError(const char* context, DWORD code, BOOL log);

// The program's own message table: texts of interface-specific codes, installed by the
// layer that loads the program's resources. Without it those codes take the shared texts.
using MessageTableLookup = std::function<bool(DWORD code, CString& text)>;
void SetProgramMessageTable(MessageTableLookup lookup);

// What the version resource of a file holds: its translations (language in the low word,
// code page in the high word, as "\VarFileInfo\Translation" gives them) and its string
// values by query path ("\StringFileInfo\040904B0\FileVersion"). The platform's version
// information (GetFileVersionInfo, VerQueryValue) unless another reader is installed; null
// puts the platform's back.
class VersionResourceReader
{
public:
    virtual ~VersionResourceReader() = default;
    virtual bool GetTranslations(const char* file, std::vector<DWORD>& translations) = 0;
    virtual bool QueryString(const char* file, const char* queryPath, CString& value) = 0;
};
void SetVersionResourceReader(std::shared_ptr<VersionResourceReader> reader);

// The FileVersion text of the file's first translation; "" when there is none.
CString GetFileVersionText(const char* file);

// Deletes the subkey with everything below it (an empty name is refused). Returns the error.
LONG DeleteRegKeyTree(HKEY parent, const char* name);
// Deletes every subkey and every value of the subkey, keeping the subkey itself.
LONG DeleteRegKeyContents(HKEY parent, const char* name);
