// The settings file "korvo.cof": the input is the file in the program folder, read as the
// program reads it at start (every layout from the oldest on, the password block, the level
// records, the fonts and texts).
#include "fuzz/FuzzSupport.h"

#include "korvo/app/CofSettings.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/app/RecipeCatalogue.h"
#include "korvo/util/RegistrySettings.h"

#include "platform/base/Path.h"

namespace
{
std::string g_programFolder;

BOOL NoTexts(UINT, CString&)
{
    return FALSE;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_programFolder = korvo::fuzz::Subfolder("program");
    SetStringLoader(NoTexts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_programFolder + "/korvo.cof", data, size);
    CRegistrySettings folders;
    folders.m_exeFile = SystemPath(g_programFolder);
    folders.m_archiveFile = SystemPath(g_programFolder) + "\\archive";
    CMainFrameState state;
    CRecipeCatalogue recipes;
    CCofSettings settings(folders, state, recipes);
    settings.SetCofDefaults();
    int shown = 0;
    settings.m_showMessage = [&shown](const CString&) { ++shown; };
    (void)settings.LoadCofFile();
    return 0;
}
