// Files and folders by their system paths: create, remove, move, copy, attributes,
// enumeration with wildcards, the current folder, full paths, temporary files and free space.
// Every call converts the path to the host's form; a path with a drive letter or a network
// root has none and fails with ERROR_INVALID_DRIVE or ERROR_BAD_PATHNAME. Failures return
// the documented failure value and leave the reason in GetLastError().
#pragma once

#include "platform/base/LastError.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

struct WIN32_FIND_DATA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14]; // always empty: there are no short names here
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;
using LPWIN32_FIND_DATAA = WIN32_FIND_DATA*;

// Folders. The security attributes are accepted and ignored; the folder gets the default
// mode of the process. An existing folder fails with ERROR_ALREADY_EXISTS.
BOOL CreateDirectory(const char* pathName, const void* securityAttributes = nullptr);
// A folder only its owner may enter (0700): the installation's folders of settings, logs and
// archives.
BOOL CreatePrivateDirectory(const char* pathName);
// Only an empty folder can be removed (ERROR_DIR_NOT_EMPTY); a file is ERROR_DIRECTORY.
BOOL RemoveDirectory(const char* pathName);

// Deletes a file. A folder, or a file whose attributes say read-only, is ERROR_ACCESS_DENIED
// (as the system's own platform refuses it), also for the superuser.
BOOL DeleteFile(const char* fileName);

// Renames a file or folder. Without MOVEFILE_REPLACE_EXISTING an existing target fails with
// ERROR_ALREADY_EXISTS, atomically. With it, a file target is replaced in one step; a folder
// target or a read-only file target fails with ERROR_ACCESS_DENIED. Across file systems a
// file is copied and the original deleted when MOVEFILE_COPY_ALLOWED is given, otherwise
// ERROR_NOT_SAME_DEVICE. MOVEFILE_WRITE_THROUGH flushes the target's folder.
BOOL MoveFileEx(const char* existingFileName, const char* newFileName, DWORD flags);
// MoveFileEx with MOVEFILE_COPY_ALLOWED: never replaces.
BOOL MoveFile(const char* existingFileName, const char* newFileName);

// Copies a file's contents, permission bits and modification time. With failIfExists an
// existing target fails with ERROR_FILE_EXISTS; otherwise it is overwritten unless it is
// read-only (ERROR_ACCESS_DENIED) or the source itself (ERROR_SHARING_VIOLATION). A source
// that another opener holds with a share mode that denies reading is
// ERROR_SHARING_VIOLATION. Such refusals leave the target as it was; a copy that fails once
// it has begun leaves no target behind.
BOOL CopyFile(const char* existingFileName, const char* newFileName, BOOL failIfExists);

// Attributes: FILE_ATTRIBUTE_DIRECTORY for folders, FILE_ATTRIBUTE_READONLY when the
// owner's write bit is clear, FILE_ATTRIBUTE_HIDDEN for names starting with a dot,
// FILE_ATTRIBUTE_NORMAL when none of these applies; INVALID_FILE_ATTRIBUTES on failure.
DWORD GetFileAttributes(const char* fileName);
// Only FILE_ATTRIBUTE_READONLY has an effect: set, it clears every write bit; clear, it
// gives the owner the write bit back. The other attributes cannot be set here and are
// ignored.
BOOL SetFileAttributes(const char* fileName, DWORD attributes);
// TRUE when a file or folder of that path exists.
BOOL PathFileExists(const char* path);

// Enumeration: the pattern is a folder (optional) and a name with "*" and "?" matched
// case-insensitively with the rules of the system's own platform ("*.*" and "name.*" also
// match names without a dot, "*." only names without a dot, and a run of "?" before a dot or
// at the end may match fewer characters). The folder's entries are read at once and
// returned sorted by their upper-cased names, "." and ".." first; names holding a backslash
// cannot be addressed by the system and are left out. No match is ERROR_FILE_NOT_FOUND, a
// missing folder ERROR_PATH_NOT_FOUND.
HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* findData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE findHandle, WIN32_FIND_DATA* findData);
BOOL FindClose(HANDLE findHandle);
// The matching rule of FindFirstFile for one name.
bool MatchesWildcard(const char* pattern, const char* name);

