// The seven-byte header of the companion files: its written form and how versions are read.
#include "korvo/util/StoredFileHeader.h"

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Written(const char* magic, int version)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    WriteFileHeader(ar, magic, version);
    // Closing flushes the archive's buffer into the file; before that, the file's data and length
    // may lack what was written.
    ar.Close();
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

StoredFileHeader Read(const std::string& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end, where the archive would find nothing to read.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    return ReadFileHeader(ar);
}
} // namespace

TEST(StoredFileHeaderTest, HeaderIsMagicDigitsAndZero)
{
    // The explicit length 7 keeps the final zero, which a string built from the bare literal would
    // lose. Versions are padded to three digits, so 5 is written as 005.
    EXPECT_EQ(Written("KWL", 317), std::string("KWL317\0", 7));
    EXPECT_EQ(Written("KTD", 100), std::string("KTD100\0", 7));
    EXPECT_EQ(Written("KDF", 5), std::string("KDF005\0", 7));
}

TEST(StoredFileHeaderTest, VersionsBelow100CountAs100)
{
    struct Case
    {
        std::string bytes;
        const char* magic;
        int version;
    };
    // "099" is raised to 100, and "abc", which is no number, also gives 100 instead of an error.
    // The magic comes back unchecked and in its own case, as "kcf" shows.
    const Case cases[] = {
        {std::string("KSF337\0", 7), "KSF", 337},
        {std::string("kcf099\0", 7), "kcf", 100},
        {std::string("KDFabc\0", 7), "KDF", 100},
        {std::string("KWL318\x01", 7), "KWL", 318}, // the last byte is not examined
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        const StoredFileHeader header = Read(c.bytes);
        EXPECT_EQ(header.magic, c.magic);
        EXPECT_EQ(header.version, c.version);
    }
}

TEST(StoredFileHeaderTest, ShortHeaderIsEndOfFile)
{
    try
    {
        // Five of the seven bytes are there. The exception is caught by hand because its cause
        // matters as well as its type; FAIL is reached only if nothing was thrown.
        Read("KSF33");
        FAIL() << "read";
    }
    catch (const CArchiveException& error)
    {
        EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
    }
}
