// COneReport: one report of a report document: its name, its page (in screen pixels at zoom
// 1, all pages one below the other), the printer it was laid out for, its items in drawing
// order, the page header and footer bands, its SQL head and foot statements, optionally
// archive table settings of its own, and the groups and band bookkeeping the document keeps
// for it.
#pragma once

#include "korvorep/core/ArchiveSettings.h"
#include "korvorep/core/ItemGroup.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CArchive;
class CKisRect;
class CSQLHeadFoot;

// The printer blocks a report and a document store: two byte sizes, then both blocks when
// both sizes are not 0. Blocks are read whole; a block beyond 64 KiB is passed over and
// counts as no printer setup. Null handles are written as two zero sizes.
void StorePrinterBlocks(CArchive& ar, HGLOBAL devMode, HGLOBAL devNames);
// The blocks read (new movable blocks, or null for none).
void LoadPrinterBlocks(CArchive& ar, HGLOBAL& devMode, HGLOBAL& devNames);
// A movable copy of a block, or null.
HGLOBAL CopyGlobalBlock(HGLOBAL block);

class COneReport : public CObject
{
    DECLARE_SERIAL(COneReport)
public:
    COneReport();
    // Deletes the items, the groups, the SQL entries and both printer blocks.
    ~COneReport() override;
    COneReport(const COneReport&) = delete;
    COneReport& operator=(const COneReport&) = delete;

    // The report record. Before its own settings (or when it has none) the report takes the
    // archive settings of the document being read (the archive's document). A page count of 0
    // or one above the page bottom leaves no page: the file is damaged.
    void Serialize(CArchive& ar) override;

    // A deep copy; null (and nothing left over) when an item gives no copy.
    COneReport* Clone() const;
    // Replace a printer block with a copy of the data: 0 when the block cannot be had or the
    // data is beyond 64 KiB (the old block is then gone), else the bytes copied.
    UINT SetDevMode(const void* data, UINT size);
    UINT SetDevNames(const void* data, UINT size);
    // The header no higher than a page, the two bands together no higher than a page.
    void ClampBands();
    // Both reports' blocks exist and the DEVMODE device names agree (and, when asked, the
    // orientations).
    BOOL IsSamePrinter(HGLOBAL devMode, HGLOBAL devNames, BOOL compareOrientation) const;

    // Bottom / page count; 0 where there is no page.
    LONG GetPageHeight() const;
    BOOL HasPrinterSetup() const { return m_hDevMode != nullptr && m_hDevNames != nullptr; }
    void DeleteItems();
    void DeleteGroups();

    std::vector<CSQLHeadFoot*> m_sqlHeadFoot; // owned
    ArchiveSettings m_settings;
    LONG m_useDocumentSettings = 1;
    CString m_strName;
    RECT m_rectPage{0, 0, 100, 100};
    RECT m_rectPage2{0, 0, 100, 100};
    LONG m_nPageCount = 1;
    SIZE m_paperSize{0, 0};         // millimetres
    SIZE m_printerResolution{0, 0}; // pixels per inch
    LONG m_nOption = 1;
    LONG m_nOption2 = 1;
    WORD m_wEndExtension = 0;
    std::vector<CKisRect*> m_items; // owned, in drawing order
    LONG m_nHeaderHeight = 0;
    LONG m_nFooterHeight = 0;
    LONG m_nZoom = 1;
    LONG m_bEnabled = 1;
    std::vector<CItemGroup*> m_groups; // owned
    LONG m_nBodyItems = 0;
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;

private:
    // The item array as it is stored: an object of the report's own, so that within one
    // archive no other array can take its address (and its place in the archive's index).
    CObArray m_storedItems;
};
