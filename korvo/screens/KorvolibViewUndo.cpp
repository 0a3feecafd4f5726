// The page editor's undo list and the drawing order of the selection. Every change the editor
// makes to a page's items is recorded before (or right after) it is made; undo takes back the
// newest record. Records name items by index, so a record whose indexes no longer fit the
// page (the page changed under it) is dropped without touching anything.
#include "korvo/screens/KorvolibView.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/objects/FontBitmapSlots.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/EditUndo.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Archive.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <memory>

namespace
{
struct OwnedItemsDeleter
{
    void operator()(CObArray* array) const { DeleteOwnedArray(array); }
};
using OwnedItems = std::unique_ptr<CObArray, OwnedItemsDeleter>;

void LogDroppedRecord(int kind)
{
    if (CLogErrorArray* log = GetProgramLog())
    {
        CString text;
        text.Format("Page editor: an undo record (kind %d) no longer fits its page and was dropped", kind);
        log->AddError(text);
    }
}

void LogUnreadableDeletion(const CException& error)
{
    if (CLogErrorArray* log = GetProgramLog())
    {
        log->AddError("Page editor: the deleted items of an undo record could not be read back and the "
                      "record was dropped: " +
                      error.GetErrorText());
    }
}

// The load-time font and bitmap lists of a read that did not finish are forgotten, so that the
// next purge may drop the slots it entered.
void ForgetLoadedSlots()
{
    if (CObjectDocumentLink* document = CSeam<CObjectDocumentLink>::Get())
        document->ClearLoadedFontsAndBitmaps();
}

bool IsUndoMode(int mode)
{
    switch (mode)
    {
    case CKorvolibView::kModeIdle:
    case CKorvolibView::kModeItemSelected:
    case CKorvolibView::kModeLineSelected:
    case CKorvolibView::kModeItemsSelected:
    case CKorvolibView::kModeElbowTool:
    case CKorvolibView::kModeLineTool:
    case CKorvolibView::kModeSwapTool:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---- Records ----

void CKorvolibView::AppendUndo(BYTE kind, std::unique_ptr<CObject> record)
{
    m_undo.Push(kind, std::move(record));
}

void CKorvolibView::RecordMove()
{
    auto record = std::make_unique<CMoveUndo>();
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        COneItem* item = ItemAt(m_selItems[i]);
        if (!item)
            continue;
        const RECT& r = *item->GetRect();
        record->m_items.Add(m_selItems[i]);
        record->m_topLeft.push_back(POINT{r.left, r.top});
        record->m_bottomRight.push_back(POINT{r.right, r.bottom});
    }
    AppendUndo(kUndoMove, std::move(record));
}

void CKorvolibView::RecordDelete()
{
    auto record = std::make_unique<CDeleteUndo>();
    CObArray items;
    CWordArray working;
    working.Copy(m_selItems);
    for (int i = 0; i < working.GetSize(); ++i)
    {
        // The item is the one selected; the index stored is where it comes back when the items
        // are inserted again from the last to the first (the deletion lowers the indexes behind
        // each removed item).
        COneItem* item = ItemAt(m_selItems[i]);
        if (!item)
            return;
        items.Add(item);
        record->m_items.Add(working[i]);
        for (int j = i + 1; j < working.GetSize(); ++j)
        {
            if (working[j] > working[i])
                working[j] = static_cast<WORD>(working[j] - 1);
        }
    }
    bool written = false;
    try
    {
        CArchive ar(&record->m_file, CArchive::store, 4096);
        StoreFontBitmapSlots(ar);
        ar.WriteObject(&items);
        ar.Close();
        written = true;
    }
    catch (const CException&)
    {
        // No record; the deletion goes on.
    }
    for (int i = 0; i < items.GetSize(); ++i)
        static_cast<COneItem*>(items[i])->AfterLoad();
    if (written)
        AppendUndo(kUndoDelete, std::move(record));
}

void CKorvolibView::RecordAdd()
{
    auto record = std::make_unique<CAddUndo>();
    record->m_items.Copy(m_selItems);
    if (record->m_items.GetSize() < m_selItems.GetSize())
        return;
    AppendUndo(kUndoAdd, std::move(record));
}

void CKorvolibView::RecordSwap(int first, int second)
{
    auto record = std::make_unique<CSwitchUndo>();
    record->m_first = static_cast<DWORD>(first);
    record->m_second = static_cast<DWORD>(second);
    AppendUndo(kUndoSwitch, std::move(record));
}

void CKorvolibView::RecordFix()
{
    auto record = std::make_unique<CFixUndo>();
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        COneItem* item = ItemAt(m_selItems[i]);
        if (!item)
            continue;
        record->m_items.Add(m_selItems[i]);
        record->m_fixed.Add(item->IsFixed() ? BYTE{1} : BYTE{0});
    }
    AppendUndo(kUndoFix, std::move(record));
}

void CKorvolibView::RecordOrder(const CWordArray& newIndexes, const CWordArray& oldIndexes)
{
    auto record = std::make_unique<CSwitchUndoGrp>();
    record->m_newIndexes.Copy(newIndexes);
    record->m_oldIndexes.Copy(oldIndexes);
    AppendUndo(kUndoOrder, std::move(record));
}

void CKorvolibView::MoveItemIndex(int to, int from)
{
    const int count = ItemCount();
    if (to == from || to < 0 || from < 0 || to >= count || from >= count)
        return;
    // Only the items between the two places move (a whole-array shift per move would make a
    // large selection's order change quadratic).
    CObject** data = m_pItems->GetData();
    if (to < from)
        std::rotate(data + to, data + from, data + from + 1);
    else
        std::rotate(data + from, data + from + 1, data + to + 1);
}

// ---- Undo ----

BOOL CKorvolibView::UndoMove(CMoveUndo& record)
{
    const int count = record.m_items.GetSize();
    if (record.m_topLeft.size() != static_cast<std::size_t>(count) ||
        record.m_bottomRight.size() != static_cast<std::size_t>(count))
        return FALSE;
    for (int i = 0; i < count; ++i)
    {
        if (record.m_items[i] >= ItemCount())
            return FALSE;
    }
    for (int i = 0; i < count; ++i)
    {
        COneItem* item = ItemAt(record.m_items[i]);
        const RECT r{record.m_topLeft[i].x, record.m_topLeft[i].y, record.m_bottomRight[i].x,
                     record.m_bottomRight[i].y};
        item->SetRect(r);
        item->RecalcMetrics();
    }
    return TRUE;
}

BOOL CKorvolibView::UndoDelete(CDeleteUndo& record)
{
    CSeam<PageViewFrameLink>::Get()->SetPagesChanged();
    OwnedItems items;
    try
    {
        record.m_file.SeekToBegin();
        CArchive ar(&record.m_file, CArchive::load, 4096);
        CProjectFileVersionScope version(kProjectFileVersion);
        LoadFontBitmapSlots(ar, kProjectFileVersion);
        items.reset(LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(COneItem), FALSE));
        ar.Close();
    }
    catch (const CException& error)
    {
        // A record that cannot be read is not one that no longer fits: the log says which.
        LogUnreadableDeletion(error);
        ForgetLoadedSlots();
        return FALSE;
    }
    // The indexes must take the items back one by one, from the last to the first.
    const int count = record.m_items.GetSize();
    bool fits = items && items->GetSize() == count;
    for (int i = count - 1, size = ItemCount(); fits && i >= 0; --i, ++size)
        fits = record.m_items[i] <= size;
    if (!fits)
    {
        LogDroppedRecord(kUndoDelete);
        ForgetLoadedSlots();
        return FALSE;
    }
    if (m_pDoc)
        m_pDoc->RemapPageFontsAndBitmaps(*items);
    BOOL fonts = FALSE;
    BOOL bitmaps = FALSE;
    for (int i = 0; i < count; ++i)
    {
        auto* item = static_cast<COneItem*>(items->GetAt(i));
        for (int j = 0; j < item->GetObjectCount(); ++j)
        {
            CKisRect* object = item->GetObject(j);
            fonts = fonts || object->GetFontCount() != 0;
            bitmaps = bitmaps || object->GetBitmapCount() != 0;
        }
    }
    for (int i = count - 1; i >= 0; --i)
        m_pItems->InsertAt(record.m_items[i], items->GetAt(i));
    if (m_pDoc)
        m_pDoc->PurgeUnusedFontsAndBitmaps(fonts, bitmaps);
    for (int i = 0; i < count; ++i)
    {
        auto* item = static_cast<COneItem*>(items->GetAt(i));
        for (int j = 0; j < item->GetObjectCount(); ++j)
            item->GetObject(j)->RecalcMetrics();
    }
    // The page owns the items now.
    items->RemoveAll();
    return TRUE;
}

