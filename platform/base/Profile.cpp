// INI profiles over text files in the installation folder.
//
// A file is kept as its lines, so that a change rewrites only the line it concerns and
// comments, blank lines and the order of everything else stay as the user wrote them.
#include "platform/base/Profile.h"

#include "platform/base/Exception.h"
#include "platform/base/LockedFile.h"
#include "platform/base/Path.h"
#include "platform/base/String.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
// Each call turns the profile name into a host path, reads the whole file under its lock and works
// on its lines. Reading looks in the file, then for WIN.INI in the built-in settings, then takes
// the caller's default. Writing keeps one lock from the read to the save and skips the save when
// the text comes out the same. Names are compared through Fold, and where a section or key occurs
// twice, reading uses the first. State that outlives a call is the table of files already warned
// about, which has its own mutex.
constexpr unsigned kNewFileMode = 0644;

// A fallback for WIN.INI: an entry in the file wins over it, and reading one does not write it to
// the file.
struct SystemSetting
{
    const char* section;
    const char* key;
    const char* value;
};

// What Windows in English (United States) answers for a setting WIN.INI does not hold.
constexpr SystemSetting kSystemSettings[] = {
    {"intl", "iCountry", "1"},
    {"intl", "sCountry", "United States"},
    {"intl", "sLanguage", "ENU"},
    {"intl", "sList", ","},
    {"intl", "iMeasure", "1"},
    {"intl", "sDecimal", "."},
    {"intl", "sThousand", ","},
    {"intl", "sGrouping", "3;0"},
    {"intl", "iDigits", "2"},
    {"intl", "iLZero", "1"},
    {"intl", "iNegNumber", "1"},
    {"intl", "sNegativeSign", "-"},
    {"intl", "sPositiveSign", ""},
    {"intl", "sCurrency", "$"},
    {"intl", "iCurrency", "0"},
    {"intl", "iNegCurr", "0"},
    {"intl", "iCurrDigits", "2"},
    {"intl", "sMonDecimalSep", "."},
    {"intl", "sMonThousandSep", ","},
    {"intl", "sMonGrouping", "3;0"},
    {"intl", "iDate", "0"},
    {"intl", "sDate", "/"},
    {"intl", "sShortDate", "M/d/yyyy"},
    {"intl", "sLongDate", "dddd, MMMM d, yyyy"},
    {"intl", "sYearMonth", "MMMM yyyy"},
    {"intl", "iTime", "0"},
    {"intl", "iTLZero", "0"},
    {"intl", "sTime", ":"},
    {"intl", "sTimeFormat", "h:mm:ss tt"},
    {"intl", "sShortTime", "h:mm tt"},
    {"intl", "s1159", "AM"},
    {"intl", "s2359", "PM"},
    {"intl", "iFirstDayOfWeek", "6"},
    {"intl", "iFirstWeekOfYear", "0"},
    {"intl", "iCalendarType", "1"},
    {"windows", "KeyboardDelay", "1"},
    {"windows", "KeyboardSpeed", "31"},
};

// The folded form serves comparison; lists and written entries keep the spelling they came with.
std::string Fold(std::string_view text)
{
    CString folded{text};
    folded.MakeUpper();
    return folded.Str();
}

// The result points into the argument's text and must not outlive it.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// An empty hostPath stands for "no usable file": ReadProfile then gives false, and with isWinIni
// false the readers go straight to the caller's default.
struct ProfileFile
{
    std::string hostPath;
    bool isWinIni = false;
};

// Where a profile name leads. Relative names stay inside the installation folder.
bool ResolveProfile(LPCSTR fileName, ProfileFile& out)
{
    // A null name means win.ini, whereas an empty one is refused.
    std::string_view name = fileName ? std::string_view(fileName) : std::string_view("win.ini");
    if (name.empty() || HasDriveOrNetworkRoot(name))
        return false;
    // A leading "\" makes a name absolute; one that starts with "/" still counts as relative.
    const bool relative = name.front() != '\\';
    if (relative)
    {
        std::string_view rest = name;
        // Compares each part between separators of either kind as a whole: "a\..\b" is refused,
        // "a..b" passes.
        while (!rest.empty())
        {
            const std::size_t sep = rest.find_first_of("\\/");
            if (rest.substr(0, sep) == "..")
                return false;
            if (sep == std::string_view::npos)
                break;
            rest.remove_prefix(sep + 1);
        }
    }
    // An absolute path does not count as WIN.INI, even if it leads to the same file, so it gets no
    // built-in settings.
    out.isWinIni = relative && Fold(name) == "WIN.INI";
    try
    {
        // File names compare with case on this host; WIN.INI under any spelling is one file.
        CString systemPath(name);
        if (out.isWinIni)
            systemPath = JoinPath(GetInstallationFolder(), "win.ini");
        else if (relative)
            systemPath = JoinPath(GetInstallationFolder(), systemPath);
        // HostPath throws for a path without a host form, and finding the installation folder can
        // throw too; the caller sees both as a plain false.
        out.hostPath = HostPath(systemPath.View());
    }
    catch (const CException&)
    {
        return false;
    }
    return true;
}

