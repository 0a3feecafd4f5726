// The project file (.KPR): a 7-byte header, the main section, one section per page and the
// tail, each section with an object archive of its own on the same file. Written in the
// newest layout; read in every layout since version 233. A project is read into a fresh
// content, which replaces the open project only when the whole file has been read.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/TypeObject.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/StoredLogFont.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/MyDocException.h"
#include "korvo/util/PigStringArray.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Clock.h"
#include "platform/base/File.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MsvcRand.h"
#include "platform/base/Path.h"
#include "platform/base/ReplacingFile.h"
#include "platform/db/Credentials.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>

namespace
{
constexpr int kOldestVersion = 233;
constexpr DWORD kCompleteWord = 1024;
constexpr unsigned kSeedModulus = 65521;
constexpr int kPageCountBlockPlain = 20;
constexpr int kLogFontBytes = 60;
constexpr int kLogFont16Bytes = 50;
constexpr int kLogFontWBytes = 92;
constexpr int kOldDataPathBytes = 256;
constexpr std::size_t kOldDevModeMinimum = 156;

WORD NewSeed()
{
    return static_cast<WORD>(GetTickCount() % kSeedModulus);
}

// The scrambling of several fields as one running sequence of the generator.
class RunningScrambler
{
public:
    explicit RunningScrambler(WORD seed) : m_generator(seed) {}
    void Apply(CString& text)
    {
        if (text.IsEmpty())
            return;
        char* bytes = text.GetBuffer(text.GetLength());
        for (int i = 0; i < text.GetLength(); ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ static_cast<char>(m_generator.Next() / 128));
        text.ReleaseBuffer(text.GetLength());
    }

private:
    MsvcRand m_generator;
};

void PutLong(BYTE* bytes, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD GetLong(const BYTE* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

void StoreLogFont(CArchive& ar, const LOGFONT& font)
{
    ar << font.lfHeight << font.lfWidth << font.lfEscapement << font.lfOrientation << font.lfWeight;
    ar << font.lfItalic << font.lfUnderline << font.lfStrikeOut << font.lfCharSet << font.lfOutPrecision
       << font.lfClipPrecision << font.lfQuality << font.lfPitchAndFamily;
    ar.Write(font.lfFaceName, LF_FACESIZE);
}

CString LoadText(CArchive& ar)
{
    CString text;
    ar >> text;
    RequireStoredText(ar, text);
    return text;
}

void LoadTexts(CArchive& ar, CStringArray& texts)
{
    texts.Serialize(ar);
    RequireStoredTexts(ar, texts);
}

// A registry in the collection form: count, then name and entry. Entries of one registry may
// be members of groups read before it, so an entry may be a reference to an object read
// earlier; who owns what is settled once all registries are read (SettleRegistries), and what
// no registry holds is dropped. So every entry must carry the registry's own type letter, and
// a letter its class can have: the code that walks registries and assignments casts by it.
void LoadRegistry(CArchive& ar, CMapStringToOb& map, BYTE type, std::vector<CObject*>& strays)
{
    DWORD count = ar.ReadCount();
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * 3);
    for (DWORD i = 0; i < count; ++i)
    {
        CString name = LoadText(ar);
        CObject* entry = ar.ReadObject(RUNTIME_CLASS(CTypeObject));
        if (!entry)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        if (const auto* object = static_cast<CTypeObject*>(entry);
            object->m_nType != type || !object->FitsTypeLetter(type))
        {
            strays.push_back(entry);
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        }
        CObject* old = nullptr;
        if (map.Lookup(name, old))
        {
            // A name twice: damaged. The second entry joins the objects no registry holds.
            strays.push_back(entry);
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        }
        map.SetAt(name, entry);
    }
}

// After a failed read: every registry object read since `firstObject` that no registry holds is
// deleted (references to it are left behind in objects that are thrown away with the content).
void DeleteUnownedRegistryObjects(CArchive& ar, CProjectContent& content, std::size_t firstObject)
{
    std::set<CObject*> owned;
    for (CMapStringToOb* map : {&content.m_registryE, &content.m_registryT, &content.m_registryM,
                                &content.m_registryG, &content.m_registryS})
    {
        POSITION position = map->GetStartPosition();
        while (position)
        {
            CString key;
            CObject* value = nullptr;
            map->GetNextAssoc(position, key, value);
            owned.insert(value);
        }
    }
    const std::vector<CObject*> loaded = ar.GetLoadedObjects();
    for (std::size_t i = firstObject; i < loaded.size(); ++i)
    {
        if (loaded[i]->IsKindOf(RUNTIME_CLASS(CTypeObject)) && !owned.count(loaded[i]))
            delete loaded[i];
    }
    // Assignments read whole are owned by their arrays; their references are not followed.
    for (int i = 0; i < content.m_objectAssignments.GetSize(); ++i)
        static_cast<CDbsConfObject*>(content.m_objectAssignments[i])->m_objects.RemoveAll();
    POSITION position = content.m_registryG.GetStartPosition();
    while (position)
    {
        CString key;
        CObject* value = nullptr;
        content.m_registryG.GetNextAssoc(position, key, value);
        if (auto* group = dynamic_cast<CConfGroup*>(value))
            group->m_members.RemoveAll();
    }
}

// Makes the registries the owners of their entries: an object held by two registries, or
// twice by one, makes the file damaged; members of groups and assignment references that are
// no registry's entry are dropped (and deleted once). Runs also after a failed read, so that
// the content can be deleted safely.
bool SettleRegistries(CProjectContent& content, const std::vector<CObject*>& strays)
{
    CMapStringToOb* maps[] = {&content.m_registryE, &content.m_registryT, &content.m_registryM,
                              &content.m_registryG, &content.m_registryS};
    std::set<CObject*> owned;
    bool sound = true;
    for (CMapStringToOb* map : maps)
    {
        std::vector<CString> shared;
        POSITION position = map->GetStartPosition();
        while (position)
        {
            CString key;
            CObject* value = nullptr;
            map->GetNextAssoc(position, key, value);
            if (!owned.insert(value).second)
                shared.push_back(key);
        }
        for (const CString& key : shared)
        {
            map->RemoveKey(key);
            sound = false;
        }
    }
    std::set<CObject*> orphans;
    std::vector<CConfGroup*> pending;
    auto dropOrphans = [&](CTypedPtrArray<CObArray, CTypeObject*>& references) {
        for (int i = references.GetSize() - 1; i >= 0; --i)
        {
            CTypeObject* member = references.GetAt(i);
            if (owned.count(member))
                continue;
            references.RemoveAt(i);
            if (member && orphans.insert(member).second)
            {
                if (auto* group = dynamic_cast<CConfGroup*>(member))
                    pending.push_back(group);
            }
        }
    };
    for (CObject* entry : owned)
    {
        if (auto* group = dynamic_cast<CConfGroup*>(entry))
            pending.push_back(group);
    }
    for (CObject* stray : strays)
    {
        if (!owned.count(stray) && orphans.insert(stray).second)
        {
            if (auto* group = dynamic_cast<CConfGroup*>(stray))
                pending.push_back(group);
        }
    }
    for (int i = 0; i < content.m_objectAssignments.GetSize(); ++i)
        dropOrphans(static_cast<CDbsConfObject*>(content.m_objectAssignments[i])->m_objects);
    while (!pending.empty())
    {
        CConfGroup* group = pending.back();
        pending.pop_back();
        dropOrphans(group->m_members);
    }
    for (CObject* orphan : orphans)
        delete orphan;
    return sound;
}

void StoreRegistry(CArchive& ar, CMapStringToOb& map, BOOL empty)
{
    if (empty)
        ar.WriteCount(0);
    else
        map.Serialize(ar);
}

// An array of owned objects in the collection form (count, then objects). The archive itself
// reads each one, so that one cut short is destroyed and forgotten by the archive; an object
// the array already holds (a reference back to it) makes the file damaged.
void LoadOwnedCollection(CArchive& ar, CObArray& array, const CRuntimeClass* elementClass)
{
    DWORD count = ar.ReadCount();
    ar.RequireAvailable(count);
    for (DWORD i = 0; i < count; ++i)
    {
        CObject* element = ar.ReadObject(elementClass);
        for (int k = 0; k < array.GetSize(); ++k)
        {
            if (array[k] == element)
                element = nullptr;
        }
        if (!element)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        array.Add(element);
    }
}

void StoreCollection(CArchive& ar, CObArray& array, BOOL empty)
{
    if (empty)
        ar.WriteCount(0);
    else
        array.Serialize(ar);
}

// The old window layout in front of the main section (versions up to 308).
void LoadOldLayout(CArchive& ar, int version, CProjectContent& content)
{
    auto readPlacement = [&](OldWindowPlacement& placement) {
        if (version < 250)
        {
            WORD words[kRecord16Values];
            for (WORD& w : words)
                ar >> w;
            WidenRecord16(words, placement.values);
        }
        else
        {
            for (LONG& v : placement.values)
                ar >> v;
        }
    };
    auto readLong = [&](LONG& value, bool isSigned) {
        if (version < 250)
        {
            WORD w = 0;
            ar >> w;
            value = isSigned ? static_cast<SHORT>(w) : static_cast<LONG>(w);
        }
        else
            ar >> value;
    };
    readLong(content.m_oldLayoutValue, false);
    readPlacement(content.m_mainPlacement);
    readLong(content.m_openWindowCount, false);
    for (auto& placement : content.m_pagePlacements)
        readPlacement(placement);
    for (LONG& page : content.m_openWindowPages)
        readLong(page, false);
    for (POINT& scroll : content.m_windowScroll)
    {
        readLong(scroll.x, true);
        readLong(scroll.y, true);
    }
    for (LONG& layoutSwitch : content.m_layoutSwitches)
        readLong(layoutSwitch, false);
    char path[kOldDataPathBytes];
    ar.ReadExact(path, sizeof path);
    path[kOldDataPathBytes - 1] = 0;
    content.m_dataFilePath = path;
    RequireStoredText(ar, content.m_dataFilePath);
    if (content.m_openWindowCount < 0 || content.m_openWindowCount > CProjectContent::kOpenWindowSlots)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

HGLOBAL CopyToGlobal(const std::vector<BYTE>& bytes)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!handle)
        AfxThrowArchiveException(CArchiveException::generic);
    std::memcpy(GlobalLock(handle), bytes.data(), bytes.size());
    GlobalUnlock(handle);
    return handle;
}

void StoreGlobal(CArchive& ar, HGLOBAL handle)
{
    const std::size_t size = GlobalSize(handle);
    ar.Write(GlobalLock(handle), static_cast<UINT>(size));
    GlobalUnlock(handle);
}

// The printer settings blocks: both sizes, then the bytes when both are there.
void LoadPrintSetup(CArchive& ar, int version, CProjectContent& content)
{
    DWORD devModeSize = 0;
    DWORD devNamesSize = 0;
    ar >> devModeSize >> devNamesSize;
    if (devModeSize == 0 || devNamesSize == 0)
        return;
    const std::size_t modeBytes = devModeSize & 0xFFFF;
    const std::size_t namesBytes = devNamesSize & 0xFFFF;
    ar.RequireAvailable(modeBytes + namesBytes);
    std::vector<BYTE> mode(std::max(modeBytes, version < 250 ? kOldDevModeMinimum : std::size_t{0}), 0);
    if (modeBytes)
        ar.ReadExact(mode.data(), static_cast<UINT>(modeBytes));
    std::vector<BYTE> names(namesBytes, 0);
    if (namesBytes)
        ar.ReadExact(names.data(), static_cast<UINT>(namesBytes));
    if (mode.empty() || names.empty())
        return;
    content.m_hDevMode = CopyToGlobal(mode);
    content.m_hDevNames = CopyToGlobal(names);
}

void StorePrintSetup(CArchive& ar, const CProjectContent& content)
{
    if (!content.m_hDevMode || !content.m_hDevNames || GlobalSize(content.m_hDevMode) > 0xFFFF ||
        GlobalSize(content.m_hDevNames) > 0xFFFF)
    {
        ar << DWORD{0} << DWORD{0};
        return;
    }
    ar << static_cast<DWORD>(GlobalSize(content.m_hDevMode))
       << static_cast<DWORD>(GlobalSize(content.m_hDevNames));
    StoreGlobal(ar, content.m_hDevMode);
    StoreGlobal(ar, content.m_hDevNames);
}

// The archive settings (items 21 to 42). The file keeps them as numbered words: settings
// words 0 to 6 are BackupAsyncValues, BackupValues, ArchiveValues, WideValueTables,
// ArchiveEvents, BackupEvents and ArchiveAsyncValues; settings half-words 1 to 3 are
// ValuesPerTransaction, AsyncValuesPerTransaction and RetryInterval; store words 1 to 9 are
// ComputerId, TimeMarkOption, ArchiveTimeMarks, MillisecondTime, KeyByName, TimestampTime,
// BinaryRecords, ValueTableOption and SaveLastBlockTime; item 39 is ArchiveFolder with
// ArchiveStore.
void StoreArchiveSettings(CArchive& ar, const CProjectContent& content)
{
    const ArchiveSettings& a = content.m_archive;
    // The password's place stays, always empty: passwords live in the credentials file.
    CString fields[3] = {a.DataSourceName, a.UserName, CString()};
    const WORD seed = NewSeed();
    RunningScrambler scrambler(seed);
    for (CString& field : fields)
        scrambler.Apply(field);
    const auto word = [](BOOL flag) { return static_cast<DWORD>(flag); };
    ar << seed << fields[0] << fields[1] << fields[2];
    ar << word(a.BackupValues) << word(a.ArchiveValues) << word(a.ArchiveEvents) << word(a.WideValueTables)
       << word(a.BackupEvents);
    ar << a.ValuesPerTransaction;
    const_cast<CArchiveTableNames&>(a.ValueTables).Serialize(ar);
    ar << a.EventTable << word(a.ArchiveAsyncValues) << a.AsyncValuesPerTransaction << a.AsyncValueTable
       << word(a.BackupAsyncValues) << a.RetryInterval;
    ar << content.m_scriptOptions[0] << content.m_scriptOptions[1];
    ar << word(a.TimeMarkOption) << static_cast<DWORD>(a.ComputerId) << word(a.ArchiveTimeMarks);
    ar << word(a.MillisecondTime) << a.KeyByName << a.TimestampTime;
    ar << a.TimeMarkTable << word(a.BinaryRecords);
    for (const CString& column : a.ValueColumns)
        ar << column;
    ar << word(a.ValueTableOption) << word(a.SaveLastBlockTime);
    ar << a.ArchiveFolder << a.ArchiveStore;
    for (const CString& column : a.EventColumns)
        ar << column;
    ar << a.EventColumnWord;
    ar << content.m_scriptOptions[2] << content.m_scriptOptions[3] << content.m_scriptOptions[4];
    ar << content.m_scriptOptions[5];
}

void LoadArchiveSettings(CArchive& ar, int v, CProjectContent& content)
{
    ArchiveSettings& a = content.m_archive;
    WORD seed = 0;
    if (v >= 260)
        ar >> seed;
    CString fields[3];
    for (CString& field : fields)
        ar >> field;
    if (v >= 260)
    {
        RunningScrambler scrambler(seed);
        for (CString& field : fields)
            scrambler.Apply(field);
    }
    for (const CString& field : fields)
        RequireStoredText(ar, field);
    a.DataSourceName = fields[0];
    a.UserName = fields[1];
    content.m_legacyArchivePassword = fields[2];

    const auto flag = [&ar](BOOL& value) {
        DWORD word = 0;
        ar >> word;
        value = static_cast<BOOL>(word);
    };
    flag(a.BackupValues);
    flag(a.ArchiveValues);
    flag(a.ArchiveEvents);
    if (v <= 260)
    {
        WORD skipped = 0;
        ar >> skipped >> skipped;
    }
    if (v >= 318)
        flag(a.WideValueTables);
    flag(a.BackupEvents);
    ar >> a.ValuesPerTransaction;
    a.ValueTables.RemoveAll();
    if (v >= 319)
        LoadTexts(ar, a.ValueTables);
    else
        a.ValueTables.Add(LoadText(ar));
    a.EventTable = LoadText(ar);
    if (v >= 264)
    {
        flag(a.ArchiveAsyncValues);
        ar >> a.AsyncValuesPerTransaction;
        a.AsyncValueTable = LoadText(ar);
        flag(a.BackupAsyncValues);
    }
    ar >> a.RetryInterval;
    ar >> content.m_scriptOptions[0] >> content.m_scriptOptions[1];
    DWORD computerId = 0;
    flag(a.TimeMarkOption);
    ar >> computerId;
    a.ComputerId = static_cast<LONG>(computerId);
    if (v >= 318)
        flag(a.ArchiveTimeMarks);
    else if (a.ComputerId == -1)
    {
        // Before the time-mark switch existed, computer id -1 meant "no time marks".
        a.ArchiveTimeMarks = FALSE;
        a.ComputerId = 0;
    }
    else
        a.ArchiveTimeMarks = TRUE;
    if (v >= 326)
        flag(a.MillisecondTime);
    ar >> a.KeyByName >> a.TimestampTime;
    a.TimeMarkTable = LoadText(ar);
    flag(a.BinaryRecords);
    if (v >= 261)
    {
        for (CString& column : a.ValueColumns)
            column = LoadText(ar);
    }
    if (v >= 263)
        flag(a.ValueTableOption);
    if (v >= 332)
        flag(a.SaveLastBlockTime);
    if (v >= 314)
    {
        a.ArchiveFolder = LoadText(ar);
        ar >> a.ArchiveStore;
    }
    else if (!a.DataSourceName.IsEmpty() && a.DataSourceName[0] == '3')
    {
        a.ArchiveFolder = a.DataSourceName.Mid(1);
        a.ArchiveStore = ArchiveSettings::kFileStore;
        a.DataSourceName.Empty();
    }
    if (v >= 331)
    {
        for (CString& column : a.EventColumns)
            column = LoadText(ar);
        ar >> a.EventColumnWord;
    }
    if (v >= 258)
        ar >> content.m_scriptOptions[2] >> content.m_scriptOptions[3] >> content.m_scriptOptions[4];
    if (v >= 265)
        ar >> content.m_scriptOptions[5];
    a.Clamp();
}

void ForEachVariable(const CObArray& stations, const std::function<void(CPMakerConf&)>& action)
{
    for (int s = 0; s < stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(stations[s]);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* block = station->GetDbs(b);
            for (int v = 0; v < block->GetVariableCount(); ++v)
                action(*block->GetVariable(v));
        }
    }
}

