// Error texts, version texts and registry trees. There is no system message file here: the
// codes the platform returns get the C library's text where an errno value means the same,
// and a text of our own where none does.
#include "korvo/util/SystemServices.h"

#include "korvo/util/ProgramLog.h"

#include "platform/ui/res/VersionInfo.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace
{
// String of the language library for a code without any text.
constexpr UINT kNoErrorTextId = 30517;

struct ErrorText
{
    DWORD code;
    int errnoValue;   // the C library's text, when not 0
    const char* text; // else this text
};

// Platform error codes (WinError.h).
constexpr ErrorText kSystemTexts[] = {
    {0, 0, "The operation completed successfully."},
    {1, 0, "The function is not valid for this object."},
    {2, ENOENT, nullptr},
    {3, 0, "The path cannot be found."},
    {4, EMFILE, nullptr},
    {5, EACCES, nullptr},
    {6, 0, "The handle is not valid."},
    {8, ENOMEM, nullptr},
    {13, 0, "The data are not valid."},
    {14, ENOMEM, nullptr},
    {15, 0, "Paths with a drive letter or a network root cannot be used here."},
    {17, EXDEV, nullptr},
    {18, 0, "There are no more files."},
    {19, EROFS, nullptr},
    {29, EIO, nullptr},
    {30, EIO, nullptr},
    {31, 0, "The operation failed."},
    {32, 0, "The file is in use by another program."},
    {33, 0, "A part of the file is locked by another program."},
    {50, EOPNOTSUPP, nullptr},
    {53, 0, "The network path cannot be found."},
    {80, EEXIST, nullptr},
    {87, EINVAL, nullptr},
    {111, 0, "The file name is too long."},
    {112, ENOSPC, nullptr},
    {122, 0, "The data area passed is too small."},
    {123, 0, "The file name, folder name or volume label is not valid."},
    {126, 0, "The module cannot be found."},
    {127, 0, "The entry point cannot be found in the module."},
    {145, ENOTEMPTY, nullptr},
    {161, 0, "The path is not valid."},
    {170, EBUSY, nullptr},
    {183, EEXIST, nullptr},
    {193, ENOEXEC, nullptr},
    {206, ENAMETOOLONG, nullptr},
    {223, EFBIG, nullptr},
    {234, 0, "More data is available."},
    {259, 0, "There are no more items."},
    {267, 0, "The folder name is not valid."},
    {288, 0, "The caller does not own the mutex."},
    {298, 0, "Too many releases of the semaphore."},
    {998, EFAULT, nullptr},
    {1009, 0, "The registry file is damaged."},
    {1010, 0, "The registry key is not valid."},
    {1011, 0, "The registry key cannot be opened."},
    {1012, 0, "The registry key cannot be read."},
    {1013, 0, "The registry key cannot be written."},
    {1014, 0, "The registry was recovered."},
    {1015, 0, "The registry is damaged."},
    {1016, 0, "A registry input or output operation failed."},
    {1018, 0, "The registry key has been deleted."},
    {1332, 0, "No mapping between account names and security IDs was done."},
    {1444, 0, "The thread identifier is not valid."},
    {1816, EDQUOT, nullptr},
    {1921, ELOOP, nullptr},
};

// Network error codes that the communication code meets.
constexpr ErrorText kNetworkTexts[] = {
    {2102, 0, "The network workstation service is not available."},
    {2106, 0, "This operation can only be performed on a server."},
    {2114, 0, "The server service is not started."},
    {2138, 0, "The network is not started."},
    {2221, 0, "The user name cannot be found."},
    {2250, 0, "This network connection does not exist."},
    {2310, 0, "The shared resource does not exist."},
};

// HRESULTs of the component layer.
constexpr ErrorText kResultTexts[] = {
    {0x80004001u, 0, "Not implemented."},
    {0x80004002u, 0, "The interface is not supported."},
    {0x80004003u, 0, "The pointer is not valid."},
    {0x80004004u, 0, "The operation was aborted."},
    {0x80004005u, 0, "Unspecified error."},
    {0x8000FFFFu, 0, "Unexpected failure."},
    {0x80040154u, 0, "The class is not registered."},
    {0x800401F0u, 0, "The component library has not been initialised."},
    {0x80070005u, EACCES, nullptr},
    {0x8007000Eu, ENOMEM, nullptr},
    {0x80070057u, EINVAL, nullptr},
};

// The version resources of module files as the platform reads them.
class PlatformVersionReader : public VersionResourceReader
{
public:
    bool GetTranslations(const char* file, std::vector<DWORD>& translations) override
    {
        std::vector<BYTE> block;
        void* value = nullptr;
        UINT length = 0;
        if (!Read(file, block) || !VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length))
            return false;
        translations.clear();
        const auto* bytes = static_cast<const BYTE*>(value);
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

std::mutex g_servicesMutex;
MessageTableLookup g_messageTable;
std::shared_ptr<VersionResourceReader> g_versionReader = std::make_shared<PlatformVersionReader>();

bool Lookup(const ErrorText* begin, const ErrorText* end, DWORD code, CString& out)
{
    for (const ErrorText* e = begin; e != end; ++e)
    {
        if (e->code != code)
            continue;
        if (e->errnoValue == 0)
        {
            out = e->text;
            return true;
        }
        char buffer[256];
        out = ::strerror_r(e->errnoValue, buffer, sizeof buffer);
        out += ".";
        return true;
    }
    return false;
}

template <std::size_t N> bool Lookup(const ErrorText (&table)[N], DWORD code, CString& out)
{
    return Lookup(table, table + N, code, out);
}

bool SystemText(DWORD code, CString& out)
{
    if (Lookup(kSystemTexts, code, out) || Lookup(kResultTexts, code, out))
        return true;
    // A platform error code wrapped as an HRESULT.
    if ((code & 0xFFFF0000u) == 0x80070000u)
        return Lookup(kSystemTexts, code & 0xFFFFu, out);
    return false;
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
        have = Lookup(kNetworkTexts, code, found);
    }
    if (!have)
        have = SystemText(code, found);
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
    std::shared_ptr<VersionResourceReader> reader;
    {
        std::lock_guard<std::mutex> lock(g_servicesMutex);
        reader = g_versionReader;
    }
    std::vector<DWORD> translations;
    if (!reader || !file || !reader->GetTranslations(file, translations) || translations.empty())
        return CString();
    const DWORD first = translations.front();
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
    result = RegDeleteTree(key, nullptr);
    RegCloseKey(key);
    return result;
}
