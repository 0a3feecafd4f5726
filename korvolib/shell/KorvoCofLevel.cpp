// Reading the access level of "korvo.cof".
#include "korvolib/shell/KorvoCofLevel.h"

#include "platform/base/File.h"

#include <cstring>
#include <vector>

namespace
{
// Files up to this version hold 128 bytes before the level, later ones the 256-byte name block
// and the 608 bytes of password slots.
constexpr int kShortHeadVersion = 232;
constexpr UINT kShortHead = 128;
constexpr UINT kLongHead = 256 + 608;

// "%d" from the fourth byte of the seven-byte header.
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

bool ReadExactly(CFile& file, void* buffer, UINT count)
{
    return file.Read(buffer, count) == count;
}
} // namespace

KorvoCofLevel ReadKorvoCofLevel(const CString& path)
{
    KorvoCofLevel result;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareExclusive))
        return result;
    try
    {
        BYTE header[7] = {};
        if (!ReadExactly(file, header, sizeof header) || std::memcmp(header, "COF", 3) != 0)
        {
            file.Close();
            return result;
        }
        int version = ParseVersion(header);
        if (version < 100)
            version = 100;
        if (version > 999)
            version = 999;
        std::vector<BYTE> skipped(version <= kShortHeadVersion ? kShortHead : kLongHead);
        BYTE level[2] = {};
        if (ReadExactly(file, skipped.data(), static_cast<UINT>(skipped.size())) &&
            ReadExactly(file, level, sizeof level))
        {
            result.level = static_cast<WORD>(level[0] | level[1] << 8);
            result.read = true;
        }
        file.Close();
    }
    catch (const CException&)
    {
        file.Abort();
        result = KorvoCofLevel{};
    }
    return result;
}
