// Server descriptions: variants, the stored record, the registry and profile forms, DDE names
// and variant switching.
#include "korvo/model/SysDescription.h"

#include "korvo/model/CommLinks.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/RegistrySettings.h"
#include "korvo/util/StoredObjects.h"
#include "korvo/util/SystemDescriptionVersions.h"
#include "korvo/util/SystemServices.h"

#include "platform/base/Archive.h"
#include "platform/base/Clock.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

// Holds a data server's connection variants and carries them between the archive, the registry,
// the program profile and the running link. A variant is one index into parallel lists, which
// SizeLists keeps as long as m_variantCount. The registry and profile loaders check the kind and
// count first, then rebuild the lists and finish with ClearUnusedEntries. Writing to the registry
// and collecting its contents in memory share ForEachRegistryText, so both give the same names and
// texts. m_currentVariant decides what GetDdeService and GetDdeTopic return, and SelectVariant
// changes it together with the link.
template <> CSeam<ServerSaveErrorLink>::Slot CSeam<ServerSaveErrorLink>::s_slot{};

IMPLEMENT_SERIAL(SysDescription, CObject, 0)

namespace
{
constexpr UINT kOpcStateTextsId = 20302;
constexpr UINT kOpcUnknownStateTextId = 20303;
constexpr UINT kSaveServerErrorId = 30653;
// Registry texts are read into a buffer of this size; a longer value counts as missing.
constexpr DWORD kMaxRegistryText = 1024;

// Getters that return a reference need a text that outlives the call; this one stands in for every
// index out of range.
const CString& EmptyText()
{
    static const CString empty;
    return empty;
}

// Closes the registry key on every way out of the function that holds it. It cannot be copied,
// since two holders would close the same key twice.
class KeyHolder
{
public:
    KeyHolder() = default;
    ~KeyHolder()
    {
        if (key)
            RegCloseKey(key);
    }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    HKEY key = nullptr;
};

// Accepts both text types, but variables in a REG_EXPAND_SZ value stay unexpanded. `out` is
// changed only on success, so callers can keep a default in it.
bool QueryText(HKEY key, const char* name, CString& out)
{
    char buffer[kMaxRegistryText];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // The stored text ends at its terminating zero (or at the end of the data).
    const std::size_t length =
        std::string_view(buffer, size < sizeof buffer ? size : sizeof buffer).find('\0');
    out = CString(std::string_view(buffer, length == std::string_view::npos ? size : length));
    return true;
}

// Type and size must both match a DWORD. The value is read into a local first, so `out` is
// untouched on failure.
bool QueryDword(HKEY key, const char* name, DWORD& out)
{
    DWORD type = 0;
    DWORD size = sizeof out;
    DWORD value = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return false;
    out = value;
    return true;
}

LONG SetText(HKEY key, const char* name, const CString& text)
{
    // The size of a REG_SZ value includes its terminating zero, hence the added 1.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                         static_cast<DWORD>(text.GetLength() + 1));
}

LONG SetDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// A missing key gives `defaultValue`. A text longer than the buffer is cut to 4095 characters and
// still ends with a zero.
CString ProfileText(const char* section, const char* key, const char* defaultValue)
{
    std::vector<char> buffer(4096);
    GetPrivateProfileString(section, key, defaultValue, buffer.data(), static_cast<DWORD>(buffer.size()),
                            CRegistrySettings::kProgramProfile);
    return CString(buffer.data());
}

// A name that becomes one registry key below "Servers": not empty, no key separator.
bool IsKeyName(const CString& name)
{
    return !name.IsEmpty() && name.Find('\\') < 0;
}

// Piece `index` of a text whose pieces are separated by `separator`.
CString Piece(const CString& text, int index, char separator)
{
    return ExtractPiece(text, index, separator);
}

// Only the first letter counts, in either case: "DDE" and "d" both give kDdeServer. An empty or
// unknown text gives -1, which makes LoadFromRegistry refuse the key.
int KindFromTypeLetter(const CString& type)
{
    if (type.IsEmpty())
        return -1;
    switch (type[0])
    {
    case 'B':
    case 'b':
        return SysDescription::kBlockServer;
    case 'D':
    case 'd':
        return SysDescription::kDdeServer;
    case 'O':
    case 'o':
        return SysDescription::kOpcServer;
    default:
        return -1;
    }
}

// The counterpart of KindFromTypeLetter. Kinds without a letter give an empty text, which would be
// read back as -1.
const char* TypeLetter(int kind)
{
    switch (kind)
    {
    case SysDescription::kBlockServer:
        return "B";
    case SysDescription::kDdeServer:
        return "D";
    case SysDescription::kOpcServer:
        return "O";
    default:
        return "";
    }
}
} // namespace

