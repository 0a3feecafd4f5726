// A report: its record in every format version, its deep copy, its printer blocks and bands.
#include "korvorep/core/OneReport.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/SQLHeadFoot.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/GlobalMemory.h"
#include "platform/ui/PrinterSettings.h"

#include <cstring>
#include <memory>

// Stores, loads, copies and adjusts one report, together with the two global memory blocks that
// describe its printer. Storing writes one fixed layout, while loading asks GetReportFileVersion()
// and narrows, skips or defaults whatever that version holds differently, so both halves of
// Serialize must change in step. The report owns its items, groups, SQL entries and printer blocks
// through plain pointers and handles, which are released in the destructor or before being
// replaced. The printer blocks count as a pair: storing, loading and cloning treat one without the
// other as no printer setup.
IMPLEMENT_SERIAL(COneReport, CObject, 0)

namespace
{
// From this version on, rectangles and sizes are stored as 32-bit values; older records hold
// signed 16-bit ones.
constexpr int kWideRecordVersion = 250;
constexpr int kPrinterSetupVersion = 221;
constexpr int kSqlAndSettingsVersion = 313;
constexpr int kEndExtensionVersion = 320;
constexpr int kReadToEndVersion = 322;
// Printer blocks beyond this are not ours to hold.
constexpr DWORD kMaxPrinterBlock = 0xFFFF;

// Hands back an unlocked block that the caller must free. With size 0 nothing is locked or copied,
// so data may then be null.
HGLOBAL MakeBlock(const void* data, std::size_t size)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    if (size > 0)
    {
        std::memcpy(::GlobalLock(block), data, size);
        ::GlobalUnlock(block);
    }
    return block;
}

// Nulls the caller's handle as well, so freeing the same member twice does no harm.
void FreeBlock(HGLOBAL& block)
{
    if (block)
        ::GlobalFree(block);
    block = nullptr;
}

void StoreText(CArchive& ar, const CString& text)
{
    ar << text;
}

void LoadText(CArchive& ar, CString& text)
{
    ar >> text;
    RequireStoredText(ar, text);
}

// The archive reads as many bytes as the variable is wide, so the old form must go through SHORT
// locals: 8 bytes for the rectangle instead of 16. The values are sign-extended, so a stored
// 0xFFFF becomes -1.
void ReadRect(CArchive& ar, RECT& rect, bool wide)
{
    if (wide)
    {
        ar >> rect.left >> rect.top >> rect.right >> rect.bottom;
        return;
    }
    SHORT left = 0, top = 0, right = 0, bottom = 0;
    ar >> left >> top >> right >> bottom;
    rect = RECT{left, top, right, bottom};
}

void ReadSize(CArchive& ar, SIZE& size, bool wide)
{
    if (wide)
    {
        ar >> size.cx >> size.cy;
        return;
    }
    SHORT cx = 0, cy = 0;
    ar >> cx >> cy;
    size = SIZE{cx, cy};
}

// Zero-extends, so the result lies in 0 to 65535 and is not negative. It is the counterpart of the
// WORD casts made when storing.
LONG ReadWord(CArchive& ar)
{
    WORD value = 0;
    ar >> value;
    return value;
}

// The archive's document is the report document being read.
const ArchiveSettings& DocumentSettingsOf(CArchive& ar)
{
    // Static because a reference to it is returned and must outlive the call.
    static const ArchiveSettings defaults = ArchiveSettings::DocumentDefaults();
    // The cast gives null both for an archive without a document and for a document of another
    // class; either way the defaults apply.
    if (auto* document = dynamic_cast<CKorvolibDoc*>(ar.m_pDocument))
        return document->m_archive;
    return defaults;
}
} // namespace

// Copies as many bytes as GlobalSize reports, which may be more than were once asked for. The
// source stays with its owner and the caller must free the copy.
HGLOBAL CopyGlobalBlock(HGLOBAL block)
{
    if (!block)
        return nullptr;
    const std::size_t size = ::GlobalSize(block);
    const void* data = ::GlobalLock(block);
    HGLOBAL copy = data ? MakeBlock(data, size) : nullptr;
    ::GlobalUnlock(block);
    return copy;
}

void StorePrinterBlocks(CArchive& ar, HGLOBAL devMode, HGLOBAL devNames)
{
    // One missing handle sets both sizes to 0, since LoadPrinterBlocks expects data only when both
    // sizes are above 0.
    const DWORD modeSize = devMode && devNames ? static_cast<DWORD>(::GlobalSize(devMode)) : 0;
    const DWORD namesSize = devMode && devNames ? static_cast<DWORD>(::GlobalSize(devNames)) : 0;
    if (modeSize == 0 || namesSize == 0)
    {
        ar << DWORD{0} << DWORD{0};
        return;
    }
    // Both sizes come before the first block, so the reader can check the total before it
    // allocates anything.
    ar << modeSize << namesSize;
    for (HGLOBAL block : {devMode, devNames})
    {
        const void* data = ::GlobalLock(block);
        ar.Write(data, static_cast<UINT>(::GlobalSize(block)));
        ::GlobalUnlock(block);
    }
}

