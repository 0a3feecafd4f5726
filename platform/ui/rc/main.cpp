// korvorc: compiles a resource script into the resource file of one module.
//   korvorc [-I folder]... -o output.res [-d dependencies.d] script.rc
// Errors go to standard error as "file:line: error: message"; the exit code is then 1 and
// no output file is left behind.
#include "platform/ui/res/ResourceFormat.h"
#include "platform/ui/rc/RcParser.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{
int Usage()
{
    std::cerr << "usage: korvorc [-I folder]... -o output.res [-d dependencies.d] script.rc\n";
    return 2;
}

// Writes through a temporary file, so a failed write leaves no half file for the build.
bool WriteWhole(const std::string& path, const void* data, std::size_t size)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush())
        {
            std::filesystem::remove(temporary);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> includeDirs;
    std::string output;
    std::string depfile;
    std::string input;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if ((arg == "-I" || arg == "-o" || arg == "-d") && i + 1 < argc)
        {
            const std::string value = argv[++i];
            if (arg == "-I")
                includeDirs.push_back(value);
            else if (arg == "-o")
                output = value;
            else
                depfile = value;
        }
        else if (arg.size() > 2 && arg.compare(0, 2, "-I") == 0)
        {
            includeDirs.push_back(arg.substr(2));
        }
        else if (!arg.empty() && arg[0] != '-' && input.empty())
        {
            input = arg;
        }
        else
        {
            return Usage();
        }
    }
    if (input.empty() || output.empty())
        return Usage();
    try
    {
        const RcCompilation result = CompileResourceScript(input, includeDirs);
        const std::vector<BYTE> file = WriteResourceFile(result.entries);
        if (!WriteWhole(output, file.data(), file.size()))
        {
            std::cerr << output << ": error: cannot write the resource file\n";
            return 1;
        }
        if (!depfile.empty())
        {
            const std::string text = MakeDependencyFile(output, result.dependencies);
            if (!WriteWhole(depfile, text.data(), text.size()))
            {
                std::cerr << depfile << ": error: cannot write the dependency file\n";
                return 1;
            }
        }
    }
    catch (const RcError& error)
    {
        std::cerr << error.Describe() << "\n";
        std::filesystem::remove(output);
        return 1;
    }
    return 0;
}
