// The report document's font and bitmap tables: fonts at a view's zoom, at design size and
// for a printer; bitmaps loaded for the screen; the tables rebuilt from the items.
#include "korvorep/core/KorvolibDoc.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/ProjectPath.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// a x b / c rounded half away from zero, as the system's MulDiv; -1 when c is 0.
LONG MulDiv(LONG a, LONG b, LONG c)
{
    // Tested first because the division below has no result for a zero divisor.
    if (c == 0)
        return -1;
    // The product is formed in 64 bits, so two large LONG factors cannot overflow before the
    // division brings the value down again.
    const long long product = static_cast<long long>(a) * b;
    long long quotient = product / c;
    const long long remainder = product % c;
    // Division truncates toward zero, so the quotient moves one step away from zero when twice the
    // remainder reaches the divisor. 11 x 96 / 72 gives 14 remainder 48, and 96 >= 72 makes it 15;
    // with -11 the result is -15. 10 x 96 / 72 leaves 24, and 48 < 72 keeps 13.
    if (2 * (remainder < 0 ? -remainder : remainder) >= (c < 0 ? -c : c))
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    return static_cast<LONG>(quotient);
}

// The first 28 bytes (the numbers and the single-byte fields) and the face names agree.
bool SameFont(const LOGFONT& a, const LOGFONT& b)
{
    // The face name is compared as text of at most LF_FACESIZE characters, so whatever follows its
    // terminator does not make two equal fonts differ.
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Calls visit for the items of enabled reports, in report order and then item order. That order
// decides the numbers which the rebuild methods hand out.
template <class Visit> void ForEnabledItems(const std::vector<COneReport*>& reports, Visit visit)
{
    for (COneReport* report : reports)
    {
        if (!report->m_bEnabled)
            continue;
        for (CKisRect* item : report->m_items)
            visit(*report, *item);
    }
}
} // namespace

// An index outside the table, including the -1 that stands for no font, gives null.
CFont* CKorvolibDoc::GetFont(int index) const
{
    return index >= 0 && index < static_cast<int>(m_fonts.size()) ? m_fonts[index] : nullptr;
}

HBITMAP CKorvolibDoc::GetBitmap(int index) const
{
    return index >= 0 && index < static_cast<int>(m_bitmaps.size()) ? m_bitmaps[index] : nullptr;
}

// The pointer leads into the vector itself, so it holds only until a font is added or the table is
// cleared.
const LOGFONT* CKorvolibDoc::GetLogFont(int index) const
{
    return index >= 0 && index < static_cast<int>(m_logFonts.size()) ? &m_logFonts[index] : nullptr;
}

const CString& CKorvolibDoc::GetBitmapFile(int index) const
{
    // The result is a reference, so an index outside the table needs a string that outlives the
    // call.
    static const CString none;
    return index >= 0 && index < static_cast<int>(m_bitmapFiles.size()) ? m_bitmapFiles[index] : none;
}

namespace
{
// m_fonts and m_logFonts run in parallel: the number returned is valid in both. Equal descriptions
// share one entry, so the tables grow only with distinct fonts.
int FindOrCreate(std::vector<CFont*>& fonts, std::vector<LOGFONT>& logFonts, const LOGFONT& wanted)
{
    for (std::size_t i = 0; i < logFonts.size(); ++i)
    {
        if (SameFont(logFonts[i], wanted))
            return static_cast<int>(i);
    }
    auto font = std::make_unique<CFont>();
    // A font that cannot be created leaves both tables untouched and yields -1; the unique_ptr
    // deletes the CFont object.
    if (!font->CreateFontIndirect(&wanted))
        return -1;
    fonts.push_back(font.release());
    logFonts.push_back(wanted);
    return static_cast<int>(logFonts.size() - 1);
}
} // namespace

int CKorvolibDoc::AddFont(const LOGFONT* logFont, int zoom)
{
    if (!logFont)
        return -1;
    // Zoom is a divisor below, so zero and negative values count as 1.
    if (zoom < 1)
        zoom = 1;
    LOGFONT copy = *logFont;
    // Points become screen pixels, then shrink by the zoom with plain truncation. At 96 pixels per
    // inch a height of -12 becomes -16, which is -8 at zoom 2 and -5 at zoom 3.
    copy.lfHeight = MulDiv(copy.lfHeight, GetReportScreenPixelsPerInch(TRUE), 72) / zoom;
    copy.lfWidth = MulDiv(copy.lfWidth, GetReportScreenPixelsPerInch(FALSE), 72) / zoom;
    // A small font at a large zoom can truncate to 0, which GDI takes as a request for its default
    // height. One unit keeps it tiny.
    if (copy.lfHeight == 0)
        copy.lfHeight = 1;
    return FindOrCreate(m_fonts, m_logFonts, copy);
}