void LoadPrinterBlocks(CArchive& ar, HGLOBAL& devMode, HGLOBAL& devNames)
{
    // Overwrites the handles without freeing them; the caller must have released the old blocks
    // first, as Serialize does.
    devMode = devNames = nullptr;
    DWORD modeSize = 0;
    DWORD namesSize = 0;
    ar >> modeSize >> namesSize;
    if (modeSize == 0 || namesSize == 0)
        return;
    // Added in 64 bits because two DWORD sizes can wrap: 0xFFFFFFFF + 2 would pass as 1. Checking
    // here keeps a damaged size from causing a large allocation.
    ar.RequireAvailable(static_cast<ULONGLONG>(modeSize) + namesSize);
    if (modeSize > kMaxPrinterBlock || namesSize > kMaxPrinterBlock)
    {
        // Passed over whole, so that what follows is read where it lies.
        std::vector<BYTE> skip(64 * 1024);
        // Sizes of 70000 and 100 leave 70100 bytes to pass over: one chunk of 65536, then one of
        // 4564. One oversized block drops its partner too.
        for (ULONGLONG left = static_cast<ULONGLONG>(modeSize) + namesSize; left > 0;)
        {
            const UINT chunk = static_cast<UINT>(std::min<ULONGLONG>(left, skip.size()));
            ar.ReadExact(skip.data(), chunk);
            left -= chunk;
        }
        return;
    }
    // The bytes go into vectors first, so a read that throws leaves no global block behind.
    std::vector<BYTE> mode(modeSize);
    std::vector<BYTE> names(namesSize);
    ar.ReadExact(mode.data(), modeSize);
    ar.ReadExact(names.data(), namesSize);
    devMode = MakeBlock(mode.data(), mode.size());
    devNames = MakeBlock(names.data(), names.size());
    // If one allocation fails the other block is given up as well, which keeps the handles a pair.
    if (!devMode || !devNames)
    {
        FreeBlock(devMode);
        FreeBlock(devNames);
    }
}

COneReport::COneReport() = default;

COneReport::~COneReport()
{
    DeleteItems();
    DeleteGroups();
    for (CSQLHeadFoot* entry : m_sqlHeadFoot)
        delete entry;
    m_sqlHeadFoot.clear();
    FreeBlock(m_hDevMode);
    FreeBlock(m_hDevNames);
}

// Clears the list after deleting, so that the destructor or a later load finds no dangling
// pointers.
void COneReport::DeleteItems()
{
    for (CKisRect* item : m_items)
        delete item;
    m_items.clear();
}

void COneReport::DeleteGroups()
{
    for (CItemGroup* group : m_groups)
        delete group;
    m_groups.clear();
}

// Whole division of the bottom edge alone, without regard to the top: a bottom of 3300 with 3
// pages gives 1100, and a remainder is dropped.
LONG COneReport::GetPageHeight() const
{
    return m_nPageCount > 0 ? m_rectPage.bottom / m_nPageCount : 0;
}

