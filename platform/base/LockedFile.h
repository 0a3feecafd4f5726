// Files of the installation folder that several processes share (the registry hives, the INI
// profiles). Every access holds an exclusive lock on a companion lock file that is never
// renamed, and a change is saved through a temporary file renamed over the target, so that a
// crash at any point leaves the old file or the new one, never none and never a mixture.
#pragma once

#include "platform/base/Seam.h"

#include <cstdint>
#include <string>
#include <string_view>

// What identifies one version of a shared file. A writer also counts its saves in the lock
// file, because a new file can reuse the inode, size and (coarse) time of the one it replaced.
struct LockedFileStamp
{
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    std::uint64_t generation = 0;

    bool operator==(const LockedFileStamp&) const = default;
};

class LockedFile
{
public:
    // Takes the exclusive lock on "<hostPath>.lock", waiting for other holders. For writing,
    // the folder and the lock file are created when missing (the lock file with newFileMode)
    // and any failure is an error. For reading, a lock file that can neither be opened nor
    // created (a folder this user cannot write) lets the read go ahead unlocked: files are only
    // ever replaced whole, so a reader still sees one complete version.
    LockedFile(std::string hostPath, unsigned newFileMode, bool forWrite);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // errno of taking the lock; 0 when it is held (or a read may go ahead without it).
    int LockError() const { return m_lockError; }
    const std::string& Path() const { return m_path; }
    // Whether the lock is really held (a read may go ahead without it, see above).
    bool HoldsLock() const { return m_lockFd >= 0; }

    // The stamp of the file as it is on disk now. Returns errno (a missing file is no error).
    int Stamp(LockedFileStamp& out) const;
    // The whole file and the stamp of what was read; a missing file is empty text with
    // exists false. Returns errno.
    int Read(std::string& text, LockedFileStamp& stamp) const;
    // Replaces the file with `text`: temporary file beside it with the target's mode and owner
    // (a new file gets newFileMode), flushed, renamed over the target, folder flushed.
    // A target without any write bit counts as read-only (EACCES), also for root.
    // Returns errno; on failure the target is untouched.
    int Save(std::string_view text, LockedFileStamp* newStamp);

private:
    std::uint64_t Generation() const;

    std::string m_path;
    unsigned m_newFileMode;
    int m_lockFd = -1;
    bool m_lockWritable = false;
    int m_lockError = 0;
};

// errno when a save of the file could not succeed (read-only target, folder that cannot be
// written or created); 0 when it could. Used where write access is asked for up front.
int CheckLockedFileWritable(const std::string& hostPath);

// Called in every save after the temporary file is complete and flushed and before it replaces
// the target, so that a test can stop a process at the worst moment. None in the program.
class LockedFileSaveHook
{
public:
    virtual ~LockedFileSaveHook() = default;
    virtual void BeforeReplace(const std::string& hostPath) = 0;
};
template <> CSeam<LockedFileSaveHook>::Slot CSeam<LockedFileSaveHook>::s_slot;