// The lines hold no line breaks. The two flags keep what SplitLines took off, so that JoinLines
// can put it back.
struct IniText
{
    std::vector<std::string> lines;
    bool crlf = false;
    bool bom = false;
};

void SplitLines(std::string_view text, IniText& out)
{
    out = IniText{};
    // With the mark left in place, a "[section]" on the first line would not start with "[" and
    // would be missed.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
    {
        out.bom = true;
        text.remove_prefix(3);
    }
    const std::size_t firstBreak = text.find('\n');
    // The first line break decides for the whole file. The test for firstBreak > 0 prevents a look
    // before the start of the text.
    out.crlf = firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r';
    while (!text.empty())
    {
        // "a\r\nb" gives the lines "a" and "b". A break at the very end adds no empty line,
        // because the loop stops once the text is used up.
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Every carriage return at a line's end belongs to its line break: keeping one would
        // let a rewrite (which ends the line with one break of its own) change what it says.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.lines.emplace_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
}

// Every line gets the same break, the last one included, so a file with mixed breaks or an
// unfinished last line becomes uniform when it is saved.
std::string JoinLines(const IniText& ini)
{
    std::string out = ini.bom ? "\xEF\xBB\xBF" : "";
    for (const std::string& line : ini.lines)
    {
        out += line;
        out += ini.crlf ? "\r\n" : "\n";
    }
    return out;
}

// "[name]" (text after the "]" is ignored): the section's name, trimmed.
bool SectionOf(std::string_view line, std::string& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    // Without a "]" the find gives npos and the rest of the line is the name: "[intl" opens
    // section intl. An empty name is still a header and ends the section before it.
    name = std::string(Trim(line.substr(0, line.find(']'))));
    return true;
}

// "key=value" outside comments: the trimmed key and value.
bool EntryOf(std::string_view line, std::string& key, std::string_view& value)
{
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '[')
        return false;
    // The first "=" divides the line: "a=b=c" has key "a" and value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = std::string(Trim(line.substr(0, eq)));
    // The value points into the line, so it is valid until that line is changed or removed. The
    // key is a copy.
    value = Trim(line.substr(eq + 1));
    return !key.empty();
}

// Line indexes into IniText::lines; the entries lie from header + 1 up to, but not including, end.
// Inserting or erasing lines shifts them.
struct LineRange
{
    std::size_t header;
    std::size_t end; // the next section's header, or the end of the file
};

std::vector<LineRange> SectionRanges(const IniText& ini, const std::string& sectionFold)
{
    std::vector<LineRange> ranges;
    std::string name;
    for (std::size_t i = 0; i < ini.lines.size(); ++i)
    {
        if (!SectionOf(ini.lines[i], name))
            continue;
        // An end equal to the line count marks a range that is still open, and the next header of
        // whatever name closes it. For section A, the lines "[a]", "x=1", "[b]", "[A]" give the
        // ranges 0 to 2 and 3 to 4.
        if (!ranges.empty() && ranges.back().end == ini.lines.size())
            ranges.back().end = i;
        if (Fold(name) == sectionFold)
            ranges.push_back({i, ini.lines.size()});
    }
    return ranges;
}

std::vector<std::string> SectionNames(const IniText& ini)
{
    std::vector<std::string> names;
    std::vector<std::string> folds;
    std::string name;
    for (const std::string& line : ini.lines)
    {
        if (!SectionOf(line, name))
            continue;
        std::string fold = Fold(name);
        bool seen = false;
        for (const std::string& f : folds)
            seen = seen || f == fold;
        // The first spelling is kept and later ones are skipped, so the list follows the order of
        // the file.
        if (!seen)
        {
            names.push_back(name);
            folds.push_back(std::move(fold));
        }
    }
    return names;
}

