// The last error belongs to its thread; errno values become the codes callers test for.
#include "platform/base/LastError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

// These tests set a last error and read it back, first from two threads and then through the errno
// conversion. The second test drives one table through both ErrnoToWin32Error and
// SetLastErrorFromErrno, so the two must agree on each row.
TEST(LastErrorTest, EachThreadHasItsOwnLastError)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at a value that is neither expected code, so a thread that stored nothing would be
    // noticed.
    DWORD seenByOther = 1234;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_DISK_FULL);
    });
    // After the join seenByOther can be read without a race, and the other thread's
    // ERROR_DISK_FULL has already been set.
    other.join();
    EXPECT_EQ(seenByOther, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(LastErrorTest, ErrnoValuesMapToTheCodesCallersTest)
{
    const struct
    {
        int errnoValue;
        DWORD code;
    } cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EROFS, ERROR_WRITE_PROTECT},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EXDEV, ERROR_NOT_SAME_DEVICE},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ETXTBSY, ERROR_SHARING_VIOLATION},
        {ERANGE, ERROR_INSUFFICIENT_BUFFER},
        {EPROTO, ERROR_GEN_FAILURE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(ErrnoToWin32Error(c.errnoValue), c.code);
        // Each row overwrites the code left by the one before, including the zero row, which must
        // store success.
        SetLastErrorFromErrno(c.errnoValue);
        EXPECT_EQ(GetLastError(), c.code);
    }
}
