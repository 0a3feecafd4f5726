// Reading and writing "korvorep.cof".
#include "korvorep/shell/RepCofFile.h"

#include "korvo/util/MirrorFile.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Converts between RepCofSettings and a fixed byte layout: a seven-byte header, a path field of
// 256 bytes and five 16-bit words, 273 bytes in all. Reading checks version, length and path text
// before it changes the options, and also accepts data that starts directly with the path. Writing
// builds the whole image in memory before the file is opened. Both directions use the same
// offsets, so a change of the layout must be made in both.
constexpr std::size_t kPathField = 256;

CString FilePath(const CString& folder)
{
    return JoinPath(folder, kRepCofFileName);
}

// Starts behind the three letters and skips white space, then takes a sign and digits: "COF315"
// gives 315. Without digits the result is 0. The limit on value stops the loop long before a long
// could overflow.
int ParseVersion(const BYTE* bytes, std::size_t size)
{
    std::size_t i = 3;
    while (i < size && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < size && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    long value = 0;
    for (; i < size && bytes[i] >= '0' && bytes[i] <= '9' && value < 100000; ++i)
        value = value * 10 + (bytes[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

// Low byte first: 0x3B, 0x01 gives 315. The caller must have checked that two bytes are there.
WORD Word(const BYTE* at)
{
    return static_cast<WORD>(at[0] | at[1] << 8);
}

bool IsText(const std::string& text)
{
    return IsValidUtf8(text);
}
} // namespace

RepCofResult ReadRepCof(const CString& programFolder, RepCofSettings& settings)
{
    // Emptied first, so that each early return leaves no report named.
    settings.lastReport.Empty();
    CFile file;
    CFileException error;
    if (!file.Open(FilePath(programFolder), CFile::modeRead | CFile::shareExclusive, &error))
        return error.m_cause == CFileException::fileNotFound ? RepCofResult::absent : RepCofResult::missing;
    // The 16 spare bytes let a somewhat longer file be read; what follows the known fields is
    // ignored.
    std::vector<BYTE> bytes(kRepCofSize + 16);
    const UINT got = file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
    bytes.resize(got);

    std::size_t at = 0;
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "COF", 3) == 0)
    {
        // The digits run up to the zero byte of the seven-byte header.
        int version = ParseVersion(bytes.data(), std::min<std::size_t>(bytes.size(), 7));
        // Unreadable, negative and small numbers all count as version 100.
        if (version < 100)
            version = 100;
        if (version > 999 || version > kRepCofNewestRead)
            return RepCofResult::refused;
        at = 7;
    }
    // Covers all fixed offsets used below: 273 bytes are needed with a header, 266 without.
    if (bytes.size() < at + kPathField + 10)
        return RepCofResult::refused;
    const auto* path = reinterpret_cast<const char*>(bytes.data() + at);
    // The program writes at most 255 bytes and their terminating zero: a field without the zero
    // is no path it wrote, and names no report (a path read whole could never be written back).
    const std::size_t length = strnlen(path, kPathField);
    const std::string text = length < kPathField ? std::string(path, length) : std::string();
    if (!IsText(text))
    {
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError("The report path in korvorep.cof is not text; it is not used.");
        return RepCofResult::refused;
    }
    at += kPathField;
    // The words come back unsigned: a stored -1 is read as 65535.
    settings.keepLayout = Word(bytes.data() + at);
    for (int i = 0; i < 4; ++i)
        settings.editorOptions[i] = Word(bytes.data() + at + 2 + 2 * i);
    settings.lastReport = CString(text);
    return settings.lastReport.IsEmpty() ? RepCofResult::noReport : RepCofResult::read;
}

BOOL WriteRepCof(const CString& programFolder, const RepCofSettings& settings)
{
    // The zero fill supplies the path's terminating zero and leaves the field empty when the path
    // does not fit.
    std::vector<BYTE> bytes(kRepCofSize, 0);
    char header[8] = {};
    std::snprintf(header, sizeof header, "COF%03d", kRepCofVersion);
    // Seven bytes: six characters and the terminating zero that ends the digits for the reader.
    std::memcpy(bytes.data(), header, 7);
    const std::string& path = settings.lastReport.Str();
    if (path.size() < kPathField)
        std::memcpy(bytes.data() + 7, path.data(), path.size());
    else if (CLogErrorArray* log = GetProgramLog())
        log->AddError("The report path is too long for korvorep.cof; it is written empty: " +
                      DisplayPath(settings.lastReport.View()));
    std::size_t at = 7 + kPathField;
    const LONG values[5] = {settings.keepLayout, settings.editorOptions[0], settings.editorOptions[1],
                            settings.editorOptions[2], settings.editorOptions[3]};
    // Only the low 16 bits are kept, so 65537 is stored as 1.
    for (LONG value : values)
    {
        bytes[at++] = static_cast<BYTE>(value & 0xFF);
        bytes[at++] = static_cast<BYTE>((value >> 8) & 0xFF);
    }
    CMyMirrorFile file;
    if (!file.Open(FilePath(programFolder), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return FALSE;
    try
    {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        // Closed inside the try, so that a failure while finishing the file is also logged and
        // returned as FALSE.
        file.Close();
    }
    catch (const CException& exception)
    {
        file.Abort();
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError("korvorep.cof could not be written: " + exception.GetErrorText());
        return FALSE;
    }
    return TRUE;
}
