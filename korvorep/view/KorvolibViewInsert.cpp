// The layout view's insertion of new items from the prototypes and the undo records of deleted
// and inserted items: the deleted items are kept in their stored form with the document's font
// and bitmap tables, and put back at the places they were removed from.
#include "korvorep/view/KorvolibView.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"
#include "korvorep/items/Cara.h"
#include "korvorep/items/NewItemDefaults.h"
#include "korvorep/view/UndoDelete.h"
#include "korvorep/view/UndoInsert.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/ui/DC.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Room left and right of a field's text, in page units.
constexpr LONG kTextMargin = 8;

// Which of the places 0 .. size - 1 are taken, as a tree of counts: how many taken places lie
// before one, and which place the n-th taken one is, each in log time. Deleting or putting back
// a thousand items then costs no pass over the others per item.
class TakenPlaces
{
public:
    TakenPlaces(std::size_t size, bool taken) : m_counts(size + 1, 0)
    {
        if (!taken)
            return;
        for (std::size_t k = 1; k <= size; ++k)
        {
            m_counts[k] += 1;
            const std::size_t parent = k + LowBit(k);
            if (parent <= size)
                m_counts[parent] += m_counts[k];
        }
    }
    void Change(std::size_t place, int by)
    {
        for (std::size_t k = place + 1; k < m_counts.size(); k += LowBit(k))
            m_counts[k] += by;
    }
    int Before(std::size_t place) const
    {
        int count = 0;
        for (std::size_t k = place; k > 0; k -= LowBit(k))
            count += m_counts[k];
        return count;
    }
    // The taken place with n taken ones before it (n below the number taken).
    std::size_t Nth(int n) const
    {
        const std::size_t size = m_counts.size() - 1;
        std::size_t top = 1;
        while (top * 2 <= size)
            top *= 2;
        std::size_t place = 0;
        int left = n + 1;
        for (std::size_t step = top; step > 0; step /= 2)
        {
            if (place + step <= size && m_counts[place + step] < left)
            {
                place += step;
                left -= m_counts[place];
            }
        }
        return place;
    }

private:
    static std::size_t LowBit(std::size_t k) { return k & (~k + 1); }
    std::vector<int> m_counts;
};
} // namespace

void CKorvolibView::InsertItemAt(int prototype, LONG x, LONG y)
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document || !m_pItems || prototype < 0 ||
        prototype >= static_cast<int>(document->m_prototypes.size()) ||
        !document->m_prototypes[static_cast<std::size_t>(prototype)])
        return;
    // A single line is let go as well: its feedback would stay behind.
    if (m_nMode == 2 || m_nMode == 5 || m_nMode == 23)
        DeselectAll();
    const CKisRect* model = document->m_prototypes[static_cast<std::size_t>(prototype)];
    CKisRect* item = model->Clone();
    if (!item)
        return;
    // A new item shows what it prints at once, inside the page where the corner leaves room;
    // a field that cannot print without a group gets one: a value field the group of the field
    // that catches its rows, any other one of its own.
    SIZE size = GetNewItemSize(*model, document->m_screenResolution);
    if ((IsGroupNeeded(*item) || item->IsDrivenValue()) && item->m_wGroup == 0)
        item->m_wGroup = GetNewItemGroup(*item, *m_pItems);
    m_pItems->push_back(item);
    const int index = static_cast<int>(m_pItems->size()) - 1;
    document->RebuildFontsAndBitmaps(FALSE, TRUE, FALSE, FALSE);
    // A field shows the name of its kind in the layout: it is made as wide as that name in the
    // font it is drawn with (at the view's zoom), where the usual width would cut it.
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    if (m_hWnd && item->IsDynamic() && item->GetFontCount() == 1 && item->GetFont(0) >= 0)
    {
        if (CFont* font = document->GetFont(item->GetFont(0)))
        {
            CClientDC dc(this);
            CFont* old = dc.SelectObject(font);
            const SIZE text = dc.GetTextExtent(item->GetTypeName());
            dc.SelectObject(old);
            size.cx = std::max<LONG>(size.cx, (text.cx + kTextMargin) * zoom);
        }
    }
    if (m_pReport)
    {
        const RECT& page = m_pReport->m_rectPage;
        x = std::max(page.left, std::min(x, page.right - size.cx));
        y = std::max(page.top, std::min(y, page.bottom - size.cy));
    }
    const RECT placed{x, y, x + size.cx, y + size.cy};
    item->SetRect(&placed);
    if (item->NeedsRecalcMetrics())
        item->RecalcMetrics();
    document->AssignBands();
    if (m_hWnd)
    {
        CClientDC dc(this);
        OnPrepareDC(&dc);
        dc.SetROP2(R2_COPYPEN);
        item->Draw(&dc, this, static_cast<int>(zoom));
    }
    m_selection.assign(1, index);
    m_rectSelection = *item->GetRect();
    m_bLineSelected = item->IsLine();
    m_bContainsFixed = item->IsFixed();
    if (auto* line = dynamic_cast<CCara*>(item))
    {
        POINT first{};
        POINT second{};
        line->GetEndPoints(first, second);
        m_lineEnds[0] = first.x;
        m_lineEnds[1] = first.y;
        m_lineEnds[2] = second.x;
        m_lineEnds[3] = second.y;
        m_bHandlesResizable = TRUE;
        m_nMode = 5;
        InvertLineSelection();
        ShowLineEnds();
    }
    else
    {
        m_bHandlesResizable = item->IsResizable();
        m_nMode = 2;
        InvertSelectionFrame();
        ShowSelectionRect();
    }
    SaveInsertUndo();
    document->m_nLayoutModified = 1;
    document->UpdateAllViews(this);
}

