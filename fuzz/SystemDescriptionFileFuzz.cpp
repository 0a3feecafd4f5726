// The system description file (.KSF/.KCF): the input is the file, read into fresh station
// and server description arrays as the project open reads it. What was read is written and
// read back to the same file.
#include "fuzz/FuzzSupport.h"

#include "korvo/project/SystemDescriptionFile.h"

#include "platform/base/Path.h"

#include <fstream>
#include <iterator>

namespace
{
std::string g_path;
std::string g_copy;

// Owner of the records of one read. CObArray holds bare pointers, so without this destructor the
// stations and servers of each input would leak.
struct Arrays
{
    CObArray stations;
    CObArray servers;
    ~Arrays()
    {
        DeleteArrayObjects(stations);
        DeleteArrayObjects(servers);
    }
};

// Binary mode keeps line ends untouched, as the result is compared byte for byte.
std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns a refused file into FALSE. Only a CException counts as a refusal; anything else thrown
// goes on to the fuzzer. A refused read must leave both arrays empty.
bool Read(const std::string& path, Arrays& arrays, BOOL& configurationForm)
{
    try
    {
        CSystemDescriptionFile::Read(SystemPath(path), arrays.stations, arrays.servers, configurationForm);
        return true;
    }
    catch (const CException&)
    {
        if (arrays.stations.GetSize() != 0 || arrays.servers.GetSize() != 0)
            korvo::fuzz::Broken("a file that was not read left records behind");
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_path = korvo::fuzz::Subfolder("project") + "/PLANT.KSF";
    // A second name, so the copy does not overwrite the input.
    g_copy = korvo::fuzz::Subfolder("project") + "/AGAIN.KSF";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_path, data, size);
    Arrays arrays;
    BOOL configurationForm = FALSE;
    if (!Read(g_path, arrays, configurationForm))
        return 0;
    CSystemDescriptionFile::Write(SystemPath(g_copy), arrays.stations, arrays.servers, configurationForm);
    // Has to be taken before the second Write, which replaces the same file.
    const std::vector<char> written = Bytes(g_copy);
    Arrays again;
    BOOL againForm = FALSE;
    // The form flag is compared too, as the second Write is given the value that was read back.
    if (!Read(g_copy, again, againForm) || againForm != configurationForm)
        korvo::fuzz::Broken("a written description file does not read back");
    CSystemDescriptionFile::Write(SystemPath(g_copy), again.stations, again.servers, againForm);
    if (Bytes(g_copy) != written)
        korvo::fuzz::Broken("a description file read back writes differently");
    return 0;
}
