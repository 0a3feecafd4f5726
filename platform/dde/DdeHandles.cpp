// String handles, data handles, format names and the layer's log sink.
#include "platform/dde/DdeLayer.h"

#include "platform/base/String.h"

#include <cstdio>
#include <cstring>

namespace korvo::dde
{
namespace
{
// The texts that someone holds, by handle value. A text lives while it is held: by an instance
// (created or kept handles), a registered service, a conversation (its service, topic and
// advise links) or a transaction that is being handled. What a peer sends therefore goes with
// the transaction or the conversation it came in, and peers cannot fill the table for good.
// Handle values count up and are never reused, so a stale handle never names another text.
struct StringEntry
{
    // DdeQueryStringA gives back this spelling, whichever one a caller used to get the handle.
    // After "Prices", a request for "PRICES" yields the same handle, and the text stays "Prices".
    std::string text; // the first spelling
    std::string folded;
    // The entry is erased when this falls back to zero, so each successful make or hold needs
    // exactly one release.
    std::size_t holds = 0;
    // The spellings that lead to it in bySpelling; a few only, the others are folded.
    std::vector<std::string> spellings;
};

struct StringTable
{
    std::unordered_map<std::uintptr_t, StringEntry> entries;
    std::unordered_map<std::string, HSZ> byFolded;
    // Spellings seen, so that the usual lookup needs no case folding.
    std::unordered_map<std::string, HSZ> bySpelling;
    // Incremented before use, so the first handle is 1 and a null HSZ never matches an entry.
    std::uintptr_t last = 0;
};

// The usual spellings of a name are one or two; a peer cycling through the case forms of a
// name must not grow the table with them.
constexpr std::size_t kSpellingsPerText = 4;

StringTable& Strings()
{
    // Allocated once and never destroyed, so the table can still be used while other static
    // objects are being torn down.
    static auto* table = new StringTable;
    return *table;
}

// Returns null for an unknown or released handle. The pointer survives inserts, because
// unordered_map does not move its elements on a rehash, but it dangles once the entry is erased.
StringEntry* EntryOf(HSZ hsz)
{
    auto& entries = Strings().entries;
    auto it = entries.find(reinterpret_cast<std::uintptr_t>(hsz));
    return it == entries.end() ? nullptr : &it->second;
}

struct DataObject
{
    DWORD instance = 0;
    std::vector<BYTE> bytes;
    // Stored as passed in; no hold is taken on the string for it.
    HSZ item = nullptr;
    UINT format = 0;
    // Decides whether TakeDataLocked copies the block and leaves the handle valid, or moves the
    // bytes out and ends the handle.
    bool appOwned = false;
};

std::unordered_map<std::uintptr_t, DataObject>& DataTable()
{
    static auto* table = new std::unordered_map<std::uintptr_t, DataObject>;
    return *table;
}

// Data handles start well above 1, which stands for "TRUE" where a transaction has no data.
std::uintptr_t g_nextData = 0x10000;

// Gives the key of byFolded: two spellings are the same name when their folded forms are equal.
std::string Fold(std::string_view text)
{
    CString folded(std::string(text).c_str());
    folded.MakeLower();
    return folded.GetString();
}

std::mutex g_sinkMutex;
std::function<void(const char*)> g_sink;

std::mutex g_formatMutex;
std::function<std::string(UINT)> g_nameOf;
std::function<UINT(const char*)> g_numberOf;
// What the installed functions answered, so that a value's format costs no more than a lookup.
std::unordered_map<UINT, std::string> g_names;
std::unordered_map<std::string, UINT> g_numbers;

// The length of the longest start of `text` within `max` bytes that ends on a whole character.
std::size_t WholeCharacters(const std::string& text, std::size_t max)
{
    if (text.size() <= max)
        return text.size();
    std::size_t size = max;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so a cut in front of one would split
    // it. For "abcé" (5 bytes) and max 4, text[4] is the second byte of "é", so the size drops to
    // 3 and the whole character is left out.
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    return size;
}
} // namespace

// Looks a text up without creating it or taking a hold; null means that nobody holds it. The exact
// spelling is tried first, and only a miss pays for the folding.
HSZ StringHandleLocked(std::string_view text)
{
    StringTable& table = Strings();
    const std::string spelling(text);
    if (auto it = table.bySpelling.find(spelling); it != table.bySpelling.end())
        return it->second;
    auto it = table.byFolded.find(Fold(text));
    return it == table.byFolded.end() ? nullptr : it->second;
}

// Each call adds one hold, for a text already in the table as well as for a new one, and the
// caller has to release it. A new entry starts at zero holds and is counted below like the others.
HSZ MakeStringLocked(std::string_view text)
{
    StringTable& table = Strings();
    HSZ hsz = StringHandleLocked(text);
    if (!hsz)
    {
        std::string folded = Fold(text);
        hsz = reinterpret_cast<HSZ>(++table.last);
        table.byFolded.emplace(folded, hsz);
        table.entries.emplace(table.last, StringEntry{std::string(text), std::move(folded), 0, {}});
    }
    StringEntry& entry = *EntryOf(hsz);
    ++entry.holds;
    const std::string spelling(text);
    // The spelling is listed in the entry only if the map really took it, so ReleaseStringLocked
    // removes each one and leaves no spelling leading to a dead handle.
    if (entry.spellings.size() < kSpellingsPerText && table.bySpelling.emplace(spelling, hsz).second)
        entry.spellings.push_back(spelling);
    return hsz;
}

bool HoldStringLocked(HSZ hsz)
{
    StringEntry* entry = EntryOf(hsz);
    if (!entry)
        return false;
    ++entry->holds;
    return true;
}

// Drops one hold, and with the last one removes the text from all three maps. An unknown handle is
// ignored.
void ReleaseStringLocked(HSZ hsz)
{
    StringEntry* entry = EntryOf(hsz);
    if (!entry || --entry->holds > 0)
        return;
    StringTable& table = Strings();
    for (const std::string& spelling : entry->spellings)
        table.bySpelling.erase(spelling);
    table.byFolded.erase(entry->folded);
    // This comes last, since the spellings and the folded key used above live inside the entry.
    table.entries.erase(reinterpret_cast<std::uintptr_t>(hsz));
}

std::size_t StringCountLocked()
{
    return Strings().entries.size();
}

bool IsStringHandleLocked(HSZ hsz)
{
    return EntryOf(hsz) != nullptr;
}

std::string StringTextLocked(HSZ hsz)
{
    const StringEntry* entry = EntryOf(hsz);
    return entry ? entry->text : std::string();
}

// Has to run while FindInstance still finds the instance; otherwise its data blocks go but its
// string holds stay.
void ReleaseInstanceHandlesLocked(DWORD instance)
{
    auto& data = DataTable();
    for (auto it = data.begin(); it != data.end();)
    {
        if (it->second.instance == instance)
            it = data.erase(it);
        else
            ++it;
    }
    Instance* owner = FindInstance(instance);
    if (!owner)
        return;
    for (const auto& [hsz, count] : owner->strings)
    {
        // The count is the number of creates and keeps not yet freed. Two creates and one keep of
        // a name make 3, so three holds are given back, and the text survives if someone else
        // holds it too.
        for (int i = 0; i < count; ++i)
            ReleaseStringLocked(hsz);
    }
    owner->strings.clear();
}

HDDEDATA NewDataLocked(DWORD instance, std::vector<BYTE> bytes, HSZ item, UINT format, bool appOwned)
{
    const std::uintptr_t id = g_nextData++;
    DataTable().emplace(id, DataObject{instance, std::move(bytes), item, format, appOwned});
    return reinterpret_cast<HDDEDATA>(id);
}

// On failure neither output is touched. After success a handle that is not app-owned is gone, so
// it can be taken only once.
bool TakeDataLocked(HDDEDATA data, std::vector<BYTE>& bytes, UINT& format)
{
    auto& table = DataTable();
    auto it = table.find(reinterpret_cast<std::uintptr_t>(data));
    if (it == table.end())
        return false;
    format = it->second.format;
    if (it->second.appOwned)
    {
        bytes = it->second.bytes;
    }
    else
    {
        bytes = std::move(it->second.bytes);
        table.erase(it);
    }
    return true;
}

// Removes the block even if it is app-owned; an unknown handle does nothing.
void FreeDataLocked(HDDEDATA data)
{
    DataTable().erase(reinterpret_cast<std::uintptr_t>(data));
}

bool FormatToWire(UINT format, WireFormat& wire)
{
    // Numbers from 1 to 0xBFFF travel as they are. Those from 0xC000 up are assigned at run time
    // and may differ between machines, so they go by name, and so does 0.
    if (format != 0 && format < 0xC000)
    {
        wire.number = format;
        wire.name.clear();
        return true;
    }
    // The mutex is not recursive and stays locked during the call to g_nameOf, so the installed
    // function must not convert formats or call DdeSetFormatNames itself.
    std::lock_guard lock(g_formatMutex);
    if (auto it = g_names.find(format); it != g_names.end())
        wire.name = it->second;
    else if (g_nameOf)
        wire.name = g_nameOf(format);
    else
        return false;
    wire.number = 0;
    // An empty name would be read by FormatFromWire as a plain number. Failed answers are not
    // cached, so the function is asked again next time.
    if (wire.name.empty() || wire.name.size() > kMaxName)
        return false;
    g_names.emplace(format, wire.name);
    return true;
}

// The reverse of FormatToWire: an empty name means that the number counts. A name that cannot be
// resolved gives 0, which is not cached.
UINT FormatFromWire(const WireFormat& wire)
{
    if (wire.name.empty())
        return wire.number;
    std::lock_guard lock(g_formatMutex);
    if (auto it = g_numbers.find(wire.name); it != g_numbers.end())
        return it->second;
    const UINT number = g_numberOf ? g_numberOf(wire.name.c_str()) : 0;
    if (number)
        g_numbers.emplace(wire.name, number);
    return number;
}

void Log(const std::string& line)
{
    std::function<void(const char*)> sink;
    {
        std::lock_guard lock(g_sinkMutex);
        // The sink is copied and then called without the lock, so it may log or replace the sink
        // itself without a deadlock. A sink that was just replaced can still receive a line
        // already under way.
        sink = g_sink;
    }
    if (sink)
        sink(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}
} // namespace korvo::dde

using namespace korvo::dde;

HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int codePage)
{
    std::lock_guard lock(LayerLock());
    Instance* owner = FindInstance(instance);
    if (!owner)
        return nullptr;
    const std::size_t size = text ? std::strlen(text) : 0;
    if (!text || size == 0 || size > kMaxName || (codePage != 0 && codePage != CP_WINANSI))
    {
        owner->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    const HSZ hsz = MakeStringLocked(std::string_view(text, size));
    // Mirrors the hold taken by MakeStringLocked, so that the instance's holds can be returned
    // when it ends.
    ++owner->strings[hsz];
    return hsz;
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz)
{
    std::lock_guard lock(LayerLock());
    Instance* owner = FindInstance(instance);
    if (!owner)
        return FALSE;
    // An instance can free only holds recorded as its own, not those of a conversation or another
    // instance.
    auto it = owner->strings.find(hsz);
    if (it == owner->strings.end())
    {
        owner->lastError = DMLERR_INVALIDPARAMETER;
        return FALSE;
    }
    if (--it->second == 0)
        owner->strings.erase(it);
    ReleaseStringLocked(hsz);
    return TRUE;
}

BOOL DdeKeepStringHandle(DWORD instance, HSZ hsz)
{
    std::lock_guard lock(LayerLock());
    Instance* owner = FindInstance(instance);
    if (!owner)
        return FALSE;
    // The hold comes first, so that an unknown handle never gets a count in owner->strings.
    if (!HoldStringLocked(hsz))
    {
        owner->lastError = DMLERR_INVALIDPARAMETER;
        return FALSE;
    }
    ++owner->strings[hsz];
    return TRUE;
}

DWORD DdeQueryStringA(DWORD instance, HSZ hsz, LPSTR buffer, DWORD max, int codePage)
{
    std::lock_guard lock(LayerLock());
    Instance* owner = FindInstance(instance);
    if (!owner || !IsStringHandleLocked(hsz))
        return 0;
    const std::string text = StringTextLocked(hsz);
    // Without a buffer the result is the full length, not counting the terminator, so the caller
    // needs one byte more than that.
    if (!buffer)
        return static_cast<DWORD>(text.size());
    if (max == 0)
        return 0;
    // One byte of max is kept for the terminator. The result can be shorter than max - 1 if a
    // character would be split.
    const std::size_t size = WholeCharacters(text, max - 1);
    std::memcpy(buffer, text.data(), size);
    buffer[size] = '\0';
    return static_cast<DWORD>(size);
}

int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2)
{
    if (hsz1 == hsz2)
        return 0;
    std::lock_guard lock(LayerLock());
    const bool known1 = IsStringHandleLocked(hsz1);
    const bool known2 = IsStringHandleLocked(hsz2);
    // An unknown handle sorts before a known one, and two unknown handles count as equal.
    if (!known1 || !known2)
        return known1 ? 1 : (known2 ? -1 : 0);
    const int order = EntryOf(hsz1)->folded.compare(EntryOf(hsz2)->folded);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE* source, DWORD size, DWORD offset, HSZ item,
                             UINT format, UINT flags)
{
    std::lock_guard lock(LayerLock());
    Instance* owner = FindInstance(instance);
    if (!owner)
        return nullptr;
    // Added in 64 bits, because a 32-bit sum could wrap: size 0xFFFFFFFF with offset 1 would come
    // out as 0 and pass the check.
    if (static_cast<ULONGLONG>(size) + offset > kMaxData)
    {
        owner->lastError = DMLERR_MEMORY_ERROR;
        return nullptr;
    }
    // Size 4 with offset 2 gives 6 bytes, the first two of them zero. With a null source all six
    // stay zero.
    std::vector<BYTE> bytes(static_cast<std::size_t>(size) + offset, 0);
    if (source && size)
        std::memcpy(bytes.data() + offset, source, size);
    return NewDataLocked(instance, std::move(bytes), item, format, (flags & HDATA_APPOWNED) != 0);
}