// Enters the description without scaling for resolution or zoom; only a zero height is changed, to
// 1.
int CKorvolibDoc::AddFontAtDesignSize(const LOGFONT* logFont)
{
    if (!logFont)
        return -1;
    LOGFONT copy = *logFont;
    if (copy.lfHeight == 0)
        copy.lfHeight = 1;
    return FindOrCreate(m_fonts, m_logFonts, copy);
}

int CKorvolibDoc::AddFontForPrinter(const LOGFONT* logFont, int ppx, int ppy)
{
    if (!logFont)
        return -1;
    LOGFONT copy = *logFont;
    // The same conversion from points as on screen, but with the device's resolution and no zoom:
    // 12 points at 600 pixels per inch become 100 pixels.
    copy.lfHeight = MulDiv(copy.lfHeight, ppy, 72);
    copy.lfWidth = MulDiv(copy.lfWidth, ppx, 72);
    return FindOrCreate(m_fonts, m_logFonts, copy);
}

int CKorvolibDoc::FindBitmap(const char* file) const
{
    if (!file || !*file)
        return -1;
    // Names are compared as stored, not as resolved paths, and an entry is found even if its
    // bitmap handle is still null.
    for (std::size_t i = 0; i < m_bitmapFiles.size(); ++i)
    {
        if (m_bitmapFiles[i] == file)
            return static_cast<int>(i);
    }
    return -1;
}

CString CKorvolibDoc::ResolveBitmapFile(const char* file) const
{
    return MakeAbsolutePath(GetFolderOfPath(m_strPathName), file ? file : "");
}

int CKorvolibDoc::AddBitmap(const char* file)
{
    if (!file || !*file)
        return -1;
    // A name alone is not enough to reuse an entry: RebuildBitmapNamesForSave leaves names with
    // null handles, and these are loaded here under their existing number.
    const int found = FindBitmap(file);
    if (found >= 0 && m_bitmaps[found])
        return found;
    HGLOBAL image = LoadBitmapFileImage(ResolveBitmapFile(file));
    if (!image)
        return -1;
    // The screen's context here is a fresh memory context, whose bitmaps are monochrome: the
    // table's images are made for a context that holds a colour bitmap.
    CDC colour;
    CBitmap pixel;
    if (!colour.CreateCompatibleDC(nullptr) || !pixel.CreateBitmap(1, 1, 1, 32, nullptr))
    {
        ::GlobalFree(image);
        return -1;
    }
    CBitmap* old = colour.SelectObject(&pixel);
    HBITMAP bitmap = CreateBitmapFromDib(colour.GetSafeHdc(), image, nullptr, 0);
    // GDI does not delete a bitmap that is selected into a context. The old one goes back before
    // pixel, declared last, is destroyed first.
    colour.SelectObject(old);
    if (!bitmap)
        return -1;
    if (found >= 0)
    {
        // An entry that kept only its name (read from a file, not loaded yet).
        m_bitmaps[found] = bitmap;
        return found;
    }
    // The name goes in as given, not resolved, because FindBitmap compares it with the items' own
    // names.
    m_bitmapFiles.push_back(file);
    m_bitmaps.push_back(bitmap);
    return static_cast<int>(m_bitmaps.size() - 1);
}

// Keeps the bitmaps named by an item of an enabled report or by a prototype and deletes the rest;
// a nonzero argument deletes them all. Survivors move up, so numbers held by items no longer match
// until they are assigned again, as RebuildFontsAndBitmaps does.
void CKorvolibDoc::PurgeBitmaps(BOOL all)
{
    std::vector<HBITMAP> keptBitmaps;
    std::vector<CString> keptFiles;
    for (std::size_t i = 0; i < m_bitmapFiles.size(); ++i)
    {
        bool used = false;
        if (!all)
        {
            auto names = [&](const CKisRect& item) {
                for (int slot = 0; slot < item.GetBitmapCount() && !used; ++slot)
                    used = item.GetBitmapName(slot) == m_bitmapFiles[i];
            };
            ForEnabledItems(m_reports, [&](COneReport&, CKisRect& item) { names(item); });
            for (const CKisRect* prototype : m_prototypes)
            {
                if (prototype)
                    names(*prototype);
            }
        }
        if (used)
        {
            keptBitmaps.push_back(m_bitmaps[i]);
            keptFiles.push_back(m_bitmapFiles[i]);
        }
        else if (m_bitmaps[i])
        {
            ::DeleteObject(m_bitmaps[i]);
        }
    }
    m_bitmaps = std::move(keptBitmaps);
    m_bitmapFiles = std::move(keptFiles);
}

