// The graphic library file as the main program reads it.
#include "korvo/project/GraphicLibraryFile.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/project/StoredLogFont.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/MyDocException.h"
#include "korvo/util/StoredObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
constexpr WORD kAbsent = 0xFFFF;
constexpr DWORD kWideFontsBit = 0x80000000u;
constexpr int kFirstFlagVersion = 248;
constexpr int kLongFieldsVersion = 250;
constexpr int kLastDiscardedObjectVersion = 315;
constexpr int kFirstReservedWordVersion = 207;
constexpr DWORD kReservedWord = 1024;
// The library manager's window layout block: fields of 16 bits below 250, of 32 bits after.
constexpr UINT kLayoutBytesShort = 2 + 22 + 2 + 8 * 22 + 8 * 2 + 8 * 2 + 8 * 4 + 3 * 2;
constexpr UINT kLayoutBytesLong = 4 + 44 + 4 + 8 * 44 + 8 * 4 + 8 * 4 + 8 * 8 + 3 * 4;
constexpr int kHeaderBytes = 7;

void Skip(CArchive& ar, UINT bytes)
{
    ar.RequireAvailable(bytes);
    std::vector<BYTE> discarded(bytes);
    ar.ReadExact(discarded.data(), bytes);
}

DWORD ReadCount(CArchive& ar, int version)
{
    if (version < kLongFieldsVersion)
    {
        WORD count = 0;
        ar >> count;
        return count;
    }
    DWORD count = 0;
    ar >> count;
    return count;
}

// What the read has entered into the application's tables, so that a failed read gives it up
// again: the slots that were not in use before.
class TableEntries
{
public:
    explicit TableEntries(CFontBitmapTables* tables) : m_tables(tables)
    {
        if (!tables)
            return;
        for (int i = 0; i < tables->GetFontCount(); ++i)
            m_fontsUsed.push_back(tables->IsFontUsed(i) != FALSE);
        for (int i = 0; i < tables->GetBitmapCount(); ++i)
            m_bitmapsUsed.push_back(tables->IsBitmapUsed(i) != FALSE);
    }
    void GiveUp() const
    {
        if (!m_tables)
            return;
        for (int i = 0; i < m_tables->GetFontCount(); ++i)
        {
            if (static_cast<std::size_t>(i) < m_fontsUsed.size() && m_fontsUsed[i])
                continue;
            m_tables->SetFontUsed(i, FALSE);
            m_tables->RefreshFont(i);
        }
        for (int i = 0; i < m_tables->GetBitmapCount(); ++i)
        {
            if (static_cast<std::size_t>(i) < m_bitmapsUsed.size() && m_bitmapsUsed[i])
                continue;
            m_tables->SetBitmapUsed(i, FALSE);
            m_tables->RefreshBitmap(i);
        }
    }

private:
    CFontBitmapTables* m_tables;
    std::vector<bool> m_fontsUsed;
    std::vector<bool> m_bitmapsUsed;
};

// Keeps the program-wide file version of the objects' own forms for the time of the read.
class FileVersionScope
{
public:
    explicit FileVersionScope(int version) : m_saved(GetProjectFileVersion())
    {
        SetProjectFileVersion(version);
    }
    ~FileVersionScope() { SetProjectFileVersion(m_saved); }
    FileVersionScope(const FileVersionScope&) = delete;
    FileVersionScope& operator=(const FileVersionScope&) = delete;

private:
    int m_saved;
};

int ReadHeader(CArchive& ar)
{
    char header[kHeaderBytes + 1] = {};
    ar.ReadExact(header, kHeaderBytes);
    if (std::memcmp(header, "KLB", 3) != 0)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    int version = 0;
    if (std::sscanf(header + 3, "%d", &version) != 1)
        version = 0;
    if (version >= kGraphicLibraryVersion + 1)
    {
        // The header text, made printable: it names what wrote the file.
        CString text;
        for (int i = 0; i < kHeaderBytes && header[i]; ++i)
            text += (header[i] >= 0x20 && header[i] < 0x7F) ? header[i] : '?';
        throw CMyDocException(CMyDocException::newerVersion, text);
    }
    return version < kOldestGraphicLibraryVersion ? kOldestGraphicLibraryVersion : version;
}

void ReadFonts(CArchive& ar, int version, CFontBitmapTables* tables, CObjectDocumentLink* document,
               CWordArray& map)
{
    DWORD count = ReadCount(ar, version);
    const bool wide = version >= kLongFieldsVersion && (count & kWideFontsBit) != 0;
    if (version >= kLongFieldsVersion)
        count &= ~kWideFontsBit;
    const bool flags = version >= kFirstFlagVersion;
    const UINT record = version < kLongFieldsVersion ? 50 : wide ? 92 : 60;
    // The least an entry takes: its flag, or a whole record where there is none.
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * (flags ? 1 : record));
    for (DWORD i = 0; i < count; ++i)
    {
        BYTE present = 1;
        if (flags)
            ar >> present;
        WORD slot = kAbsent;
        if (present)
        {
            const LOGFONT font = LoadStoredLogFont(ar, version, wide);
            if (tables)
                slot = static_cast<WORD>(tables->AddFont(font));
            if (document)
                document->AddLoadedFontSlot(&font, slot);
        }
        else if (document)
            document->AddLoadedFontSlot(nullptr, slot);
        map.Add(slot);
    }
}