void CKorvolibView::SaveInsertUndo()
{
    auto record = std::make_unique<CUndoInsert>();
    record->m_indexes = m_selection;
    PushUndo(3, std::move(record));
}

void CKorvolibView::SaveDeleteUndo()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document || !m_pItems)
        return;
    // The items' font numbers then name the fonts at their design size.
    document->RebuildFontsAtDesignSize();
    auto record = std::make_unique<CUndoDelete>();
    // Each item's index at its removal: deleted in selection order, earlier smaller ones are gone.
    TakenPlaces gone(m_pItems->size(), false);
    record->m_indexes.reserve(m_selection.size());
    for (int index : m_selection)
    {
        const auto place = static_cast<std::size_t>(index);
        record->m_indexes.push_back(index - gone.Before(place));
        gone.Change(place, 1);
    }
    CObArray items;
    items.SetSize(0, static_cast<int>(m_selection.size()));
    try
    {
        CArchive ar(&record->m_file, CArchive::store, 4096);
        ar << static_cast<WORD>(document->GetFontCount());
        for (int i = 0; i < document->GetFontCount(); ++i)
            WriteStoredLogFont(ar, *document->GetLogFont(i));
        ar << static_cast<WORD>(document->GetBitmapCount());
        for (int i = 0; i < document->GetBitmapCount(); ++i)
            ar << document->GetBitmapFile(i);
        for (int index : m_selection)
            items.Add((*m_pItems)[static_cast<std::size_t>(index)]);
        ar << static_cast<const CObject*>(&items);
        ar.Close();
        PushUndo(2, std::move(record));
    }
    catch (...)
    {
        // A step that cannot be kept is not offered.
    }
    items.RemoveAll();
    document->RebuildFontsAndBitmaps(FALSE, TRUE, FALSE, FALSE);
}

