// The item editor's undo records and their stack.
#include "korvolib/core/EditUndo.h"

#include "korvo/objects/KisRect.h"
#include "korvo/util/FileVersions.h"
#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/PartPage.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The cast is not checked, so the array must hold CKisRect objects and the index must be in range;
// the undo methods call Fits first.
CKisRect* ObjectAt(const CObArray& objects, int index)
{
    return static_cast<CKisRect*>(objects[index]);
}

// An index equal to the size does not fit: with 3 objects, 2 passes and 3 fails. The undo methods
// that use this ask before they change anything, so a record is applied whole or not at all.
bool Fits(const CObArray& objects, const std::vector<WORD>& indexes)
{
    return std::all_of(indexes.begin(), indexes.end(),
                       [&](WORD index) { return index < static_cast<WORD>(objects.GetSize()); });
}

void LogDropped(const char* what)
{
    std::fprintf(stderr, "korvolib: an undo record of %s no longer fits the item; it was dropped\n", what);
}

// The rectangle is set first, because the object decides from its present state whether its
// metrics have to be worked out again.
void SetRectBack(CKisRect& object, const RECT& rect)
{
    object.SetRect(rect);
    if (object.NeedsRecalcMetrics())
        object.RecalcMetrics();
}
} // namespace

// ---- Moves ----

CMoveUndo::CMoveUndo(const CObArray& objects, const std::vector<int>& selection)
{
    for (const int index : selection)
    {
        m_indexes.push_back(static_cast<WORD>(index));
        m_rects.push_back(*ObjectAt(objects, index)->GetRect());
    }
}

bool CMoveUndo::Undo(CObArray& objects) const
{
    if (!Fits(objects, m_indexes))
    {
        LogDropped("a move");
        return false;
    }
    for (std::size_t i = 0; i < m_indexes.size(); ++i)
        SetRectBack(*ObjectAt(objects, m_indexes[i]), m_rects[i]);
    return true;
}

// ---- Deletions ----

std::unique_ptr<CDeleteUndo> CDeleteUndo::Make(const CObArray& objects, const std::vector<int>& selection)
{
    auto record = std::make_unique<CDeleteUndo>();
    // Removed in selection order: each index is the one the object has when its turn comes.
    std::vector<int> removed;
    for (const int index : selection)
    {
        // Counts the objects removed earlier from below this one, each of which has moved it down
        // by one. Selection 2, 5, 3 gives 2, 4, 2: object 5 stands at 4 once 2 is gone, and object
        // 3 at 2.
        const auto before = std::count_if(removed.begin(), removed.end(), [&](int r) { return r < index; });
        record->m_indexes.push_back(static_cast<WORD>(index - before));
        removed.push_back(index);
    }
    try
    {
        CArchive ar(&record->m_file, CArchive::store);
        WritePartEntriesAndObjects(ar, objects, selection);
        // Close empties the archive's buffer into m_file; the record would otherwise lack its last
        // bytes.
        ar.Close();
    }
    catch (const CException&)
    {
        return nullptr;
    }
    return record;
}

bool CDeleteUndo::Undo(CObArray& objects, CKorvolibDoc& doc)
{
    // Writing left the file position at the end, so it is set back before reading.
    m_file.SeekToBegin();
    CObArray restored;
    try
    {
        const CProjectFileVersionScope version(CKorvolibDoc::kFileVersion);
        CArchive ar(&m_file, CArchive::load);
        ReadPartEntriesAndObjects(ar, CKorvolibDoc::kFileVersion, doc, restored);
    }
    catch (const CException&)
    {
        // A failure while reading is not reported; nothing comes back.
        return false;
    }
    // Put back from the last removal to the first: each index is then the one it had.
    bool fits = restored.GetSize() == static_cast<int>(m_indexes.size());
    // A trial run without changes: count is the size the array would have before each insertion,
    // and an index equal to it appends. Indexes 2, 4, 2 on 3 remaining objects are tested as 2 <=
    // 3, 4 <= 4 and 2 <= 5.
    int count = objects.GetSize();
    for (auto index = m_indexes.rbegin(); fits && index != m_indexes.rend(); ++index)
        fits = *index <= count++;
    if (!fits)
    {
        // The array holds plain pointers and nothing has been inserted yet, so the objects read
        // are still this method's to delete.
        for (int i = 0; i < restored.GetSize(); ++i)
            delete restored[i];
        doc.ClearLoadedFontsAndBitmaps();
        LogDropped("a deletion");
        return false;
    }
    BOOL usesFonts = FALSE;
    BOOL usesBitmaps = FALSE;
    // InsertAt hands each object over to the item. The pairing relies on restored[i] and
    // m_indexes[i] meaning the same object, both being in selection order.
    for (int i = static_cast<int>(m_indexes.size()) - 1; i >= 0; --i)
    {
        auto* object = static_cast<CKisRect*>(restored[i]);
        usesFonts = usesFonts || object->GetFontCount() > 0;
        usesBitmaps = usesBitmaps || object->GetBitmapCount() > 0;
        objects.InsertAt(m_indexes[i], object);
    }
    // Only the kinds of table the returned objects use are marked anew. Recalculation is left out
    // here and done below for these objects alone, once their fonts and bitmaps have been
    // refreshed.
    doc.PurgeFontsAndBitmaps(usesBitmaps, usesFonts, FALSE, FALSE);
    for (int i = 0; i < restored.GetSize(); ++i)
        static_cast<CKisRect*>(restored[i])->RecalcMetrics();
    return true;
}