bool HasSavedValues(const CPMakerConf& variable)
{
    return (variable.Flags.GetByte(3) & 0x01) != 0;
}

// The script text: length (bit 31: 16-bit characters), seed, scrambled bytes.
CString LoadScriptText(CArchive& ar)
{
    DWORD length = 0;
    WORD seed = 0;
    ar >> length >> seed;
    const bool wide = (length & 0x80000000u) != 0;
    length &= 0x7FFFFFFFu;
    ar.RequireAvailable(length);
    std::vector<unsigned char> bytes(length);
    if (length)
        ar.ReadExact(bytes.data(), length);
    ScrambleBytes(bytes.data(), length, seed);
    CString text;
    if (!wide)
        text = CString(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(length));
    else
    {
        std::u16string wideText(length / 2, u'\0');
        for (std::size_t i = 0; i < wideText.size(); ++i)
            wideText[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        text = Utf16ToUtf8(wideText);
    }
    // A text stops at its first zero, as the stored text was terminated there.
    const int zero = text.Find('\0');
    if (zero >= 0)
        text = text.Left(zero);
    RequireStoredText(ar, text);
    return text;
}

void StoreScriptText(CArchive& ar, const CString& text)
{
    const WORD seed = NewSeed();
    std::vector<unsigned char> bytes(text.GetString(), text.GetString() + text.GetLength());
    ScrambleBytes(bytes.data(), static_cast<unsigned>(bytes.size()), seed);
    ar << static_cast<DWORD>(bytes.size()) << seed;
    if (!bytes.empty())
        ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

int ReadHeader(CFile& file, const char* path, BOOL& relative)
{
    char header[7] = {};
    if (file.Read(header, sizeof header) != sizeof header)
        AfxThrowArchiveException(CArchiveException::endOfFile, path);
    if (std::memcmp(header, "KPR", 3) == 0)
        relative = FALSE;
    else if (std::memcmp(header, "kpr", 3) == 0)
        relative = TRUE;
    else
        AfxThrowArchiveException(CArchiveException::badIndex, path);
    int version = ParseFileVersionDigits(header + 3);
    return std::clamp(version, 100, 999);
}

class ArchiveScope
{
public:
    ArchiveScope(CFile* file, UINT mode, const char* path) : m_archive(file, mode)
    {
        m_archive.m_strFileName = path;
    }
    ~ArchiveScope()
    {
        if (!m_closed)
            m_archive.Abort();
    }
    CArchive& operator*() { return m_archive; }
    void Close()
    {
        m_archive.Close();
        m_closed = true;
    }

private:
    CArchive m_archive;
    bool m_closed = false;
};
// ---- the sections of the main section

// The counts of fonts, bitmaps and pages (a scrambled block in front from version 336, else
// each in front of its section).
struct ProjectCounts
{
    DWORD fonts = 0;
    DWORD bitmaps = 0;
    DWORD pages = 0;
};

void StoreCountBlock(CArchive& ar, const ProjectCounts& counts)
{
    BYTE plain[kPageCountBlockPlain] = {};
    PutLong(plain + 8, counts.bitmaps);
    PutLong(plain + 12, counts.fonts);
    PutLong(plain + 16, counts.pages);
    DWORD sum = 0;
    for (BYTE b : plain)
        sum += b;
    const WORD seed = NewSeed();
    ScrambleBytes(plain, sizeof plain, seed);
    ar << seed;
    ar.Write(plain, sizeof plain);
    ar << sum;
}

ProjectCounts LoadCountBlock(CArchive& ar, const char* path)
{
    WORD seed = 0;
    BYTE plain[kPageCountBlockPlain];
    DWORD sum = 0;
    ar >> seed;
    ar.ReadExact(plain, sizeof plain);
    ar >> sum;
    ScrambleBytes(plain, sizeof plain, seed);
    DWORD check = 0;
    for (BYTE b : plain)
        check += b;
    if (check != sum)
        throw CMyDocException(CMyDocException::damagedPageCounts, path);
    ProjectCounts counts;
    counts.bitmaps = GetLong(plain + 8);
    counts.fonts = GetLong(plain + 12);
    counts.pages = GetLong(plain + 16) & 0xFFFF;
    return counts;
}

// The saved values of flagged variables: count, completion word, records. Returns where the
// completion word stands, to be written once the whole section is.
ULONGLONG StoreSavedValues(CArchive& ar, CFile& file, const CProjectContent& c)
{
    DWORD savedCount = 0;
    ForEachVariable(c.m_stations, [&](CPMakerConf& variable) {
        if (HasSavedValues(variable))
            ++savedCount;
    });
    ar << savedCount;
    ar.Flush();
    const ULONGLONG completionAt = file.GetPosition();
    ar << DWORD{0};
    ForEachVariable(c.m_stations, [&](CPMakerConf& variable) {
        if (HasSavedValues(variable))
            ar << CString(variable.GetNameText()) << variable.Compk << variable.Compq;
    });
    return completionAt;
}

// Returns TRUE when a flagged variable has no saved record.
BOOL LoadSavedValues(CArchive& ar, int v, CProjectContent& c)
{
    DWORD savedCount = 0;
    if (v >= 250)
    {
        DWORD completion = 0;
        ar >> savedCount >> completion;
    }
    else
    {
        WORD count = 0;
        WORD completion = 0;
        ar >> count >> completion;
        savedCount = count;
    }
    // Each record holds at least a length byte and two floats.
    ar.RequireAvailable(static_cast<ULONGLONG>(savedCount) * 9);
    std::map<std::string, std::pair<float, float>> saved;
    for (DWORD i = 0; i < savedCount; ++i)
    {
        CString name = LoadText(ar);
        float k = 0;
        float q = 0;
        ar >> k >> q;
        saved.emplace(std::string(name.GetString()), std::make_pair(k, q)); // the first record wins
    }
    BOOL missing = FALSE;
    ForEachVariable(c.m_stations, [&](CPMakerConf& variable) {
        if (!HasSavedValues(variable))
            return;
        auto it = saved.find(variable.GetNameText());
        if (it == saved.end())
        {
            missing = TRUE;
            return;
        }
        variable.Compk = it->second.first;
        variable.Compq = it->second.second;
    });
    return missing;
}

// The event definitions, the registries with their texts and assignments, and the event
// group names.
void StoreEvents(CArchive& ar, CProjectContent& c, BOOL empty)
{
    ar << &c.m_events;
    StoreRegistry(ar, c.m_registryE, empty);
    StoreRegistry(ar, c.m_registryT, empty);
    StoreRegistry(ar, c.m_registryM, empty);
    StoreRegistry(ar, c.m_registryG, empty);
    StoreRegistry(ar, c.m_registryS, empty);
    if (empty)
        ar.WriteCount(0);
    else
        c.m_textList.Serialize(ar);
    StoreCollection(ar, c.m_appAssignments, empty);
    StoreCollection(ar, c.m_objectAssignments, empty);
    CSeam<ProjectFrameLink>::Get()->GetEventGroupNames().Serialize(ar);
}

void LoadEvents(CArchive& ar, int v, CProjectContent& c, CStringArray& groupNames)
{
    GetProjectDocumentState().m_messageCounter = 0;
    LoadOwnedArray(ar, c.m_events, RUNTIME_CLASS(CErrorMessage));

    if (v >= 324)
    {
        // A read that fails here may leave registry objects that nothing owns yet (members of a
        // group cut short, entries a registry never got): the archive knows them all.
        struct Settle
        {
            CArchive& ar;
            CProjectContent& content;
            std::size_t firstObject;
            std::vector<CObject*> strays;
            bool done = false;
            ~Settle()
            {
                if (!done)
                    DeleteUnownedRegistryObjects(ar, content, firstObject);
            }
        } settle{ar, c, ar.GetLoadedObjects().size(), {}};
        LoadRegistry(ar, c.m_registryE, CTypeObject::kEvent, settle.strays);
        LoadRegistry(ar, c.m_registryT, CTypeObject::kTag, settle.strays);
        LoadRegistry(ar, c.m_registryM, CTypeObject::kMath, settle.strays);
        LoadRegistry(ar, c.m_registryG, CTypeObject::kGroup, settle.strays);
        LoadRegistry(ar, c.m_registryS, CTypeObject::kScreen, settle.strays);
        LoadTexts(ar, c.m_textList);
        LoadOwnedCollection(ar, c.m_appAssignments, RUNTIME_CLASS(CDbsAppConfProp));
        LoadOwnedCollection(ar, c.m_objectAssignments, RUNTIME_CLASS(CDbsConfObject));
        settle.done = true;
        if (!SettleRegistries(c, settle.strays))
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    groupNames.RemoveAll();
    if (v >= 320)
        LoadTexts(ar, groupNames);
    else
    {
        for (int i = 1; i <= ProjectFrameLink::kEventGroupCount; ++i)
        {
            CString name;
            name.Format("%d", i);
            groupNames.Add(name);
        }
    }
}

// A section's count in front of it, in files without the count block.
DWORD LoadSectionCount(CArchive& ar, int v)
{
    if (v < 250)
    {
        WORD count = 0;
        ar >> count;
        return count;
    }
    DWORD count = 0;
    ar >> count;
    return count;
}

// Each font slot: a presence byte, then the font.
void StoreFonts(CArchive& ar, CFontBitmapTables* tables, DWORD count)
{
    for (DWORD i = 0; i < count; ++i)
    {
        if (tables->IsFontUsed(static_cast<int>(i)) && tables->GetFontLog(static_cast<int>(i)))
        {
            ar << BYTE{1};
            StoreLogFont(ar, *tables->GetFontLog(static_cast<int>(i)));
        }
        else
            ar << BYTE{0};
    }
}

// `count` from the count block; older files: the count in front (bit 31: wide fonts).
void LoadFonts(CArchive& ar, int v, DWORD count, CProjectContent& c, CFontBitmapTables* tables)
{
    bool wideFonts = false;
    if (v < 336)
    {
        count = LoadSectionCount(ar, v);
        wideFonts = (count & 0x80000000u) != 0;
        count &= 0x7FFFFFFFu;
    }
    ar.RequireAvailable(count);
    c.m_fontIndexMap.RemoveAll();
    c.m_loadedFonts.clear();
    for (DWORD i = 0; i < count; ++i)
    {
        BYTE present = 1;
        if (v >= 248)
            ar >> present;
        WORD slot = CProjectContent::kAbsentNumber;
        if (present)
        {
            const LOGFONT font = LoadStoredLogFont(ar, v, wideFonts);
            if (tables)
                slot = static_cast<WORD>(tables->AddFont(font));
            c.m_loadedFonts.push_back(std::make_unique<LOGFONT>(font));
        }
        else
            c.m_loadedFonts.push_back(nullptr);
        c.m_fontIndexMap.Add(slot);
    }
}

// Each bitmap slot: a presence byte, then the bitmap's file name.
void StoreBitmaps(CArchive& ar, const CKorvolibDoc& document, CFontBitmapTables* tables, DWORD count,
                  BOOL relative)
{
    for (DWORD i = 0; i < count; ++i)
    {
        if (tables->IsBitmapUsed(static_cast<int>(i)))
        {
            const CString name = tables->GetBitmapName(static_cast<int>(i));
            ar << BYTE{1} << (relative ? document.MakeRelativePath(name) : name);
        }
        else
            ar << BYTE{0};
    }
}

// `count` from the count block; older files: the count in front.
void LoadBitmaps(CArchive& ar, const CKorvolibDoc& document, int v, DWORD count, CProjectContent& c,
                 CFontBitmapTables* tables)
{
    if (v < 336)
        count = LoadSectionCount(ar, v);
    ar.RequireAvailable(count);
    c.m_bitmapIndexMap.RemoveAll();
    c.m_loadedBitmapNames.RemoveAll();
    for (DWORD i = 0; i < count; ++i)
    {
        BYTE present = 1;
        if (v >= 248)
            ar >> present;
        WORD slot = CProjectContent::kAbsentNumber;
        CString name;
        if (present)
        {
            name = LoadText(ar);
            if (c.m_relativePaths)
                name = document.MakeAbsolutePath(name);
            if (tables)
                slot = static_cast<WORD>(tables->AddBitmap(name));
        }
        c.m_loadedBitmapNames.Add(name);
        c.m_bitmapIndexMap.Add(slot);
    }
}

// One page of the project file, in its own archive after the main section: the completion
// word, a spare array read and dropped, and the page.
void LoadPage(CFile& file, const char* path, int version, CProjectContent& content)
{
    ArchiveScope ar(&file, CArchive::load, path);
    if (version < 250)
    {
        WORD completion = 0;
        *ar >> completion;
    }
    else
    {
        DWORD completion = 0;
        *ar >> completion;
    }
    // The spare array is read and dropped. Its elements are read as objects it owns, so
    // that each is freed once, also when the array is cut short.
    struct Spare
    {
        CObArray array;
        ~Spare() { CProjectContent::DeleteObjects(array); }
    } spare;
    LoadOwnedArray(*ar, spare.array, RUNTIME_CLASS(CObject));
    auto page = std::make_unique<COnePage>();
    page->Serialize(*ar);
    content.m_pages.Add(page.release());
    ar.Close();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Main section

void CKorvolibDoc::SerializeProject(CArchive& ar, const char* path)
{
    if (ar.IsStoring())
        StoreProject(ar, path);
    else
        LoadProject(ar, path);
}

void CKorvolibDoc::StoreProject(CArchive& ar, const char* path)
{
    CFile* file = ar.GetFile();
    CProjectContent& c = *m_content;
    CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get();
    char header[8];
    std::snprintf(header, sizeof header, c.m_relativePaths ? "kpr%03d" : "KPR%03d", kProjectFileVersion);
    ar.Write(header, 7);

    MarkUsedFontsAndBitmaps(true, true);
    ProjectCounts counts;
    counts.fonts = tables ? tables->GetFontCount() : 0;
    counts.bitmaps = tables ? tables->GetBitmapCount() : 0;
    counts.pages = static_cast<DWORD>(c.m_pages.GetSize());
    c.m_pageCount = static_cast<WORD>(c.m_pages.GetSize());
    StoreCountBlock(ar, counts);

    c.m_oldLayoutValue = 0;
    CSeam<ProjectCompanionFiles>::Get()->SaveSystemAndDataFiles(*this, path);

    ar << (c.m_relativePaths ? MakeRelativePath(c.m_reportPath) : c.m_reportPath);
    ar << (c.m_relativePaths ? MakeRelativePath(c.m_systemPath) : c.m_systemPath);

    const ULONGLONG completionAt = StoreSavedValues(ar, *file, c);
    StoreEvents(ar, c, m_writeRegistriesEmpty);
    StoreFonts(ar, tables, counts.fonts);
    StoreBitmaps(ar, *this, tables, counts.bitmaps, c.m_relativePaths);
    ar << &c.m_alarmTexts;
    StoreArchiveSettings(ar, c);
    StorePrintSetup(ar, c);

    ar.Flush();
    const ULONGLONG end = file->GetPosition();
    file->Seek(static_cast<LONGLONG>(completionAt), CFile::begin);
    BYTE complete[4];
    PutLong(complete, kCompleteWord);
    file->Write(complete, 4);
    file->Seek(static_cast<LONGLONG>(end), CFile::begin);
}

void CKorvolibDoc::LoadProject(CArchive& ar, const char* path)
{
    // Into the content being read (the header has been read by the caller).
    CProjectContent& c = m_pLoading ? *m_pLoading : *m_content;
    const int v = GetProjectFileVersion();
    ar.SetLoadParams(1024);
    ProjectCounts counts;
    if (v >= 336)
        counts = LoadCountBlock(ar, path);
    if (v <= 308)
        LoadOldLayout(ar, v, c);

    c.m_reportPath = LoadText(ar);
    c.m_systemPath = LoadText(ar);
    if (c.m_relativePaths)
    {
        c.m_reportPath = MakeAbsolutePath(c.m_reportPath);
        c.m_systemPath = MakeAbsolutePath(c.m_systemPath);
    }
    CSeam<ProjectCompanionFiles>::Get()->LoadSystemFile(*this, c, c.m_systemPath);
    c.RebuildVariableList();

    if (v < 250)
    {
        WORD skipped = 0;
        ar >> skipped;
    }
    if (v <= 308)
        delete ReadOwnedObject(ar, RUNTIME_CLASS(CWordArray), FALSE);

    if (LoadSavedValues(ar, v, c))
        m_savedValuesMissing = TRUE;
    LoadEvents(ar, v, c, m_loadedEventGroupNames);

    CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get();
    LoadFonts(ar, v, counts.fonts, c, tables);
    LoadBitmaps(ar, *this, v, counts.bitmaps, c, tables);
    if (v < 336)
    {
        WORD count = 0;
        ar >> count;
        counts.pages = count;
    }
    c.m_pageCount = static_cast<WORD>(counts.pages);

    c.m_alarmTexts.RemoveAll();
    if (v <= 234)
    {
        c.m_alarmTexts.SetSize(CProjectContent::kAlarmTextCount);
        return;
    }
    {
        std::unique_ptr<CObject> texts(ReadOwnedObject(ar, RUNTIME_CLASS(CStringArray), FALSE));
        auto* array = static_cast<CStringArray*>(texts.get());
        RequireStoredTexts(ar, *array);
        c.m_alarmTexts.Copy(*array);
        if (c.m_alarmTexts.GetSize() < CProjectContent::kAlarmTextCount)
            c.m_alarmTexts.SetSize(CProjectContent::kAlarmTextCount);
    }
    if (v >= 256)
        LoadArchiveSettings(ar, v, c);
    LoadPrintSetup(ar, v, c);
}

// ---------------------------------------------------------------------------------------
// Tail section

void CKorvolibDoc::SerializeProjectTail(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CProjectContent& c = *m_content;
        StoreScriptText(ar, c.m_scriptText);
        ar << &c.m_dbObjects1 << &c.m_dbObjects2;
        ar << c.m_pDefaultLines;
        return;
    }
    CProjectContent& c = m_pLoading ? *m_pLoading : *m_content;
    const int v = GetProjectFileVersion();
    if (v >= 260)
        c.m_scriptText = LoadScriptText(ar);
    if (v >= 321)
    {
        LoadOwnedArray(ar, c.m_dbObjects1, RUNTIME_CLASS(CObject));
        LoadOwnedArray(ar, c.m_dbObjects2, RUNTIME_CLASS(CObject));
    }
    delete c.m_pDefaultLines;
    c.m_pDefaultLines = nullptr;
    c.m_pDefaultLines = static_cast<CCaraGl*>(ReadOwnedObject(ar, RUNTIME_CLASS(CCaraGl), FALSE));
}

// ---------------------------------------------------------------------------------------
// The whole file

void CKorvolibDoc::ReadProjectFile(CFile& file, const char* path, CProjectContent& content)
{
    BOOL relative = FALSE;
    const int version = ReadHeader(file, path, relative);
    if (version > kProjectFileVersion)
        throw CMyDocException(CMyDocException::newerVersion, path);
    if (version < kOldestVersion)
        AfxThrowArchiveException(CArchiveException::none, path);
    content.m_relativePaths = relative;
    CProjectFileVersionScope versionScope(version);
    const CLoadingScope loading(*this, content);

    {
        ArchiveScope ar(&file, CArchive::load, path);
        SerializeProject(*ar, path);
        ar.Close();
    }
    for (int i = 0; i < content.m_pageCount; ++i)
        LoadPage(file, path, version, content);
    {
        ArchiveScope ar(&file, CArchive::load, path);
        SerializeProjectTail(*ar);
        ar.Close();
    }
    m_loadedVersion = version;
}

void CKorvolibDoc::WriteProjectFile(CFile& file, const char* path)
{
    {
        ArchiveScope ar(&file, CArchive::store, path);
        (*ar).SetStoreParams(2053, 128);
        SerializeProject(*ar, path);
        ar.Close();
    }
    for (int i = 0; i < m_content->m_pages.GetSize(); ++i)
    {
        ArchiveScope ar(&file, CArchive::store, path);
        (*ar).Flush();
        const ULONGLONG at = file.GetPosition();
        *ar << DWORD{0};
        CObArray spare;
        *ar << &spare;
        m_content->m_pages[i]->Serialize(*ar);
        (*ar).Flush();
        const ULONGLONG end = file.GetPosition();
        file.Seek(static_cast<LONGLONG>(at), CFile::begin);
        BYTE complete[4];
        PutLong(complete, kCompleteWord);
        file.Write(complete, 4);
        file.Seek(static_cast<LONGLONG>(end), CFile::begin);
        ar.Close();
    }
    {
        ArchiveScope ar(&file, CArchive::store, path);
        (*ar).SetStoreParams(2053, 128);
        SerializeProjectTail(*ar);
        ar.Close();
    }
}

BOOL CKorvolibDoc::OnOpenDocument(LPCSTR path)
{
    // What a killed save of this project left beside it goes.
    RemoveStaleReplacingFiles(path);
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error))
    {
        // The open project stays, with its paths.
        ReportError(error);
        return FALSE;
    }
    auto fresh = std::make_unique<CProjectContent>();
    fresh->DeleteObjects(fresh->m_pagePositions);
    const CString oldFolder = m_folder;
    m_folder = GetFolderOfPathText(path);
    m_savedValuesMissing = FALSE;
    try
    {
        ReadProjectFile(file, path, *fresh);
        file.Close();
        RemapFontsAndBitmaps(*fresh);
        BuildOldLayoutPositions(*fresh);
    }
    catch (const CException& e)
    {
        file.Abort();
        m_folder = oldFolder;
        ReportError(e);
        return FALSE;
    }

    // The project read takes the place of the open one.
    {
        CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
        CSeam<ProjectFrameLink>::Get()->CloseProjectWindows(TRUE);
        CSeam<ProjectFrameLink>::Get()->SetChangeFlags();
        m_content.swap(fresh);
        GetProjectDocumentState().m_pStations = this;
        GetProjectDocumentState().m_pVariables = this;
        m_current = this;
        CSeam<CObjectDocumentLink>::Install(this);
    }
    RebindPageViews();
    fresh.reset();
    // The document may have held another project: nothing of its state carries over (its
    // database connection, its save and layout switches).
    m_pGateway.reset();
    m_loadedFromDatabase = FALSE;
    m_saveInProgress = FALSE;
    m_savedState = FALSE;
    m_layoutFileBlocked = FALSE;
    CSeam<ProjectFrameLink>::Get()->GetEventGroupNames().Copy(m_loadedEventGroupNames);
    SetProjectPaths(path);
    FinishProjectRead(m_loadedVersion);
    return TRUE;
}

void CKorvolibDoc::FinishProjectRead(int version)
{
    CProjectContent& c = *m_content;
    PurgeFontsAndBitmaps(true, true, true, true);
    c.m_layoutWord = 0;

    // Scripts of versions 253 to 259 lie beside the project file.
    if (version >= 253 && version <= 259)
        c.m_scriptText = ReadOldScriptFile();

    // A password of an older file moves to the credentials file; the project file then differs
    // from what a save writes, so that only a save takes the password off the disk.
    BOOL passwordMoved = FALSE;
    if (!c.m_legacyArchivePassword.IsEmpty())
    {
        if (!SetArchivePassword(c.m_legacyArchivePassword))
            LogLine(
                "The archive database password of the project could not be moved to the credentials file");
        c.m_legacyArchivePassword.Empty();
        passwordMoved = TRUE;
    }

    // The workstation's tool settings of another project do not carry over.
    CSeam<ProjectCompanionFiles>::Get()->SetWorkstationDefaults();
    LoadWorkLayout(version < 309);
    if (c.m_pagePositions.GetSize() != c.m_pages.GetSize())
    {
        CProjectContent::DeleteObjects(c.m_pagePositions);
        for (int i = 0; i < c.m_pages.GetSize(); ++i)
            c.m_pagePositions.Add(new CComplexWindowPos);
        c.m_openWindowCount = 0;
        c.m_layoutList1.RemoveAll();
    }
    // A recipe variant chosen with the project brings its own data file instead of the one
    // the workstation layout names.
    ProjectFrameLink& frame = *CSeam<ProjectFrameLink>::Get();
    CString variantDataFile;
    if (frame.GetChosenVariantDataFile(variantDataFile) && !variantDataFile.IsEmpty())
        c.m_dataFilePath = variantDataFile;
    // Values the data file did not give make the project differ from its files.
    const BOOL valuesChanged = CSeam<ProjectCompanionFiles>::Get()->LoadDataFileAfterOpen(*this);

    frame.CheckRecipeSelection(c.m_dataFilePath);
    frame.PostCommand(kCmdProjectRead);
    m_bAutoDelete = FALSE;
    frame.VariableListChanged() = TRUE;
    UpdatePMakerIndexes();
    frame.CheckConfiguration(*this);
    if (version != kProjectFileVersion && !frame.IsAutostart())
        frame.PostCommand(kCmdOlderProjectRead);
    if (m_savedValuesMissing)
    {
        CString text;
        AfxFormatString1(text, kSavedValuesMissingTextId, "");
        if (text.IsEmpty())
            text = "Some variables found no saved conversion factors in the project file";
        frame.ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    }
    if (!LoadScheduleFile())
        c.m_scheduleUnread = TRUE;
    KeepUnreadCompanionFiles();
    // What the open itself changed is what a save question asks about; nothing else is.
    m_settingsChanged = passwordMoved || valuesChanged;
    SetModifiedFlag(FALSE);
}

void CKorvolibDoc::KeepUnreadCompanionFiles()
{
    CProjectContent& c = *m_content;
    c.m_keptFiles.RemoveAll();
    if (c.m_descriptionUnread)
    {
        if (!c.m_systemPath.IsEmpty())
            c.m_keptFiles.Add(c.m_systemPath);
        if (!c.m_dataFilePath.IsEmpty())
            c.m_keptFiles.Add(c.m_dataFilePath);
    }
    if (c.m_scheduleUnread && !m_schedulePath.IsEmpty())
        c.m_keptFiles.Add(m_schedulePath);
}

BOOL CKorvolibDoc::OnSaveDocument(LPCSTR path)
{
    CMyMirrorFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &error))
    {
        ReportError(error);
        return FALSE;
    }
    const CString oldFolder = m_folder;
    m_folder = GetFolderOfPathText(path);
    m_filesLeftAlone.RemoveAll();
    try
    {
        WriteProjectFile(file, path);
        file.Close();
    }
    catch (const CException& e)
    {
        file.Abort();
        m_folder = oldFolder;
        ReportError(e);
        return FALSE;
    }
    m_settingsChanged = FALSE;
    m_saveInProgress = FALSE;
    m_savedState = FALSE;
    SetProjectPaths(path);
    CSeam<ProjectFrameLink>::Get()->CollectWorkLayout(*this);
    SaveWorkLayout(TRUE);
    SaveScheduleFile();
    SetModifiedFlag(FALSE);
    TellFilesLeftAlone();
    return TRUE;
}

void CKorvolibDoc::TellFilesLeftAlone()
{
    if (m_filesLeftAlone.GetSize() == 0)
        return;
    CString names;
    for (int i = 0; i < m_filesLeftAlone.GetSize(); ++i)
        names += "\n" + DisplayPath(m_filesLeftAlone[i].GetString());
    CString text;
    AfxFormatString1(text, kFilesLeftAloneTextId, names);
    if (text.IsEmpty())
        text = "These files could not be read when the project was opened; the save left them as they were:" +
               names;
    LogLine(text);
    CSeam<ProjectFrameLink>::Get()->ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    m_filesLeftAlone.RemoveAll();
}