BOOL CKorvolibView::UndoAdd(CAddUndo& record)
{
    CWordArray indexes;
    indexes.Copy(record.m_items);
    // Checked as a whole first, with the lowering the deletions will make.
    for (int i = 0, size = ItemCount(); i < indexes.GetSize(); ++i, --size)
    {
        if (indexes[i] >= size)
            return FALSE;
        for (int j = i + 1; j < indexes.GetSize(); ++j)
        {
            if (indexes[j] > indexes[i])
                indexes[j] = static_cast<WORD>(indexes[j] - 1);
        }
    }
    for (int i = 0; i < indexes.GetSize(); ++i)
    {
        delete m_pItems->GetAt(indexes[i]);
        m_pItems->RemoveAt(indexes[i]);
    }
    return TRUE;
}

BOOL CKorvolibView::UndoSwitch(CSwitchUndo& record)
{
    const DWORD count = static_cast<DWORD>(ItemCount());
    if (record.m_first >= count || record.m_second >= count)
        return FALSE;
    const int a = static_cast<int>(record.m_first);
    const int b = static_cast<int>(record.m_second);
    CObject* first = m_pItems->GetAt(a);
    m_pItems->SetAt(a, m_pItems->GetAt(b));
    m_pItems->SetAt(b, first);
    return TRUE;
}