SysDescription::SysDescription()
{
    SizeLists(1);
}

// Only the two internal kinds set anything here: the fixed name goes to the description and to its
// single variant. Any other kind leaves the description as the default constructor made it.
SysDescription::SysDescription(int kind) : SysDescription()
{
    if (kind == kProcessMemory || kind == kSystemValues)
    {
        m_kind = kind;
        m_name = kind == kProcessMemory ? kMemoryName : kSystemName;
        m_texts[kVariantName].SetAt(0, m_name);
    }
}

// Copies the settings but not the running state: the links, the current variant and the list of
// sharing stations are not taken over, so a copy does not act on the original's connection.
SysDescription::SysDescription(const SysDescription& other)
    : CObject(), ServerSwitchAuto(other.ServerSwitchAuto), m_name(other.m_name),
      m_variantCount(other.m_variantCount), m_unnamed(other.m_unnamed), m_kind(other.m_kind)
{
    for (int i = 0; i < kVariantTextCount; ++i)
        m_texts[i].Copy(other.m_texts[i]);
    m_networkOption.Copy(other.m_networkOption);
    m_variantNet.Copy(other.m_variantNet);
    for (int i = 0; i < 4; ++i)
        m_stationItems[i] = other.m_stationItems[i];
    for (int i = 0; i < 2; ++i)
        m_blockItems[i] = other.m_blockItems[i];
}

// The one place that changes the length of all lists together. Growing from 1 to 3 keeps entry 0
// and sets both flags of entries 1 and 2 to 0; shrinking drops the entries at the end.
void SysDescription::SizeLists(int count)
{
    for (CStringArray& list : m_texts)
        list.SetSize(count);
    const int before = m_networkOption.GetSize();
    m_networkOption.SetSize(count);
    m_variantNet.SetSize(count);
    for (int i = before; i < count; ++i)
    {
        m_networkOption.SetAt(i, 0);
        m_variantNet.SetAt(i, 0);
    }
    m_variantCount = count;
}

// A count outside 1 to kMaxVariants throws before anything is changed. The current variant is
// pulled back into range: with variant 3 current, a new count of 2 makes variant 1 current.
void SysDescription::SetVariantCount(int count)
{
    if (count < 1 || count > kMaxVariants)
        AfxThrowNotSupportedException();
    SizeLists(count);
    if (m_currentVariant >= count)
        m_currentVariant = count - 1;
}

const CString& SysDescription::GetVariantText(VariantText which, int variant) const
{
    if (which < 0 || which >= kVariantTextCount || !HasVariant(variant))
        return EmptyText();
    return m_texts[which].GetAt(variant);
}

void SysDescription::SetVariantText(VariantText which, int variant, const char* text)
{
    if (which >= 0 && which < kVariantTextCount && HasVariant(variant))
        m_texts[which].SetAt(variant, text ? text : "");
}

BOOL SysDescription::GetNetworkOption(int variant) const
{
    return HasVariant(variant) && m_networkOption.GetAt(variant) != 0;
}

void SysDescription::SetNetworkOption(int variant, BOOL on)
{
    if (HasVariant(variant))
        m_networkOption.SetAt(variant, on ? 1 : 0);
}

BOOL SysDescription::GetVariantNet(int variant) const
{
    return HasVariant(variant) && m_variantNet.GetAt(variant) != 0;
}

void SysDescription::SetVariantNet(int variant, BOOL on)
{
    if (HasVariant(variant))
        m_variantNet.SetAt(variant, on ? 1 : 0);
}

