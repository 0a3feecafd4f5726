// Compiled scripts as the program stores them: the input is the archive of a runner (the
// action chain, then the argument set). A script that was read is stored again, read back
// and stored once more (both stored forms must agree), run under a step budget, and freed.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ScriptSupport.h"

#include "engine/evalcore/ExecutionBudget.h"

namespace
{
std::unique_ptr<CErrorBase> g_errors;

bool Load(CScriptRunner& runner, const BYTE* data, std::size_t size)
{
    korvo::fuzz::ArchiveInput input(data, size);
    try
    {
        runner.Serialize(input.Archive());
        return true;
    }
    catch (const CArchiveException&)
    {
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    if (!korvo::fuzz::LoadScriptPackages())
        korvo::fuzz::Broken("the script packages could not be loaded");
    g_errors = korvo::fuzz::NewErrorList();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        CScriptRunner runner(g_errors.get());
        if (Load(runner, data, size))
        {
            const std::vector<BYTE> stored = korvo::fuzz::StoreBytes([&](CArchive& ar) { runner.Serialize(ar); });
            CScriptRunner again(g_errors.get());
            if (!Load(again, stored.data(), stored.size()))
                korvo::fuzz::Broken("a stored script does not read back");
            const std::vector<BYTE> restored = korvo::fuzz::StoreBytes([&](CArchive& ar) { again.Serialize(ar); });
            if (restored != stored)
                korvo::fuzz::Broken("a script read back stores differently");
            again.Clear();
            CExecutionBudget::Start(2000, 0);
            (void)runner.Run();
            CExecutionBudget::Stop();
            g_errors->ClearAllErrors();
        }
        runner.Clear();
    }
    korvo::fuzz::FreeScriptVariables();
    return 0;
}