// The order of the fields is the file format. Loading fills the members as it goes, so an
// exception can leave the report partly read; what it owns by then is still freed by the
// destructor.
void COneReport::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        StoreText(ar, m_strName);
        ar << m_rectPage.left << m_rectPage.top << m_rectPage.right << m_rectPage.bottom;
        // Lends the item pointers to the stored array for the write only. It is emptied again
        // afterwards so that it keeps no pointers to items that DeleteItems may later free.
        m_storedItems.RemoveAll();
        for (CKisRect* item : m_items)
            m_storedItems.Add(item);
        ar << static_cast<const CObject*>(&m_storedItems);
        m_storedItems.RemoveAll();
        ar << m_paperSize.cx << m_paperSize.cy << m_printerResolution.cx << m_printerResolution.cy;
        ar << static_cast<WORD>(m_nOption) << static_cast<WORD>(m_nPageCount)
           << static_cast<WORD>(m_nHeaderHeight) << static_cast<WORD>(m_nFooterHeight)
           << static_cast<WORD>(m_nOption2);
        StorePrinterBlocks(ar, m_hDevMode, m_hDevNames);
        ar.WriteCount(static_cast<DWORD>(m_sqlHeadFoot.size()));
        for (CSQLHeadFoot* entry : m_sqlHeadFoot)
            ar << static_cast<const CObject*>(entry);
        // The settings follow only when this is 0; otherwise a reader takes them from its
        // document.
        ar << m_useDocumentSettings;
        if (m_useDocumentSettings == 0)
        {
            const ArchiveSettings& s = m_settings;
            StoreText(ar, s.singleQueryTable);
            StoreText(ar, s.valueTable);
            StoreText(ar, s.secondValueTable);
            ar << s.tableSetting1 << s.singleQueryMode << s.tableSetting2;
            StoreText(ar, s.stationTable);
            for (const CString& column : s.columns)
                StoreText(ar, column);
            ar << s.stationTableUsed << s.tableSetting3 << s.timeInMilliseconds << s.binaryColumns
               << s.identifiersAreNames << s.timeIsTimestamp << s.readToEnd;
        }
        ar << m_wEndExtension;
        return;
    }

    const int version = GetReportFileVersion();
    const bool wide = version >= kWideRecordVersion;
    LoadText(ar, m_strName);
    ReadRect(ar, m_rectPage, wide);
    {
        // Items are gathered in a local array, so m_items stays as it was until the whole array
        // has loaded. If loading throws, the items read so far belong to nobody else and are
        // deleted here.
        CObArray items;
        try
        {
            LoadOwnedArray(ar, items, RUNTIME_CLASS(CKisRect));
        }
        catch (...)
        {
            for (int i = 0; i < items.GetSize(); ++i)
                delete items.GetAt(i);
            throw;
        }
        // The old items go only now that their replacements are complete.
        DeleteItems();
        for (int i = 0; i < items.GetSize(); ++i)
            m_items.push_back(static_cast<CKisRect*>(items.GetAt(i)));
    }
    ReadSize(ar, m_paperSize, wide);
    ReadSize(ar, m_printerResolution, wide);
    m_nOption = ReadWord(ar);
    m_nPageCount = ReadWord(ar);
    m_nHeaderHeight = ReadWord(ar);
    m_nFooterHeight = ReadWord(ar);
    m_nOption2 = ReadWord(ar);
    // Freed whatever the version, so a record from before 221 ends with no printer setup instead
    // of keeping the previous one.
    FreeBlock(m_hDevMode);
    FreeBlock(m_hDevNames);
    if (version >= kPrinterSetupVersion)
        LoadPrinterBlocks(ar, m_hDevMode, m_hDevNames);

    // Set before the version test, so that older records, and fields the record lacks, fall back
    // on the document's settings.
    m_settings = DocumentSettingsOf(ar);
    m_useDocumentSettings = 1;
    if (version >= kSqlAndSettingsVersion)
    {
        const DWORD count = ar.ReadCount();
        // Each entry needs at least two bytes in the archive, so a count of 1000 requires 2000
        // remaining bytes. This stops a damaged count before the loop starts.
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * 2);
        for (DWORD i = 0; i < count; ++i)
            m_sqlHeadFoot.push_back(
                static_cast<CSQLHeadFoot*>(ReadOwnedObject(ar, RUNTIME_CLASS(CSQLHeadFoot), FALSE)));
        ar >> m_useDocumentSettings;
        if (m_useDocumentSettings == 0)
        {
            ArchiveSettings& s = m_settings;
            LoadText(ar, s.singleQueryTable);
            LoadText(ar, s.valueTable);
            LoadText(ar, s.secondValueTable);
            ar >> s.tableSetting1 >> s.singleQueryMode >> s.tableSetting2;
            LoadText(ar, s.stationTable);
            for (CString& column : s.columns)
                LoadText(ar, column);
            // Versions 313 to 321 have one more DWORD at this place. It must be read although it
            // is dropped, or all later fields would shift by four bytes.
            if (version < kReadToEndVersion)
            {
                DWORD skipped = 0;
                ar >> skipped;
            }
            ar >> s.stationTableUsed >> s.tableSetting3 >> s.timeInMilliseconds >> s.binaryColumns >>
                s.identifiersAreNames >> s.timeIsTimestamp;
            // Records before 322 have no such field: a station table in use turns it on, otherwise
            // the value taken from the document stays.
            if (version >= kReadToEndVersion)
                ar >> s.readToEnd;
            else if (s.stationTableUsed != 0)
                s.readToEnd = 1;
        }
    }
    // Reset first, so that a record older than 320 does not keep a value from before the load.
    m_wEndExtension = 0;
    if (version >= kEndExtensionVersion)
        ar >> m_wEndExtension;
    // A page count the page cannot hold leaves no page height to lay out by.
    if (m_nPageCount < 1 || m_nPageCount > m_rectPage.bottom)
        throw CArchiveException(CArchiveException::generic, ar.m_strFileName);
    // Not part of the record, so it starts out equal to the page just read.
    m_rectPage2 = m_rectPage;
}