// The letter the registry stores for a variant: X without the network option, N for a server on
// another computer, L for one on this computer. LoadFromRegistry turns L and N back into the two
// flags and leaves both at 0 for anything else.
char SysDescription::GetNetworkLetter(int variant) const
{
    if (!GetNetworkOption(variant))
        return 'X';
    return GetVariantNet(variant) ? 'N' : 'L';
}

const CString& SysDescription::GetStationItem(int index) const
{
    return index >= 0 && index < 4 ? m_stationItems[index] : EmptyText();
}

void SysDescription::SetStationItem(int index, const char* text)
{
    if (index >= 0 && index < 4)
        m_stationItems[index] = text ? text : "";
}

const CString& SysDescription::GetBlockItem(int index) const
{
    return index >= 0 && index < 2 ? m_blockItems[index] : EmptyText();
}

void SysDescription::SetBlockItem(int index, const char* text)
{
    if (index >= 0 && index < 2)
        m_blockItems[index] = text ? text : "";
}

// Builds a text such as "A,B": the comma goes in only when a station is already listed. Duplicates
// are not filtered out.
void SysDescription::AddSharingStation(const char* station)
{
    if (!m_sharingStations.IsEmpty())
        m_sharingStations += ",";
    m_sharingStations += station;
}

void SysDescription::Serialize(CArchive& ar)
{
    // The order of the text lists in the file. The computers and class ids are not part of it,
    // because they follow the two flag lists; changing the order would make stored files
    // unreadable.
    static constexpr VariantText kStoredOrder[] = {kVariantName, kVariantServer, kVariantShare, kVariantEXE,
                                                   kVariantTopic};
    if (ar.IsStoring())
    {
        ar << m_name << static_cast<LONG>(m_kind) << static_cast<LONG>(m_variantCount);
        for (const CString& item : m_stationItems)
            ar << item;
        for (const CString& item : m_blockItems)
            ar << item;
        ar << ServerSwitchAuto;
        for (VariantText which : kStoredOrder)
            m_texts[which].Serialize(ar);
        m_networkOption.Serialize(ar);
        m_variantNet.Serialize(ar);
        m_texts[kVariantComputer].Serialize(ar);
        m_texts[kVariantCLSID].Serialize(ar);
        return;
    }

    // The version comes from GetSystemFileVersion, not from this record, so it must be set before
    // a description is read.
    const int v = GetSystemFileVersion();
    ar >> m_name;
    RequireStoredText(ar, m_name);
    // Only the first full stop ends the prefix: "A.B.C" becomes "B.C", and a name without one is
    // kept whole.
    if (v < SystemDescriptionVersion::kDescriptionPlainName)
    {
        // Older names carried a prefix up to the first full stop.
        const int dot = m_name.Find('.');
        if (dot >= 0)
            m_name = m_name.Mid(dot + 1);
    }
    LONG kind = 0;
    LONG count = 0;
    ar >> kind >> count;
    m_kind = kind;
    for (CString& item : m_stationItems)
    {
        ar >> item;
        RequireStoredText(ar, item);
    }
    for (CString& item : m_blockItems)
    {
        ar >> item;
        RequireStoredText(ar, item);
    }
    // Older files have no such value here; ServerSwitchAuto then keeps what the object already
    // had.
    if (v >= SystemDescriptionVersion::kAutomaticSwitching)
        ar >> ServerSwitchAuto;
    for (VariantText which : kStoredOrder)
    {
        m_texts[which].Serialize(ar);
        RequireStoredTexts(ar, m_texts[which]);
    }
    m_networkOption.Serialize(ar);
    m_variantNet.Serialize(ar);
    m_texts[kVariantComputer].Serialize(ar);
    RequireStoredTexts(ar, m_texts[kVariantComputer]);
    // Every list holds one entry per variant: a count that disagrees is damaged data, which
    // would otherwise lead outside the lists.
    if (count < 1 || m_texts[kVariantName].GetSize() != count)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    if (v >= SystemDescriptionVersion::kDescriptionClassIds)
    {
        m_texts[kVariantCLSID].Serialize(ar);
        RequireStoredTexts(ar, m_texts[kVariantCLSID]);
    }
    else
    {
        // `count` has just been checked against the name list, so it can be used to size the class
        // ids that older files do not contain. They all start empty.
        m_texts[kVariantCLSID].RemoveAll();
        m_texts[kVariantCLSID].SetSize(count);
    }
    for (const CStringArray& list : m_texts)
    {
        if (list.GetSize() != count)
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    if (m_networkOption.GetSize() != count || m_variantNet.GetSize() != count)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    // The member count is set only after every list has been found to have this length; the
    // accessors check an index against the count, not against the lists.
    m_variantCount = count;
    m_currentVariant = 0;
}

// Kind and count are checked before any member changes, so FALSE leaves the description as it was.
// The internal servers have no registry key and are refused at once.
BOOL SysDescription::LoadFromRegistry()
{
    if (m_name == kSystemName || m_name == kMemoryName || !IsKeyName(m_name))
        return FALSE;
    KeyHolder holder;
    const CString path = CString(kServersKey) + "\\" + m_name;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &holder.key) != ERROR_SUCCESS)
        return FALSE;
    CString type;
    if (!QueryText(holder.key, "Type", type))
        return FALSE;
    const int kind = KindFromTypeLetter(type);
    if (kind < 0)
        return FALSE;
    // The limit is compared as an unsigned number, so a huge stored value is refused here and
    // cannot turn negative in the later cast to int.
    DWORD count = 0;
    if (!QueryDword(holder.key, "VariantCount", count) || count == 0 ||
        count > static_cast<DWORD>(kMaxVariants))
        return FALSE;

    m_kind = kind;
    // Emptying the lists first makes SizeLists create all entries anew; otherwise texts and flags
    // of the earlier variants would remain wherever the registry has no value.
    for (CStringArray& list : m_texts)
        list.RemoveAll();
    m_networkOption.RemoveAll();
    m_variantNet.RemoveAll();
    SizeLists(static_cast<int>(count));
    m_currentVariant = 0;
    struct Value
    {
        const char* name;
        VariantText which;
    };
    static constexpr Value kValues[] = {{"Server", kVariantServer},
                                        {"CLSID", kVariantCLSID},
                                        {"Share", kVariantShare},
                                        {"Topic", kVariantTopic},
                                        {"ExeFile", kVariantEXE}};
    // Values carry the variant's number, starting at 0: variant 1 reads "Server1" and "Topic1". A
    // missing variant name falls back to the server's name, other missing texts stay empty. The
    // computer name has no registry value and is therefore empty after loading.
    for (int i = 0; i < m_variantCount; ++i)
    {
        CString text;
        m_texts[kVariantName].SetAt(
            i, QueryText(holder.key, FormatString("VariantName%d", i), text) ? text : m_name);
        for (const Value& value : kValues)
        {
            if (QueryText(holder.key, FormatString("%s%d", value.name, i), text))
                m_texts[value.which].SetAt(i, text);
        }
        CString network;
        if (QueryText(holder.key, FormatString("Network%d", i), network) && !network.IsEmpty())
        {
            const char letter = network[0];
            if (letter == 'L' || letter == 'l')
                m_networkOption.SetAt(i, 1);
            else if (letter == 'N' || letter == 'n')
            {
                m_networkOption.SetAt(i, 1);
                m_variantNet.SetAt(i, 1);
            }
        }
    }
    if (m_kind == kBlockServer)
    {
        // A missing item keeps the text the description already holds.
        for (int i = 0; i < 4; ++i)
        {
            CString text;
            if (QueryText(holder.key, FormatString("St%d", i), text))
                m_stationItems[i] = text;
        }
        for (int i = 0; i < 2; ++i)
        {
            CString text;
            if (QueryText(holder.key, FormatString("Bf%d", i), text))
                m_blockItems[i] = text;
        }
    }
    ClearUnusedEntries();
    return TRUE;
}

