// The choices of up to five report documents in the registry: a slot subkey per document, the
// slots in order of last use in "Used", and a value named by each remembered document's path
// that names its slot. Paths are stored in the host's form, as the installation's folders are.
// Every failure is silent: what cannot be read keeps its default, a failed write ends the save.
#include "krepRun/sheet/LaunchSheet.h"

#include "platform/base/Path.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr DWORD kNameBytes = 1024;
constexpr DWORD kDataBytes = 1024;

// The host form of a system path, empty when it has none.
CString HostForm(const CString& path)
{
    const auto converted = WinToPosix(path.View());
    return converted ? CString(converted->c_str()) : CString();
}

// A stored path back in the system's form; a text that is no host path stays as it is (the
// fixed source entries).
CString SystemForm(const CString& stored)
{
    if (stored.IsEmpty() || stored[0] != '/')
        return stored;
    const auto converted = PosixToWin(stored.View());
    return converted ? *converted : stored;
}

void ReadNumber(HKEY key, const char* name, DWORD& value)
{
    DWORD read = 0;
    if (RegQueryDword(key, name, read) == ERROR_SUCCESS)
        value = read;
}

LONG WriteNumber(HKEY key, const char* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG WriteText(HKEY key, const char* name, const CString& text)
{
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                         static_cast<DWORD>(text.GetLength() + 1));
}
} // namespace

void CLaunchSheet::LoadSettings(const CString& path)
{
    m_usedSlots.fill(0);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kLauncherKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    const CString hostPath = HostForm(path);
    bool usedFound = false;
    bool documentFound = false;
    for (DWORD index = 0; !(usedFound && documentFound); ++index)
    {
        char name[kNameBytes] = {};
        BYTE data[kDataBytes] = {};
        DWORD nameSize = sizeof name;
        DWORD dataSize = sizeof data;
        DWORD type = REG_NONE;
        const LONG result = RegEnumValue(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (nameSize == 0)
            continue;
        if (!usedFound && type == REG_BINARY && std::strcmp(name, "Used") == 0)
        {
            std::memcpy(m_usedSlots.data(), data, std::min<DWORD>(dataSize, kSlots));
            usedFound = true;
            continue;
        }
        if (documentFound || type != REG_DWORD || dataSize != 4 || hostPath.IsEmpty() ||
            std::strcmp(name, hostPath.GetString()) != 0)
            continue;
        documentFound = true;
        DWORD slot = 0;
        std::memcpy(&slot, data, 4);
        // Only the five slots exist; another number is no remembered slot.
        if (slot < 1 || slot > static_cast<DWORD>(kSlots))
            continue;
        m_slot = static_cast<int>(slot);
        HKEY slotKey = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, FormatString("%s\\%d", kLauncherKey, m_slot), 0, KEY_READ,
                         &slotKey) != ERROR_SUCCESS)
        {
            m_slot = -1;
            continue;
        }
        DWORD action = m_action;
        DWORD trigger = static_cast<DWORD>(m_triggerNumber);
        DWORD endCount = static_cast<DWORD>(m_endCount);
        DWORD offset = static_cast<DWORD>(m_offset);
        DWORD from = static_cast<DWORD>(m_fromTime.GetTime());
        DWORD to = static_cast<DWORD>(m_toTime.GetTime());
        DWORD shift = static_cast<DWORD>(static_cast<BYTE>(m_selectedShift));
        DWORD remember = static_cast<DWORD>(m_rememberDate);
        ReadNumber(slotKey, "Action", action);
        ReadNumber(slotKey, "NumberOfScan", trigger);
        ReadNumber(slotKey, "MinMaxCount", endCount);
        ReadNumber(slotKey, "Past", offset);
        ReadNumber(slotKey, "DateFromTime", from);
        ReadNumber(slotKey, "DateToTime", to);
        ReadNumber(slotKey, "SelectedShift", shift);
        ReadNumber(slotKey, "SchPrint", remember);
        m_action = static_cast<BYTE>(action);
        m_triggerNumber = static_cast<int>(trigger);
        m_endCount = static_cast<int>(endCount);
        m_offset = static_cast<int>(offset);
        // The times are 32-bit calendar seconds as stored.
        m_fromTime = CTime(static_cast<LONGLONG>(static_cast<LONG>(from)));
        m_toTime = CTime(static_cast<LONGLONG>(static_cast<LONG>(to)));
        m_selectedShift = static_cast<signed char>(static_cast<BYTE>(shift));
        m_rememberDate = static_cast<BYTE>(remember);
        CString text;
        if (RegQueryString(slotKey, "PathSelect", text, kDataBytes) == ERROR_SUCCESS)
        {
            m_sourceText = SystemForm(text);
            m_databaseSource = m_sources.size() > 1 && m_sourceText == m_sources[1];
        }
        if (RegQueryString(slotKey, "Protocol", text, kDataBytes) == ERROR_SUCCESS)
            m_reportName = text;
        if (RegQueryString(slotKey, "PathArray", text, kDataBytes) == ERROR_SUCCESS)
        {
            // Every piece ends with ";"; a rest after the last one is no folder.
            int start = 0;
            for (int end = text.Find(';'); end >= 0; start = end + 1, end = text.Find(';', start))
                m_sources.push_back(SystemForm(text.Mid(start, end - start)));
        }
        RegCloseKey(slotKey);
    }
    RegCloseKey(key);
}

