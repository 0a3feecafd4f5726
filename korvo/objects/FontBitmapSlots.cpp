// The font and bitmap slot header of stored page items.
#include "korvo/objects/FontBitmapSlots.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredObjects.h"

namespace
{
constexpr WORD kAbsentSlot = 0xFFFF;

// Null while no application link is registered; storing then writes two zero counts and no name
// counts as loadable.
CFontBitmapTables* AppTables()
{
    CObjectApplicationLink* application = CSeam<CObjectApplicationLink>::Get();
    return application ? application->GetFontBitmapTables() : nullptr;
}

WORD SlotCount(CArchive& ar, int count)
{
    // Checked before narrowing: 65536 would become 0 and the reader would take the slots for
    // something else. The limit also keeps the highest slot number at 65534, so 65535 stays free
    // to mean absent.
    if (count > 0xFFFF)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    return static_cast<WORD>(count);
}

// A regular file that the tables make a bitmap of.
bool IsLoadableBitmap(const CString& name)
{
    CFontBitmapTables* tables = AppTables();
    return tables && tables->CanLoadBitmap(name);
}

// Five 32-bit numbers, eight single bytes and the 32-byte face name make the 60 bytes of the
// record; the field order is part of the stored form.
void StoreLogFont(CArchive& ar, const LOGFONT& font)
{
    ar << font.lfHeight << font.lfWidth << font.lfEscapement << font.lfOrientation << font.lfWeight;
    ar << font.lfItalic << font.lfUnderline << font.lfStrikeOut << font.lfCharSet << font.lfOutPrecision
       << font.lfClipPrecision << font.lfQuality << font.lfPitchAndFamily;
    ar.Write(font.lfFaceName, LF_FACESIZE);
}
} // namespace

void StoreFontBitmapSlots(CArchive& ar)
{
    CFontBitmapTables* tables = AppTables();
    // Both counts are taken before the first write, so a table that is too large throws without
    // leaving half a header. Without tables both are 0 and the loops never touch the null pointer.
    const WORD fonts = SlotCount(ar, tables ? tables->GetFontCount() : 0);
    const WORD bitmaps = SlotCount(ar, tables ? tables->GetBitmapCount() : 0);
    ar << fonts;
    for (int i = 0; i < fonts; ++i)
    {
        // A used slot that has no LOGFONT is written as unused, so the flag agrees with what
        // follows it.
        const LOGFONT* font = tables->IsFontUsed(i) ? tables->GetFontLog(i) : nullptr;
        ar << BYTE{font ? BYTE{1} : BYTE{0}};
        if (font)
            StoreLogFont(ar, *font);
    }
    ar << bitmaps;
    for (int i = 0; i < bitmaps; ++i)
    {
        const BOOL used = tables->IsBitmapUsed(i);
        ar << BYTE{used ? BYTE{1} : BYTE{0}};
        if (used)
            ar << tables->GetBitmapName(i);
    }
}

void LoadFontBitmapSlots(CArchive& ar, int version, BOOL onlyLoadableBitmaps)
{
    CObjectDocumentLink* document = CSeam<CObjectDocumentLink>::Get();
    if (document)
        document->ClearLoadedFontsAndBitmaps();
    const bool flags = version >= kFirstSlotFlagVersion;
    // The smallest a slot can be: its flag, or a whole font record or string length without.
    const int fontRecord = version >= kFirstWideSlotFontVersion ? 60 : 50;

    WORD fonts = 0;
    ar >> fonts;
    // A count that the remaining data cannot hold fails before any slot is made. Ten fonts need at
    // least 500 bytes in version 247, but 10 bytes in version 248, where an unused slot is a lone
    // flag.
    ar.RequireAvailable(static_cast<ULONGLONG>(fonts) * (flags ? 1 : fontRecord));
    for (int i = 0; i < fonts; ++i)
    {
        BYTE used = 1;
        if (flags)
            ar >> used;
        if (!used)
        {
            // The empty entry keeps the list in step with the stored numbers: if slot 1 is unused,
            // slot 2 must still be entry 2.
            if (document)
                document->AddLoadedFontSlot(nullptr, kAbsentSlot);
            continue;
        }
        const LOGFONT font = ReadInlineFontRecord(ar, version);
        // The number in the application's tables may differ from i, which is why the document's
        // list takes it in stored order.
        const WORD slot = static_cast<WORD>(AddAppFont(font));
        if (document)
            document->AddLoadedFontSlot(&font, slot);
    }

    WORD bitmaps = 0;
    ar >> bitmaps;
    ar.RequireAvailable(bitmaps);
    for (int i = 0; i < bitmaps; ++i)
    {
        BYTE used = 1;
        if (flags)
            ar >> used;
        if (!used)
        {
            if (document)
                document->AddLoadedBitmapSlot("", kAbsentSlot);
            continue;
        }
        CString name;
        ar >> name;
        // The text is checked before it serves as a file name or goes into the log.
        RequireStoredText(ar, name);
        // Tested before AddAppBitmap, so that a refused name takes no slot in the tables.
        if (onlyLoadableBitmaps && !IsLoadableBitmap(name))
        {
            if (CLogErrorArray* log = GetProgramLog())
                log->AddError("Pasted data names a bitmap that does not load: " + name);
            if (document)
                document->AddLoadedBitmapSlot("", kAbsentSlot);
            continue;
        }
        // The tables read a bitmap only from a regular file; another name keeps an empty slot.
        const WORD slot = static_cast<WORD>(AddAppBitmap(name));
        if (document)
            document->AddLoadedBitmapSlot(name, slot);
    }
}