// ---- Insertions, exchanges, fixing ----

bool CAddUndo::Undo(CObArray& objects) const
{
    if (!Fits(objects, m_indexes))
    {
        LogDropped("an insertion");
        return false;
    }
    // Worked on as a copy, because the indexes shift during the loop while the record itself is
    // const.
    std::vector<WORD> indexes = m_indexes;
    for (std::size_t i = 0; i < indexes.size(); ++i)
    {
        if (indexes[i] >= objects.GetSize())
            continue;
        delete objects[indexes[i]];
        objects.RemoveAt(indexes[i]);
        for (std::size_t later = i + 1; later < indexes.size(); ++later)
        {
            // Everything above the removed object has moved down by one: with added indexes 4 and
            // 5, removing 4 leaves the second object at 4.
            if (indexes[later] > indexes[i])
                --indexes[later];
        }
    }
    if (objects.GetSize() > 0)
        objects.FreeExtra();
    return true;
}

bool CSwitchUndo::Undo(CObArray& objects) const
{
    if (!Fits(objects, {m_first, m_second}))
    {
        LogDropped("an exchange");
        return false;
    }
    // An exchange is its own inverse, so undoing it means doing it once more.
    CObject* first = objects[m_first];
    objects[m_first] = objects[m_second];
    objects[m_second] = first;
    return true;
}

// The flag is kept per object, since a selection may mix fixed and unfixed ones.
CFixUndo::CFixUndo(const CObArray& objects, const std::vector<int>& selection)
{
    for (const int index : selection)
    {
        m_indexes.push_back(static_cast<WORD>(index));
        m_fixed.push_back(ObjectAt(objects, index)->IsFixed() ? BYTE{1} : BYTE{0});
    }
}

bool CFixUndo::Undo(CObArray& objects) const
{
    if (!Fits(objects, m_indexes))
    {
        LogDropped("fixing");
        return false;
    }
    for (std::size_t i = 0; i < m_indexes.size(); ++i)
        ObjectAt(objects, m_indexes[i])->SetFixed(m_fixed[i]);
    return true;
}

// ---- The stack ----

BYTE CEditUndoStack::Undo(CObArray& objects, CKorvolibDoc& doc)
{
    // The entry has left the stack before it is applied, so its record is destroyed on return
    // whether or not it fitted. The result of the record's own Undo is not passed on; the caller
    // learns only the kind.
    Entry entry = Pop();
    CObject* record = entry.record.get();
    // The kind alone selects the unchecked cast, so it must match the class of the record pushed
    // with it. An empty stack gives kind 0, which reaches the default branch and touches no
    // record.
    switch (entry.kind)
    {
    case kMove:
        static_cast<CMoveUndo&>(*record).Undo(objects);
        break;
    case kDelete:
        static_cast<CDeleteUndo&>(*record).Undo(objects, doc);
        break;
    case kAdd:
        static_cast<CAddUndo&>(*record).Undo(objects);
        break;
    case kSwitch:
        static_cast<CSwitchUndo&>(*record).Undo(objects);
        break;
    case kFix:
        static_cast<CFixUndo&>(*record).Undo(objects);
        break;
    default:
        break;
    }
    return entry.kind;
}