// RegCreateKeyEx opens an existing key or creates a new one, so saving also overwrites. Each
// failure goes through ReportSaveError, which shows it only while `showError` points to a set
// flag.
BOOL SysDescription::SaveToRegistry(BOOL* showError)
{
    if (!IsKeyName(m_name))
    {
        ReportSaveError(ERROR_INVALID_NAME, showError);
        return FALSE;
    }
    KeyHolder holder;
    const CString path = CString(kServersKey) + "\\" + m_name;
    LONG result = RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &holder.key, nullptr);
    if (result == ERROR_SUCCESS)
        result = WriteToKey(holder.key);
    if (result != ERROR_SUCCESS)
    {
        ReportSaveError(result, showError);
        return FALSE;
    }
    return TRUE;
}

// After the first failure the remaining texts are still visited but no longer written, and that
// first error is returned. Values of variants beyond the new count stay in the key;
// LoadFromRegistry reads only as many as VariantCount says.
LONG SysDescription::WriteToKey(HKEY key) const
{
    LONG result = SetDword(key, "VariantCount", static_cast<DWORD>(m_variantCount));
    ForEachRegistryText([&](std::string_view name, std::string_view text) {
        if (result == ERROR_SUCCESS)
            result = SetText(key, std::string(name).c_str(), CString(text));
    });
    return result;
}

