// The report generator's settings files: the first byte chooses its own "korvorep.cof" (read at
// its start, with the report open at the last close) or the main program's "korvo.cof" as it
// reads the access rights from it; the rest is the file. A refused own file names no report; an
// own file read is written again and reads back to the same settings.
#include "fuzz/FuzzSupport.h"

#include "korvorep/shell/KorvoCofRights.h"
#include "korvorep/shell/RepCofFile.h"

#include "korvo/util/ProgramState.h"

#include "platform/base/Path.h"

#include <cstring>

namespace
{
std::string g_folder;

bool Same(const RepCofSettings& a, const RepCofSettings& b)
{
    return a.lastReport == b.lastReport && a.keepLayout == b.keepLayout &&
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
        const KorvoCofRights rights = ReadKorvoCofRights(SystemPath(g_folder + "/korvo.cof"));
        for (int right = 0; right < KorvoCofRights::kRights; ++right)
            (void)rights.HasRight(right);
        return 0;
    }
    korvo::fuzz::ReplaceFile(g_folder + "/" + kRepCofFileName, data + 1, size - 1);
    RepCofSettings settings;
    const RepCofResult result = ReadRepCof(SystemPath(g_folder), settings);
    if (result != RepCofResult::read && !settings.lastReport.IsEmpty())
        korvo::fuzz::Broken("a settings file that names no report left one");
    if (result == RepCofResult::read)
    {
        if (!WriteRepCof(SystemPath(g_folder), settings))
            korvo::fuzz::Broken("settings read cannot be written");
        RepCofSettings again;
        if (ReadRepCof(SystemPath(g_folder), again) != RepCofResult::read || !Same(again, settings))
            korvo::fuzz::Broken("settings written again read back otherwise");
    }
    ResetProgramState();
    return 0;
}
