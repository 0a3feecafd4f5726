// Reading and writing "korvolib.cof".
#include "korvolib/shell/LibCofFile.h"

#include "korvo/util/ProgramLog.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// The settings file is handled as one fixed block of bytes: an optional seven-byte header, a
// 256-byte path field and five 16-bit words. Reading takes the whole block into memory first and
// checks its length before any field is used; writing builds the whole block before the file is
// opened. Both sides must keep the same offsets.
CString FilePath(const CString& folder)
{
    return JoinPath(folder, kLibCofFileName);
}

int ParseVersion(const BYTE* bytes)
{
    // Parsing starts behind the three letters and stays within the seven header bytes: "COF310"
    // with its NUL gives 310, as the NUL ends the digits. Without digits the result is 0.
    int i = 3;
    while (i < 7 && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < 7 && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    int value = 0;
    for (; i < 7 && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        value = value * 10 + (bytes[i] - '0');
    return negative ? -value : value;
}

WORD Word(const BYTE* at)
{
    // The low byte comes first, and the result is unsigned: bytes 01 00 give 1, while a stored -1
    // comes back as 65535.
    return static_cast<WORD>(at[0] | at[1] << 8);
}

void Log(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}
} // namespace

LibCofResult ReadLibCof(const CString& programFolder, LibCofSettings& settings)
{
    settings.lastLibrary.Empty();
    CFile file;
    CFileException error;
    // Only a file that does not exist counts as absent; any other cause, such as a sharing
    // conflict, is reported as missing.
    if (!file.Open(FilePath(programFolder), CFile::modeRead | CFile::shareExclusive, &error))
        return error.m_cause == CFileException::fileNotFound ? LibCofResult::absent : LibCofResult::missing;
    std::vector<BYTE> bytes(kLibCofSize);
    UINT got = 0;
    try
    {
        got = file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    }
    catch (const CException&)
    {
        file.Abort();
        return LibCofResult::refused;
    }
    // Shrinking to the bytes really read makes the length checks below see a short file.
    bytes.resize(got);

    std::size_t at = 0;
    if (bytes.size() >= 7 && std::memcmp(bytes.data(), "COF", 3) == 0)
    {
        int version = ParseVersion(bytes.data());
        if (version < 100)
            version = 100;
        if (version > 999)
            version = 999;
        if (version > kLibCofNewestRead)
            return LibCofResult::refused;
        at = 7;
    }
    // With a header 7 + 256 + 10 = 273 bytes are needed, without one 266. This check comes before
    // any field is stored, so a refused file leaves the options as they were.
    if (bytes.size() < at + kLibCofPathField + 10)
        return LibCofResult::refused;
    const auto* path = reinterpret_cast<const char*>(bytes.data() + at);
    // The search stops at the field's end, so a result of 256 means that no NUL was found.
    const std::size_t length = strnlen(path, kLibCofPathField);
    at += kLibCofPathField;
    settings.storeLayout = Word(bytes.data() + at);
    for (int i = 0; i < 4; ++i)
        settings.editorOptions[i] = Word(bytes.data() + at + 2 + 2 * i);
    // A field without its NUL holds no whole path.
    if (length < static_cast<std::size_t>(kLibCofPathField))
        settings.lastLibrary = CString(std::string(path, length));
    else
        Log("The library path in korvolib.cof has no end; it is not used.");
    return LibCofResult::read;
}

BOOL WriteLibCof(const CString& programFolder, const LibCofSettings& settings)
{
    std::vector<BYTE> bytes(kLibCofSize, 0);
    char header[8] = {};
    std::snprintf(header, sizeof header, "COF%03d", kLibCofVersion);
    // Six characters and the terminating NUL fill the seven header bytes exactly.
    std::memcpy(bytes.data(), header, 7);
    const std::string& path = settings.lastLibrary.Str();
    // At most 255 bytes are copied; the zero-filled block then supplies the NUL.
    if (path.size() < static_cast<std::size_t>(kLibCofPathField))
        std::memcpy(bytes.data() + 7, path.data(), path.size());
    else
        Log("The library path is too long for korvolib.cof; it is written empty: " +
            DisplayPath(settings.lastLibrary.View()));
    std::size_t at = 7 + kLibCofPathField;
    const LONG values[5] = {settings.storeLayout, settings.editorOptions[0], settings.editorOptions[1],
                            settings.editorOptions[2], settings.editorOptions[3]};
    for (const LONG value : values)
    {
        // Only the low 16 bits of each value are kept, low byte first, as Word reads them.
        bytes[at++] = static_cast<BYTE>(value & 0xFF);
        bytes[at++] = static_cast<BYTE>((value >> 8) & 0xFF);
    }
    CFile file;
    // Opening with modeCreate empties an existing file.
    if (!file.Open(FilePath(programFolder), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return FALSE;
    try
    {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    }
    catch (const CException& exception)
    {
        file.Abort();
        Log("korvolib.cof could not be written: " + exception.GetErrorText());
        return FALSE;
    }
    return TRUE;
}
