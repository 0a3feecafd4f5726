// The registry over REGEDIT4 text files, one per hive, in the installation folder.
//
// Each process keeps the parsed hive of the last version it read and compares the file's
// stamp under the lock before every call, so a call costs a stat while nobody else writes.
// A change is applied to the cached tree and the whole hive is saved before the call returns;
// when the save fails the cache is dropped, so the next call reads what is really on disk.
#include "platform/base/Registry.h"

#include "platform/base/Exception.h"
#include "platform/base/LockedFile.h"
#include "platform/base/Path.h"
#include "platform/base/RegistryHold.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// These bits are tested next to the KEY_ rights. ExpandRights strips the generic ones and
// kMaximumAllowed, so a stored handle carries only concrete rights, while GrantRights still looks
// at the requested mask to recognize "maximum allowed".
constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kWriteDac = 0x00040000;
constexpr REGSAM kWriteOwner = 0x00080000;
constexpr REGSAM kMaximumAllowed = 0x02000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericRead = 0x80000000;
// Rights that change the hive: refused up front when its file or folder cannot be written.
constexpr REGSAM kChangingRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete | kWriteDac | kWriteOwner;
// Both limits count characters, not bytes: CharCount skips UTF-8 continuation bytes, so a key name
// of 255 two-byte characters takes 510 bytes and still passes.
constexpr int kMaxKeyNameChars = 255;
constexpr int kMaxValueNameChars = 16383;
// A change found in the read-only pass: run again under the writer's lock.
constexpr LONG kNeedsChange = -1;
// Hex lists are wrapped like the export tool does, so lines stay within 80 characters.
constexpr std::size_t kHexLineWidth = 80;

// Gives the upper-case form under which names are compared, so lookups ignore case: "Run" and
// "RUN" both become "RUN". The keys of RegKey::subkeys and RegValue::fold come from here, so both
// sides of a comparison must be folded by this same function.
std::string Fold(std::string_view text)
{
    // Names are nearly always plain ASCII: folded here without the full case mapping.
    std::string folded(text);
    for (char& c : folded)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
        {
            // One non-ASCII byte sends the whole original text through the full mapping; the part
            // folded so far is thrown away, so the two ways are not mixed within one name.
            CString full{text};
            full.MakeUpper();
            return full.Str();
        }
        if (b >= 'a' && b <= 'z')
            c = static_cast<char>(b - 32);
    }
    return folded;
}

// The name keeps the spelling it was first created with, and fold is Fold(name), stored so that a
// search does not fold each value again. The two must be set together, or the value can no longer
// be found.
struct RegValue
{
    std::string name;
    std::string fold;
    DWORD type = REG_NONE;
    RegValueData data;
};

// A key owns its whole subtree, so erasing its entry in the parent's map frees everything below
// it. Child nodes are held by pointer and stay where they are while siblings are added; pointers
// to values do not, as the vector may move them.
struct RegKey
{
    std::string name;
    std::vector<RegValue> values; // in the order they were created
    // By upper-cased name: the enumeration order.
    std::map<std::string, std::unique_ptr<RegKey>> subkeys;

    RegKey* Child(std::string_view childName) const
    {
        auto it = subkeys.find(Fold(childName));
        return it == subkeys.end() ? nullptr : it->second.get();
    }
    // Returns the existing child when the folded name is already there, with its old spelling and
    // contents: adding "SOFTWARE" to a key that has "Software" changes nothing. Only a new slot is
    // given a node and a name.
    RegKey& AddChild(const std::string& childName)
    {
        auto& slot = subkeys[Fold(childName)];
        if (!slot)
        {
            slot = std::make_unique<RegKey>();
            slot->name = childName;
        }
        return *slot;
    }
    // A linear search, because the vector keeps creation order for RegEnumValue and for the saved
    // file. The pointer is good only until values are added or erased.
    RegValue* Value(std::string_view valueName)
    {
        const std::string folded = Fold(valueName);
        for (RegValue& v : values)
        {
            if (v.fold == folded)
                return &v;
        }
        return nullptr;
    }
    // Overwriting changes type and data but leaves position and spelling alone, so an enumeration
    // by index sees the value at the same place as before.
    void SetValue(std::string_view valueName, DWORD type, RegValueData data)
    {
        if (RegValue* existing = Value(valueName))
        {
            existing->type = type;
            existing->data = std::move(data);
            return;
        }
        values.push_back(RegValue{std::string(valueName), Fold(valueName), type, std::move(data)});
    }
};

// The cache of one hive is in one of three states: loaded with a root, damaged with no root but
// the bad file's stamp, or neither, which makes Refresh read the file. Root may be dereferenced
// only when loaded is true.
struct Hive
{
    const char* rootName;
    unsigned newFileMode;
    std::string path; // the host path the cache belongs to
    bool loaded = false;
    bool damaged = false;
    LockedFileStamp stamp; // of the cached version, or of the damaged file
    std::unique_ptr<RegKey> root;
};

// Indexed by the predefined handle's value minus 0x80000000. The machine hives are readable
// by every user of a shared installation and hold no secrets; the user's hive is private.
Hive g_hives[3] = {{"HKEY_CLASSES_ROOT", 0644}, {"HKEY_CURRENT_USER", 0600}, {"HKEY_LOCAL_MACHINE", 0644}};

// A hive's lock held across calls (CRegistryHold): the holders' count, the locked file, and
// whether the cached tree was brought up to the file under this lock.
struct HiveHold
{
    int count = 0;
    std::unique_ptr<LockedFile> file;
    bool fresh = false;
};
HiveHold g_holdsOfHives[3];

// Goes up whenever a cached tree may change (read again, dropped or written to), so that an
// enumeration by index can go on from the last position it gave while nothing changed: a
// walk of n subkeys then costs n steps, not n * n / 2.
std::uint64_t g_treeVersion = 0;

// A remembered position in one key's subkeys. The iterator may be used only when version equals
// g_treeVersion; otherwise the map it points into may be gone. The key pointer serves for
// comparison alone.
struct SubkeyCursor
{
    const RegKey* key = nullptr;
    std::uint64_t version = 0;
    std::uint64_t used = 0; // when it was last used, for replacing the longest unused
    DWORD index = 0;
    std::map<std::string, std::unique_ptr<RegKey>>::const_iterator at;
};
// A few keys at once: a walk of one key that enumerates the subkeys of each entry on the way
// keeps its own position.
SubkeyCursor g_subkeyCursors[4];
std::uint64_t g_subkeyCursorUses = 0;

// What an opened handle stands for. It stores names instead of a RegKey pointer because Refresh
// may replace the whole tree between two calls. Each call walks the path again and reports
// ERROR_KEY_DELETED when it no longer leads to a key.
struct KeyRef
{
    int hive = 0;
    std::vector<std::string> path;
    REGSAM access = 0;
};

// Guards the cached hives, the holds, the subkey cursors and the handle table. It is not
// recursive, so a function that has locked it must not call another public registry function
// before letting it go.
std::mutex g_mutex;
std::unordered_map<std::uintptr_t, KeyRef> g_open;
std::uintptr_t g_nextHandle = 1;