// Fills the in-memory picture of the "Servers" key instead of the registry itself. Internal
// servers and names that cannot be a key add nothing and return FALSE.
BOOL SysDescription::AddToRegistryContents(RegKeyContents& servers) const
{
    if (IsInternal() || !IsKeyName(m_name))
        return FALSE;
    RegKeyContents& key = servers.Subkey(m_name.GetString());
    key.values.reserve(key.values.size() + 1 + 7 * static_cast<std::size_t>(std::max(m_variantCount, 0)) +
                       6);
    key.SetDword("VariantCount", static_cast<DWORD>(m_variantCount));
    ForEachRegistryText([&key](std::string_view name, std::string_view text) { key.SetString(name, text); });
    return TRUE;
}

// Stricter than IsKeyName: it also refuses control characters and names over 255 characters, the
// registry's limit for a key name. Null counts as an empty name and is refused.
BOOL SysDescription::IsStorableName(const char* name)
{
    const CString text(name ? name : "");
    if (!IsKeyName(text) || text.GetLength() > 255)
        return FALSE;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // As a signed char, a letter above 0x7F would be negative and be taken for a control
        // character.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return FALSE;
    }
    return TRUE;
}

// Calls `put` once for each text value, in a fixed order. The name passed for numbered values
// points into a buffer that the next call overwrites, so `put` must use or copy it before
// returning.
void SysDescription::ForEachRegistryText(
    const std::function<void(std::string_view name, std::string_view text)>& put) const
{
    // The list's OK writes every description at once: the names are put together directly,
    // not through a format, and the texts are handed over where they stand.
    char name[32];
    const auto numbered = [&name](std::string_view stem, int i) {
        // Twelve of the 32 bytes are kept free for the number, enough for any int with its sign. A
        // stem could have up to 20 characters; "VariantName" with 11 fits whole, and with 2 it
        // gives "VariantName2".
        const std::size_t length = std::min(stem.size(), sizeof name - 12);
        std::memcpy(name, stem.data(), length);
        const auto end = std::to_chars(name + length, name + sizeof name, i).ptr;
        return std::string_view(name, static_cast<std::size_t>(end - name));
    };
    put("Type", TypeLetter(m_kind));
    for (int i = 0; i < m_variantCount; ++i)
    {
        put(numbered("VariantName", i), m_texts[kVariantName].GetAt(i).Str());
        put(numbered("Server", i), m_texts[kVariantServer].GetAt(i).Str());
        put(numbered("CLSID", i), m_texts[kVariantCLSID].GetAt(i).Str());
        put(numbered("Share", i), m_texts[kVariantShare].GetAt(i).Str());
        put(numbered("Topic", i), m_texts[kVariantTopic].GetAt(i).Str());
        put(numbered("ExeFile", i), m_texts[kVariantEXE].GetAt(i).Str());
        const char network = GetNetworkLetter(i);
        put(numbered("Network", i), std::string_view(&network, 1));
    }
    if (m_kind == kBlockServer)
    {
        for (int i = 0; i < 4; ++i)
            put(numbered("St", i), m_stationItems[i].Str());
        for (int i = 0; i < 2; ++i)
            put(numbered("Bf", i), m_blockItems[i].Str());
    }
}

