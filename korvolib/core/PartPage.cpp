// Parts of item pages: the table entries and objects of the deletion undo and of the clipboard.
#include "korvolib/core/PartPage.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"
#include "korvolib/core/KorvolibDoc.h"

#include "platform/base/MemFile.h"

namespace
{
// Writes and reads objects together with the font and bitmap table entries they refer to by
// number. The entries go first; reading adds each present one to the application's tables, notes
// its slot in the document's load-time lists, loads the objects and then turns their numbers into
// those slots. The clipboard pair wraps this in a memory archive headed by a version and a
// reserved word. The lists are shared state of the document, so a read discards what they held.
constexpr WORD kNoSlot = 0xFFFF;
constexpr UINT kClipboardGrowBytes = 16384;
constexpr UINT kOldLogFontBytes = 50;
constexpr UINT kLogFontBytes = 60;

CFontBitmapTables* Tables()
{
    CObjectApplicationLink* application = CSeam<CObjectApplicationLink>::Get();
    return application ? application->GetFontBitmapTables() : nullptr;
}

void DeleteAll(CObArray& objects)
{
    for (int i = 0; i < objects.GetSize(); ++i)
        delete objects[i];
    objects.RemoveAll();
}
} // namespace

// The used bits are taken as they stand, so they must be current: a font whose bit is not set goes
// out as an empty entry. Without tables both counts are 0.
void WriteTableEntries(CArchive& ar)
{
    CFontBitmapTables* tables = Tables();
    const int fonts = tables ? tables->GetFontCount() : 0;
    ar << static_cast<WORD>(fonts);
    for (int i = 0; i < fonts; ++i)
    {
        const LOGFONT* font = (tables->GetFontUsedBits(i) & CFontBitmapTables::kUsedByObjects)
                                  ? tables->GetFontLog(i)
                                  : nullptr;
        // Unused slots still write a flag, which keeps entry numbers equal to slot numbers. With
        // slots 0 and 2 in use the flags are 1, 0, 1, and an object naming font 2 still finds its
        // entry.
        ar << BYTE{font ? BYTE{1} : BYTE{0}};
        if (!font)
            continue;
        ar << font->lfHeight << font->lfWidth << font->lfEscapement << font->lfOrientation << font->lfWeight;
        ar << font->lfItalic << font->lfUnderline << font->lfStrikeOut << font->lfCharSet
           << font->lfOutPrecision << font->lfClipPrecision << font->lfQuality << font->lfPitchAndFamily;
        // The face name has a fixed size: five 4-byte fields, eight single bytes and 32 characters
        // make the 60 bytes of kLogFontBytes.
        ar.Write(font->lfFaceName, LF_FACESIZE);
    }
    const int bitmaps = tables ? tables->GetBitmapCount() : 0;
    ar << static_cast<WORD>(bitmaps);
    for (int i = 0; i < bitmaps; ++i)
    {
        const bool used = (tables->GetBitmapUsedBits(i) & CFontBitmapTables::kUsedByObjects) != 0;
        ar << BYTE{used ? BYTE{1} : BYTE{0}};
        if (used)
            ar << tables->GetBitmapName(i);
    }
}

void WritePartEntriesAndObjects(CArchive& ar, const CObArray& objects, const std::vector<int>& selection)
{
    WriteTableEntries(ar);
    // Only borrows the pointers; CObArray does not delete its elements, so the objects stay with
    // their owner.
    CObArray selected;
    for (const int index : selection)
        selected.Add(objects[index]);
    ar.WriteObject(&selected);
}

void ReadTableEntries(CArchive& ar, int version, CKorvolibDoc& doc)
{
    doc.ClearLoadedFontsAndBitmaps();
    WORD fonts = 0;
    ar >> fonts;
    // Every entry carries its flag byte.
    ar.RequireAvailable(fonts);
    for (WORD i = 0; i < fonts; ++i)
    {
        BYTE present = 0;
        ar >> present;
        if (present != 1)
        {
            // The placeholder keeps later entries at their stored numbers.
            doc.AddLoadedFontSlot(nullptr, kNoSlot);
            continue;
        }
        ar.RequireAvailable(version < 250 ? kOldLogFontBytes : kLogFontBytes);
        const LOGFONT font = ReadInlineFontRecord(ar, version);
        doc.AddLoadedFontSlot(&font, static_cast<WORD>(AddAppFont(font)));
    }
    WORD bitmaps = 0;
    ar >> bitmaps;
    ar.RequireAvailable(bitmaps);
    for (WORD i = 0; i < bitmaps; ++i)
    {
        BYTE present = 0;
        ar >> present;
        if (present != 1)
        {
            doc.AddLoadedBitmapSlot("", kNoSlot);
            continue;
        }
        CString name;
        ar >> name;
        RequireStoredText(ar, name);
        // The tables read a bitmap only from a regular file.
        doc.AddLoadedBitmapSlot(name, static_cast<WORD>(AddAppBitmap(name)));
    }
}

void ReadPartEntriesAndObjects(CArchive& ar, int version, CKorvolibDoc& doc, CObArray& read)
{
    try
    {
        ReadTableEntries(ar, version, doc);
        LoadOwnedArray(ar, read, RUNTIME_CLASS(CKisRect));
    }
    catch (...)
    {
        DeleteAll(read);
        doc.ClearLoadedFontsAndBitmaps();
        throw;
    }
    // Needs both the complete lists and the loaded objects, so it comes after the two reads.
    doc.RemapObjectFontsAndBitmaps(read);
}

std::vector<BYTE> WritePartPage(const CObArray& objects, const std::vector<int>& selection)
{
    CMemFile file(kClipboardGrowBytes);
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<SHORT>(kPartPageVersion) << SHORT{0};
        WritePartEntriesAndObjects(ar, objects, selection);
        // Flushes the archive's buffer into the memory file before its bytes are copied out.
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

BOOL ReadPartPage(const std::vector<BYTE>& data, CKorvolibDoc& doc, CObArray& pasted)
{
    // A private copy gives CMemFile a writable buffer; declared first, it outlives the file and
    // the archive.
    std::vector<BYTE> bytes = data;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try
    {
        CArchive ar(&file, CArchive::load);
        SHORT version = 0;
        SHORT reserved = 0;
        ar >> version >> reserved;
        if (version > kPartPageVersion)
            return FALSE;
        // Versions below the oldest, negative ones included, are read in the oldest layout.
        const int readVersion =
            version < CKorvolibDoc::kOldestFileVersion ? CKorvolibDoc::kOldestFileVersion : version;
        const CProjectFileVersionScope fileVersion(readVersion);
        ReadPartEntriesAndObjects(ar, readVersion, doc, pasted);
    }
    catch (const CException&)
    {
        // The objects and lists were already emptied before the exception got here.
        return FALSE;
    }
    return TRUE;
}
