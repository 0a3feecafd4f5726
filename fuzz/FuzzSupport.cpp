// The fuzz targets' shared set-up: the private folder and its environment, file replacement,
// and the archive over the input.
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace korvo::fuzz
{
namespace
{
// Keeps one folder path per process, and the set-up and file helpers build on it. PrepareProcess
// must run first, because Subfolder joins its names onto this path and RemoveFolder deletes the
// tree at normal exit. Failures checked here end in Broken, which aborts. The seed helpers at the
// end take their paths from the caller and do not use the folder.
std::string g_folder;

void RemoveFolder()
{
    if (g_folder.empty())
        return;
    // The error_code overload keeps a failed removal from throwing out of an exit handler, which
    // would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}
} // namespace

void PrepareProcess()
{
    if (!g_folder.empty())
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        Broken("cannot create the private folder");
    // mkdtemp has replaced the X's in place, so pattern now holds the real path; it must be stored
    // before the Subfolder calls below.
    g_folder = pattern;
    std::atexit(RemoveFolder);
    const std::string registry = Subfolder("registry");
    // The XDG rules want the runtime folder open to its owner only, hence the chmod to 0700
    // whatever the umask.
    const std::string runtime = Subfolder("runtime");
    ::chmod(runtime.c_str(), 0700);
    ::setenv("KORVO_REGISTRY", registry.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", Subfolder("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", Subfolder("data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

const std::string& PrivateFolder()
{
    return g_folder;
}

std::string Subfolder(const char* name)
{
    const std::string path = g_folder + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

void ReplaceFile(const std::string& hostPath, const std::uint8_t* data, std::size_t size)
{
    // The sibling name keeps both paths in one folder, so rename can replace the target in one
    // step.
    const std::string temporary = hostPath + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Broken("cannot create the input file");
    std::size_t done = 0;
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next round offers 6 from
    // data + 4. Size 0 skips the loop and leaves an empty file.
    while (done < size)
    {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            Broken("cannot write the input file");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), hostPath.c_str()) != 0)
        Broken("cannot put the input file in place");
}

// Members are initialised in declaration order: the file needs the copied bytes, and the archive
// needs the file.
ArchiveInput::ArchiveInput(const std::uint8_t* data, std::size_t size)
    : m_bytes(data, data + size), m_file(m_bytes.data(), static_cast<UINT>(m_bytes.size())),
      m_archive(&m_file, CArchive::load)
{}

// Memory that fontconfig keeps for the life of the process (its configuration, read when the
// first font is made) is no leak of an input; the test run frees it by tearing the toolkit
// down, which a fuzzing process never does.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

void Broken(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    // abort skips the atexit handlers, so the private folder stays on disk.
    std::abort();
}
void WriteSeed(const std::string& corpus, const char* target, const char* name,
               const std::vector<BYTE>& bytes)
{
    const std::string folder = corpus + "/" + target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> FileBytes(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<BYTE> Prefixed(BYTE first, const std::vector<BYTE>& rest)
{
    // Braces make one element, not a count: 1 before {7, 8} gives {1, 7, 8}.
    std::vector<BYTE> bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}
} // namespace korvo::fuzz
