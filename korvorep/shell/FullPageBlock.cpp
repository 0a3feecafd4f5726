// The "KORVOREP - Full Page" clipboard block.
#include "korvorep/shell/FullPageBlock.h"

#include "korvorep/core/BlockTables.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/MemFile.h"

#include <limits>

// Turns whole reports into a block of bytes and back. The block holds the version and kind, the
// font and bitmap tables, then the array of reports; writer and reader must keep the same order.
// Items name their fonts and bitmaps by index, and the reader puts the table entries in their
// place. The writer leaves the reports with the caller; after a successful read the caller owns
// the new ones.
std::vector<BYTE> WriteFullPageBlock(const std::vector<LOGFONT>& fonts, const std::vector<CString>& bitmaps,
                                     const std::vector<COneReport*>& reports)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << kFullPageVersion << kFullPageKind;
        WriteBlockTables(ar, fonts, bitmaps);
        CObArray array;
        for (COneReport* report : reports)
            array.Add(report);
        ar << static_cast<const CObject*>(&array);
        // The archive must be closed before the bytes are taken, as it buffers its output.
        ar.Close();
    }
    const BYTE* data = file.GetData();
    // The bytes are copied out because the buffer belongs to the local file object.
    return std::vector<BYTE>(data, data + file.GetLength());
}

FullPageRead ReadFullPageBlock(const BYTE* data, std::size_t size, std::vector<COneReport*>& reports)
{
    reports.clear();
    // The file object takes its length as a UINT; a larger size would be cut by the cast below.
    if (!data || size > std::numeric_limits<UINT>::max())
        return FullPageRead::damaged;
    // The reader works on its own copy: the block stays the clipboard's.
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CObArray array;
    try
    {
        CArchive ar(&file, CArchive::load);
        WORD version = 0, kind = 0;
        ar >> version >> kind;
        // Version 323 is the last one accepted. A refused block leaves the list empty, and none of
        // its objects have been created yet.
        if (version >= 324 || kind != kFullPageKind)
            return FullPageRead::refused;
        CReportFileVersionScope scope(version);
        std::vector<LOGFONT> fonts;
        std::vector<CString> bitmaps;
        ReadBlockTables(ar, version, fonts, bitmaps);
        LoadOwnedArray(ar, array, RUNTIME_CLASS(COneReport));
        for (int i = 0; i < array.GetSize(); ++i)
            reports.push_back(static_cast<COneReport*>(array.GetAt(i)));
        // From here on the list alone holds the reports. The handler below deletes what is in
        // both, so a report left in the array would be deleted twice.
        array.RemoveAll();
        // Each item takes the font and bitmap its indexes name; an index outside the tables is
        // a damaged block.
        for (COneReport* report : reports)
        {
            for (CKisRect* item : report->m_items)
            {
                for (int slot = 0; slot < item->GetFontCount(); ++slot)
                {
                    const int index = item->GetFont(slot);
                    // -1 stands for no font and leaves the item's slot as loaded. With three fonts
                    // in the table 0 to 2 are good, and 3 throws.
                    if (index == -1)
                        continue;
                    LOGFONT* font = item->GetLogFont(slot);
                    if (index < 0 || index >= static_cast<int>(fonts.size()) || !font)
                        throw CArchiveException(CArchiveException::badIndex);
                    *font = fonts[static_cast<std::size_t>(index)];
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
        }
        ar.Close();
    }
    catch (CException&)
    {
        // A failure before the hand-over leaves the objects in the array, a later one in the list;
        // both are emptied, so the caller gets no half-read reports.
        for (int i = 0; i < array.GetSize(); ++i)
            delete array.GetAt(i);
        for (COneReport* report : reports)
            delete report;
        reports.clear();
        return FullPageRead::damaged;
    }
    return FullPageRead::ok;
}