// The keys of the first section of that name, each once.
std::vector<std::string> KeyNames(const IniText& ini, const std::string& sectionFold)
{
    std::vector<std::string> keys;
    std::vector<std::string> folds;
    const auto ranges = SectionRanges(ini, sectionFold);
    if (ranges.empty())
        return keys;
    std::string key;
    std::string_view value;
    // Covers the same range as Lookup, so a key in a later section of the same name is not listed,
    // just as it would not be found.
    for (std::size_t i = ranges[0].header + 1; i < ranges[0].end; ++i)
    {
        if (!EntryOf(ini.lines[i], key, value))
            continue;
        std::string fold = Fold(key);
        bool seen = false;
        for (const std::string& f : folds)
            seen = seen || f == fold;
        if (!seen)
        {
            keys.push_back(key);
            folds.push_back(std::move(fold));
        }
    }
    return keys;
}

bool Lookup(const IniText& ini, const std::string& sectionFold, const std::string& keyFold,
            std::string& value)
{
    const auto ranges = SectionRanges(ini, sectionFold);
    if (ranges.empty())
        return false;
    std::string key;
    std::string_view text;
    for (std::size_t i = ranges[0].header + 1; i < ranges[0].end; ++i)
    {
        if (EntryOf(ini.lines[i], key, text) && Fold(key) == keyFold)
        {
            // One pair of matching quotes is removed, which lets a value keep blanks at its ends
            // that EntryOf would otherwise trim. The size test keeps a single quote character from
            // matching itself.
            if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
                text.back() == text.front())
                text = text.substr(1, text.size() - 2);
            value = std::string(text);
            return true;
        }
    }
    return false;
}

const SystemSetting* FindSystemSetting(const std::string& sectionFold, const std::string& keyFold)
{
    for (const SystemSetting& s : kSystemSettings)
    {
        if (Fold(s.section) == sectionFold && Fold(s.key) == keyFold)
            return &s;
    }
    return nullptr;
}

std::mutex g_warnMutex;
// Maps a host path to the stamp of the content last warned about.
std::map<std::string, LockedFileStamp> g_warned;

// Reads the file under its lock. A missing file is empty; a file that is not UTF-8 text, or
// that cannot be read, gives false.
bool ReadProfile(const ProfileFile& file, IniText& ini)
{
    if (file.hostPath.empty())
        return false;
    LockedFile locked(file.hostPath, kNewFileMode, false);
    std::string text;
    LockedFileStamp stamp;
    if (locked.LockError() || locked.Read(text, stamp) != 0)
        return false;
    if (!IsValidUtf8(text))
    {
        std::lock_guard lock(g_warnMutex);
        auto it = g_warned.find(file.hostPath);
        // Every read of a setting comes through here, so the warning is printed once for each
        // stamp; a file that has changed and is still not UTF-8 is reported again.
        if (it == g_warned.end() || !(it->second == stamp))
        {
            g_warned[file.hostPath] = stamp;
            std::fprintf(stderr, "korvo: profile %s is not UTF-8 text; it is left unchanged and not used\n",
                         file.hostPath.c_str());
        }
        return false;
    }
    SplitLines(text, ini);
    return true;
}

DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size)
{
    // The strict comparison leaves room for the terminating zero. The size must be at least 1,
    // which ReadProfileString checks.
    if (value.size() < size)
    {
        std::memcpy(buffer, value.c_str(), value.size() + 1);
        return static_cast<DWORD>(value.size());
    }
    // The cut respects character borders: "aé" is 3 bytes, so a buffer of 3 receives "a" and two
    // zeros. The result is still size - 1, here 2, whatever was kept, and this tells the caller
    // that the value was cut.
    const int keep = Utf8PrefixLength(value, static_cast<int>(size - 1));
    std::memcpy(buffer, value.data(), static_cast<std::size_t>(keep));
    std::memset(buffer + keep, 0, size - static_cast<DWORD>(keep));
    return size - 1;
}

DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    // The smallest list is two zeros, and the size - 2 below would wrap around for anything
    // smaller.
    if (size < 2)
    {
        if (size == 1)
            buffer[0] = 0;
        return 0;
    }
    std::string all;
    for (const std::string& name : names)
    {
        all += name;
        all += '\0';
    }
    // The names "ab" and "c" make 5 bytes with their zeros, so they need a buffer of 6 with the
    // closing zero, and the result is 5.
    if (all.size() + 1 <= size)
    {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = 0;
        if (all.empty())
            buffer[1] = 0; // an empty list is still two zeros where they fit
        return static_cast<DWORD>(all.size());
    }
    // Whole names while they fit, then the part of the next one that fits without splitting
    // a character; zeros after it.
    const std::size_t room = size - 2;
    std::size_t start = 0;
    for (const std::string& name : names)
    {
        // For the same names a buffer of 5 has room for 3: "ab" and its zero go in, nothing of "c"
        // fits, and the result is 3. The names together exceed the room whenever this loop runs,
        // so it ends in this branch, which also writes the closing zeros.
        if (start + name.size() + 1 > room)
        {
            const int keep = Utf8PrefixLength(name, static_cast<int>(room - start));
            std::memcpy(buffer + start, name.data(), static_cast<std::size_t>(keep));
            std::memset(buffer + start + keep, 0, size - start - static_cast<std::size_t>(keep));
            break;
        }
        std::memcpy(buffer + start, name.c_str(), name.size() + 1);
        start += name.size() + 1;
    }
    return size - 2;
}

DWORD ReadProfileString(const ProfileFile& file, LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                        LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    IniText ini;
    const bool readable = ReadProfile(file, ini);
    // A null section asks for the list of sections, and a null key for the keys of one section;
    // the default value plays no part in either.
    if (!section)
    {
        std::vector<std::string> names = readable ? SectionNames(ini) : std::vector<std::string>();
        if (file.isWinIni)
        {
            // The built-in sections are added after those of the file unless it has them under
            // some spelling, and also when the file cannot be read.
            for (const char* systemSection : {"intl", "windows"})
            {
                bool present = false;
                for (const std::string& n : names)
                    present = present || Fold(n) == Fold(systemSection);
                if (!present)
                    names.emplace_back(systemSection);
            }
        }
        return CopyList(names, buffer, size);
    }
    const std::string sectionFold = Fold(section);
    if (!key)
    {
        std::vector<std::string> keys = readable ? KeyNames(ini, sectionFold) : std::vector<std::string>();
        if (file.isWinIni)
        {
            for (const SystemSetting& s : kSystemSettings)
            {
                if (Fold(s.section) != sectionFold)
                    continue;
                bool present = false;
                for (const std::string& k : keys)
                    present = present || Fold(k) == Fold(s.key);
                if (!present)
                    keys.emplace_back(s.key);
            }
        }
        return CopyList(keys, buffer, size);
    }
    const std::string keyFold = Fold(key);
    std::string value;
    // An entry that is present but empty is an answer: "key=" gives an empty text and not the
    // default.
    if (readable && Lookup(ini, sectionFold, keyFold, value))
        return CopyValue(value, buffer, size);
    if (file.isWinIni)
    {
        if (const SystemSetting* s = FindSystemSetting(sectionFold, keyFold))
            return CopyValue(s->value, buffer, size);
    }
    // A null default counts as empty. Blanks at its end are dropped, but tabs stay.
    std::string_view fallback = defaultValue ? std::string_view(defaultValue) : std::string_view();
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.remove_suffix(1);
    return CopyValue(std::string(fallback), buffer, size);
}

UINT ReadProfileInt(const ProfileFile& file, LPCSTR section, LPCSTR key, INT defaultValue)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    char buffer[256];
    // A missing key and an empty value both arrive as length 0 and give the default.
    if (ReadProfileString(file, section, key, "", buffer, sizeof buffer) == 0)
        return static_cast<UINT>(defaultValue);
    const char* p = buffer;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // 32-bit arithmetic that wraps, so that any number the system wrote as a DWORD reads back.
    UINT value = 0;
    // Stops at the first character that is not a digit: "12px" gives 12, and "abc" gives 0 rather
    // than the default.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<UINT>(*p - '0');
    // "-1" becomes 0xFFFFFFFF, the same bits as the INT -1.
    return negative ? 0u - value : value;
}

bool IsStorableText(std::string_view text)
{
    // A line break inside a name or value would start a line of its own in the file, and one
    // invalid byte would make ReadProfile turn down the whole file.
    return IsValidUtf8(text) && text.find_first_of("\r\n") == std::string_view::npos;
}

