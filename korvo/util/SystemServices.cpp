// Error texts, version texts and registry trees. The texts of codes come from the platform's
// message tables (platform/com/MessageText.h).
#include "korvo/util/SystemServices.h"

#include "korvo/util/ProgramLog.h"

#include "platform/com/MessageText.h"
#include "platform/ui/res/VersionInfo.h"

#include <cstring>
#include <mutex>

namespace
{
// String of the language library for a code without any text.
constexpr UINT kNoErrorTextId = 30517;

// The version resources of module files as the platform reads them.
class PlatformVersionReader : public VersionResourceReader
{
public:
    bool GetTranslations(const char* file, std::vector<DWORD>& translations) override
    {
        // VerQueryValue hands back a pointer into this buffer, so the block has to live until the
        // values are copied out.
        std::vector<BYTE> block;
        void* value = nullptr;
        UINT length = 0;
        if (!Read(file, block) || !VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length))
            return false;
        translations.clear();
        const auto* bytes = static_cast<const BYTE*>(value);
        // Each entry is four bytes, put together low byte first: 09 04 B0 04 becomes 0x04B00409,
        // with language 0x0409 in the low word and code page 0x04B0 in the high one. A trailing
        // piece shorter than four bytes is ignored.
        for (UINT i = 0; i + 4 <= length; i += 4)
        {
            translations.push_back(static_cast<DWORD>(bytes[i]) | static_cast<DWORD>(bytes[i + 1]) << 8 |
                                   static_cast<DWORD>(bytes[i + 2]) << 16 |
                                   static_cast<DWORD>(bytes[i + 3]) << 24);
        }
        return true;
    }
    bool QueryString(const char* file, const char* queryPath, CString& value) override
    {
        std::vector<BYTE> block;
        void* text = nullptr;
        UINT length = 0;
        if (!Read(file, block) || !VerQueryValue(block.data(), queryPath, &text, &length))
            return false;
        // The length counts the terminating zero.
        value = CString(static_cast<const char*>(text), length > 0 ? static_cast<int>(length) - 1 : 0);
        return true;
    }

private:
    // Loads the whole version resource into the block. A size of 0 means that no version
    // information can be had from the file, and both queries then return false.
    static bool Read(const char* file, std::vector<BYTE>& block)
    {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSize(file, &handle);
        if (size == 0)
            return false;
        block.assign(size, 0);
        return GetFileVersionInfo(file, handle, size, block.data()) != FALSE;
    }
};

// Guards the two hooks below. Their users copy a hook under the lock and call the copy after
// releasing it, so a hook may itself reach code that takes this mutex without a deadlock.
std::mutex g_servicesMutex;
MessageTableLookup g_messageTable;
std::shared_ptr<VersionResourceReader> g_versionReader = std::make_shared<PlatformVersionReader>();

// The platform's message tables (the system's, and the network module's for network codes).
bool TableText(DWORD code, bool network, CString& out)
{
    std::string text;
    if (!LookUpMessageText(code, network, text))
        return false;
    out = text.c_str();
    return true;
}
} // namespace

void SetProgramMessageTable(MessageTableLookup lookup)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    g_messageTable = std::move(lookup);
}

void AppendSystemErrorText(DWORD code, CString& text)
{
    CString found;
    bool have = false;
    // The mask keeps the facility and drops the severity bits: 0x80040201 shifted right by 16 is
    // 0x8004, and masked it is 4.
    if (((code >> 16) & 0x1FFF) == 4)
    {
        MessageTableLookup table;
        {
            std::lock_guard<std::mutex> lock(g_servicesMutex);
            table = g_messageTable;
        }
        have = table && table(code, found);
    }
    else if (code >= 2100 && code < 3000)
    {
        have = TableText(code, true, found);
    }
    // Also the second chance for a code its own table does not know: 2100 is asked as a network
    // code first and then as a system code.
    if (!have)
        have = TableText(code, false, found);
    // LoadString runs only when the lookups above found nothing; the fixed text serves when the
    // string resource cannot be loaded either.
    if (!have && !found.LoadString(kNoErrorTextId))
        found = "No text is known for this error.";
    text += found;
}

void LogSystemError(const char* context, DWORD code, BOOL log)
{
    CString message;
    AppendSystemErrorText(code, message);
    const CString line = FormatString("%s: 0x%08X: %s", context ? context : "", code, message.GetString());
    if (!log)
        return;
    if (CLogErrorArray* programLog = GetProgramLog())
        programLog->AddError(line);
}

void SetVersionResourceReader(std::shared_ptr<VersionResourceReader> reader)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    g_versionReader = reader ? std::move(reader) : std::make_shared<PlatformVersionReader>();
}

CString GetFileVersionText(const char* file)
{
    // The copied pointer keeps the reader alive through both calls even if another thread installs
    // a different one meanwhile.
    std::shared_ptr<VersionResourceReader> reader;
    {
        std::lock_guard<std::mutex> lock(g_servicesMutex);
        reader = g_versionReader;
    }
    std::vector<DWORD> translations;
    if (!reader || !file || !reader->GetTranslations(file, translations) || translations.empty())
        return CString();
    const DWORD first = translations.front();
    // The language comes first in the path although it sits in the low word: 0x04B00409 gives
    // 040904B0.
    const CString query =
        FormatString("\\StringFileInfo\\%04X%04X\\FileVersion", LOWORD(first), HIWORD(first));
    CString value;
    if (!reader->QueryString(file, query, value))
        return CString();
    return value;
}

LONG DeleteRegKeyTree(HKEY parent, const char* name)
{
    // An empty name would name the parent itself.
    if (!name || !*name)
        return ERROR_INVALID_PARAMETER;
    return RegDeleteTree(parent, name);
}

LONG DeleteRegKeyContents(HKEY parent, const char* name)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyEx(parent, name, 0, KEY_ALL_ACCESS, &key);
    if (result != ERROR_SUCCESS)
        return result;
    // A null subkey makes RegDeleteTree empty the opened key and keep the key itself. The result
    // is held back because the handle must be closed on failure too.
    result = RegDeleteTree(key, nullptr);
    RegCloseKey(key);
    return result;
}
