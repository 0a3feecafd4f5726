// The archive store's connect string from the project's settings.
#include "korvo/archive/detail/ArchiveConnection.h"

#include "korvo/model/ArchiveSettings.h"

ArchiveConnection BuildArchiveConnection(const ArchiveSettings& settings, const CString& archiveFolder,
                                         DWORD queryTimeout)
{
    return BuildArchiveConnectString(settings.DataSourceName, settings.UserName, archiveFolder, queryTimeout);
}
