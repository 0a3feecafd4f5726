// Project-relative paths and free space.
#include "korvo/util/ProjectPath.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include <cstring>

CString GetFolderOfPath(const char* path)
{
    const CString text(path ? path : "");
    const int slash = text.ReverseFind('\\');
    // "\Proj\a.txt" has its last separator at 5, so the first 6 characters, "\Proj\", are
    // returned.
    return slash < 0 ? CString() : text.Left(slash + 1);
}

BOOL StartsWithNoCase(const char* prefix, const char* text)
{
    if (!prefix || !text)
        return FALSE;
    const std::size_t length = std::strlen(prefix);
    // A text shorter than the prefix leaves here, since the copy below takes `length` characters
    // without looking for the end.
    if (std::strlen(text) < length)
        return FALSE;
    return CString(text, static_cast<int>(length)).CompareNoCase(prefix) == 0 ? TRUE : FALSE;
}

CString MakeRelativePath(const char* folder, const char* path)
{
    const CString full(path ? path : "");
    CString prefix(folder ? folder : "");
    if (prefix.IsEmpty())
        return full;
    // The closing separator makes the match a whole-folder one: "\Proj" becomes "\Proj\", which
    // "\Project\a.txt" does not start with.
    if (prefix[prefix.GetLength() - 1] != '\\')
        prefix += '\\';
    // The path must be longer than the prefix, so the folder itself comes back whole and not as an
    // empty text, which MakeAbsolutePath could not turn back.
    if (full.GetLength() > prefix.GetLength() && full.Left(prefix.GetLength()) == prefix)
        return full.Mid(prefix.GetLength());
    return full;
}

CString MakeAbsolutePath(const char* folder, const char* path)
{
    const CString relative(path ? path : "");
    if (relative.IsEmpty() || relative[0] == '\\' || relative.Find(':') >= 0)
        return relative;
    return JoinPath(CString(folder ? folder : ""), relative);
}

int GetFreeDiskSpaceMB(const char* path)
{
    return GetFreeSpaceOfPathMB(path);
}
