// The main program's system description file (.KSF) as the report generator reads it for its
// list of configured variables (versions 100 to 337); its own reader, apart from the main
// program's. A file refused keeps the list as it was; a file read gives every variable a name.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UiSupport.h"

#include "korvorep/core/PMakerConf.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/SystemDescriptionReader.h"

#include "korvo/util/ProgramState.h"

#include "platform/base/Path.h"
#include "platform/ui/WinApp.h"

namespace
{
std::string g_path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    korvo::fuzz::StartWindowing("fuzz_report_system_file");
    g_path = korvo::fuzz::Subfolder("project") + "/PLANT.KSF";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_path, data, size);
    {
        CReportVariables variables;
        std::vector<std::unique_ptr<CPMakerConf>> before;
        before.push_back(std::make_unique<CPMakerConf>());
        variables.ReplaceConfigured(std::move(before));
        const BOOL read = ReadSystemDescriptionFile(SystemPath(g_path), variables);
        if (!read && variables.GetConfigured().size() != 1)
            korvo::fuzz::Broken("a refused system description changed the variable list");
    }
    ResetProgramState();
    return 0;
}
