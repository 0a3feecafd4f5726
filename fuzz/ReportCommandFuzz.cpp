// The report generator's command line as the program that starts it writes it: the input is
// the tokens after the program, one a line, paths in the host's form. The reader takes any tokens; for a
// range from day files it looks for the start file among the day files of the private folder, where the input
// is also put as the day file the line names.
#include "fuzz/FuzzSupport.h"

#include "korvo/util/ReportCommandLine.h"

#include <string>
#include <vector>

namespace
{
std::string g_folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_folder = korvo::fuzz::Subfolder("archive");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_folder + "/20240131.3", data, size);
    std::vector<CString> arguments;
    std::string token;
    for (std::size_t i = 0; i <= size; ++i)
    {
        if (i == size || data[i] == '\n')
        {
            // "@" stands for the private folder, so that a line can name its day files.
            std::string expanded;
            for (const char c : token)
                expanded += c == '@' ? g_folder : std::string(1, c);
            arguments.emplace_back(expanded.c_str());
            token.clear();
        }
        else
            token += static_cast<char>(data[i]);
    }
    ReportCommand command;
    (void)ReadReportCommand(arguments, command);
    return 0;
}