// Clearing the flag after the first message lets a caller that passes the same flag to several
// saves show only one. Null or an already cleared flag suppresses the message.
void SysDescription::ReportSaveError(LONG error, BOOL* showError) const
{
    if (!showError || !*showError)
        return;
    CString text;
    text.LoadString(kSaveServerErrorId);
    AppendSystemErrorText(static_cast<DWORD>(error), text);
    if (ServerSaveErrorLink* link = CSeam<ServerSaveErrorLink>::Get())
        link->ShowSaveError(text);
    *showError = FALSE;
}

// Reads the older profile form, whose section is the server's name. A missing Type gives -1 and a
// count out of range is refused, both before any member changes. ServerSwitchAuto is not read.
BOOL SysDescription::LoadFromProfile()
{
    const char* profile = CRegistrySettings::kProgramProfile;
    const int kind = static_cast<int>(GetPrivateProfileInt(m_name, "Type", -1, profile));
    if (kind == -1)
        return FALSE;
    const int count = static_cast<int>(GetPrivateProfileInt(m_name, "VariantCount", 1, profile));
    if (count < 1 || count > kMaxVariants)
        return FALSE;

    m_kind = kind;
    for (CStringArray& list : m_texts)
        list.RemoveAll();
    m_networkOption.RemoveAll();
    m_variantNet.RemoveAll();
    SizeLists(count);
    m_currentVariant = 0;
    for (int i = 0; i < count; ++i)
    {
        // The first variant's keys have no number: variant 0 reads "ServerName", variant 1
        // "ServerName1". The registry form differs, as it numbers from 0.
        const CString suffix = i == 0 ? CString() : FormatString("%d", i);
        m_texts[kVariantName].SetAt(i, ProfileText(m_name, CString("VariantName") + suffix, m_name));
        const CString server = ProfileText(m_name, CString("ServerName") + suffix, "");
        const CString spec = ProfileText(m_name, CString("ServerSpec") + suffix, "");
        const BOOL network = GetPrivateProfileInt(m_name, CString("Network") + suffix, 0, profile) != 0;
        // The profile knows only network or local, so the option is set in either case and
        // GetNetworkLetter gives N or L for these variants, never X.
        m_networkOption.SetAt(i, 1);
        m_variantNet.SetAt(i, network ? 1 : 0);
        // The old pair of texts is placed by kind and network mode.
        if (network)
        {
            m_texts[kVariantComputer].SetAt(i, server);
            if (kind == kBlockServer || kind == kDdeServer)
                m_texts[kVariantShare].SetAt(i, spec);
            else if (kind == kOpcServer)
                m_texts[kVariantServer].SetAt(i, spec);
        }
        else
        {
            m_texts[kVariantServer].SetAt(i, server);
            if (kind == kBlockServer)
                m_texts[kVariantEXE].SetAt(i, spec);
            else if (kind == kDdeServer)
                m_texts[kVariantTopic].SetAt(i, spec);
        }
    }
    if (kind == kBlockServer)
    {
        for (int i = 0; i < 4; ++i)
        {
            const CString key = FormatString("St%d", i);
            // The key doubles as the default, so a missing entry gives its own name, for example
            // "St2".
            m_stationItems[i] = ProfileText(m_name, key, key);
        }
        for (int i = 0; i < 2; ++i)
        {
            const CString key = FormatString("Bf%d", i);
            m_blockItems[i] = ProfileText(m_name, key, key);
        }
    }
    ClearUnusedEntries();
    return TRUE;
}