// ---- names and paths ------------------------------------------------------------------

int CharCount(std::string_view text)
{
    int count = 0;
    for (char c : text)
    {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Names are lines of the hive file: UTF-8 without control characters.
bool IsStorableName(std::string_view name, int maxChars)
{
    if (!IsValidUtf8(name) || CharCount(name) > maxChars)
        return false;
    // A line break inside a name would split its line in the hive file, and the next read would
    // then reject the file. An empty name passes here, since it denotes a key's default value;
    // IsStorableKeyName rules it out for keys.
    for (char c : name)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return false;
    }
    return true;
}

bool IsStorableKeyName(std::string_view name)
{
    // The backslash separates path parts, so a key name containing one could not be addressed by
    // any path.
    return !name.empty() && name.find('\\') == std::string_view::npos &&
           IsStorableName(name, kMaxKeyNameChars);
}

// "a\b\c" into its parts. One trailing "\" is allowed; a leading one or an empty part is not.
LONG SplitSubKey(LPCSTR subKey, std::vector<std::string>& out)
{
    out.clear();
    // A null or empty path succeeds with no parts, which callers take to mean the key behind the
    // handle itself.
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::string_view rest(subKey);
    if (rest.front() == '\\')
        return ERROR_BAD_PATHNAME;
    // Only one separator is dropped. With two at the end, "a" is split off and an empty part
    // follows, which gives ERROR_BAD_PATHNAME. A lone "\" has already been refused as a leading
    // one.
    if (rest.back() == '\\')
        rest.remove_suffix(1);
    for (;;)
    {
        const std::size_t sep = rest.find('\\');
        const std::string_view part = rest.substr(0, sep);
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        // On a later bad part the list already holds the earlier ones, so the output is meaningful
        // only when the result is ERROR_SUCCESS.
        out.emplace_back(part);
        if (sep == std::string_view::npos)
            return ERROR_SUCCESS;
        rest.remove_prefix(sep + 1);
    }
}

// Follows the first count names from the root and gives null as soon as one is missing. A count of
// 0 yields the root itself; the delete functions pass one less than the length to reach the
// parent.
RegKey* FindPath(RegKey& root, const std::vector<std::string>& path, std::size_t count)
{
    RegKey* key = &root;
    for (std::size_t i = 0; i < count && key; ++i)
        key = key->Child(path[i]);
    return key;
}

RegKey* FindPath(RegKey& root, const std::vector<std::string>& path)
{
    return FindPath(root, path, path.size());
}

// A null name and an empty one both mean the default value, which is stored with an empty name and
// written as "@".
std::string_view ValueNameOf(LPCSTR valueName)
{
    return valueName ? std::string_view(valueName) : std::string_view();
}

// ---- the REGEDIT4 text ----------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text)
    {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// REG_SZ data that reads back the same from the quoted form: one terminating zero, no other,
// and text that fits on one line.
bool IsQuotableString(const RegValueData& data)
{
    if (data.empty() || data.back() != 0)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size() - 1);
    // The length 3 is given explicitly because the set begins with a zero byte, at which a plain C
    // string would end. A line break would cut the value's line in two.
    if (text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
        return false;
    // Bytes that are not UTF-8 go out as hex instead, since ParseHive refuses the entire file if
    // any part of it is not valid UTF-8.
    return IsValidUtf8(text);
}

// Picks the readable form only when reading it back gives the same type and bytes, and falls back
// to hex otherwise. A REG_DWORD with 3 data bytes is thus written as hex(4): with three bytes, and
// a REG_SZ without its final zero as hex(1):.
void AppendValue(std::string& out, const RegValue& value)
{
    std::string line;
    if (value.name.empty())
        line = "@";
    else
        AppendQuoted(line, value.name);
    line += '=';
    char buffer[16];
    if (value.type == REG_SZ && IsQuotableString(value.data))
    {
        AppendQuoted(
            line, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
        out += line;
        out += '\n';
        return;
    }
    if (value.type == REG_DWORD && value.data.size() == 4)
    {
        // Data bytes are stored lowest first: 01 02 00 00 gives dword:00000201. The top byte is
        // cast before the shift because it would otherwise be promoted to a signed int and could
        // be shifted into the sign bit.
        const DWORD v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                        (static_cast<DWORD>(value.data[3]) << 24);
        std::snprintf(buffer, sizeof buffer, "dword:%08x", v);
        out += line + buffer + '\n';
        return;
    }
    if (value.type == REG_BINARY)
    {
        line += "hex:";
    }
    else
    {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
        line += buffer;
    }
    // With no data the loop does not run and the line ends after the colon, which ParseHexList
    // reads back as an empty value.
    for (std::size_t i = 0; i < value.data.size(); ++i)
    {
        const bool last = i + 1 == value.data.size();
        std::snprintf(buffer, sizeof buffer, last ? "%02x" : "%02x,", value.data[i]);
        // Room for the byte and, unless it is the last, the continuation mark.
        if (line.size() + std::strlen(buffer) + (last ? 0 : 1) > kHexLineWidth)
        {
            // A byte with its comma takes 3 characters and the mark 1 more, so a line of 76
            // characters still takes another byte and one of 77 is broken here. The two spaces
            // that open the next line are trimmed off when the list is read.
            out += line;
            out += "\\\n";
            line = "  ";
        }
        line += buffer;
    }
    out += line;
    out += '\n';
}

// Writes a key before its subkeys, and the subkeys in folded-name order, so an equal tree gives
// equal text. A key with no values still gets its bracket line; without it an empty key would
// vanish on the next read.
void AppendKey(std::string& out, const RegKey& key, const std::string& path)
{
    out += '[';
    out += path;
    out += "]\n";
    for (const RegValue& value : key.values)
        AppendValue(out, value);
    out += '\n';
    for (const auto& [fold, child] : key.subkeys)
        AppendKey(out, *child, path + "\\" + child->name);
}

std::string SerializeHive(const RegKey& root, const char* rootName)
{
    std::string out = "REGEDIT4\n\n";
    AppendKey(out, root, rootName);
    return out;
}

// A line of 0 means the text as a whole; otherwise lines count from 1.
struct ParseError
{
    int line = 0;
    std::string reason;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A quoted text at the start of `s`, with \\ and \" as its only escapes; `s` moves past it.
bool ParseQuoted(std::string_view& s, std::string& out)
{
    out.clear();
    if (s.empty() || s.front() != '"')
        return false;
    for (std::size_t i = 1; i < s.size(); ++i)
    {
        const char c = s[i];
        if (c == '"')
        {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\')
        {
            // Any other character after a backslash, or a backslash at the end of the text, is an
            // error instead of being taken literally, so "\n" in a hive file makes its line bad.
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                return false;
            // Steps over the escaped character as well, so an escaped quote is not mistaken for
            // the closing one.
            out += s[++i];
            continue;
        }
        out += c;
    }
    // The text ended without a closing quote. The view has not been moved in this case.
    return false;
}

// A number of 1 to 8 hex digits that makes up all of `s`.
bool ParseHexNumber(std::string_view s, DWORD& out)
{
    // Eight digits fill a DWORD exactly, so the shifts below cannot push out a digit. For "1F" the
    // result goes from 1 to 1 * 16 + 15 = 31.
    if (s.empty() || s.size() > 8)
        return false;
    out = 0;
    for (char c : s)
    {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        out = (out << 4) | static_cast<DWORD>(d);
    }
    return true;
}

// Reads bytes separated by commas, with blanks allowed around each one. An empty list is valid,
// but an empty entry is not: both "01,,02" and "01," fail, because ParseHexNumber refuses the
// empty token.
bool ParseHexList(std::string_view s, RegValueData& out)
{
    out.clear();
    s = TrimRight(TrimLeft(s));
    if (s.empty())
        return true;
    for (;;)
    {
        const std::size_t comma = s.find(',');
        const std::string_view token = TrimRight(TrimLeft(s.substr(0, comma)));
        DWORD byte;
        // The length is tested here because ParseHexNumber would accept up to 8 digits, and the
        // cast below would then cut the number down to its low byte. One digit is enough: "a" is
        // 0x0a.
        if (token.size() > 2 || !ParseHexNumber(token, byte))
            return false;
        out.push_back(static_cast<BYTE>(byte));
        if (comma == std::string_view::npos)
            return true;
        s.remove_prefix(comma + 1);
    }
}

// Fills an empty root from the text. Keys that appear twice are merged and the last of two equal
// value names wins, as AddChild and SetValue do it. On failure the root is left partly filled and
// must be thrown away, as Refresh does.
bool ParseHive(std::string_view text, const char* rootName, RegKey& root, ParseError& error)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (!IsValidUtf8(text))
    {
        error = {0, "not UTF-8 text"};
        return false;
    }
    // The lines are views into text, so they are valid only as long as the caller's string. They
    // are split beforehand because a hex value can run over several of them.
    std::vector<std::string_view> lines;
    while (!text.empty())
    {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Accepts files with CR LF line ends; the saved form uses LF alone.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    if (lines.empty() || TrimRight(lines[0]) != "REGEDIT4")
    {
        error = {1, "no REGEDIT4 header"};
        return false;
    }
    const std::string rootFold = Fold(rootName);
    RegKey* current = nullptr;
    for (std::size_t i = 1; i < lines.size(); ++i)
    {
        // Taken before a continued hex list moves i forward, so an error names the line where the
        // value begins.
        const int lineNumber = static_cast<int>(i + 1);
        std::string_view line = TrimLeft(lines[i]);
        // The emptiness test comes first, as front() must not be called on an empty view.
        if (TrimRight(line).empty() || line.front() == ';')
            continue;
        if (line.front() == '[')
        {
            line = TrimRight(line);
            // The length test excludes "[]" and comes before line[1] is used. A leading "-" is the
            // export format's way to delete a key, which has no meaning in a stored hive.
            if (line.back() != ']' || line.size() < 3 || line[1] == '-')
            {
                error = {lineNumber, "bad key line"};
                return false;
            }
            std::vector<std::string> parts;
            const std::string path(line.substr(1, line.size() - 2));
            // A zero byte would cut the path short where it is split.
            if (path.find('\0') != std::string::npos)
            {
                error = {lineNumber, "bad key name"};
                return false;
            }
            // SplitSubKey tolerates one trailing backslash, so that case is refused separately
            // here. The first part must be the hive's own root name in any case; the remaining
            // parts are taken relative to the root.
            if (SplitSubKey(path.c_str(), parts) != ERROR_SUCCESS || parts.empty() || path.back() == '\\' ||
                Fold(parts[0]) != rootFold)
            {
                error = {lineNumber, "key outside " + std::string(rootName)};
                return false;
            }
            // A name no call could create could not be reached by any call either.
            for (std::size_t p = 1; p < parts.size(); ++p)
            {
                if (!IsStorableKeyName(parts[p]))
                {
                    error = {lineNumber, "bad key name"};
                    return false;
                }
            }
            current = &root;
            // Creates the keys on the way too, so a subkey's line may come before its parent's, or
            // without one.
            for (std::size_t p = 1; p < parts.size(); ++p)
                current = &current->AddChild(parts[p]);
            continue;
        }
        if (line.front() != '"' && line.front() != '@')
        {
            error = {lineNumber, "unexpected line"};
            return false;
        }
        if (!current)
        {
            error = {lineNumber, "value before the first key"};
            return false;
        }
        std::string name;
        // The name stays empty for "@", which makes this the key's default value.
        if (line.front() == '@')
            line.remove_prefix(1);
        else if (!ParseQuoted(line, name) || !IsStorableName(name, kMaxValueNameChars))
        {
            error = {lineNumber, "bad value name"};
            return false;
        }
        line = TrimLeft(line);
        if (line.empty() || line.front() != '=')
        {
            error = {lineNumber, "no '=' after the value name"};
            return false;
        }
        line = TrimLeft(line.substr(1));
        RegValueData data;
        DWORD type;
        if (!line.empty() && line.front() == '"')
        {
            std::string textValue;
            // After the closing quote only blanks may follow; anything else makes the whole line
            // bad, so no part of it is dropped unnoticed.
            if (!ParseQuoted(line, textValue) || !TrimRight(line).empty())
            {
                error = {lineNumber, "bad string value"};
                return false;
            }
            type = REG_SZ;
            data.assign(textValue.begin(), textValue.end());
            // Restores the terminating zero that AppendValue leaves out of the quoted form: "ab"
            // becomes 3 bytes of data.
            data.push_back(0);
        }
        else if (line.substr(0, 6) == "dword:")
        {
            DWORD v;
            if (!ParseHexNumber(TrimRight(line.substr(6)), v))
            {
                error = {lineNumber, "bad dword value"};
                return false;
            }
            type = REG_DWORD;
            // Splits the number lowest byte first whatever the host's byte order, the reverse of
            // what AppendValue does: 00000201 becomes 01 02 00 00.
            data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                    static_cast<BYTE>(v >> 24)};
        }
        else if (line.substr(0, 3) == "hex")
        {
            line.remove_prefix(3);
            // A plain "hex:" means REG_BINARY. A number in parentheses replaces it, so "hex(2):"
            // gives type 2, while empty parentheses fail because the number needs at least one
            // digit.
            type = REG_BINARY;
            if (!line.empty() && line.front() == '(')
            {
                const std::size_t close = line.find(')');
                if (close == std::string_view::npos || !ParseHexNumber(line.substr(1, close - 1), type))
                {
                    error = {lineNumber, "bad hex type"};
                    return false;
                }
                line.remove_prefix(close + 1);
            }
            if (line.empty() || line.front() != ':')
            {
                error = {lineNumber, "bad hex value"};
                return false;
            }
            std::string list(TrimRight(line.substr(1)));
            // A "\" at the end of a line continues the list on the next one.
            while (!list.empty() && list.back() == '\\')
            {
                list.pop_back();
                // Advances the outer loop's own index, so the continuation lines are consumed here
                // and are not parsed again as lines of their own.
                if (++i >= lines.size())
                {
                    error = {lineNumber, "hex value continues past the end"};
                    return false;
                }
                // Trimmed on both sides: the indent must go, and a blank after the "\" would hide
                // the mark from the loop's test and leave it among the bytes.
                list += TrimRight(TrimLeft(lines[i]));
            }
            if (!ParseHexList(list, data))
            {
                error = {lineNumber, "bad hex bytes"};
                return false;
            }
        }
        else
        {
            error = {lineNumber, "unknown value form"};
            return false;
        }
        current->SetValue(name, type, std::move(data));
    }
    return true;
}

// ---- hives, locking and handles -------------------------------------------------------

LONG ErrnoToError(int err)
{
    switch (err)
    {
    case 0:
        return ERROR_SUCCESS;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// Worked out on every call, because WithHive compares the result with the path the cache belongs
// to. A CException on the way becomes an error code, as callers of the registry functions expect.
LONG HiveHostPath(int index, std::string& out)
{
    try
    {
        out = HostPath(JoinPath(GetInstallationFolder(), CString(g_hives[index].rootName) + ".reg").View());
        return ERROR_SUCCESS;
    }
    catch (const CException&)
    {
        return ERROR_PATH_NOT_FOUND;
    }
}

// Brings the cached tree up to the file on disk; the caller holds the lock.
LONG Refresh(Hive& hive, const LockedFile& file)
{
    LockedFileStamp now;
    if (int err = file.Stamp(now))
        return ErrnoToError(err);
    // A damaged file is remembered by its stamp as well. While it stays unchanged, calls return
    // ERROR_BADDB at once, without parsing it again or repeating the message on stderr.
    if ((hive.loaded || hive.damaged) && now == hive.stamp)
        return hive.damaged ? ERROR_BADDB : ERROR_SUCCESS;

    std::string text;
    // The stamp kept with the tree is the one Read gives together with the text, not the one taken
    // for the comparison above.
    LockedFileStamp stamp;
    if (int err = file.Read(text, stamp))
        return ErrnoToError(err);
    // Goes up before the old tree is released, so no subkey cursor that points into it is used
    // again.
    ++g_treeVersion;
    // The new tree is built apart from the cached one and put in place only after the parse has
    // succeeded.
    auto root = std::make_unique<RegKey>();
    root->name = hive.rootName;
    ParseError error;
    // An empty text counts as an empty hive instead of failing for its missing header; the result
    // is a root with no values or subkeys.
    if (!text.empty() && !ParseHive(text, hive.rootName, *root, error))
    {
        hive.loaded = false;
        hive.damaged = true;
        hive.stamp = stamp;
        hive.root.reset();
        std::fprintf(stderr,
                     "korvo: registry file %s is damaged (line %d: %s); it is left unchanged and the hive "
                     "cannot be used until the file is repaired or removed\n",
                     file.Path().c_str(), error.line, error.reason.c_str());
        return ERROR_BADDB;
    }
    hive.root = std::move(root);
    hive.loaded = true;
    hive.damaged = false;
    hive.stamp = stamp;
    return ERROR_SUCCESS;
}

// Runs fn(root, changed) on the current version of the hive under its lock, and saves the
// hive when fn says it changed it. The caller holds g_mutex.
template <typename Fn> LONG WithHive(int index, bool forWrite, Fn&& fn)
{
    Hive& hive = g_hives[index];
    std::string path;
    if (LONG r = HiveHostPath(index, path))
        return r;
    // The cache belongs to one path. When the folder has changed, the old tree must go, or its
    // contents would be shown, and saved, under the new path.
    if (path != hive.path)
    {
        hive.path = path;
        hive.loaded = hive.damaged = false;
        hive.root.reset();
    }
    HiveHold& hold = g_holdsOfHives[index];
    // Under a hold nobody else can change the file: one refresh serves the hold's calls.
    const bool held = hold.count > 0 && hold.file->Path() == path;
    // The call's own lock, taken only when no hold covers this path. It lives to the end of the
    // function, so the refresh, fn and the save all happen under one lock.
    std::optional<LockedFile> own;
    if (!held)
        own.emplace(path, hive.newFileMode, forWrite);
    LockedFile& file = held ? *hold.file : *own;
    if (file.LockError())
        return ErrnoToError(file.LockError());
    // Without a hold the stamp is compared on every call. Under a hold it is compared once, and
    // again when the tree is not loaded, as after a failed save.
    if (!held || !hold.fresh || !hive.loaded)
    {
        if (LONG r = Refresh(hive, file))
            return r;
        // Only a refresh made under the hold's lock counts for the hold. A call that used its own
        // lock leaves fresh false, so the next held call looks at the file again.
        hold.fresh = held;
    }
    // Raised before fn runs, since fn may erase or add subkeys and the cursors' iterators must not
    // outlive that. It also goes up when the writer's pass ends up changing nothing, which costs
    // only a longer step in the next enumeration.
    if (forWrite)
        ++g_treeVersion;
    bool changed = false;
    const LONG result = fn(*hive.root, changed);
    // Nothing is saved unless fn sets changed. A callback must therefore do its checks before it
    // touches the tree: an error returned after a partial change would leave the cache different
    // from the file.
    if (!changed)
        return result;
    LockedFileStamp stamp;
    if (int err = file.Save(SerializeHive(*hive.root, hive.rootName), &stamp))
    {
        // The tree holds a change the file does not: read the truth again next time.
        hive.loaded = false;
        hive.root.reset();
        return ErrnoToError(err);
    }
    // Takes over the stamp of the version just written; otherwise the next call would read this
    // process's own change back from disk.
    hive.stamp = stamp;
    return result;
}

// fn(root, apply, changed) runs first without the intention to write; when it returns
// kNeedsChange it runs again under a writer's lock and applies the change there. Calls that
// find nothing to do never create the folder or touch the file.
template <typename Fn> LONG ChangeHive(int index, Fn&& fn)
{
    const LONG result =
        WithHive(index, false, [&](RegKey& root, bool& changed) { return fn(root, false, changed); });
    // Other results, errors included, are final after the first pass.
    if (result != kNeedsChange)
        return result;
    // The first lock may have been given up in between, so another process can have changed the
    // hive. The callback has to find its key again and repeat its checks; a key deleted meanwhile
    // gives ERROR_KEY_DELETED here.
    return WithHive(index, true, [&](RegKey& root, bool& changed) { return fn(root, true, changed); });
}

bool IsPredefined(HKEY key, int& index)
{
    const auto value = reinterpret_cast<std::uintptr_t>(key);
    if (value < 0x80000000u || value > 0x80000002u)
        return false;
    index = static_cast<int>(value - 0x80000000u);
    return true;
}

// Copies the handle's entry, so callers need no reference into g_open; the caller holds g_mutex. A
// predefined handle has no entry and gets an empty path, the hive's root, with full rights that
// are not compared with the file here.
LONG Resolve(HKEY key, KeyRef& out)
{
    int index;
    if (IsPredefined(key, index))
    {
        out = KeyRef{index, {}, KEY_ALL_ACCESS};
        return ERROR_SUCCESS;
    }
    auto it = g_open.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == g_open.end())
        return ERROR_INVALID_HANDLE;
    out = it->second;
    return ERROR_SUCCESS;
}

// Turns the generic bits into the KEY_ rights they stand for. kGenericAll and kMaximumAllowed give
// the same result here; GrantRights tells them apart by the requested mask.
REGSAM ExpandRights(REGSAM desired)
{
    REGSAM access = desired & ~(kGenericAll | kGenericRead | kGenericWrite | kMaximumAllowed);
    if (desired & (kGenericAll | kMaximumAllowed))
        access |= KEY_ALL_ACCESS;
    if (desired & kGenericRead)
        access |= KEY_READ;
    if (desired & kGenericWrite)
        access |= KEY_WRITE;
    return access;
}

// The rights a new handle gets: changing rights need a hive this user can write; with
// "maximum allowed" they are left out instead of refused.
LONG GrantRights(int hive, REGSAM desired, REGSAM& granted)
{
    granted = ExpandRights(desired);
    // A handle for reading needs no look at the file's permissions, so it is granted without one.
    if (!(granted & kChangingRights))
        return ERROR_SUCCESS;
    std::string path;
    if (LONG r = HiveHostPath(hive, path))
        return r;
    if (CheckLockedFileWritable(path) == 0)
        return ERROR_SUCCESS;
    // On a hive that cannot be written, kMaximumAllowed keeps rights such as KEY_QUERY_VALUE and
    // loses KEY_SET_VALUE and KEY_CREATE_SUB_KEY, while kGenericAll gets ERROR_ACCESS_DENIED.
    if (desired & kMaximumAllowed)
    {
        granted &= ~kChangingRights;
        return ERROR_SUCCESS;
    }
    return ERROR_ACCESS_DENIED;
}

// The caller holds g_mutex. The first handle is (1 << 4) | 8 = 0x18 and the next 0x28, so none is
// null. The counter moves on after a close, so the number just closed is not the next one given
// out.
HKEY NewHandle(int hive, std::vector<std::string> path, REGSAM access)
{
    // The low bits keep opened handles apart from the predefined ones.
    const std::uintptr_t value = (g_nextHandle++ << 4) | 8;
    g_open[value] = KeyRef{hive, std::move(path), access};
    return reinterpret_cast<HKEY>(value);
}

// Copies value data under the size contract of the query calls.
LONG CopyData(const RegValue& value, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (type)
        *type = value.type;
    const auto size = static_cast<DWORD>(value.data.size());
    if (!dataSize)
        return ERROR_SUCCESS;
    if (data)
    {
        if (*dataSize < size)
        {
            *dataSize = size;
            return ERROR_MORE_DATA;
        }
        // An empty vector may give a null data pointer, which memcpy must not be handed even for
        // zero bytes.
        if (size)
            std::memcpy(data, value.data.data(), size);
    }
    *dataSize = size;
    return ERROR_SUCCESS;
}

// The size comes in with room for the terminating zero and goes out without it: "Run" needs 4 and
// reports 3. When there is too little room, neither the name nor the size is changed, unlike in
// CopyData.
LONG CopyName(const std::string& name, LPSTR out, LPDWORD outSize)
{
    if (name.size() + 1 > *outSize)
        return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *outSize = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}
} // namespace

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    std::vector<std::string> parts;
    if (LONG r = SplitSubKey(subKey, parts))
        return r;
    // The new handle's path is put together from the names as stored, not as the caller spelled
    // them.
    std::vector<std::string> path = ref.path;
    const LONG found = WithHive(ref.hive, false, [&](RegKey& root, bool&) -> LONG {
        // The key behind the handle is looked up before the subkey, so a parent deleted since it
        // was opened is told apart from a subkey that was not found.
        RegKey* k = FindPath(root, ref.path);
        if (!k)
            return ERROR_KEY_DELETED;
        for (const std::string& part : parts)
        {
            k = k->Child(part);
            if (!k)
                return ERROR_FILE_NOT_FOUND;
            path.push_back(k->name);
        }
        return ERROR_SUCCESS;
    });
    if (found != ERROR_SUCCESS)
        return found;
    REGSAM granted;
    // Rights are looked at only after the key was found, so a missing key gives
    // ERROR_FILE_NOT_FOUND even on a hive that cannot be written.
    if (LONG r = GrantRights(ref.hive, desired, granted))
        return r;
    *result = NewHandle(ref.hive, std::move(path), granted);
    return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    // With no subkey the same handle comes back instead of a new one, so a single RegCloseKey ends
    // both uses of it.
    if (!subKey || !*subKey)
    {
        // The lock ends with this block. RegOpenKeyEx below locks g_mutex itself and would block
        // forever if it were still held.
        std::lock_guard lock(g_mutex);
        KeyRef ref;
        if (LONG r = Resolve(key, ref))
            return r;
        *result = key;
        return ERROR_SUCCESS;
    }
    return RegOpenKeyEx(key, subKey, 0, kMaximumAllowed, result);
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                    LPVOID securityAttributes, PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    std::vector<std::string> parts;
    if (LONG r = SplitSubKey(subKey, parts))
        return r;
    std::vector<std::string> path;
    DWORD how = REG_OPENED_EXISTING_KEY;
    const LONG r = ChangeHive(ref.hive, [&](RegKey& root, bool apply, bool& changed) -> LONG {
        RegKey* k = FindPath(root, ref.path);
        if (!k)
            return ERROR_KEY_DELETED;
        // The callback may run twice, so the path starts over from the handle's own; otherwise the
        // second pass would append the names again.
        path = ref.path;
        std::size_t i = 0;
        for (; i < parts.size(); ++i)
        {
            RegKey* child = k->Child(parts[i]);
            if (!child)
                break;
            k = child;
            path.push_back(k->name);
        }
        // Everything existed: the key is merely opened, so neither KEY_CREATE_SUB_KEY nor a
        // writer's lock is needed.
        if (i == parts.size())
            return ERROR_SUCCESS;
        // Only the missing names are checked, and all of them before the first is created. For
        // A\B\C with only A present, i is 1, so B and C are checked here and then added with a
        // single save.
        for (std::size_t j = i; j < parts.size(); ++j)
        {
            if (!IsStorableKeyName(parts[j]))
                return ERROR_INVALID_PARAMETER;
        }
        if (!(ref.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        if (!apply)
            return kNeedsChange;
        for (; i < parts.size(); ++i)
        {
            k = &k->AddChild(parts[i]);
            path.push_back(k->name);
        }
        how = REG_CREATED_NEW_KEY;
        changed = true;
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS)
        return r;
    REGSAM granted;
    if (LONG g = GrantRights(ref.hive, desired, granted))
        return g;
    *result = NewHandle(ref.hive, std::move(path), granted);
    if (disposition)
        *disposition = how;
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    // Kept apart from the creating call so that, as in RegOpenKey, the caller gets the same handle
    // back.
    if (!subKey || !*subKey)
        return RegOpenKey(key, subKey, result);
    return RegCreateKeyEx(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kMaximumAllowed, nullptr, result,
                          nullptr);
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard lock(g_mutex);
    int index;
    if (IsPredefined(key, index))
        return ERROR_SUCCESS;
    // Erasing the entry is all there is to closing, as a handle holds no lock or file. Closing it
    // a second time finds nothing and gives ERROR_INVALID_HANDLE.
    return g_open.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize)
{
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    if (!(ref.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    return WithHive(ref.hive, false, [&](RegKey& root, bool&) -> LONG {
        RegKey* k = FindPath(root, ref.path);
        if (!k)
            return ERROR_KEY_DELETED;
        // A null name asks for the key's default value.
        const RegValue* v = k->Value(ValueNameOf(valueName));
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        return CopyData(*v, type, data, dataSize);
    });
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    const std::string_view name = ValueNameOf(valueName);
    if (!IsStorableName(name, kMaxValueNameChars))
        return ERROR_INVALID_PARAMETER;
    // No data (size 0) may come as a null pointer, which the copy must not be handed.
    const RegValueData bytes = dataSize ? RegValueData(data, data + dataSize) : RegValueData();
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    if (!(ref.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return ChangeHive(ref.hive, [&](RegKey& root, bool apply, bool& changed) -> LONG {
        RegKey* k = FindPath(root, ref.path);
        if (!k)
            return ERROR_KEY_DELETED;
        const RegValue* v = k->Value(name);
        // Setting what is already there succeeds without a writer's lock or a save, so repeated
        // settings do not rewrite the hive file.
        if (v && v->type == type && v->data == bytes)
            return ERROR_SUCCESS;
        if (!apply)
            return kNeedsChange;
        // Passes a copy of the bytes, since the callback must leave its captured data usable for
        // another run.
        k->SetValue(name, type, bytes);
        changed = true;
        return ERROR_SUCCESS;
    });
}

// Reads the default text of a key or of one of its subkeys. The size is in bytes and includes the
// terminating zero, both in and out.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LPLONG valueSize)
{
    if (value && !valueSize)
        return ERROR_INVALID_PARAMETER;
    HKEY sub = key;
    if (subKey && *subKey)
    {
        if (LONG r = RegOpenKeyEx(key, subKey, 0, KEY_QUERY_VALUE, &sub))
            return r;
    }
    DWORD type = REG_SZ;
    // Negative capacities count as 0, as the cast would turn them into huge sizes.
    DWORD size = valueSize && *valueSize > 0 ? static_cast<DWORD>(*valueSize) : 0;
    LONG r = RegQueryValueEx(sub, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value),
                             valueSize ? &size : nullptr);
    // Closes only the handle opened above; when no subkey was named, sub is the caller's own
    // handle.
    if (sub != key)
        RegCloseKey(sub);
    // A missing subkey has already returned above, so this result means that the key exists but
    // has no default value.
    if (r == ERROR_FILE_NOT_FOUND)
    {
        // Every key has a default text, empty unless set.
        type = REG_SZ;
        r = ERROR_SUCCESS;
        if (value && size < 1)
            r = ERROR_MORE_DATA;
        else if (value)
            value[0] = 0;
        // One byte for the terminating zero. A caller with room for 0 bytes gets ERROR_MORE_DATA
        // and this size.
        size = 1;
    }
    else if (r == ERROR_SUCCESS || r == ERROR_MORE_DATA)
    {
        // The default value can hold any type, but this call serves text alone. It returns here
        // without touching the caller's size.
        if (type != REG_SZ)
            return ERROR_INVALID_DATA;
    }
    // The size is passed on for ERROR_MORE_DATA too, so the caller can come back with a large
    // enough buffer.
    if ((r == ERROR_SUCCESS || r == ERROR_MORE_DATA) && valueSize)
        *valueSize = static_cast<LONG>(size);
    return r;
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize)
{
    if (type != REG_SZ || !data)
        return ERROR_INVALID_PARAMETER;
    HKEY sub;
    // Creates the subkey if it is missing. With no subkey this still gives a separate handle to
    // the same key, so closing it below leaves the caller's handle open.
    if (LONG r = RegCreateKeyEx(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                &sub, nullptr))
        return r;
    // The length is taken from the text itself plus its zero: "ab" is stored as 3 bytes.
    const LONG r = RegSetValueEx(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                                 static_cast<DWORD>(std::strlen(data) + 1));
    RegCloseKey(sub);
    return r;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                  LPDWORD classSize, FILETIME* lastWriteTime)
{
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    if (!(ref.access & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    return WithHive(ref.hive, false, [&](RegKey& root, bool&) -> LONG {
        RegKey* k = FindPath(root, ref.path);
        if (!k)
            return ERROR_KEY_DELETED;
        // Tested before the map is walked, because advancing an iterator past the end is
        // undefined.
        if (index >= k->subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        SubkeyCursor* cursor = nullptr;
        SubkeyCursor* unused = &g_subkeyCursors[0];
        for (SubkeyCursor& candidate : g_subkeyCursors)
        {
            // A cursor counts only while no tree has changed since it was set; an older one may
            // hold a dangling iterator. Reading calls leave the version alone, so a plain walk
            // keeps its cursor.
            if (candidate.key == k && candidate.version == g_treeVersion)
                cursor = &candidate;
            if (candidate.used < unused->used)
                unused = &candidate;
        }
        auto it = k->subkeys.cbegin();
        // Going from index 4 to 5 takes one step, and asking for 5 again takes none. A smaller
        // index than the remembered one starts over from the first subkey.
        if (cursor && cursor->index <= index)
            it = std::next(cursor->at, index - cursor->index);
        else
            std::advance(it, index);
        // A key that already has a cursor keeps its slot; otherwise the longest unused one is
        // overwritten. The position is stored before the name is copied, so a retry after
        // ERROR_MORE_DATA goes on from the same entry.
        if (!cursor)
            cursor = unused;
        *cursor = SubkeyCursor{k, g_treeVersion, ++g_subkeyCursorUses, index, it};
        if (LONG r = CopyName(it->second->name, name, nameSize))
            return r;
        // Keys have no class and no write time in this store, so callers that ask get an empty
        // text, length 0 and a zero time.
        if (keyClass && classSize && *classSize > 0)
            keyClass[0] = 0;
        if (classSize)
            *classSize = 0;
        if (lastWriteTime)
            *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize)
{
    // The size is a local copy here, so the name's length does not reach the caller, who has the
    // terminating zero to go by.
    return RegEnumKeyEx(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                  LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (!valueName || !valueNameSize || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    if (!(ref.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    return WithHive(ref.hive, false, [&](RegKey& root, bool&) -> LONG {
        RegKey* k = FindPath(root, ref.path);
        if (!k)
            return ERROR_KEY_DELETED;
        if (index >= k->values.size())
            return ERROR_NO_MORE_ITEMS;
        // The index is the position in creation order. Deleting a value moves the later ones down
        // by one, so a loop that deletes while counting up would skip entries.
        const RegValue& v = k->values[index];
        // The name is copied before the data. If only the data buffer is too small, the call gives
        // ERROR_MORE_DATA with the name and its length already filled in.
        if (LONG r = CopyName(v.name, valueName, valueNameSize))
            return r;
        return CopyData(v, type, data, dataSize);
    });
}

LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                     LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                     LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                     FILETIME* lastWriteTime)
{
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    if (!(ref.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    return WithHive(ref.hive, false, [&](RegKey& root, bool&) -> LONG {
        RegKey* k = FindPath(root, ref.path);
        if (!k)
            return ERROR_KEY_DELETED;
        // The lengths are in bytes, not characters. Names are counted without a terminating zero,
        // so a buffer for RegEnumKeyEx or RegEnumValue needs one byte more; a string's data length
        // includes the zero stored with it.
        DWORD longestKey = 0, longestName = 0, longestData = 0;
        for (const auto& [fold, child] : k->subkeys)
            longestKey = std::max(longestKey, static_cast<DWORD>(child->name.size()));
        for (const RegValue& v : k->values)
        {
            longestName = std::max(longestName, static_cast<DWORD>(v.name.size()));
            longestData = std::max(longestData, static_cast<DWORD>(v.data.size()));
        }
        if (keyClass && classSize && *classSize > 0)
            keyClass[0] = 0;
        if (classSize)
            *classSize = 0;
        if (subKeys)
            *subKeys = static_cast<DWORD>(k->subkeys.size());
        if (maxSubKeyLength)
            *maxSubKeyLength = longestKey;
        if (maxClassLength)
            *maxClassLength = 0;
        if (values)
            *values = static_cast<DWORD>(k->values.size());
        if (maxValueNameLength)
            *maxValueNameLength = longestName;
        if (maxValueLength)
            *maxValueLength = longestData;
        if (securityDescriptorSize)
            *securityDescriptorSize = 0;
        if (lastWriteTime)
            *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    std::vector<std::string> parts;
    if (LONG r = SplitSubKey(subKey, parts))
        return r;
    // The full path from the hive's root. With no subkey it names the handle's own key, which can
    // be deleted this way unless it is the root.
    std::vector<std::string> full = ref.path;
    full.insert(full.end(), parts.begin(), parts.end());
    if (full.empty())
        return ERROR_ACCESS_DENIED; // a hive's root stays
    return ChangeHive(ref.hive, [&](RegKey& root, bool apply, bool& changed) -> LONG {
        if (!FindPath(root, ref.path))
            return ERROR_KEY_DELETED;
        // Stops one name short, because the entry has to be erased from the parent's map. The path
        // is not empty here, so the subtraction cannot wrap.
        RegKey* parent = FindPath(root, full, full.size() - 1);
        RegKey* target = parent ? parent->Child(full.back()) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        // As on NT: only a key without subkeys; whole trees go through RegDeleteTree.
        if (!target->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        if (!apply)
            return kNeedsChange;
        // Frees the node at once. Handles still open on this key keep their path and get
        // ERROR_KEY_DELETED from then on, unless a key of that name is created again.
        parent->subkeys.erase(Fold(full.back()));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteTree(HKEY key, LPCSTR subKey)
{
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    std::vector<std::string> parts;
    if (LONG r = SplitSubKey(subKey, parts))
        return r;
    std::vector<std::string> full = ref.path;
    full.insert(full.end(), parts.begin(), parts.end());
    return ChangeHive(ref.hive, [&](RegKey& root, bool apply, bool& changed) -> LONG {
        RegKey* base = FindPath(root, ref.path);
        if (!base)
            return ERROR_KEY_DELETED;
        // With no subkey the key itself stays and only its contents go, so this form also works on
        // a hive's root.
        if (parts.empty())
        {
            // An already empty key needs no writer's lock and no save.
            if (base->subkeys.empty() && base->values.empty())
                return ERROR_SUCCESS;
            if (!apply)
                return kNeedsChange;
            base->subkeys.clear();
            base->values.clear();
            changed = true;
            return ERROR_SUCCESS;
        }
        RegKey* parent = FindPath(root, full, full.size() - 1);
        if (!parent || !parent->Child(full.back()))
            return ERROR_FILE_NOT_FOUND;
        if (!apply)
            return kNeedsChange;
        // Erasing the one entry frees the whole subtree, as each key owns its children.
        parent->subkeys.erase(Fold(full.back()));
        changed = true;
        return ERROR_SUCCESS;
    });
}

// Returns the entry for the name, adding an empty one if there is none. emplace leaves an existing
// index alone, so Subkey("a") after Subkey("A") gives the same entry, spelled "A". The index stays
// right while entries are only appended.
RegKeyContents& RegKeyContents::Subkey(const std::string& name)
{
    const auto [at, added] = m_subkeyIndex.emplace(Fold(name), subkeys.size());
    if (added)
        subkeys.emplace_back(name, RegKeyContents());
    return subkeys[at->second].second;
}

void RegKeyContents::SetString(std::string_view name, std::string_view text)
{
    RegValueData data;
    data.reserve(text.size() + 1);
    data.assign(text.begin(), text.end());
    data.push_back(0);
    // Appended without a look for an earlier value of the same name; FillKey settles such doubles
    // when the contents are stored.
    values.push_back(Value{std::string(name), REG_SZ, std::move(data)});
}

void RegKeyContents::SetDword(std::string_view name, DWORD value)
{
    RegValueData data(4, BYTE(0));
    // Lowest byte first, as the hive stores a REG_DWORD: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    values.push_back(Value{std::string(name), REG_DWORD, std::move(data)});
}

namespace
{
// Checks the whole tree in advance, so that a bad name deep inside cannot stop the replacement
// halfway. Such a name, once written, could make the entire hive unreadable at the next load.
bool IsStorableContents(const RegKeyContents& contents)
{
    for (const RegKeyContents::Value& value : contents.values)
        if (!IsStorableName(value.name, kMaxValueNameChars))
            return false;
    for (const auto& [name, sub] : contents.subkeys)
        if (!IsStorableKeyName(name) || !IsStorableContents(sub))
            return false;
    return true;
}

// Takes the contents' names and data: a list's OK writes thousands of values at once.
void FillKey(RegKey& key, RegKeyContents&& contents)
{
    key.values.clear();
    key.subkeys.clear();
    key.values.reserve(contents.values.size());
    for (RegKeyContents::Value& value : contents.values)
    {
        // Folded before the name is moved out below.
        std::string folded = Fold(value.name);
        const auto same = std::find_if(key.values.begin(), key.values.end(),
                                       [&folded](const RegValue& v) { return v.fold == folded; });
        if (same != key.values.end())
        {
            // Of two values whose names fold alike, the later one gives type and data, while the
            // earlier one keeps its place and spelling, as with SetValue.
            same->type = value.type;
            same->data = std::move(value.data);
        }
        else
            key.values.push_back(
                RegValue{std::move(value.name), std::move(folded), value.type, std::move(value.data)});
    }
    // Two entries whose names fold alike reach the same key, and FillKey clears it first, so only
    // the later one's contents remain.
    for (auto& [name, sub] : contents.subkeys)
        FillKey(key.AddChild(name), std::move(sub));
}
} // namespace

LONG RegReplaceKeyContents(HKEY key, LPCSTR subKey, const RegKeyContents& contents)
{
    // The other overload empties what it is given, so this one works on a copy and leaves the
    // caller's contents intact.
    RegKeyContents copy = contents;
    return RegReplaceKeyContents(key, subKey, std::move(copy));
}

LONG RegReplaceKeyContents(HKEY key, LPCSTR subKey, RegKeyContents&& contents)
{
    if (!IsStorableContents(contents))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    // Both rights are needed, because the replacement writes values and creates subkeys.
    if ((ref.access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != (KEY_SET_VALUE | KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    std::vector<std::string> parts;
    if (LONG r = SplitSubKey(subKey, parts))
        return r;
    for (const std::string& part : parts)
        if (!IsStorableKeyName(part))
            return ERROR_INVALID_PARAMETER;
    // There is no comparison with the present contents: once the key is found, a replacement goes
    // on to the writer's pass and is saved, even when nothing differs.
    return ChangeHive(ref.hive, [&](RegKey& root, bool apply, bool& changed) -> LONG {
        RegKey* k = FindPath(root, ref.path);
        if (!k)
            return ERROR_KEY_DELETED;
        if (!apply)
            return kNeedsChange;
        for (const std::string& part : parts)
            k = &k->AddChild(part);
        // The contents may be moved from only here. The first pass returns before this line, so
        // they are still whole when the writer's pass needs them.
        FillKey(*k, std::move(contents));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName)
{
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (LONG r = Resolve(key, ref))
        return r;
    if (!(ref.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string folded = Fold(ValueNameOf(valueName));
    return ChangeHive(ref.hive, [&](RegKey& root, bool apply, bool& changed) -> LONG {
        RegKey* k = FindPath(root, ref.path);
        if (!k)
            return ERROR_KEY_DELETED;
        for (auto it = k->values.begin(); it != k->values.end(); ++it)
        {
            if (it->fold != folded)
                continue;
            if (!apply)
                return kNeedsChange;
            // The iterator is invalid after the erase, so the loop must be left right away. Folded
            // names are unique within a key, so there is no second match to look for.
            k->values.erase(it);
            changed = true;
            return ERROR_SUCCESS;
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

LONG RegConnectRegistry(LPCSTR machineName, HKEY key, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    int index;
    if (!IsPredefined(key, index))
        return ERROR_INVALID_HANDLE;
    if (machineName && *machineName)
    {
        std::string_view name(machineName);
        // Lets a name be given as \\HOST or HOST; the comparison with the local name ignores case.
        while (!name.empty() && name.front() == '\\')
            name.remove_prefix(1);
        char host[256] = {};
        // The array is zeroed and one byte less than its size is offered, so the name is
        // terminated even if it fills the space.
        if (::gethostname(host, sizeof host - 1) != 0 || Fold(name) != Fold(host))
            return ERROR_BAD_NETPATH; // remote registries are not served
    }
    std::lock_guard lock(g_mutex);
    REGSAM granted;
    // Asks for the maximum, so a hive this user cannot write still connects, with a handle that
    // lacks the changing rights. The new handle has its own entry and is closed with RegCloseKey.
    if (LONG r = GrantRights(index, kMaximumAllowed, granted))
        return r;
    *result = NewHandle(index, {}, granted);
    return ERROR_SUCCESS;
}

LONG RegQueryDword(HKEY key, LPCSTR valueName, DWORD& value)
{
    DWORD type = REG_NONE;
    BYTE bytes[4];
    DWORD size = sizeof bytes;
    const LONG r = RegQueryValueEx(key, valueName, nullptr, &type, bytes, &size);
    // ERROR_MORE_DATA means more than 4 bytes, so the value is no DWORD. A wrong type or size is
    // reported like a missing value, and the caller's variable keeps what it had, such as a
    // default.
    if (r == ERROR_MORE_DATA || (r == ERROR_SUCCESS && (type != REG_DWORD || size != 4)))
        return ERROR_FILE_NOT_FOUND;
    if (r != ERROR_SUCCESS)
        return r;
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return ERROR_SUCCESS;
}

LONG RegQueryString(HKEY key, LPCSTR valueName, CString& value, DWORD maxBytes)
{
    // A first guess that spares short texts a second read. For 100 bytes of data the first round
    // gives ERROR_MORE_DATA with size 100, the buffer grows, and the second round succeeds if the
    // value has not grown since.
    std::vector<BYTE> buffer(64);
    for (;;)
    {
        DWORD type = REG_NONE;
        auto size = static_cast<DWORD>(buffer.size());
        const LONG r = RegQueryValueEx(key, valueName, nullptr, &type, buffer.data(), &size);
        // This can be tested on ERROR_MORE_DATA as well, because CopyData sets the type before it
        // looks at the size; a large value of another type is thus not read in full.
        if ((r == ERROR_SUCCESS || r == ERROR_MORE_DATA) && type != REG_SZ)
            return ERROR_FILE_NOT_FOUND;
        if (r == ERROR_MORE_DATA || (r == ERROR_SUCCESS && maxBytes && size > maxBytes))
        {
            // The limit counts bytes with the terminating zero, and 0 means no limit. A text that
            // fitted the buffer but exceeds the limit also ends here, so only a buffer that was
            // too small goes on to the resize.
            if (maxBytes && size > maxBytes)
                return ERROR_MORE_DATA;
            buffer.resize(size); // the value may grow again before the next read: loop
            continue;
        }
        if (r != ERROR_SUCCESS)
            return r;
        const auto* text = reinterpret_cast<const char*>(buffer.data());
        // The data need not end with a zero, so the text stops at the first zero or, without one,
        // at the stored size.
        value = CString(std::string(text, ::strnlen(text, size)));
        return ERROR_SUCCESS;
    }
}

// ---- holds --------------------------------------------------------------------------

CRegistryHold::CRegistryHold(HKEY key)
{
    std::lock_guard lock(g_mutex);
    KeyRef ref;
    if (Resolve(key, ref) != ERROR_SUCCESS)
        return;
    HiveHold& hold = g_holdsOfHives[ref.hive];
    // Only the first holder takes the file lock; later ones for the same hive share it and just
    // raise the count. g_mutex is released when the constructor ends, so other threads go on
    // making calls and use the same hold.
    if (hold.count == 0)
    {
        std::string path;
        if (HiveHostPath(ref.hive, path) != ERROR_SUCCESS)
            return;
        auto file = std::make_unique<LockedFile>(path, g_hives[ref.hive].newFileMode, false);
        // Without the lock (a folder this user cannot write) other processes are not kept
        // out, so the calls go on as without a hold.
        if (file->LockError() || !file->HoldsLock())
            return;
        hold.file = std::move(file);
        // The file may have changed before the lock was obtained, so the first call under the hold
        // has to compare the stamp once.
        hold.fresh = false;
    }
    // Counted only once the lock is in place. The early returns above leave m_hive alone, so the
    // destructor has nothing to undo.
    ++hold.count;
    m_hive = ref.hive;
}

CRegistryHold::~CRegistryHold()
{
    // A negative index means that no hold was obtained, so the count must not go down.
    if (m_hive < 0)
        return;
    std::lock_guard lock(g_mutex);
    // Uses the stored hive index instead of the handle, which may have been closed since.
    HiveHold& hold = g_holdsOfHives[m_hive];
    if (--hold.count == 0)
    {
        // The last holder gives up the locked file; from here on each call takes its own lock and
        // compares the stamp again.
        hold.file.reset();
        hold.fresh = false;
    }
}
