// Whole library items on the clipboard.
#include "korvolib/shell/FullPage.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/PartPage.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

namespace
{
// Library items are turned into one self-contained byte block and back through an archive over a
// memory file. Writer and reader must keep the same order: version, reserved word, table entries,
// items. On reading, the table entries go to the document's load-time lists first, and the items'
// numbers are remapped once everything has been read.
constexpr UINT kGrowBytes = 16384;

void DeleteItems(CObArray& items)
{
    for (int i = 0; i < items.GetSize(); ++i)
        delete items[i];
    items.RemoveAll();
}
} // namespace

std::vector<BYTE> WriteFullPage(const CObArray& items)
{
    CMemFile file(kGrowBytes);
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<SHORT>(kFullPageVersion) << SHORT{0};
        WriteTableEntries(ar);
        ar.WriteObject(const_cast<CObArray*>(&items));
        // Closing flushes the archive's buffer into the file; the bytes copied below would
        // otherwise lack the end.
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

FullPageRead ReadFullPage(const BYTE* data, std::size_t size, CKorvolibDoc& document, CObArray& items)
{
    if (!data || size < 4)
        return FullPageRead::damaged;
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try
    {
        CArchive ar(&file, CArchive::load);
        SHORT version = 0;
        SHORT reserved = 0;
        ar >> version >> reserved;
        if (version > kFullPageVersion)
            return FullPageRead::newer;
        // Older stamps are raised to the oldest known file version, and the scope object keeps
        // that version set while the items load.
        const int readVersion =
            version < CKorvolibDoc::kOldestFileVersion ? CKorvolibDoc::kOldestFileVersion : version;
        const CProjectFileVersionScope fileVersion(readVersion);
        ReadTableEntries(ar, readVersion, document);
        LoadOwnedArray(ar, items, RUNTIME_CLASS(COneItem));
    }
    catch (const CException&)
    {
        // A failure may come after some items or table entries were read, so both are dropped
        // here.
        DeleteItems(items);
        document.ClearLoadedFontsAndBitmaps();
        return FullPageRead::damaged;
    }
    document.RemapItemFontsAndBitmaps(items);
    return FullPageRead::ok;
}