// Empties texts that the kind and network mode do not use, so that leftovers from another mode are
// not kept. A DDE variant marked N keeps its computer and share, one marked L its server, program
// file and topic. Without the network option both sets stay. The computer name is not cleared in
// any mode.
void SysDescription::ClearUnusedEntries()
{
    auto clear = [this](VariantText which, int i) { m_texts[which].SetAt(i, CString()); };
    for (int i = 0; i < m_variantCount; ++i)
    {
        if (m_kind == kOpcServer)
        {
            clear(kVariantEXE, i);
            clear(kVariantShare, i);
            clear(kVariantTopic, i);
            // An OPC server uses the same texts on this computer and on another one.
            continue;
        }
        clear(kVariantCLSID, i);
        if (m_kind == kBlockServer)
            clear(kVariantTopic, i);
        if (m_networkOption.GetAt(i))
        {
            if (m_variantNet.GetAt(i))
            {
                clear(kVariantServer, i);
                clear(kVariantEXE, i);
                clear(kVariantTopic, i);
            }
            else
            {
                clear(kVariantShare, i);
            }
        }
    }
}

// Without `compareNetwork` equal names are enough. With it, the switching setting, the number of
// variants, and each variant's net flag and computer must match too; kind, topic and share are not
// compared.
BOOL SysDescription::IsSameServer(const SysDescription& other, BOOL compareNetwork) const
{
    if (m_name != other.m_name)
        return FALSE;
    if (!compareNetwork)
        return TRUE;
    if (ServerSwitchAuto != other.ServerSwitchAuto || m_variantCount != other.m_variantCount)
        return FALSE;
    for (int i = 0; i < m_variantCount; ++i)
    {
        if (GetVariantNet(i) != other.GetVariantNet(i) ||
            GetVariantText(kVariantComputer, i) != other.GetVariantText(kVariantComputer, i))
            return FALSE;
    }
    return TRUE;
}

// The test is not symmetric: only variants for which `other` has the network option must agree on
// the net flag. If `other` has X, this one may be N or L; if `other` has L, an N here is
// incompatible.
BOOL SysDescription::IsCompatible(const SysDescription& other) const
{
    if (IsInternal() != other.IsInternal() || m_variantCount != other.m_variantCount)
        return FALSE;
    for (int i = 0; i < m_variantCount; ++i)
    {
        if (other.GetNetworkOption(i) && GetVariantNet(i) != other.GetVariantNet(i))
            return FALSE;
    }
    return TRUE;
}

// Only variants that exist on both sides are taken over, and the variant count stays. The network
// option itself is not copied, just the net flag and the computer.
void SysDescription::CopyNetworkSettings(const SysDescription& other)
{
    ServerSwitchAuto = other.ServerSwitchAuto;
    m_unnamed = other.m_unnamed;
    for (int i = 0; i < m_variantCount && i < other.m_variantCount; ++i)
    {
        m_variantNet.SetAt(i, other.m_variantNet.GetAt(i));
        m_texts[kVariantComputer].SetAt(i, other.m_texts[kVariantComputer].GetAt(i));
    }
}

// Internal servers have no link and count as connected. An OPC client must be running, hold a
// server and have no failure flag; these are read under one lock so that they belong to the same
// moment.
BOOL SysDescription::IsConnected() const
{
    switch (m_kind)
    {
    case kBlockServer:
    case kDdeServer:
        return m_pDdeLink && m_pDdeLink->IsConnected();
    case kOpcServer: {
        if (!m_pOpcLink)
            return FALSE;
        m_pOpcLink->Lock();
        const WORD status = m_pOpcLink->GetStatus();
        const BOOL connected = (status & OpcServerLink::kRunning) && m_pOpcLink->HasServer() &&
                               !(status & OpcServerLink::kFailure);
        m_pOpcLink->Unlock();
        return connected;
    }
    default:
        return TRUE;
    }
}

CString SysDescription::GetStatusText() const
{
    switch (m_kind)
    {
    case kBlockServer:
    case kDdeServer:
        return IsConnected() ? "OK" : "!!!";
    case kOpcServer: {
        if (!m_pOpcLink)
            return "???";
        // The status shows the server's state whenever the client holds a server (0x0001 and
        // the server), also while its own disconnect flag 0x0200 is set: that flag alone is a
        // request, and IsConnected's stricter rule would show such a client as "???".
        m_pOpcLink->Lock();
        const WORD status = m_pOpcLink->GetStatus();
        const bool connected = (status & OpcServerLink::kRunning) && m_pOpcLink->HasServer();
        const int state = connected ? m_pOpcLink->GetServerState() : 0;
        m_pOpcLink->Unlock();
        if (!connected)
            return (status & OpcServerLink::kAttemptFailed) ? "!!!" : "???";
        // States count from 1 but pieces from 0: state 3 takes piece 2, the third text of the
        // resource. Anything outside 1 to 5 gets the text for an unknown state.
        if (state >= 1 && state <= 5)
        {
            CString states;
            states.LoadString(kOpcStateTextsId);
            return Piece(states, state - 1, '|');
        }
        CString text;
        text.LoadString(kOpcUnknownStateTextId);
        return text;
    }
    default:
        return CString();
    }
}

