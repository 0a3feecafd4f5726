// The registry: the system's keys and values with the calls and error codes the system's code
// is written against. Each hive is a text file in the REGEDIT4 export format (UTF-8) in the
// installation folder: "HKEY_LOCAL_MACHINE.reg", "HKEY_CLASSES_ROOT.reg" (machine-wide) and
// "HKEY_CURRENT_USER.reg" (per user).
//
// Rules the callers can rely on:
// - Every call takes the hive's lock (shared with other processes), re-reads the hive when
//   another process changed it, and a changing call has saved the hive before it returns.
//   A crash leaves the previous or the new hive file. Thread-safe.
// - Key and value names compare without regard to case and keep the case they were created
//   with. Subkeys enumerate in alphabetical order of their upper-cased names, values in the
//   order they were created.
// - A handle names a key path. Another process may change or delete the key meanwhile; a
//   handle whose key no longer exists gives ERROR_KEY_DELETED.
// - A hive file that cannot be read as REGEDIT4 is never overwritten: every call on that hive
//   fails with ERROR_BADDB (and standard error says where) until the file is repaired or
//   removed.
// - Names are UTF-8 without control characters; key names have no "\" and at most 255
//   characters. String data is stored as given; REG_SZ data includes its terminating zero.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/base/WinError.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using REGSAM = DWORD;
using PHKEY = HKEY*;

// The predefined keys: always open, never closed.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights of a key handle. The generic rights (DELETE, SYNCHRONIZE, MAXIMUM_ALLOWED, ...)
// are not the registry's own and are not declared here; their bits are understood.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = 0x00020019;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Options and dispositions of RegCreateKeyEx. Every key is kept: a volatile key is stored as
// any other.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opening asks for rights: a right to change a hive whose file or folder this user cannot
// write is refused with ERROR_ACCESS_DENIED, and a call needs the right it uses
// (KEY_QUERY_VALUE to read values, KEY_SET_VALUE to change them, KEY_ENUMERATE_SUB_KEYS to
// list subkeys, KEY_CREATE_SUB_KEY to create one).
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// Full access; a null or empty subKey gives back `key` itself.
LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
// Opens or creates the key and every missing key on the way. The class is not kept.
// securityAttributes is ignored (may be any pointer, normally null).
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                    LPVOID securityAttributes, PHKEY result, LPDWORD disposition);
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);

// Size contract: *dataSize holds the buffer size in bytes and receives the value's size.
// data null with dataSize given: the size only. Buffer too small: ERROR_MORE_DATA, the size in
// *dataSize, the buffer untouched. A null or empty name is the key's default value.
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize);
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
// The default value of a subkey as text: a key without a default value gives "". The subkey
// is created by RegSetValue, whose type must be REG_SZ and whose text length is taken from
// the text itself.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LPLONG valueSize);
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize);

// Name sizes are in bytes of UTF-8 text: in, the buffer size; out, the length without the
// terminating zero. A buffer too small for the name gives ERROR_MORE_DATA; past the last
// item, ERROR_NO_MORE_ITEMS. Classes are empty and last-write times zero.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                  LPDWORD classSize, FILETIME* lastWriteTime);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                  LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Counts and longest lengths (names without their terminating zero, data in bytes).
LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                     LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                     LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                     FILETIME* lastWriteTime);

// Deletes a key that has no subkeys (one with subkeys: ERROR_ACCESS_DENIED, as is a root).
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
// Deletes the subkey with everything below it, in one save. A null or empty subKey deletes
// every subkey and value of `key` and keeps the key.
LONG RegDeleteTree(HKEY key, LPCSTR subKey);
LONG RegDeleteValue(HKEY key, LPCSTR valueName);

// A value's data: short data (most values) is held inline, so that the many values of a list
// written or read at once are not allocated one by one.
using RegValueData = std::basic_string<BYTE>;

// A batch of changes: the whole new contents of one key, its values and subkeys, built in
// memory and put in place by RegReplaceKeyContents in one save under the hive's lock.
struct RegKeyContents
{
    struct Value
    {
        std::string name;
        DWORD type = REG_NONE;
        RegValueData data;
    };
    std::vector<Value> values;
    // In the order given; a name given twice names the same subkey.
    std::vector<std::pair<std::string, RegKeyContents>> subkeys;

    RegKeyContents& Subkey(const std::string& name);
    void SetString(std::string_view name, std::string_view text); // REG_SZ with its zero
    void SetDword(std::string_view name, DWORD value);

private:
    // The subkeys by their upper-cased names, so that a long list is built in linear time.
    std::map<std::string, std::size_t> m_subkeyIndex;
};
// Replaces every value and subkey of the subkey (made when missing) by the contents, or changes
// nothing: a name that cannot be stored (ERROR_INVALID_PARAMETER), a handle without the rights
// to change, or a hive that cannot be saved leaves the hive as it was.
LONG RegReplaceKeyContents(HKEY key, LPCSTR subKey, const RegKeyContents& contents);
// The same, taking the contents' names and data instead of copying them.
LONG RegReplaceKeyContents(HKEY key, LPCSTR subKey, RegKeyContents&& contents);

// The registry of another computer. This computer (null, empty, or its own host name, with or
// without a leading "\\") gives a new handle on the local hive; any other computer fails with
// ERROR_BAD_NETPATH, since remote registries are not served.
LONG RegConnectRegistry(LPCSTR machineName, HKEY key, PHKEY result);

// Reading a value the way the system's code expects it everywhere: a value of another type
// counts as missing (ERROR_FILE_NOT_FOUND).
// A REG_DWORD of four bytes.
LONG RegQueryDword(HKEY key, LPCSTR valueName, DWORD& value);
// A REG_SZ, without its terminating zero. maxBytes, when not 0, is the size of the caller's
// buffer including the terminating zero: a longer value gives ERROR_MORE_DATA.
LONG RegQueryString(HKEY key, LPCSTR valueName, CString& value, DWORD maxBytes = 0);
