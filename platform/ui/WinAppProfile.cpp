// The application's profile: values by section and entry, in the per-user registry under the
// application's registry key, or in its INI file.
#include "platform/ui/WinApp.h"

#include "platform/base/Profile.h"
#include "platform/base/Registry.h"

#include <cstdio>
#include <vector>

namespace
{
// The INI file of an application without a registry key.
CString IniName(const CWinApp& app, const CString& fallback)
{
    // An empty name counts as none.
    return app.m_pszProfileName && *app.m_pszProfileName ? CString(app.m_pszProfileName) : fallback;
}
} // namespace

CString CWinApp::DefaultProfileName() const
{
    // The application's name is the program's (given by the program or its file's name).
    return CString(m_pszAppName && *m_pszAppName ? m_pszAppName : m_appName.GetString()) + ".ini";
}

// A null key is stored as an empty one, which the methods below treat as having no registry key.
void CWinApp::SetRegistryKey(LPCSTR registryKey)
{
    m_registryKey = registryKey ? registryKey : "";
    // This points into m_registryKey, so it holds only as long as that string is not changed.
    m_pszRegistryKey = m_registryKey.GetString();
    // The profile name becomes the application's name, as the registry form has no file.
    m_pszProfileName = m_pszAppName;
}

// Opens the application's key and creates it when it is not there. The caller closes the handle. A
// key K and a profile name P give Software\K\P.
HKEY CWinApp::GetAppRegistryKey()
{
    // Both parts must be filled: with an empty profile name the path would end at the registry key
    // itself, above the profile.
    if (!m_pszRegistryKey || !*m_pszRegistryKey || !m_pszProfileName || !*m_pszProfileName)
        return nullptr;
    const CString path = CString("Software\\") + m_pszRegistryKey + "\\" + m_pszProfileName;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Reads come through here as well, so asking for a value in a section that does not exist creates
// that section. The caller closes the returned key; the application's key is closed here on
// success and on failure.
HKEY CWinApp::GetSectionKey(LPCSTR section)
{
    if (!section)
        return nullptr;
    HKEY app = GetAppRegistryKey();
    if (!app)
        return nullptr;
    HKEY key = nullptr;
    DWORD disposition = 0;
    const LONG result = ::RegCreateKeyEx(app, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                         nullptr, &key, &disposition);
    ::RegCloseKey(app);
    return result == ERROR_SUCCESS ? key : nullptr;
}

// The result is unsigned, so a negative value or default has to be cast back: -1 comes out as
// 4294967295.
UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    if (!section || !entry)
        return static_cast<UINT>(defaultValue);
    if (m_pszRegistryKey && *m_pszRegistryKey)
    {
        HKEY key = GetSectionKey(section);
        if (!key)
            return static_cast<UINT>(defaultValue);
        DWORD value = 0;
        const LONG result = ::RegQueryDword(key, entry, value);
        ::RegCloseKey(key);
        return result == ERROR_SUCCESS ? value : static_cast<UINT>(defaultValue);
    }
    return ::GetPrivateProfileInt(section, entry, defaultValue, IniName(*this, DefaultProfileName()));
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    if (!section || !entry)
        return FALSE;
    if (m_pszRegistryKey && *m_pszRegistryKey)
    {
        HKEY key = GetSectionKey(section);
        if (!key)
            return FALSE;
        const DWORD data = static_cast<DWORD>(value);
        // A REG_DWORD is stored lowest byte first, and the shifts give that order on every
        // machine: 258 becomes 2, 1, 0, 0.
        BYTE bytes[4] = {static_cast<BYTE>(data), static_cast<BYTE>(data >> 8), static_cast<BYTE>(data >> 16),
                         static_cast<BYTE>(data >> 24)};
        const LONG result = ::RegSetValueEx(key, entry, 0, REG_DWORD, bytes, sizeof bytes);
        ::RegCloseKey(key);
        return result == ERROR_SUCCESS ? TRUE : FALSE;
    }
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteProfileString(section, entry, text);
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    const CString fallback = defaultValue ? defaultValue : "";
    if (!section || !entry)
        return fallback;
    if (m_pszRegistryKey && *m_pszRegistryKey)
    {
        HKEY key = GetSectionKey(section);
        if (!key)
            return fallback;
        CString value;
        const LONG result = ::RegQueryString(key, entry, value);
        ::RegCloseKey(key);
        return result == ERROR_SUCCESS ? value : fallback;
    }
    // The length of an INI value is not known beforehand, so the read is repeated with a larger
    // buffer until the value fits.
    std::vector<char> buffer(4096);
    for (;;)
    {
        const DWORD length = ::GetPrivateProfileString(section, entry, fallback, buffer.data(),
                                                       static_cast<DWORD>(buffer.size()),
                                                       IniName(*this, DefaultProfileName()));
        // A cut value fills the buffer up to its terminator, giving a length of size - 1. With
        // 4096 bytes a length of 4094 is accepted, while 4095 may be cut and is read again with
        // 16384. Growth stops at 1 MB, and a longer value is returned cut.
        if (length + 1 < buffer.size() || buffer.size() >= (1u << 20))
            return CString(buffer.data());
        buffer.resize(buffer.size() * 4);
    }
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    if (!section)
        return FALSE;
    if (m_pszRegistryKey && *m_pszRegistryKey)
    {
        if (!entry)
        {
            // The section is deleted from its parent key. GetSectionKey would first create a
            // section that is missing.
            HKEY app = GetAppRegistryKey();
            if (!app)
                return FALSE;
            const LONG result = ::RegDeleteTree(app, section);
            ::RegCloseKey(app);
            // A section that was not there counts as deleted.
            return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? TRUE : FALSE;
        }
        HKEY key = GetSectionKey(section);
        if (!key)
            return FALSE;
        LONG result = ERROR_SUCCESS;
        if (!value)
        {
            result = ::RegDeleteValue(key, entry);
            // Deleting an entry that does not exist succeeds, as the result asked for is already
            // reached.
            if (result == ERROR_FILE_NOT_FOUND)
                result = ERROR_SUCCESS;
        }
        else
        {
            // The size of a REG_SZ value includes its terminator, so "abc" is written as 4 bytes.
            result = ::RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                     static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
        }
        ::RegCloseKey(key);
        return result == ERROR_SUCCESS ? TRUE : FALSE;
    }
    // A null entry or value goes straight on, since the INI function gives both the same deleting
    // meaning.
    return ::WritePrivateProfileString(section, entry, value, IniName(*this, DefaultProfileName()));
}
