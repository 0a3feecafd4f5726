// The library manager's settings files: the first byte chooses its own "korvolib.cof" (read at
// its start, with the library open at the last close) or the main program's "korvo.cof" as it
// reads the user's level from it; the rest is the file. An own file read is written again and
// reads back to the same settings.
#include "fuzz/FuzzSupport.h"

#include "korvolib/shell/KorvoCofLevel.h"
#include "korvolib/shell/LibCofFile.h"

#include "korvo/util/ProgramState.h"

#include "platform/base/Path.h"

#include <cstring>

namespace
{
std::string g_folder;

bool Same(const LibCofSettings& a, const LibCofSettings& b)
{
    return a.lastLibrary == b.lastLibrary && a.storeLayout == b.storeLayout &&
           std::memcmp(a.editorOptions, b.editorOptions, sizeof a.editorOptions) == 0;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_folder = korvo::fuzz::Subfolder("program");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
    {
        korvo::fuzz::ReplaceFile(g_folder + "/korvo.cof", data + 1, size - 1);
        const KorvoCofLevel level = ReadKorvoCofLevel(SystemPath(g_folder + "/korvo.cof"));
        if (!level.read && level.AdmitsLibraryManager())
            korvo::fuzz::Broken("an unread settings file admits the user");
        return 0;
    }
    korvo::fuzz::ReplaceFile(g_folder + "/" + kLibCofFileName, data + 1, size - 1);
    LibCofSettings settings;
    if (ReadLibCof(SystemPath(g_folder), settings) == LibCofResult::read)
    {
        if (!WriteLibCof(SystemPath(g_folder), settings))
            korvo::fuzz::Broken("settings read cannot be written");
        LibCofSettings again;
        if (ReadLibCof(SystemPath(g_folder), again) != LibCofResult::read || !Same(again, settings))
            korvo::fuzz::Broken("settings written again read back otherwise");
    }
    ResetProgramState();
    return 0;
}