BOOL CKorvolibView::UndoDeletion(CObject* object)
{
    auto* record = static_cast<CUndoDelete*>(object);
    CKorvolibDoc* document = GetReportDocument();
    if (!document || !m_pItems)
        return FALSE;
    // Put back from the last removed to the first, each index must lie within the array then.
    const std::size_t count = record->m_indexes.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const int index = record->m_indexes[i];
        if (index < 0 || static_cast<std::size_t>(index) > m_pItems->size() + (count - 1 - i))
            return FALSE;
    }
    std::vector<LOGFONT> fonts;
    std::vector<CString> names;
    CObArray items;
    auto freeItems = [&items] {
        for (int i = 0; i < items.GetSize(); ++i)
            delete items.GetAt(i);
        items.RemoveAll();
    };
    try
    {
        CReportFileVersionScope scope(kReportFileVersion);
        record->m_file.SeekToBegin();
        CArchive ar(&record->m_file, CArchive::load, 4096);
        WORD fontCount = 0;
        ar >> fontCount;
        for (WORD i = 0; i < fontCount; ++i)
            fonts.push_back(ReadStoredLogFont(ar, true));
        WORD bitmapCount = 0;
        ar >> bitmapCount;
        for (WORD i = 0; i < bitmapCount; ++i)
        {
            CString name;
            ar >> name;
            names.push_back(name);
        }
        LoadOwnedArray(ar, items, RUNTIME_CLASS(CKisRect));
        ar.Close();
    }
    catch (...)
    {
        freeItems();
        return FALSE;
    }
    if (static_cast<std::size_t>(items.GetSize()) != count)
    {
        freeItems();
        return FALSE;
    }
    BOOL anyFonts = FALSE;
    BOOL anyBitmaps = FALSE;
    for (int i = 0; i < items.GetSize(); ++i)
    {
        auto* item = static_cast<CKisRect*>(items.GetAt(i));
        for (int f = 0; f < item->GetFontCount(); ++f)
        {
            const int k = item->GetFont(f);
            if (k >= 0 && static_cast<std::size_t>(k) < fonts.size())
                item->SetLogFont(f, &fonts[static_cast<std::size_t>(k)]);
        }
        for (int b = 0; b < item->GetBitmapCount(); ++b)
        {
            const int k = item->GetBitmap(b);
            if (k >= 0 && static_cast<std::size_t>(k) < names.size())
                item->SetBitmapName(b, names[static_cast<std::size_t>(k)]);
        }
        anyFonts = anyFonts || item->GetFontCount() > 0;
        anyBitmaps = anyBitmaps || item->GetBitmapCount() > 0;
    }
    // Putting the items back from the last removed to the first, each at its index, undoes the
    // removals one by one, so each item returns to the place it had before them: of the places
    // not left by items removed earlier, the one its removal index counts to. The array is then
    // built once: inserting one by one would move its tail once per item.
    TakenPlaces remaining(m_pItems->size() + count, true);
    std::vector<std::size_t> places(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        places[i] = remaining.Nth(record->m_indexes[i]);
        remaining.Change(places[i], -1);
    }
    std::vector<CKisRect*> merged(m_pItems->size() + count, nullptr);
    for (std::size_t i = 0; i < count; ++i)
        merged[places[i]] = static_cast<CKisRect*>(items.GetAt(static_cast<int>(i)));
    auto survivor = m_pItems->begin();
    for (CKisRect*& slot : merged)
    {
        if (!slot)
            slot = *survivor++;
    }
    *m_pItems = std::move(merged);
    items.RemoveAll();
    document->RebuildFontsAndBitmaps(anyBitmaps, anyFonts, FALSE, FALSE);
    for (std::size_t i = 0; i < count; ++i)
    {
        CKisRect* item = (*m_pItems)[places[i]];
        item->RecalcMetrics();
        NoteChanged(*item->GetRect());
    }
    document->AssignBands();
    document->m_nLayoutModified = 1;
    return TRUE;
}

BOOL CKorvolibView::UndoInsertion(CObject* object)
{
    auto* record = static_cast<CUndoInsert*>(object);
    if (!m_pItems)
        return FALSE;
    std::vector<int> pending = record->m_indexes;
    // Checked as a whole first: a step that no longer fits removes nothing.
    {
        std::size_t size = m_pItems->size();
        std::vector<int> check = pending;
        for (std::size_t i = 0; i < check.size(); ++i)
        {
            if (check[i] < 0 || static_cast<std::size_t>(check[i]) >= size)
                return FALSE;
            --size;
            for (std::size_t j = i + 1; j < check.size(); ++j)
            {
                if (check[j] > check[i])
                    --check[j];
            }
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i)
    {
        const int removed = pending[i];
        NoteChanged(*(*m_pItems)[static_cast<std::size_t>(removed)]->GetRect());
        delete (*m_pItems)[static_cast<std::size_t>(removed)];
        m_pItems->erase(m_pItems->begin() + removed);
        for (std::size_t j = i + 1; j < pending.size(); ++j)
        {
            if (pending[j] > removed)
                --pending[j];
        }
    }
    if (!m_pItems->empty())
        m_pItems->shrink_to_fit();
    if (CKorvolibDoc* document = GetReportDocument())
        document->m_nLayoutModified = 1;
    return TRUE;
}