// The buffer contract of the following calls: when the text and its terminating zero fit,
// they are copied and the text's length is returned; otherwise nothing is copied and the
// size needed, terminating zero included, is returned. 0 means failure.
DWORD GetCurrentDirectory(DWORD bufferLength, char* buffer);
BOOL SetCurrentDirectory(const char* pathName);
// The full path of a possibly relative path: resolved against the current folder, "." and
// ".." components and repeated separators removed; "/" counts as a separator as well. The
// file need not exist. `filePart`, when given, points at the last component in the buffer,
// or is null when the path ends with a separator.
DWORD GetFullPathName(const char* fileName, DWORD bufferLength, char* buffer, char** filePart = nullptr);
// The folder for temporary files with a trailing "\": $XDG_RUNTIME_DIR (private to the
// user), else $TMPDIR, else "/tmp".
DWORD GetTempPath(DWORD bufferLength, char* buffer);
// Composes "<folder>\<prefix><XXXX>.TMP" into `tempFileName` (MAX_PATH characters): up to
// three characters of the prefix and four upper-case hex digits. With unique 0 the number
// is chosen at random and the file is created empty and private, exclusively, so that no
// other process can have made or replaced it; a name already taken is passed over. With a
// non-zero unique its low 16 bits are the number and nothing is created. Returns the number,
// 0 on failure; a prefix holding a separator is ERROR_INVALID_NAME, a name longer than
// MAX_PATH ERROR_BUFFER_OVERFLOW.
UINT GetTempFileName(const char* pathName, const char* prefixString, UINT unique, char* tempFileName);

// Free space of the file system that holds the path itself (a folder or file; a path that
// does not exist yet is measured at its nearest existing ancestor), never of a root folder
// derived from it. Null means the current folder. Any output may be null.
BOOL GetDiskFreeSpaceEx(const char* directoryName, ULONGLONG* freeBytesAvailableToCaller,
                        ULONGLONG* totalNumberOfBytes, ULONGLONG* totalNumberOfFreeBytes);
// The same in the older form; cluster counts above 32 bits are clamped. The free clusters
// are those available to the caller.
BOOL GetDiskFreeSpace(const char* rootPathName, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* numberOfFreeClusters, DWORD* totalNumberOfClusters);
// Megabytes (1048576 bytes) available to the caller on the file system of the path, as
// GetDiskFreeSpaceEx measures it; 0 when that cannot be told, at most INT_MAX.
int GetFreeSpaceOfPathMB(const char* path);

inline BOOL CreateDirectoryA(const char* pathName, const void* securityAttributes = nullptr)
{
    return CreateDirectory(pathName, securityAttributes);
}
inline BOOL RemoveDirectoryA(const char* pathName)
{
    return RemoveDirectory(pathName);
}
inline BOOL DeleteFileA(const char* fileName)
{
    return DeleteFile(fileName);
}
inline BOOL MoveFileA(const char* existingFileName, const char* newFileName)
{
    return MoveFile(existingFileName, newFileName);
}
inline BOOL MoveFileExA(const char* existingFileName, const char* newFileName, DWORD flags)
{
    return MoveFileEx(existingFileName, newFileName, flags);
}
inline BOOL CopyFileA(const char* existingFileName, const char* newFileName, BOOL failIfExists)
{
    return CopyFile(existingFileName, newFileName, failIfExists);
}
inline DWORD GetFileAttributesA(const char* fileName)
{
    return GetFileAttributes(fileName);
}
inline BOOL SetFileAttributesA(const char* fileName, DWORD attributes)
{
    return SetFileAttributes(fileName, attributes);
}
inline HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATA* findData)
{
    return FindFirstFile(pattern, findData);
}
inline BOOL FindNextFileA(HANDLE findHandle, WIN32_FIND_DATA* findData)
{
    return FindNextFile(findHandle, findData);
}
inline DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer)
{
    return GetCurrentDirectory(bufferLength, buffer);
}
inline BOOL SetCurrentDirectoryA(const char* pathName)
{
    return SetCurrentDirectory(pathName);
}
inline DWORD GetFullPathNameA(const char* fileName, DWORD bufferLength, char* buffer,
                              char** filePart = nullptr)
{
    return GetFullPathName(fileName, bufferLength, buffer, filePart);
}
inline DWORD GetTempPathA(DWORD bufferLength, char* buffer)
{
    return GetTempPath(bufferLength, buffer);
}
inline UINT GetTempFileNameA(const char* pathName, const char* prefixString, UINT unique, char* tempFileName)
{
    return GetTempFileName(pathName, prefixString, unique, tempFileName);
}
inline BOOL GetDiskFreeSpaceExA(const char* directoryName, ULONGLONG* freeBytesAvailableToCaller,
                                ULONGLONG* totalNumberOfBytes, ULONGLONG* totalNumberOfFreeBytes)
{
    return GetDiskFreeSpaceEx(directoryName, freeBytesAvailableToCaller, totalNumberOfBytes,
                              totalNumberOfFreeBytes);
}
inline BOOL GetDiskFreeSpaceA(const char* rootPathName, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                              DWORD* numberOfFreeClusters, DWORD* totalNumberOfClusters)
{
    return GetDiskFreeSpace(rootPathName, sectorsPerCluster, bytesPerSector, numberOfFreeClusters,
                            totalNumberOfClusters);
}
