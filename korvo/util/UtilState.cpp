// The utilities' process-wide state, reset as one part of the program state: the file
// versions, the program log in use, the collation, the regional formats, the saved time zone,
// the hooks the program installs (folder browser, message table, version reader, the cancel
// dialog's window rules), the time cache source and the current resource module.
#include "korvo/util/Collation.h"
#include "korvo/util/DirDialog.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/LanguageLibrary.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/ProgramState.h"
#include "korvo/util/SystemServices.h"
#include "korvo/util/TimeZoneConverter.h"
#include "korvo/util/Yield.h"

#include "platform/ui/res/Resource.h"

namespace
{
void ResetUtilState()
{
    // The language library a test loaded stays loaded (libraries live as long as the
    // program); the program's own resources become current again.
    AfxSetResourceHandle(nullptr);
    CSeam<const YieldWindowRules>::Install(nullptr);
    korvo::util::SetFolderBrowser({});
    SetVersionResourceReader(nullptr);
    SetProgramMessageTable({});
    SetThreadTimeCacheSource(nullptr);
    SetProgramLog(nullptr);
    ResetSavedSystemZone();
    ResetLocaleFormats();
    ResetFirstDayOfWeek();
    ResetProcessCollation();
    ResetFileVersions();
}

const CProgramStatePart g_utilState("util", &ResetUtilState);
} // namespace