// The unique_ptr owns the half-built copy, so an early return or an exception also destroys what
// was already copied into it. The groups and m_nBodyItems are not carried over; the copy starts
// without groups.
COneReport* COneReport::Clone() const
{
    auto copy = std::make_unique<COneReport>();
    for (const CSQLHeadFoot* entry : m_sqlHeadFoot)
        copy->m_sqlHeadFoot.push_back(new CSQLHeadFoot(*entry));
    for (const CKisRect* item : m_items)
    {
        // A null entry in the item list counts as a failed copy and ends the whole clone.
        CKisRect* itemCopy = item ? item->Clone() : nullptr;
        if (!itemCopy)
            return nullptr;
        copy->m_items.push_back(itemCopy);
    }
    copy->m_strName = m_strName;
    copy->m_rectPage = m_rectPage;
    copy->m_rectPage2 = m_rectPage2;
    copy->m_nPageCount = m_nPageCount;
    copy->m_paperSize = m_paperSize;
    copy->m_printerResolution = m_printerResolution;
    copy->m_nOption = m_nOption;
    copy->m_nOption2 = m_nOption2;
    copy->m_nHeaderHeight = m_nHeaderHeight;
    copy->m_nFooterHeight = m_nFooterHeight;
    copy->m_nZoom = m_nZoom;
    copy->m_bEnabled = m_bEnabled;
    copy->m_wEndExtension = m_wEndExtension;
    // The same condition under which StorePrinterBlocks would write the pair.
    if (m_hDevMode && m_hDevNames && ::GlobalSize(m_hDevMode) > 0 && ::GlobalSize(m_hDevNames) > 0)
    {
        copy->m_hDevMode = CopyGlobalBlock(m_hDevMode);
        copy->m_hDevNames = CopyGlobalBlock(m_hDevNames);
    }
    copy->m_settings = m_settings;
    copy->m_useDocumentSettings = m_useDocumentSettings;
    return copy.release();
}

// The old block is freed first, so data must not point into it. A size of 65535 is accepted and
// 65536 is refused; for a size of 0 the result is 0 whether or not a block was made.
static UINT ReplaceBlock(HGLOBAL& block, const void* data, UINT size)
{
    FreeBlock(block);
    if (size > kMaxPrinterBlock)
        return 0;
    block = MakeBlock(data, size);
    return block ? size : 0;
}

UINT COneReport::SetDevMode(const void* data, UINT size)
{
    return ReplaceBlock(m_hDevMode, data, size);
}

UINT COneReport::SetDevNames(const void* data, UINT size)
{
    return ReplaceBlock(m_hDevNames, data, size);
}

// The header has priority. With a page height of 1000, bands of 700 and 400 become 700 and 300,
// while a header of 1200 becomes 1000 and leaves the footer 0. A page height of 0 brings both down
// to 0.
void COneReport::ClampBands()
{
    const LONG height = GetPageHeight();
    if (m_nHeaderHeight > height)
    {
        m_nHeaderHeight = height;
        m_nFooterHeight = 0;
    }
    else if (m_nHeaderHeight + m_nFooterHeight > height)
    {
        m_nFooterHeight = height - m_nHeaderHeight;
    }
}

// The devNames handles need only exist; their contents are not compared.
BOOL COneReport::IsSamePrinter(HGLOBAL devMode, HGLOBAL devNames, BOOL compareOrientation) const
{
    if (!m_hDevMode || !m_hDevNames || !devMode || !devNames)
        return FALSE;
    // Both blocks must hold a full DEVMODE, because that many bytes are copied out of each below.
    if (::GlobalSize(m_hDevMode) < sizeof(DEVMODE) || ::GlobalSize(devMode) < sizeof(DEVMODE))
        return FALSE;
    DEVMODE own{};
    DEVMODE other{};
    std::memcpy(&own, ::GlobalLock(m_hDevMode), sizeof own);
    ::GlobalUnlock(m_hDevMode);
    std::memcpy(&other, ::GlobalLock(devMode), sizeof other);
    ::GlobalUnlock(devMode);
    // A device name may fill its array without a terminator. Ending it in the local copies bounds
    // strcmp and leaves the blocks themselves untouched.
    own.dmDeviceName[CCHDEVICENAME - 1] = '\0';
    other.dmDeviceName[CCHDEVICENAME - 1] = '\0';
    if (std::strcmp(own.dmDeviceName, other.dmDeviceName) != 0)
        return FALSE;
    return !compareOrientation || own.dmOrientation == other.dmOrientation;
}