HDDEDATA DdeAddData(HDDEDATA data, const BYTE* source, DWORD size, DWORD offset)
{
    std::lock_guard lock(LayerLock());
    auto& table = DataTable();
    auto it = table.find(reinterpret_cast<std::uintptr_t>(data));
    if (it == table.end() || static_cast<ULONGLONG>(size) + offset > kMaxData)
        return nullptr;
    std::vector<BYTE>& bytes = it->second.bytes;
    // The block only grows. Writing 4 bytes at offset 4 into a block of 6 makes it 8 and
    // overwrites bytes 4 and 5; a gap before the offset is filled with zeros.
    if (bytes.size() < static_cast<std::size_t>(size) + offset)
        bytes.resize(static_cast<std::size_t>(size) + offset, 0);
    if (source && size)
        std::memcpy(bytes.data() + offset, source, size);
    return data;
}

DWORD DdeGetData(HDDEDATA data, LPBYTE destination, DWORD max, DWORD offset)
{
    std::lock_guard lock(LayerLock());
    auto& table = DataTable();
    auto it = table.find(reinterpret_cast<std::uintptr_t>(data));
    if (it == table.end())
        return 0;
    const std::vector<BYTE>& bytes = it->second.bytes;
    // Keeps the unsigned subtraction below from wrapping. An offset equal to the size is accepted
    // and leaves 0 bytes.
    if (offset > bytes.size())
        return 0;
    const std::size_t available = bytes.size() - offset;
    // With 10 bytes stored and offset 4, a null destination reports 6, while a buffer with max 3
    // receives 3.
    if (!destination)
        return static_cast<DWORD>(available);
    const std::size_t count = available < max ? available : max;
    if (count)
        std::memcpy(destination, bytes.data() + offset, count);
    return static_cast<DWORD>(count);
}

