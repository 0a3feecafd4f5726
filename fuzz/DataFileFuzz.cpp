// Data files (.KDF): the input is the file, loaded into a small project's variables that are
// sent to the control system (a long, a float, a text, and one that is not sent), as the
// project open loads the data file in use. What was loaded saves, loads and saves again to
// the same file.
#include "fuzz/FuzzSupport.h"

#include "tests/korvo/project/ProjectFake.h"

#include "korvo/util/FileVersions.h"
#include "platform/base/Path.h"

#include <fstream>
#include <iterator>
#include <memory>

using korvo::test::ProjectFake;

namespace
{
std::string g_path;
std::string g_copy;

std::unique_ptr<ProjectFake> SmallProject()
{
    auto project = std::make_unique<ProjectFake>();
    CDbs* block = project->AddStation("PLANT", "B1");
    ProjectFake::AddVariable(*block, "L", kValueLong, TRUE);
    ProjectFake::AddVariable(*block, "F", kValueFloat, TRUE);
    CDbs* second = project->AddStation("LAB", "B2");
    ProjectFake::AddVariable(*second, "T", kValueText, TRUE);
    ProjectFake::AddVariable(*second, "P", kValueLong, FALSE);
    return project;
}

std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_path = korvo::fuzz::Subfolder("project") + "/VALUES.KDF";
    g_copy = korvo::fuzz::Subfolder("project") + "/AGAIN.KDF";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_path, data, size);
    std::unique_ptr<ProjectFake> project = SmallProject();
    const BOOL applyToBlocks = size > 0 && (data[size - 1] & 1);
    if (!CDataFile::Load(*project, SystemPath(g_path), applyToBlocks))
        return 0;
    if (!CDataFile::Save(*project, SystemPath(g_copy), FALSE))
        korvo::fuzz::Broken("loaded values cannot be saved");
    const std::vector<char> written = Bytes(g_copy);
    std::unique_ptr<ProjectFake> again = SmallProject();
    if (!CDataFile::Load(*again, SystemPath(g_copy), FALSE) || !CDataFile::Save(*again, SystemPath(g_copy), FALSE))
        korvo::fuzz::Broken("a saved data file does not load back");
    if (Bytes(g_copy) != written)
        korvo::fuzz::Broken("a data file loaded back saves differently");
    ResetFileVersions();
    return 0;
}
