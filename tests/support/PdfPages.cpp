// Reading PDF files back through poppler's tools, started with an argument vector.
#include "tests/support/PdfPages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Reads back printed PDF files by running poppler's command line tools as child processes. Run
// starts a tool without a shell, sends its output to a file and waits for it to end; ReadPdfInfo
// parses that text, while RenderPdfPage uses the file only as a throwaway log and looks for the
// picture. KeepForLooking is independent of both and copies a result aside when a folder is set.
extern char** environ;

namespace korvo::test
{
namespace
{
// Runs the program with its arguments, its output into outputPath; true when it exits with 0.
bool Run(const std::vector<std::string>& arguments, const std::string& outputPath)
{
    // The pointers borrow the strings in `arguments`, which must stay unchanged until the spawn;
    // the list has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Searches PATH for the tool and returns an error number directly, 0 meaning started.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A tool ended by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

PdfInfo ReadPdfInfo(const std::string& pdfPath)
{
    PdfInfo info;
    const std::string output = pdfPath + ".info.txt";
    if (!Run({"pdfinfo", pdfPath}, output))
        return info;
    std::ifstream in(output);
    std::string line;
    while (std::getline(in, line))
    {
        // rfind at position 0 tests for a prefix; the offsets 6 and 10 are the lengths of the two
        // labels. "Page size: 595.276 x 841.89 pts" gives 595 by 842.
        if (line.rfind("Pages:", 0) == 0)
            info.pages = std::atoi(line.c_str() + 6);
        else if (line.rfind("Page size:", 0) == 0)
        {
            double width = 0;
            double height = 0;
            if (std::sscanf(line.c_str() + 10, "%lf x %lf", &width, &height) == 2)
            {
                info.pageWidth = static_cast<int>(std::lround(width));
                info.pageHeight = static_cast<int>(std::lround(height));
            }
        }
    }
    std::filesystem::remove(output);
    return info;
}

bool RenderPdfPage(const std::string& pdfPath, int page, int dpi, const std::string& pngPath)
{
    // pdftoppm adds ".png" to the root it is given.
    std::string root = pngPath;
    // "out/p1.png" becomes "out/p1", so the tool writes "out/p1.png" and not "out/p1.png.png".
    if (root.size() > 4 && root.compare(root.size() - 4, 4, ".png") == 0)
        root.resize(root.size() - 4);
    const std::string log = pngPath + ".log";
    const bool rendered = Run({"pdftoppm", "-png", "-r", std::to_string(dpi), "-f", std::to_string(page),
                               "-l", std::to_string(page), "-singlefile", pdfPath, root},
                              log);
    std::filesystem::remove(log);
    return rendered && std::filesystem::exists(root + ".png");
}

void KeepForLooking(const std::string& path, const std::string& name)
{
    if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"))
    {
        std::error_code error;
        // Errors land in `error` and are ignored, so a failed copy does not fail the test.
        std::filesystem::create_directories(folder, error);
        std::filesystem::copy_file(path, std::string(folder) + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing, error);
    }
}
} // namespace korvo::test
