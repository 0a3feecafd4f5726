// The report launcher's documents: the input is a report document (.KRP) and the day files of
// the day it opens on, opened by the launcher's sheet as a user opens a document (its report
// list, the remembered choices, the shifts of the day files and the pages that fit). Every
// report of the list is then chosen and its command line built, and the choices remembered
// and read back with the document opened again, which lists the same reports.
//
// The input: a first byte whose value modulo 5 is the number of day files, each as a 16-bit
// length (little endian, at most 256) and its bytes, then the document.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UiSupport.h"

#include "krepRun/sheet/LaunchSheet.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"
#include "platform/ui/res/Resource.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::string g_document;
std::string g_days;
std::string g_hive;

std::vector<CString> ReportNames(const CLaunchSheet& sheet)
{
    std::vector<CString> names;
    for (const auto& entry : sheet.m_reportPage.Entries())
        names.push_back(entry.name);
    return names;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    korvo::fuzz::StartWindowing("fuzz_report_launcher");
    // The launcher's texts (its two fixed source entries) from its resource file beside the
    // targets, loaded as the launcher's tests load it.
    const std::string modules = korvo::fuzz::Subfolder("modules");
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::copy_file(self.parent_path() / "kreprun.res", modules + "/KRepRun.res",
                               std::filesystem::copy_options::overwrite_existing);
    RegisterResourceLibrary("KRepRun.DLL");
    HMODULE module = LoadLibrary(SystemPath(modules + "/KRepRun.DLL"));
    if (!module)
        korvo::fuzz::Broken("the launcher's resources could not be loaded");
    AfxSetResourceHandle(module);
    g_document = korvo::fuzz::Subfolder("reports") + "/REPORT.KRP";
    g_days = korvo::fuzz::Subfolder("days");
    g_hive = std::string(std::getenv("KORVO_REGISTRY")) + "/HKEY_LOCAL_MACHINE.reg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Every input starts from a launcher that remembers nothing.
    std::remove(g_hive.c_str());
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(g_days, ignored))
        std::filesystem::remove(file.path(), ignored);
    std::size_t at = 1;
    const int files = data[0] % 5;
    const CString today = CTime::GetCurrentTime().Format("%Y%m%d");
    for (int i = 0; i < files; ++i)
    {
        if (size - at < 2)
            return 0;
        const std::size_t length = std::min<std::size_t>(256, data[at] | data[at + 1] << 8);
        at += 2;
        if (size - at < length)
            return 0;
        korvo::fuzz::ReplaceFile(g_days + "/" + today.GetString() + "." + std::to_string(i + 1), data + at,
                                 length);
        at += length;
    }
    korvo::fuzz::ReplaceFile(g_document, data + at, size - at);

    const CString document = SystemPath(g_document);
    {
        CLaunchSheet sheet;
        sheet.m_retrievalFolder = SystemPath(g_days);
        sheet.OpenDocument(document);
        const std::vector<CString> names = ReportNames(sheet);
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            sheet.m_reportPage.ReportChosen(static_cast<int>(i));
            std::vector<CString> argv;
            if (sheet.BuildViewCommand(argv) && argv.empty())
                korvo::fuzz::Broken("a command line was built without the program");
        }
        sheet.SaveSettings(document);
        CLaunchSheet again;
        again.m_retrievalFolder = SystemPath(g_days);
        again.OpenDocument(document);
        if (ReportNames(again) != names)
            korvo::fuzz::Broken("the document opened again lists other reports");
    }
    return 0;
}