BOOL CKorvolibView::UndoFix(CFixUndo& record)
{
    if (record.m_fixed.GetSize() != record.m_items.GetSize())
        return FALSE;
    for (int i = 0; i < record.m_items.GetSize(); ++i)
    {
        if (record.m_items[i] >= ItemCount())
            return FALSE;
    }
    for (int i = 0; i < record.m_items.GetSize(); ++i)
        ItemAt(record.m_items[i])->SetFixed(record.m_fixed[i] != 0);
    return TRUE;
}

BOOL CKorvolibView::UndoOrder(CSwitchUndoGrp& record)
{
    if (record.m_newIndexes.GetSize() != record.m_oldIndexes.GetSize())
        return FALSE;
    for (int i = 0; i < record.m_newIndexes.GetSize(); ++i)
    {
        if (record.m_newIndexes[i] >= ItemCount() || record.m_oldIndexes[i] >= ItemCount())
            return FALSE;
    }
    for (int i = record.m_newIndexes.GetSize() - 1; i >= 0; --i)
        MoveItemIndex(record.m_oldIndexes[i], record.m_newIndexes[i]);
    return TRUE;
}

void CKorvolibView::OnEditUndo()
{
    if (m_undo.IsEmpty() || !m_pItems)
        return;
    const CUndoStack::Entry entry = m_undo.Pop();
    CObject* record = entry.record.get();
    const BYTE kind = entry.kind;
    // The overlay of the present selection goes: undo leaves no selection behind.
    if (m_nMode == kModeItemSelected || m_nMode == kModeLineSelected || m_nMode == kModeItemsSelected)
        DrawSelectionOverlay();
    BOOL done = TRUE;
    switch (kind)
    {
    case kUndoMove:
        done = UndoMove(*static_cast<CMoveUndo*>(record));
        break;
    case kUndoDelete:
        done = UndoDelete(*static_cast<CDeleteUndo*>(record));
        break;
    case kUndoAdd:
        done = UndoAdd(*static_cast<CAddUndo*>(record));
        break;
    case kUndoSwitch:
        done = UndoSwitch(*static_cast<CSwitchUndo*>(record));
        break;
    case kUndoFix:
        done = UndoFix(*static_cast<CFixUndo*>(record));
        break;
    case kUndoOrder:
        done = UndoOrder(*static_cast<CSwitchUndoGrp*>(record));
        break;
    default:
        break;
    }
    // A deletion record logs its own failure: it can also fail to be read.
    if (!done && kind != kUndoDelete)
        LogDroppedRecord(kind);
    else if (done && kind != kUndoMove && kind != kUndoFix)
        EndSearchWalk();
    // An undo is a change like the one it takes back: a save made between the two must not
    // let the page close without the question.
    if (done)
        if (auto* document = dynamic_cast<CDocument*>(m_pDoc))
            document->SetModifiedFlag(TRUE);
    if (m_nMode != kModeElbowTool && m_nMode != kModeLineTool && m_nMode != kModeSwapTool)
    {
        m_nMode = kModeIdle;
        m_selItems.RemoveAll();
    }
    Invalidate(TRUE);
    UpdateWindow();
}