void CKorvolibDoc::RebuildFontsAndBitmaps(BOOL bitmaps, BOOL fonts, BOOL recalc, BOOL purgeAll)
{
    if (bitmaps)
        PurgeBitmaps(purgeAll);
    if (fonts)
    {
        for (CFont* font : m_fonts)
            delete font;
        m_fonts.clear();
        m_logFonts.clear();
    }
    // Numbers are assigned afresh from each item's own bitmap names and font descriptions. A slot
    // whose font or bitmap cannot be made receives -1.
    auto rebuild = [&](CKisRect& item, int zoom) {
        if (bitmaps)
        {
            for (int slot = 0; slot < item.GetBitmapCount(); ++slot)
                item.SetBitmap(slot, AddBitmap(item.GetBitmapName(slot)));
        }
        if (fonts)
        {
            for (int slot = 0; slot < item.GetFontCount(); ++slot)
                item.SetFont(slot, AddFont(item.GetLogFont(slot), zoom));
        }
        if (recalc)
            item.RecalcMetrics();
    };
    ForEnabledItems(m_reports, [&](COneReport& report, CKisRect& item) { rebuild(item, report.m_nZoom); });
    // The counts are taken between the reports and the prototypes, so entries added only for
    // prototypes lie behind them.
    m_nSavedFontCount = static_cast<LONG>(m_logFonts.size());
    m_nSavedBitmapCount = static_cast<LONG>(m_bitmapFiles.size());
    for (CKisRect* prototype : m_prototypes)
    {
        if (prototype)
            rebuild(*prototype, 1);
    }
}

// Refills the font table with the items' unscaled descriptions, so the entries do not depend on a
// report's zoom or the screen resolution.
void CKorvolibDoc::RebuildFontsAtDesignSize()
{
    for (CFont* font : m_fonts)
        delete font;
    m_fonts.clear();
    m_logFonts.clear();
    ForEnabledItems(m_reports, [&](COneReport&, CKisRect& item) {
        for (int slot = 0; slot < item.GetFontCount(); ++slot)
            item.SetFont(slot, AddFontAtDesignSize(item.GetLogFont(slot)));
    });
    m_nSavedFontCount = static_cast<LONG>(m_logFonts.size());
}

// Builds a table of names without loading images. Items naming A, B and A again get the numbers 0,
// 1 and 0, and an empty name gets -1.
void CKorvolibDoc::RebuildBitmapNamesForSave()
{
    for (HBITMAP bitmap : m_bitmaps)
    {
        if (bitmap)
            ::DeleteObject(bitmap);
    }
    m_bitmaps.clear();
    m_bitmapFiles.clear();
    ForEnabledItems(m_reports, [&](COneReport&, CKisRect& item) {
        for (int slot = 0; slot < item.GetBitmapCount(); ++slot)
        {
            const CString name = item.GetBitmapName(slot);
            int number = -1;
            if (!name.IsEmpty())
            {
                number = FindBitmap(name);
                if (number < 0)
                {
                    m_bitmapFiles.push_back(name);
                    // The null handle keeps both bitmap tables the same length; AddBitmap can load
                    // the image later.
                    m_bitmaps.push_back(nullptr);
                    number = static_cast<int>(m_bitmapFiles.size() - 1);
                }
            }
            item.SetBitmap(slot, number);
        }
    });
    m_nSavedBitmapCount = static_cast<LONG>(m_bitmapFiles.size());
}

void CKorvolibDoc::SetPrinterFonts(COneReport* report, int ppx, int ppy)
{
    if (!report)
        return;
    // Nothing is cleared first: printer fonts join the table beside the existing ones, and the
    // items' slots are switched over to them.
    for (CKisRect* item : report->m_items)
    {
        for (int slot = 0; slot < item->GetFontCount(); ++slot)
            item->SetFont(slot, AddFontForPrinter(item->GetLogFont(slot), ppx, ppy));
    }
}

// The reverse of the rebuild methods: the numbers held by the items are turned back into font
// descriptions and file names. Disabled reports are included here.
void CKorvolibDoc::DistributeFontsAndBitmaps()
{
    for (COneReport* report : m_reports)
    {
        for (CKisRect* item : report->m_items)
        {
            for (int slot = 0; slot < item->GetFontCount(); ++slot)
            {
                const int number = item->GetFont(slot);
                if (number == -1)
                    continue;
                // A number outside the table points at no font: the item goes without.
                if (const LOGFONT* logFont = GetLogFont(number))
                    item->SetLogFont(slot, logFont);
                else
                    item->SetFont(slot, -1);
            }
            for (int slot = 0; slot < item->GetBitmapCount(); ++slot)
            {
                const int number = item->GetBitmap(slot);
                if (number == -1)
                    continue;
                // The number is checked before use because GetBitmapFile would answer a bad one
                // with an empty name, whereas here the item keeps its name and loses the number.
                if (number >= 0 && number < GetBitmapCount())
                    item->SetBitmapName(slot, GetBitmapFile(number));
                else
                    item->SetBitmap(slot, -1);
            }
        }
    }
}
