// What the fuzz targets share: a private folder per fuzzing process that the registry, the
// configuration and the data folders point into (so no input ever reaches a user's files),
// file replacement for readers that open files, and an archive over the input bytes.
#pragma once

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvo::fuzz
{
// Creates the private folder and points KORVO_REGISTRY, XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR below it; the folder is removed when the process ends. Call once, first.
void PrepareProcess();
// The private folder (host form, no trailing slash).
const std::string& PrivateFolder();
// A subfolder of the private folder, created when missing (host form).
std::string Subfolder(const char* name);

// Puts the bytes in place as the file's new content by renaming a new file over it, so a
// reader that caches by file identity always sees a changed file.
void ReplaceFile(const std::string& hostPath, const std::uint8_t* data, std::size_t size);

// The input as a loading archive over a memory file, the way the program reads a block it
// holds in memory. The bytes are copied: the reader may not write into the input.
class ArchiveInput
{
public:
    ArchiveInput(const std::uint8_t* data, std::size_t size);
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    CArchive& Archive() { return m_archive; }

private:
    std::vector<BYTE> m_bytes;
    CMemFile m_file;
    CArchive m_archive;
};

// The bytes a storing archive wrote through `store`.
template <typename Fn> std::vector<BYTE> StoreBytes(Fn&& store)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// The seed writers' file work: a seed written as corpus/<target>/<name>, a file's bytes, and
// bytes after a first one (a target that takes its choice from the input's first byte).
void WriteSeed(const std::string& corpus, const char* target, const char* name,
               const std::vector<BYTE>& bytes);
std::vector<BYTE> FileBytes(const std::string& hostPath);
std::vector<BYTE> Prefixed(BYTE first, const std::vector<BYTE>& rest);

// Stops the process with a message: a property every input must keep was broken.
[[noreturn]] void Broken(const char* what);
} // namespace korvo::fuzz