void CKorvolibView::OnUpdateEditUndo(CCmdUI* cmdUI)
{
    const CMainFrameState& frame = GetMainFrameState();
    cmdUI->Enable(m_pDoc && m_pDoc->IsProjectChangeAllowed() && !frame.m_runStarting && !m_undo.IsEmpty() &&
                  IsUndoMode(m_nMode) && frame.CanEditPages());
}

// ---- Drawing order ----

void CKorvolibView::ChangeOrder(BOOL forward, BOOL allTheWay)
{
    std::sort(m_selItems.GetData(), m_selItems.GetData() + m_selItems.GetSize());
    if ((m_nMode != kModeItemSelected && m_nMode != kModeLineSelected && m_nMode != kModeItemsSelected) ||
        m_bSelFixed || !GetMainFrameState().CanEditPages() || ItemCount() <= 1)
        return;
    const int n = m_selItems.GetSize();
    for (int i = 0; i < n; ++i)
    {
        if (m_selItems[i] >= ItemCount())
            return;
    }
    CWordArray newIndexes;
    CWordArray oldIndexes;
    auto move = [&](int position, int to) {
        const int from = m_selItems[position];
        MoveItemIndex(to, from);
        newIndexes.Add(static_cast<WORD>(to));
        oldIndexes.Add(static_cast<WORD>(from));
        m_selItems[position] = static_cast<WORD>(to);
    };
    if (n > 0 && forward)
    {
        const int last = ItemCount() - 1;
        if (m_selItems[n - 1] < last)
            move(n - 1, allTheWay ? last : m_selItems[n - 1] + 1);
        // The others close up behind it.
        for (int k = n - 2; k >= 0; --k)
        {
            if (m_selItems[k + 1] - m_selItems[k] > 1)
                move(k, m_selItems[k + 1] - 1);
        }
    }
    else if (n > 0)
    {
        if (m_selItems[0] > 0)
            move(0, allTheWay ? 0 : m_selItems[0] - 1);
        for (int k = 1; k < n; ++k)
        {
            if (m_selItems[k] - m_selItems[k - 1] > 1)
                move(k, m_selItems[k - 1] + 1);
        }
    }
    if (newIndexes.GetSize() == 0)
    {
        ::MessageBeep(0);
        return;
    }
    RecordOrder(newIndexes, oldIndexes);
    const CPoint scroll = GetDeviceScrollPosition();
    for (int i = 0; i < n; ++i)
        InvalidateObjectRect(ItemAt(m_selItems[i])->GetRect(), &scroll);
    UpdateWindow();
    if (auto* document = dynamic_cast<CDocument*>(m_pDoc))
        document->SetModifiedFlag(TRUE);
    EndSearchWalk();
}
