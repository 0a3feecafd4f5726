// The credentials file (see Credentials.h): read and rewritten whole under the file's lock.
#include "platform/db/Credentials.h"

#include "platform/base/LockedFile.h"
#include "platform/base/Path.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// One stored password with its key, the pair of data source and user, held unescaped; the escaped
// form exists only in the file's text.
struct Entry
{
    std::string dataSource;
    std::string user;
    std::string password;
};

// Keeps tabs and line ends out of the fields, since Parse splits on them. The percent sign is
// escaped too, or a password typed as "%09" would read back as a tab; written as "%2509" it reads
// back as typed.
std::string Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '%': out += "%25"; break;
        case '\t': out += "%09"; break;
        case '\n': out += "%0A"; break;
        case '\r': out += "%0D"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Returns 0 to 15, or -1 for a character that is no hex digit. Lower case is accepted although
// Escape writes upper case.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Only the four escapes the writer makes are accepted: anything else is a damaged field.
bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            // Escape writes a carriage return as %0D, so a raw one was not put there by it; a
            // field line saved with CRLF ends fails here.
            if (text[i] == '\r')
                return false;
            out += text[i];
            continue;
        }
        // Both digits must lie inside the field: in "a%2" the sign is at 1 and 1 + 2 reaches the
        // size 3, so the field is refused.
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        const char c = static_cast<char>(high * 16 + low);
        // "%0A" gives 0 * 16 + 10, a line feed, and passes; "%41" is valid hex for "A" but is
        // refused.
        if (c != '%' && c != '\t' && c != '\n' && c != '\r')
            return false;
        out += c;
        i += 2;
    }
    return true;
}

// Whether the file may hold secrets: a regular file that only its owner may read or write.
CredentialsStatus CheckFileSafety(const std::string& hostPath)
{
    struct stat st;
    // lstat looks at the link itself, so a symbolic link fails the regular file test below,
    // whatever it points to. A path that no longer exists counts as ok.
    if (::lstat(hostPath.c_str(), &st) != 0)
        return errno == ENOENT ? CredentialsStatus::ok : CredentialsStatus::ioError;
    // The mask 077 covers all group and other bits: mode 0640 leaves 040 and is refused, 0600
    // leaves 0.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 077) != 0)
        return CredentialsStatus::unsafeFile;
    return CredentialsStatus::ok;
}

// A missing file is an empty list, but one bad line condemns the whole file. After a status other
// than ok the vector may hold the entries read so far, so callers must not use it.
CredentialsStatus Parse(const std::string& text, bool exists, std::vector<Entry>& entries)
{
    entries.clear();
    if (!exists)
        return CredentialsStatus::ok;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return CredentialsStatus::damaged; // a line without its end: written in part
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (first)
        {
            if (line != CCredentialsFile::kHeader)
                return CredentialsStatus::damaged;
            first = false;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab1 = line.find('\t');
        // Without a first tab the search must not go on: npos + 1 wraps to 0 and would start again
        // at the beginning of the line.
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos)
            return CredentialsStatus::damaged;
        Entry entry;
        // In "db", tab, "ann", tab, "x" the tabs are at 2 and 6, so the user is the 6 - 2 - 1 = 3
        // characters from 3. User and password may be empty, the data source may not.
        if (!Unescape(line.substr(0, tab1), entry.dataSource) ||
            !Unescape(line.substr(tab1 + 1, tab2 - tab1 - 1), entry.user) ||
            !Unescape(line.substr(tab2 + 1), entry.password) || entry.dataSource.empty())
            return CredentialsStatus::damaged;
        // FindEntry returns the first match, so a second entry with the same key could never be
        // reached.
        for (const Entry& other : entries)
        {
            if (other.dataSource == entry.dataSource && other.user == entry.user)
                return CredentialsStatus::damaged;
        }
        entries.push_back(std::move(entry));
    }
    // A file that exists but is empty never showed its header, and is damaged rather than an empty
    // list.
    return first ? CredentialsStatus::damaged : CredentialsStatus::ok;
}

// Builds the text from the entries alone, so comment and blank lines that Parse skipped do not
// survive a rewrite.
std::string Compose(const std::vector<Entry>& entries)
{
    std::string text = CCredentialsFile::kHeader;
    text += '\n';
    for (const Entry& entry : entries)
        text += Escape(entry.dataSource) + '\t' + Escape(entry.user) + '\t' + Escape(entry.password) + '\n';
    return text;
}

