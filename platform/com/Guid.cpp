// Identifier texts and ProgIDs.
#include "platform/com/Guid.h"

#include "platform/base/Registry.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Converts identifiers to and from their braced text and resolves ProgIDs through
// HKEY_CLASSES_ROOT. Format and ParseGuid do the conversions for the public functions, which add
// argument checks and task-allocator copies. CLSIDFromString tries the braced form and passes text
// that does not open with a brace to CLSIDFromProgID, which runs the registry value it finds
// through ParseGuid again.
constexpr int kGuidTextLength = 38;

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Accepts 38 characters exactly and leaves `guid` untouched on failure. The length is tested
// first, so the fixed positions below lie within the text.
template <typename Char> bool ParseGuid(const Char* text, std::size_t length, GUID& guid)
{
    if (length != kGuidTextLength || text[0] != '{' || text[37] != '}')
        return false;
    // Positions of the dashes and of each byte's first hex digit.
    static const int dashes[] = {9, 14, 19, 24};
    for (int d : dashes)
    {
        if (text[d] != '-')
            return false;
    }
    auto byteAt = [&](int pos, BYTE& out) {
        // A negative char becomes a value above 0xFF00 here and so fails HexValue.
        const int hi = HexValue(static_cast<char16_t>(text[pos]));
        const int lo = HexValue(static_cast<char16_t>(text[pos + 1]));
        if (hi < 0 || lo < 0)
            return false;
        out = static_cast<BYTE>(hi * 16 + lo);
        return true;
    };
    BYTE b[16];
    static const int starts[] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 16; ++i)
    {
        if (!byteAt(starts[i], b[i]))
            return false;
    }
    // The text gives the most significant digits first: "{0002E005-" yields bytes 00 02 E0 05, and
    // the shifts make Data1 0x0002E005 on either byte order.
    guid.Data1 = static_cast<DWORD>(b[0]) << 24 | static_cast<DWORD>(b[1]) << 16 |
                 static_cast<DWORD>(b[2]) << 8 | b[3];
    guid.Data2 = static_cast<WORD>(b[4] << 8 | b[5]);
    guid.Data3 = static_cast<WORD>(b[6] << 8 | b[7]);
    std::memcpy(guid.Data4, b + 8, 8);
    return true;
}

std::string Format(REFGUID g)
{
    // Room for 38 characters and the terminator; each field has a fixed width, so the text is the
    // same length for every identifier.
    char text[kGuidTextLength + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

// The caller owns the copy and frees it with CoTaskMemFree; null means the allocation failed.
LPOLESTR TaskCopy(const std::string& text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!copy)
        return nullptr;
    std::char_traits<char16_t>::copy(copy, wide.data(), wide.size());
    copy[wide.size()] = 0;
    return copy;
}

// The default value of a key below HKEY_CLASSES_ROOT; false when it is missing.
bool ReadClassesText(const std::string& subKey, std::string& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    CString text;
    const LONG result = RegQueryString(key, nullptr, text);
    // Closed before the result is looked at, so the key is released on both paths.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return false;
    value = text.GetString();
    return true;
}

// A ProgID is one key name: no separator, no control characters, within a key name's length.
bool UsableProgId(const std::string& progId)
{
    if (progId.empty() || progId.size() > 255)
        return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up are not taken for control characters. A
    // backslash would turn the name into a path to another key.
    for (unsigned char c : progId)
    {
        if (c < 0x20 || c == '\\')
            return false;
    }
    return true;
}
} // namespace

CString GuidToText(REFGUID guid)
{
    return CString(Format(guid).c_str());
}

bool TextToGuid(const char* text, GUID& guid)
{
    return text && ParseGuid(text, std::strlen(text), guid);
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size)
{
    // `size` counts characters, so 39 is the least that works; a smaller buffer is left untouched.
    if (!text || size < kGuidTextLength + 1)
        return 0;
    const std::string narrow = Format(guid);
    for (int i = 0; i < kGuidTextLength; ++i)
        text[i] = static_cast<OLECHAR>(narrow[static_cast<std::size_t>(i)]);
    text[kGuidTextLength] = 0;
    return kGuidTextLength + 1;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text)
{
    if (!text)
        return E_INVALIDARG;
    *text = TaskCopy(Format(clsid));
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text)
{
    return StringFromCLSID(iid, text);
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    if (!iid)
        return E_INVALIDARG;
    if (!text)
    {
        *iid = IID_NULL;
        return S_OK;
    }
    GUID parsed{};
    if (!ParseGuid(text, WideLength(text), parsed))
        return E_INVALIDARG;
    *iid = parsed;
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    if (!text)
    {
        *clsid = CLSID_NULL;
        return S_OK;
    }
    GUID parsed{};
    if (ParseGuid(text, WideLength(text), parsed))
    {
        *clsid = parsed;
        return S_OK;
    }
    // A text that opens with a brace is a malformed identifier, not a ProgID, so the registry is
    // not asked.
    if (text[0] == u'{')
        return CO_E_CLASSSTRING;
    return CLSIDFromProgID(text, clsid);
}

HRESULT CLSIDFromProgID(LPCOLESTR progIdText, CLSID* clsid)
{
    if (!progIdText || !clsid)
        return E_INVALIDARG;
    std::string progId = Utf16ToUtf8(progIdText).GetString();
    if (!UsableProgId(progId))
        return CO_E_CLASSSTRING;
    std::string text;
    // When "App.Doc" has no CLSID but its CurVer says "App.Doc.2", the class comes from
    // "App.Doc.2\CLSID".
    if (!ReadClassesText(progId + "\\CLSID", text))
    {
        std::string current;
        // CurVer's value is checked like the caller's ProgID before it becomes part of a key path.
        if (!ReadClassesText(progId + "\\CurVer", current) || !UsableProgId(current) ||
            !ReadClassesText(current + "\\CLSID", text))
            return CO_E_CLASSSTRING;
    }
    GUID parsed{};
    if (!ParseGuid(text.c_str(), text.size(), parsed))
        return CO_E_CLASSSTRING;
    *clsid = parsed;
    return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId)
{
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    std::string text;
    // An empty ProgID value counts as none.
    if (!ReadClassesText("CLSID\\" + Format(clsid) + "\\ProgID", text) || text.empty())
        return REGDB_E_CLASSNOTREG;
    *progId = TaskCopy(text);
    return *progId ? S_OK : E_OUTOFMEMORY;
}
