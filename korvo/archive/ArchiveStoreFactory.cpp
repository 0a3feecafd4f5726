// The store factory seam and the external archive server's installation values.
#include "korvo/archive/ArchiveStoreFactory.h"

#include "korvo/archive/KorDatabase.h"

#include "platform/base/Registry.h"

template <> CSeam<ArchiveStoreFactory>::Slot CSeam<ArchiveStoreFactory>::s_slot{};

void ReadArchiveServerSettings(CString& progId, CString& computer)
{
    // Emptied before anything can fail, so that a missing key leaves no earlier text in the
    // outputs.
    progId.Empty();
    computer.Empty();
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\ArchiveServer", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    // Cleared again on failure, so that nothing a failed query left behind counts as a value; the
    // computer is still read.
    if (RegQueryString(key, "ServerProgId", progId) != ERROR_SUCCESS)
        progId.Empty();
    if (RegQueryString(key, "ServerComputer", computer) != ERROR_SUCCESS)
        computer.Empty();
    RegCloseKey(key);
}

BOOL WriteArchiveServerSettings(const CString& progId, const CString& computer)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\ArchiveServer", 0, nullptr, 0, KEY_WRITE,
                       nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    // The lengths count the terminating null, as REG_SZ data requires: a text of 5 characters is
    // stored as 6 bytes. The computer is written only after the ProgID succeeded, and a failure of
    // either gives FALSE.
    const BOOL written =
        RegSetValueEx(key, "ServerProgId", 0, REG_SZ, reinterpret_cast<const BYTE*>(progId.GetString()),
                      static_cast<DWORD>(progId.GetLength() + 1)) == ERROR_SUCCESS &&
        RegSetValueEx(key, "ServerComputer", 0, REG_SZ, reinterpret_cast<const BYTE*>(computer.GetString()),
                      static_cast<DWORD>(computer.GetLength() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}