void ReadBitmaps(CArchive& ar, int version, CFontBitmapTables* tables, CObjectDocumentLink* document,
                 CWordArray& map)
{
    const DWORD count = ReadCount(ar, version);
    // The least an entry takes: its flag, or the length byte of its name.
    ar.RequireAvailable(count);
    const bool flags = version >= kFirstFlagVersion;
    for (DWORD i = 0; i < count; ++i)
    {
        BYTE present = 1;
        if (flags)
            ar >> present;
        WORD slot = kAbsent;
        CString name;
        if (present)
        {
            ar >> name;
            RequireStoredText(ar, name);
            // The tables read a bitmap only from a regular file; another name keeps no bitmap.
            if (tables)
                slot = static_cast<WORD>(tables->AddBitmap(name));
        }
        if (document)
            document->AddLoadedBitmapSlot(name, slot);
        map.Add(slot);
    }
}

WORD MapNumber(const CWordArray& map, WORD number)
{
    return number < map.GetSize() ? map[number] : kAbsent;
}

void RemapLibraries(const CObArray& libraries, const CWordArray& fonts, const CWordArray& bitmaps)
{
    for (int l = 0; l < libraries.GetSize(); ++l)
    {
        const auto* library = static_cast<const COneLib*>(libraries[l]);
        for (int i = 0; i < library->GetItemCount(); ++i)
        {
            COneItem* item = library->GetItem(i);
            for (int o = 0; item && o < item->GetObjectCount(); ++o)
            {
                CKisRect* object = item->GetObject(o);
                if (!object)
                    continue;
                for (int f = 0; f < object->GetFontCount(); ++f)
                    object->SetFont(f, MapNumber(fonts, object->GetFont(f)));
                for (int b = 0; b < object->GetBitmapCount(); ++b)
                    object->SetBitmap(b, MapNumber(bitmaps, object->GetBitmap(b)));
            }
        }
    }
}

void DeleteLibraries(CObArray& libraries)
{
    for (int i = 0; i < libraries.GetSize(); ++i)
        delete libraries[i];
    libraries.RemoveAll();
}
} // namespace

int ReadGraphicLibrary(CArchive& ar, CObArray& libraries, CFontBitmapTables* tables)
{
    const TableEntries before(tables);
    CObjectDocumentLink* document = CSeam<CObjectDocumentLink>::Get();
    try
    {
        const int version = ReadHeader(ar);
        const FileVersionScope fileVersion(version);
        Skip(ar, version < kLongFieldsVersion ? kLayoutBytesShort : kLayoutBytesLong);
        if (version <= kLastDiscardedObjectVersion)
            SkipDiscardedObject(ar);
        SkipDiscardedObject(ar);
        if (version >= kFirstReservedWordVersion)
            Skip(ar, version < kLongFieldsVersion ? 2 : 4);

        if (document)
            document->ClearLoadedFontsAndBitmaps();
        CWordArray fontMap;
        CWordArray bitmapMap;
        ReadFonts(ar, version, tables, document, fontMap);
        ReadBitmaps(ar, version, tables, document, bitmapMap);
        LoadOwnedArray(ar, libraries, RUNTIME_CLASS(COneLib));
        RemapLibraries(libraries, fontMap, bitmapMap);
        if (document)
            document->ClearLoadedFontsAndBitmaps();
        return version;
    }
    catch (...)
    {
        DeleteLibraries(libraries);
        if (document)
            document->ClearLoadedFontsAndBitmaps();
        before.GiveUp();
        throw;
    }
}

void WriteGraphicLibrary(CArchive& ar, const CObArray& libraries, const CFontBitmapTables& tables)
{
    char header[kHeaderBytes + 1] = {};
    std::snprintf(header, sizeof header, "KLB%03d", kGraphicLibraryVersion);
    ar.Write(header, kHeaderBytes);
    const std::vector<BYTE> layout(kLayoutBytesLong, 0);
    ar.Write(layout.data(), kLayoutBytesLong);
    CWordArray discarded;
    ar.WriteObject(&discarded);
    ar << kReservedWord;

    ar << static_cast<DWORD>(tables.GetFontCount());
    for (int i = 0; i < tables.GetFontCount(); ++i)
    {
        const LOGFONT* font = tables.IsFontUsed(i) ? tables.GetFontLog(i) : nullptr;
        ar << BYTE{font ? BYTE{1} : BYTE{0}};
        if (!font)
            continue;
        ar << font->lfHeight << font->lfWidth << font->lfEscapement << font->lfOrientation << font->lfWeight;
        ar << font->lfItalic << font->lfUnderline << font->lfStrikeOut << font->lfCharSet
           << font->lfOutPrecision << font->lfClipPrecision << font->lfQuality << font->lfPitchAndFamily;
        ar.Write(font->lfFaceName, LF_FACESIZE);
    }
    ar << static_cast<DWORD>(tables.GetBitmapCount());
    for (int i = 0; i < tables.GetBitmapCount(); ++i)
    {
        const BOOL used = tables.IsBitmapUsed(i);
        ar << BYTE{used ? BYTE{1} : BYTE{0}};
        if (used)
            ar << tables.GetBitmapName(i);
    }
    ar.WriteObject(&libraries);
}