// SelectVariant relies on this check before it uses the link of the kind without testing the
// pointer again.
BOOL SysDescription::HasLinkForKind() const
{
    switch (m_kind)
    {
    case kBlockServer:
    case kDdeServer:
        return m_pDdeLink != nullptr;
    case kOpcServer:
        return m_pOpcLink != nullptr;
    default:
        return m_pDdeLink != nullptr || m_pOpcLink != nullptr;
    }
}

// Does nothing for the variant already current, without a link, or with a single variant.
// Otherwise an index out of range is limited: with 3 variants, 7 becomes 2 and -1 becomes 0.
void SysDescription::SelectVariant(int index)
{
    if (index == m_currentVariant || !HasLinkForKind() || m_variantCount == 1)
        return;
    if (index < 0)
        index = 0;
    else if (index > m_variantCount - 1)
        index = m_variantCount - 1;
    switch (m_kind)
    {
    case kBlockServer:
    case kDdeServer:
        // The open conversation belongs to the old variant, so it ends before the index changes.
        // The index in turn must be set before UpdateServiceTopic, because GetDdeService and
        // GetDdeTopic answer for the current variant.
        if (m_pDdeLink->HasConversation())
            m_pDdeLink->Disconnect();
        m_currentVariant = index;
        m_pDdeLink->UpdateServiceTopic(FALSE);
        // The link retries at most every 30000 ms: this makes the next attempt due now.
        m_pDdeLink->SetLastConnectAttempt(GetTickCount() - 30001u);
        break;
    case kOpcServer: {
        // Here the switch is only requested: index and flags change under one lock, so that code
        // taking the same lock sees them together. The other status bits are kept.
        m_pOpcLink->Lock();
        m_currentVariant = index;
        WORD status = m_pOpcLink->GetStatus();
        status = static_cast<WORD>(status & ~OpcServerLink::kVariantSelected);
        status |= OpcServerLink::kReconnectRequest | OpcServerLink::kSwitchVariantRequest;
        m_pOpcLink->SetStatus(status);
        m_pOpcLink->Unlock();
        break;
    }
    default:
        break;
    }
}

// Only moves the index, going back to 0 after the last variant; with 3 variants the order is 0, 1,
// 2, 0. Unlike SelectVariant it neither disconnects nor asks the link to reconnect.
void SysDescription::SelectNextVariant()
{
    ++m_currentVariant;
    if (m_currentVariant >= m_variantCount)
        m_currentVariant = 0;
}

// On the network the service is the NetDDE name of the other computer: "PC7" gives \\PC7\NDDE$. A
// text that already starts with two backslashes is used unchanged, so it must be the complete
// service name.
CString SysDescription::GetDdeService() const
{
    if (GetVariantNet(m_currentVariant))
    {
        const CString& computer = GetVariantText(kVariantComputer, m_currentVariant);
        if (computer.Left(2) == "\\\\")
            return computer;
        return "\\\\" + computer + "\\NDDE$";
    }
    return GetVariantText(kVariantServer, m_currentVariant);
}

// The net flag is tested first, so a block server on another computer is also reached through its
// share. On this computer it has a fixed topic, which is why ClearUnusedEntries may empty its
// topic text.
CString SysDescription::GetDdeTopic() const
{
    if (GetVariantNet(m_currentVariant))
        return GetVariantText(kVariantShare, m_currentVariant);
    if (m_kind == kBlockServer)
        return kBlockServerTopic;
    return GetVariantText(kVariantTopic, m_currentVariant);
}
