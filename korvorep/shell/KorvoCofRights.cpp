// Reading the user level and the access level records of "korvo.cof".
#include "korvorep/shell/KorvoCofRights.h"

#include "platform/base/File.h"

#include <cstring>
#include <vector>

namespace
{
// Reads the user level and the table of rights from a settings file and answers whether the user
// has a right. ReadKorvoCofRights takes the version from the header, or 0 without one, and walks
// the file front to back by the layout that belongs to it. ReadExactly throws on a short read, so
// a truncated file ends in the one catch block and yields an empty result. HasRight refuses
// everything while the read flag is false.
constexpr int kHeaderLevelVersion = 232;
constexpr int kWideRecordsVersion = 250;
constexpr int kOldRecordSize = 112;
constexpr int kRecordSize = 192;
// The names and password slots before the level in files with a header.
constexpr UINT kBeforeLevel = 256 + 608;
constexpr UINT kOldBeforeLevel = 128;
constexpr WORD kOldTopLevel = 6;
// Levels 2, 3, 4, 5 and 18 could handle the window in files of the old layout.
constexpr int kOldWindowLevels[] = {2, 3, 4, 5, 18};

// Reads the four characters after the three-letter mark the way atoi does: white space, a sign,
// then digits up to the first other character. "COF 250" gives 250; no digits give 0.
int ParseVersion(const BYTE header[7])
{
    int i = 3;
    while (i < 7 && (header[i] == ' ' || (header[i] >= '\t' && header[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < 7 && (header[i] == '+' || header[i] == '-'))
        negative = header[i++] == '-';
    int value = 0;
    for (; i < 7 && header[i] >= '0' && header[i] <= '9'; ++i)
        value = value * 10 + (header[i] - '0');
    return negative ? -value : value;
}

void ReadExactly(CFile& file, void* buffer, UINT count)
{
    // CFile::Read reports the end of the file just by a smaller count, so the count is turned into
    // an exception here.
    if (file.Read(buffer, count) != count)
        throw CFileException(CFileException::endOfFile, -1, file.GetFilePath());
}

WORD ReadWord(CFile& file)
{
    BYTE bytes[2] = {};
    ReadExactly(file, bytes, sizeof bytes);
    // The low byte comes first in the file, whatever the machine's own order.
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

void Skip(CFile& file, UINT count)
{
    // The bytes are read, not sought over, because a seek past the end succeeds and would hide a
    // truncated file.
    std::vector<BYTE> skipped(count);
    ReadExactly(file, skipped.data(), count);
}
} // namespace

bool KorvoCofRights::HasRight(int right) const
{
    if (!read || right < 0 || right >= kRights)
        return false;
    if (level <= 1)
        return true;
    if (level > 19)
        return false;
    // Row 0 belongs to level 2 and row 17 to level 19; the two tests above keep the index in that
    // range.
    return rights[level - 2][right] != 0;
}

KorvoCofRights ReadKorvoCofRights(const CString& path)
{
    KorvoCofRights result;
    CFile file;
    // Exclusive sharing makes the open fail while another program holds the file; the result then
    // says it was not read.
    if (!file.Open(path, CFile::modeRead | CFile::shareExclusive))
        return result;
    try
    {
        BYTE header[7] = {};
        int version = 0;
        if (file.Read(header, sizeof header) == sizeof header && std::memcmp(header, "COF", 3) == 0)
        {
            version = ParseVersion(header);
            // A header with an unusable number counts as 100 and so takes the old layout below,
            // read from behind the seven header bytes.
            if (version < 100)
                version = 100;
            if (version > 999)
                version = 999;
        }
        else
        {
            file.SeekToBegin();
        }

        if (version > kHeaderLevelVersion)
        {
            Skip(file, kBeforeLevel);
            result.level = ReadWord(file);
            ReadWord(file);
            // Version 249 reads 18 records of 112 bytes, 2016 in all; version 250 reads 18 of 192,
            // 3456 in all.
            const int recordSize = version < kWideRecordsVersion ? kOldRecordSize : kRecordSize;
            std::vector<BYTE> block(static_cast<std::size_t>(recordSize) * KorvoCofRights::kRecords);
            // The sums are undone from the end so that each step still finds the stored byte
            // before it: 5, 8, 10 becomes 5, 3, 2.
            ReadExactly(file, block.data(), static_cast<UINT>(block.size()));
            // Each byte after the first was stored as the sum of itself and the stored byte
            // before it.
            for (std::size_t i = block.size() - 1; i >= 1; --i)
                block[i] = static_cast<BYTE>(block[i] - block[i - 1]);
            for (int r = 0; r < KorvoCofRights::kRecords; ++r)
            {
                BYTE* record = block.data() + static_cast<std::size_t>(r) * recordSize;
                // Of the first 80 bytes only the lowest bit carries a right.
                for (int b = 0; b < 80; ++b)
                    record[b] &= 1;
                for (int k = 0; k < KorvoCofRights::kRights; ++k)
                {
                    // Old records hold 40 rights of two bytes, wide ones 40 of four, low byte
                    // first; the rest of a record is not used.
                    if (recordSize == kOldRecordSize)
                        result.rights[r][k] =
                            k < 40 ? static_cast<DWORD>(record[2 * k] | record[2 * k + 1] << 8) : 0;
                    else
                        result.rights[r][k] = static_cast<DWORD>(record[4 * k]) |
                                              static_cast<DWORD>(record[4 * k + 1]) << 8 |
                                              static_cast<DWORD>(record[4 * k + 2]) << 16 |
                                              static_cast<DWORD>(record[4 * k + 3]) << 24;
                }
            }
        }
        else
        {
            Skip(file, kOldBeforeLevel);
            result.level = ReadWord(file);
            // The old layout has no records, so this one right is filled in for rows 0, 1, 2, 3
            // and 16 and the others stay zero.
            for (int level : kOldWindowLevels)
                result.rights[level - 2][KorvoCofRights::kWindowRight] = 1;
            if (result.level == kOldTopLevel)
                result.level = 19;
        }
        file.Close();
        result.read = true;
    }
    catch (const CException&)
    {
        // Abort closes the file without throwing, so the handler itself cannot fail on it.
        file.Abort();
        // Drops a level or rights already read, so that a caller cannot meet half a result.
        result = KorvoCofRights{};
    }
    return result;
}