BOOL CLaunchSheet::OpenSlotKey(HKEY launcherKey, int slot, HKEY& slotKey)
{
    const CString name = FormatString("%d", slot);
    if (RegOpenKeyEx(launcherKey, name, 0, KEY_ALL_ACCESS, &slotKey) == ERROR_SUCCESS)
    {
        // Values of an older version go: the slot holds exactly what this one writes.
        for (;;)
        {
            char value[kNameBytes] = {};
            DWORD size = sizeof value;
            if (RegEnumValue(slotKey, 0, value, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
                RegDeleteValue(slotKey, value) != ERROR_SUCCESS)
                break;
        }
        return TRUE;
    }
    return RegCreateKeyEx(launcherKey, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                          &slotKey, nullptr) == ERROR_SUCCESS;
}

void CLaunchSheet::SaveSettings(const CString& path)
{
    if (path.IsEmpty())
        return;
    // A path the value names cannot hold (no host form, or longer than the names read back)
    // is not remembered.
    const CString hostPath = HostForm(path);
    if (hostPath.IsEmpty() || static_cast<DWORD>(hostPath.GetLength()) >= kNameBytes)
        return;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kLauncherKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, kLauncherKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    if (m_slot == -1)
    {
        const auto free = std::find(m_usedSlots.begin(), m_usedSlots.end(), BYTE{0});
        m_slot =
            free != m_usedSlots.end() ? static_cast<int>(free - m_usedSlots.begin()) + 1 : m_usedSlots.back();
    }
    HKEY slotKey = nullptr;
    if (WriteText(key, "LastOpenFile", hostPath) != ERROR_SUCCESS || !OpenSlotKey(key, m_slot, slotKey))
    {
        RegCloseKey(key);
        return;
    }
    CString folders;
    for (std::size_t i = 2; i < m_sources.size(); ++i)
    {
        const CString folder = HostForm(m_sources[i]);
        // A folder holding ";" would come back as two.
        if (!folder.IsEmpty() && folder.Find(';') < 0)
            folders += folder + ";";
    }
    const bool sourceIsFolder = m_sources.size() > 2 && std::find(m_sources.begin() + 2, m_sources.end(),
                                                                  m_sourceText) != m_sources.end();
    const CString sourceText = sourceIsFolder ? HostForm(m_sourceText) : m_sourceText;
    const bool written =
        WriteText(slotKey, "PathSelect", sourceText) == ERROR_SUCCESS &&
        WriteText(slotKey, "Protocol", m_reportName) == ERROR_SUCCESS &&
        WriteNumber(slotKey, "Action", m_action) == ERROR_SUCCESS &&
        WriteNumber(slotKey, "NumberOfScan", static_cast<DWORD>(m_triggerNumber)) == ERROR_SUCCESS &&
        WriteNumber(slotKey, "MinMaxCount", static_cast<DWORD>(m_endCount)) == ERROR_SUCCESS &&
        WriteNumber(slotKey, "Past", static_cast<DWORD>(m_offset)) == ERROR_SUCCESS &&
        WriteNumber(slotKey, "DateFromTime", static_cast<DWORD>(m_fromTime.GetTime())) == ERROR_SUCCESS &&
        WriteNumber(slotKey, "DateToTime", static_cast<DWORD>(m_toTime.GetTime())) == ERROR_SUCCESS &&
        WriteNumber(slotKey, "SelectedShift", static_cast<DWORD>(static_cast<LONG>(m_selectedShift))) ==
            ERROR_SUCCESS &&
        WriteText(slotKey, "PathArray", folders) == ERROR_SUCCESS &&
        WriteNumber(slotKey, "SchPrint", static_cast<DWORD>(m_rememberDate)) == ERROR_SUCCESS;
    RegCloseKey(slotKey);
    if (!written)
    {
        RegCloseKey(key);
        return;
    }
    const BYTE slot = static_cast<BYTE>(m_slot);
    if (m_usedSlots[0] != slot)
    {
        std::array<BYTE, kSlots> used{};
        used[0] = slot;
        std::size_t next = 1;
        for (BYTE old : m_usedSlots)
            if (old != slot && next < used.size())
                used[next++] = old;
        if (RegSetValueEx(key, "Used", 0, REG_BINARY, used.data(), kSlots) != ERROR_SUCCESS)
        {
            RegCloseKey(key);
            return;
        }
        m_usedSlots = used;
    }
    // The document that held the slot before loses it.
    for (DWORD index = 0;; ++index)
    {
        char name[kNameBytes] = {};
        DWORD nameSize = sizeof name;
        DWORD type = REG_NONE;
        DWORD data = 0;
        DWORD dataSize = sizeof data;
        const LONG result = RegEnumValue(key, index, name, &nameSize, nullptr, &type,
                                         reinterpret_cast<BYTE*>(&data), &dataSize);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (nameSize == 0 || type != REG_DWORD || dataSize != 4 || data != static_cast<DWORD>(m_slot))
            continue;
        if (RegDeleteValue(key, name) != ERROR_SUCCESS)
        {
            RegCloseKey(key);
            return;
        }
        break;
    }
    // Value names compare without regard to case: a name that differs from this path only in
    // case is replaced, so the stored name is this path itself.
    RegDeleteValue(key, hostPath);
    WriteNumber(key, hostPath, static_cast<DWORD>(m_slot));
    RegCloseKey(key);
}