// Reads the entries under the lock the caller holds.
CredentialsStatus Load(const LockedFile& file, std::vector<Entry>& entries)
{
    if (file.LockError() != 0)
        return CredentialsStatus::ioError;
    std::string text;
    LockedFileStamp stamp;
    if (file.Read(text, stamp) != 0)
        return CredentialsStatus::ioError;
    if (stamp.exists)
    {
        // Checked before parsing, so a file with loose permissions is reported as unsafe even when
        // its content is damaged too.
        const CredentialsStatus safety = CheckFileSafety(file.Path());
        if (safety != CredentialsStatus::ok)
            return safety;
    }
    return Parse(text, stamp.exists, entries);
}

// Compares exactly, case included, and takes null as an empty string. The iterator lets the caller
// change or erase the entry, and holds only until the vector next grows.
std::vector<Entry>::iterator FindEntry(std::vector<Entry>& entries, const char* dataSource, const char* user)
{
    const std::string_view dsn = dataSource ? dataSource : "";
    const std::string_view name = user ? user : "";
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (it->dataSource == dsn && it->user == name)
            return it;
    }
    return entries.end();
}
} // namespace

CCredentialsFile::CCredentialsFile() : m_path(JoinPath(GetInstallationFolder(), kFileName)) {}

CCredentialsFile::CCredentialsFile(const CString& path) : m_path(path) {}

CredentialsStatus CCredentialsFile::Get(const char* dataSource, const char* user, CString& password) const
{
    // Emptied first, so that no failure leaves the caller with an earlier password.
    password.Empty();
    const auto host = WinToPosix(static_cast<const char*>(m_path));
    if (!host)
        return CredentialsStatus::ioError;
    const std::string& hostPath = *host;
    LockedFile file(hostPath, kFileMode, false);
    std::vector<Entry> entries;
    const CredentialsStatus status = Load(file, entries);
    if (status != CredentialsStatus::ok)
        return status;
    auto it = FindEntry(entries, dataSource, user);
    if (it == entries.end())
        return CredentialsStatus::notFound;
    password = it->password.c_str();
    return CredentialsStatus::ok;
}

CredentialsStatus CCredentialsFile::Set(const char* dataSource, const char* user, const char* password)
{
    // An entry without a data source would make Parse refuse the whole file at the next read.
    if (!dataSource || !*dataSource)
        return CredentialsStatus::damaged;
    const auto host = WinToPosix(static_cast<const char*>(m_path));
    if (!host)
        return CredentialsStatus::ioError;
    const std::string& hostPath = *host;
    LockedFile file(hostPath, kFileMode, true);
    std::vector<Entry> entries;
    const CredentialsStatus status = Load(file, entries);
    // Leaving here keeps a damaged or refused file from being overwritten with a partial list. A
    // file that does not exist yet gives ok and no entries, so the first password can be added.
    if (status != CredentialsStatus::ok)
        return status;
    auto it = FindEntry(entries, dataSource, user);
    if (it == entries.end())
        entries.push_back(Entry{dataSource, user ? user : "", password ? password : ""});
    else
        it->password = password ? password : "";
    // The lock object is still the one Load read under, so the list saved is built on what was
    // read through it.
    return file.Save(Compose(entries), nullptr) == 0 ? CredentialsStatus::ok : CredentialsStatus::ioError;
}

CredentialsStatus CCredentialsFile::Remove(const char* dataSource, const char* user)
{
    const auto host = WinToPosix(static_cast<const char*>(m_path));
    if (!host)
        return CredentialsStatus::ioError;
    const std::string& hostPath = *host;
    LockedFile file(hostPath, kFileMode, true);
    std::vector<Entry> entries;
    const CredentialsStatus status = Load(file, entries);
    if (status != CredentialsStatus::ok)
        return status;
    auto it = FindEntry(entries, dataSource, user);
    // Nothing is saved when there is nothing to remove, so the file stays as it was.
    if (it == entries.end())
        return CredentialsStatus::notFound;
    entries.erase(it);
    return file.Save(Compose(entries), nullptr) == 0 ? CredentialsStatus::ok : CredentialsStatus::ioError;
}

CString CCredentialsFile::DescribeStatus(CredentialsStatus status) const
{
    switch (status)
    {
    case CredentialsStatus::ok: return "";
    case CredentialsStatus::notFound: return "No stored password for this data source and user";
    case CredentialsStatus::unsafeFile:
        return "The credentials file " + m_path + " is refused: others may read or write it (it must be a file of mode 0600)";
    case CredentialsStatus::damaged: return "The credentials file " + m_path + " is damaged";
    case CredentialsStatus::ioError: return "The credentials file " + m_path + " cannot be read or written";
    }
    // Reached only by a value outside the enumerators handled above.
    return "";
}
