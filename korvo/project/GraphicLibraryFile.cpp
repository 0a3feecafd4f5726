// The graphic library file as the main program reads it.
#include "korvo/project/GraphicLibraryFile.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/project/StoredLogFont.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/GraphicLibraryFormat.h"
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
namespace Format = GraphicLibraryFormat;

// Stands for "no font" or "no bitmap" in the maps from file numbers to table slots, and in the
// objects after remapping.
constexpr WORD kAbsent = 0xFFFF;

// What the read has entered into the application's tables, so that a failed read gives it up
// again: the slots that were not in use before.
class TableEntries
{
public:
    // Must be built before the read adds anything, since it notes which slots are in use at this
    // moment. The tables are borrowed and may be null, in which case GiveUp does nothing.
    explicit TableEntries(CFontBitmapTables* tables) : m_tables(tables)
    {
        if (!tables)
            return;
        for (int i = 0; i < tables->GetFontCount(); ++i)
            m_fontsUsed.push_back(tables->IsFontUsed(i) != FALSE);
        for (int i = 0; i < tables->GetBitmapCount(); ++i)
            m_bitmapsUsed.push_back(tables->IsBitmapUsed(i) != FALSE);
    }
    // Frees each slot that was not in use at construction, including those the tables have grown
    // by since. With slots 0 and 2 of three in use before, and the read filling 1 and adding 3,
    // slots 1 and 3 are freed. A slot that was in use stays, even if the read shared it.
    void GiveUp() const
    {
        if (!m_tables)
            return;
        for (int i = 0; i < m_tables->GetFontCount(); ++i)
        {
            // The size test comes first: a slot added since has no entry in the vector.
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
    // The old version is fetched in the initializer, before the body overwrites it. The destructor
    // puts it back, also when the read throws.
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

// Builds the map from a font's number in the file to its slot. Every entry adds one element, an
// empty one too, so that position and number stay equal: a font in slot 4, an empty entry and a
// font in slot 7 give 4, 0xFFFF, 7.
void ReadFonts(CArchive& ar, int version, CFontBitmapTables* tables, CObjectDocumentLink* document,
               CWordArray& map)
{
    Format::ReadFontTable(
        ar, version, Format::Counts::withoutSign,
        [version](CArchive& in, bool wide) { return LoadStoredLogFont(in, version, wide); },
        [&](const LOGFONT* font) {
            WORD slot = kAbsent;
            if (font && tables)
                slot = static_cast<WORD>(tables->AddFont(*font));
            if (document)
                document->AddLoadedFontSlot(font, slot);
            map.Add(slot);
        });
}

// Works as ReadFonts does, with one map element for each entry; for an empty entry the document is
// given an empty name.
void ReadBitmaps(CArchive& ar, int version, CFontBitmapTables* tables, CObjectDocumentLink* document,
                 CWordArray& map)
{
    Format::ReadBitmapTable(ar, version, Format::Counts::withoutSign, [&](const CString* name) {
        WORD slot = kAbsent;
        // The tables read a bitmap only from a regular file; another name keeps no bitmap.
        if (name && tables)
            slot = static_cast<WORD>(tables->AddBitmap(*name));
        if (document)
            document->AddLoadedBitmapSlot(name ? *name : CString(), slot);
        map.Add(slot);
    });
}

// A number beyond the table gives kAbsent and not a read past the end: with the map 4, 0xFFFF, 7
// the number 2 gives 7 and the number 5 gives 0xFFFF.
WORD MapNumber(const CWordArray& map, WORD number)
{
    return number < map.GetSize() ? map[number] : kAbsent;
}

// Replaces the file's font and bitmap numbers in the objects by slots of the tables. It may run
// only once for each read, because a second pass would take the slots for file numbers.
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

// Deletes whatever the array holds at that moment, so the array must own its objects.
void DeleteLibraries(CObArray& libraries)
{
    for (int i = 0; i < libraries.GetSize(); ++i)
        delete libraries[i];
    libraries.RemoveAll();
}
} // namespace

int ReadGraphicLibrary(CArchive& ar, CObArray& libraries, CFontBitmapTables* tables)
{
    // Stands outside the try so that the handler can still reach it.
    const TableEntries before(tables);
    CObjectDocumentLink* document = CSeam<CObjectDocumentLink>::Get();
    try
    {
        const int version = Format::ReadHeader(ar, Format::NewerFileName::header);
        const FileVersionScope fileVersion(version);
        Format::SkipLayout(ar, version);
        Format::SkipBeforeTables(ar, version);

        // The document's lists are emptied before the tables fill them, so that no slots of an
        // earlier load mix in. They stay filled while the libraries are loaded, and are emptied
        // again on both ways out.
        if (document)
            document->ClearLoadedFontsAndBitmaps();
        CWordArray fontMap;
        CWordArray bitmapMap;
        ReadFonts(ar, version, tables, document, fontMap);
        ReadBitmaps(ar, version, tables, document, bitmapMap);
        LoadOwnedArray(ar, libraries, RUNTIME_CLASS(COneLib));
        // Needs both maps complete and the objects loaded, so it comes last.
        RemapLibraries(libraries, fontMap, bitmapMap);
        if (document)
            document->ClearLoadedFontsAndBitmaps();
        return version;
    }
    catch (...)
    {
        // The objects go before the slots their numbers may refer to. The file version is already
        // restored here, since its scope ended with the try block.
        DeleteLibraries(libraries);
        if (document)
            document->ClearLoadedFontsAndBitmaps();
        before.GiveUp();
        // The caller gets the original exception, with an empty array and the tables' new slots
        // released.
        throw;
    }
}

// Writes the parts in the order in which ReadGraphicLibrary takes them: header, layout, the part
// before the tables, fonts, bitmaps, libraries. A change of order here needs the same change
// there.
void WriteGraphicLibrary(CArchive& ar, const CObArray& libraries, const CFontBitmapTables& tables)
{
    Format::WriteHeader(ar);
    const std::vector<BYTE> layout(Format::kLayoutBytesLong, 0);
    ar.Write(layout.data(), Format::kLayoutBytesLong);
    // An empty array and the reserved word fill the place between layout and font table, which the
    // reader skips.
    CWordArray discarded;
    ar.WriteObject(&discarded);
    ar << Format::kReservedWord;

    ar << static_cast<DWORD>(tables.GetFontCount());
    // Unused slots are written as a single 0 byte and not left out, so that an entry's position
    // remains its slot number. With slots 0 and 2 in use, an object's font number 2 still finds
    // the third entry.
    for (int i = 0; i < tables.GetFontCount(); ++i)
    {
        // The flag follows the pointer, so a 1 is always followed by a font record, and a slot
        // without font data counts as empty.
        const LOGFONT* font = tables.IsFontUsed(i) ? tables.GetFontLog(i) : nullptr;
        ar << BYTE{font ? BYTE{1} : BYTE{0}};
        if (font)
            Format::WriteFontRecord(ar, *font);
    }
    ar << static_cast<DWORD>(tables.GetBitmapCount());
    for (int i = 0; i < tables.GetBitmapCount(); ++i)
    {
        const BOOL used = tables.IsBitmapUsed(i);
        ar << BYTE{used ? BYTE{1} : BYTE{0}};
        if (used)
            ar << tables.GetBitmapName(i);
    }
    // The objects go out with their slot numbers unchanged; the reader translates them by the two
    // tables written before.
    ar.WriteObject(&libraries);
}