// The pointer leads into the stored block itself, so it is valid only until the handle is freed or
// taken, or DdeAddData makes the block grow.
LPBYTE DdeAccessData(HDDEDATA data, LPDWORD size)
{
    std::lock_guard lock(LayerLock());
    auto& table = DataTable();
    auto it = table.find(reinterpret_cast<std::uintptr_t>(data));
    if (it == table.end())
        return nullptr;
    if (size)
        *size = static_cast<DWORD>(it->second.bytes.size());
    // An empty block still gives a valid pointer.
    if (it->second.bytes.capacity() == 0)
        it->second.bytes.reserve(1);
    return it->second.bytes.data();
}

// DdeAccessData keeps no count that would have to be undone, so this only tells whether the handle
// is still known.
BOOL DdeUnaccessData(HDDEDATA data)
{
    std::lock_guard lock(LayerLock());
    return DataTable().count(reinterpret_cast<std::uintptr_t>(data)) ? TRUE : FALSE;
}

// Works for app-owned blocks and others alike. FALSE means that the handle is unknown, already
// freed or used up by TakeDataLocked.
BOOL DdeFreeDataHandle(HDDEDATA data)
{
    std::lock_guard lock(LayerLock());
    return DataTable().erase(reinterpret_cast<std::uintptr_t>(data)) ? TRUE : FALSE;
}

void DdeSetLogSink(std::function<void(const char* line)> sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void DdeSetFormatNames(std::function<std::string(UINT format)> nameOf,
                       std::function<UINT(const char* name)> numberOf)
{
    std::lock_guard lock(g_formatMutex);
    g_nameOf = std::move(nameOf);
    g_numberOf = std::move(numberOf);
    // The cached answers came from the previous functions, so they are dropped under the same lock
    // that swaps them.
    g_names.clear();
    g_numbers.clear();
}
