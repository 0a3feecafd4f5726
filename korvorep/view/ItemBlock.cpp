// Writing and reading the item block of the clipboard. The block is outside input (any program
// may put data under the format): every count is checked against the bytes left, only item
// classes are created and an index outside the tables is a damaged block.
#include "korvorep/view/ItemBlock.h"

#include "korvorep/core/BlockTables.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/ReportState.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/ClipboardFormats.h"
#include "platform/base/MemFile.h"

#include <limits>

UINT ItemClipboardFormat()
{
    return ::RegisterClipboardFormat(kItemBlockFormat);
}

std::vector<BYTE> WriteItemBlock(const std::vector<LOGFONT>& fonts, const std::vector<CString>& bitmaps,
                                 const std::vector<CKisRect*>& items)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << kItemBlockVersion << kItemBlockKind;
        WriteBlockTables(ar, fonts, bitmaps);
        CObArray array;
        for (CKisRect* item : items)
            array.Add(item);
        ar << static_cast<const CObject*>(&array);
        array.RemoveAll();
        ar.Close();
    }
    const BYTE* data = file.GetData();
    return std::vector<BYTE>(data, data + file.GetLength());
}

ItemBlockRead ReadItemBlock(const BYTE* data, std::size_t size, std::vector<CKisRect*>& items)
{
    items.clear();
    if (!data || size > std::numeric_limits<UINT>::max())
        return ItemBlockRead::damaged;
    // The reader works on its own copy: the block stays the clipboard's.
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CObArray array;
    try
    {
        CArchive ar(&file, CArchive::load);
        WORD version = 0, kind = 0;
        ar >> version >> kind;
        if (version > kItemBlockVersion || version < kItemBlockOldestVersion)
            return ItemBlockRead::refused;
        if (kind != kItemBlockKind)
            return ItemBlockRead::otherKind;
        // The items are read in the form of the block's version, and the global version is
        // the program's again afterwards, on every path.
        CReportFileVersionScope scope(version);
        std::vector<LOGFONT> fonts;
        std::vector<CString> bitmaps;
        ReadBlockTables(ar, version, fonts, bitmaps);
        LoadOwnedArray(ar, array, RUNTIME_CLASS(CKisRect));
        for (int i = 0; i < array.GetSize(); ++i)
            items.push_back(static_cast<CKisRect*>(array.GetAt(i)));
        array.RemoveAll();
        for (CKisRect* item : items)
        {
            for (int slot = 0; slot < item->GetFontCount(); ++slot)
            {
                const int index = item->GetFont(slot);
                if (index == -1)
                    continue;
                if (index < 0 || index >= static_cast<int>(fonts.size()))
                    throw CArchiveException(CArchiveException::badIndex);
                item->SetLogFont(slot, &fonts[static_cast<std::size_t>(index)]);
            }
            for (int slot = 0; slot < item->GetBitmapCount(); ++slot)
            {
                const int index = item->GetBitmap(slot);
                if (index == -1)
                    continue;
                if (index < 0 || index >= static_cast<int>(bitmaps.size()))
                    throw CArchiveException(CArchiveException::badIndex);
                item->SetBitmapName(slot, bitmaps[static_cast<std::size_t>(index)]);
            }
        }
        ar.Close();
    }
    catch (CException&)
    {
        for (int i = 0; i < array.GetSize(); ++i)
            delete array.GetAt(i);
        for (CKisRect* item : items)
            delete item;
        items.clear();
        return ItemBlockRead::damaged;
    }
    return ItemBlockRead::ok;
}
