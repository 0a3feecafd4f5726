// Removing old day archive files.
#include "korvo/archive/detail/OldDayFiles.h"

#include "korvo/util/ProgramLog.h"

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <ctime>

namespace
{
// A file kept read-only has no write bit in its mode at all, for anyone.
bool IsReadOnly(const CString& path)
{
    // A path that cannot be converted or examined counts as read-only, so its file is kept.
    const std::optional<std::string> host = WinToPosix(path.View());
    struct stat status = {};
    return !host || ::stat(host->c_str(), &status) != 0 || (status.st_mode & 0222) == 0;
}
} // namespace

// Accepts eight digits, a dot and at least one more digit: 20240131.1 passes, 2024013.12 does not,
// because its dot is at index 7.
bool IsDayFileName(const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length < 10 || name[8] != '.')
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

int DeleteOldDayFiles(const char* archiveFolder, LONGLONG now, int keepDays)
{
    struct tm local = {};
    // A time that cannot be converted gives no limit, so nothing is deleted.
    if (!ConfiguredLocalTime(now - static_cast<LONGLONG>(keepDays) * 86400, local))
        return 0;
    // The fixed-width date makes text order match date order: at midday on 31 March 2024 with
    // keepDays 30 the limit is 20240301.1, so 20240229.5 goes and 20240301.1 stays.
    const CString limit = FormatString("%d%02d%02d.1", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(JoinPath(archiveFolder, "*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int deleted = 0;
    // The first entry is already in data, and a continue still runs FindNextFile in the loop
    // condition.
    do
    {
        const DWORD keep = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM;
        if ((data.dwFileAttributes & keep) != 0 || !IsDayFileName(data.cFileName) ||
            std::strcmp(data.cFileName, limit) >= 0)
            continue;
        const CString path = JoinPath(archiveFolder, data.cFileName);
        if (IsReadOnly(path))
            continue;
        if (DeleteFile(path))
            ++deleted;
        else if (CLogErrorArray* log = GetProgramLog())
            log->AddError(FormatString("The old day archive file %s could not be deleted.",
                                       DisplayPath(path.View()).GetString()));
    } while (FindNextFile(find, &data));
    FindClose(find);
    return deleted;
}
