// The item editor's undo: the last five editing steps of an item's objects, each kept as a
// record made before the change. A record whose object indexes no longer fit the item (the item
// changed in a way the record did not see) is dropped with a log line instead of being undone.
#pragma once

#include "korvo/util/UndoStack.h"

#include "platform/base/Array.h"
#include "platform/base/MemFile.h"
#include "platform/base/Object.h"
#include "platform/base/Types.h"

#include <memory>
#include <vector>

class CKorvolibDoc;

// Moves and resizes: each object's screen rectangle before the change. The rectangles are kept
// whole (32-bit), so that positions beyond 16 bits come back as they were.
class CMoveUndo : public CObject
{
public:
    CMoveUndo(const CObArray& objects, const std::vector<int>& selection);
    bool Undo(CObArray& objects) const;

    std::vector<WORD> m_indexes;
    std::vector<RECT> m_rects;
};

// Deletions: the index of each object at the moment it was removed (objects are removed in
// selection order) and the objects themselves with the fonts and bitmaps of the tables.
class CDeleteUndo : public CObject
{
public:
    // Null when the objects cannot be written.
    static std::unique_ptr<CDeleteUndo> Make(const CObArray& objects, const std::vector<int>& selection);
    // Puts the objects back at their indexes, their fonts and bitmaps entered into the tables
    // again; a failure while reading changes nothing.
    bool Undo(CObArray& objects, CKorvolibDoc& doc);

    std::vector<WORD> m_indexes;
    CMemFile m_file{1024};
};

// Insertions: the indexes of the added objects.
class CAddUndo : public CObject
{
public:
    explicit CAddUndo(std::vector<WORD> indexes) : m_indexes(std::move(indexes)) {}
    bool Undo(CObArray& objects) const;

    std::vector<WORD> m_indexes;
};

// The order exchange of two objects.
class CSwitchUndo : public CObject
{
public:
    CSwitchUndo(WORD first, WORD second) : m_first(first), m_second(second) {}
    bool Undo(CObArray& objects) const;

    WORD m_first;
    WORD m_second;
};

// Fix and unfix: each object's fixed flag before the change.
class CFixUndo : public CObject
{
public:
    CFixUndo(const CObArray& objects, const std::vector<int>& selection);
    bool Undo(CObArray& objects) const;

    std::vector<WORD> m_indexes;
    std::vector<BYTE> m_fixed;
};

// The item editor's records on the layout editors' bounded stack, five deep.
class CEditUndoStack : public CUndoStack
{
public:
    enum Type : BYTE
    {
        kMove = 1,
        kDelete = 2,
        kAdd = 3,
        kSwitch = 4,
        kFix = 5,
    };
    static constexpr int kMaxEntries = 5;

    CEditUndoStack() : CUndoStack(kMaxEntries) {}
    // Undoes the top record on the item's objects and pops it; the type undone, 0 when the stack
    // was empty. A record that no longer fits is popped unapplied.
    BYTE Undo(CObArray& objects, CKorvolibDoc& doc);
};