BOOL WriteProfile(const ProfileFile& file, LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (!section)
        return key || value ? FALSE : TRUE; // "flush the cache": nothing is cached
    const std::string sectionName(Trim(section));
    // A "]" would end the name early when the header is read back.
    if (sectionName.empty() || !IsStorableText(sectionName) || sectionName.find(']') != std::string::npos)
        return FALSE;
    std::string keyName;
    if (key)
    {
        keyName = std::string(Trim(key));
        // Each of these would read back as something else: "=" cuts the key short, "[" makes the
        // line a header and ";" a comment.
        if (keyName.empty() || !IsStorableText(keyName) || keyName.find('=') != std::string::npos ||
            keyName.front() == '[' || keyName.front() == ';')
            return FALSE;
    }
    if (value && !IsStorableText(value))
        return FALSE;

    // The object lives to the end of the function, so reading, editing and saving all fall under
    // one lock.
    LockedFile locked(file.hostPath, kNewFileMode, true);
    if (locked.LockError())
        return FALSE;
    std::string text;
    LockedFileStamp stamp;
    if (locked.Read(text, stamp) != 0 || !IsValidUtf8(text))
        return FALSE;
    IniText ini;
    SplitLines(text, ini);
    const std::string sectionFold = Fold(sectionName);
    auto ranges = SectionRanges(ini, sectionFold);
    std::string entryKey;
    std::string_view entryValue;

    if (!key)
    {
        // All sections of the name go, not just the one that reads use. Working from the back
        // keeps the earlier ranges' indexes right after each erase.
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
            ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(it->header),
                            ini.lines.begin() + static_cast<std::ptrdiff_t>(it->end));
    }
    else if (!value)
    {
        const std::string keyFold = Fold(keyName);
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        {
            // Runs from end - 1 down to header + 1, so the header stays and an erase does not
            // shift lines still to be checked. Repeated entries must go as well, or the next one
            // would become the value that reads find.
            for (std::size_t i = it->end; i-- > it->header + 1;)
            {
                if (EntryOf(ini.lines[i], entryKey, entryValue) && Fold(entryKey) == keyFold)
                    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    else if (ranges.empty())
    {
        // Sets the new section off with a blank line, unless the file is empty or already ends in
        // one.
        if (!ini.lines.empty() && !Trim(ini.lines.back()).empty())
            ini.lines.emplace_back();
        ini.lines.push_back("[" + sectionName + "]");
        ini.lines.push_back(keyName + "=" + value);
    }
    else
    {
        const std::string keyFold = Fold(keyName);
        // Changes the entry that Lookup would return, the first one in the first section; later
        // duplicates stay as they are.
        const LineRange range = ranges[0];
        bool done = false;
        for (std::size_t i = range.header + 1; i < range.end && !done; ++i)
        {
            if (EntryOf(ini.lines[i], entryKey, entryValue) && Fold(entryKey) == keyFold)
            {
                // The key keeps the file's spelling, but the blanks around it go: "Size = 1"
                // becomes "Size=2". After this, entryValue no longer points to valid text.
                ini.lines[i] = entryKey + "=" + value;
                done = true;
            }
        }
        if (!done)
        {
            // After the section's last line that is not blank, so that the blank lines
            // before the next section stay where they are.
            std::size_t at = range.end;
            // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, the
            // new line goes in at 2. The lower limit keeps it below its own header.
            while (at > range.header + 1 && Trim(ini.lines[at - 1]).empty())
                --at;
            ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), keyName + "=" + value);
        }
    }

    const std::string newText = JoinLines(ini);
    // Removing something that is not there ends here as a success if the file already has uniform
    // line breaks.
    if (newText == text)
        return TRUE;
    return locked.Save(newText, nullptr) == 0 ? TRUE : FALSE;
}
} // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName)
{
    ProfileFile file;
    if (!ResolveProfile(fileName, file))
        file = ProfileFile{}; // no file: defaults and empty lists
    return ReadProfileString(file, section, key, defaultValue, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    ProfileFile file;
    if (!ResolveProfile(fileName, file))
        return static_cast<UINT>(defaultValue);
    return ReadProfileInt(file, section, key, defaultValue);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    ProfileFile file;
    if (!ResolveProfile(fileName, file))
        return FALSE;
    return WriteProfile(file, section, key, value);
}

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size)
{
    // The null file name makes ResolveProfile choose win.ini, which also brings in the built-in
    // settings.
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, nullptr);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue)
{
    return GetPrivateProfileInt(section, key, defaultValue, nullptr);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value)
{
    return WritePrivateProfileString(section, key, value, nullptr);
}
