// The page editor's undo records: what one change to a page's items needs to be taken back.
// A view keeps the newest 20 with their kinds on the layout editors' stack (CKorvolibView::m_undo);
// they hold item indexes of the page's item array and are never stored.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/MemFile.h"
#include "platform/base/Object.h"
#include "platform/base/Rect.h"

#include <vector>

// The kinds, as the stack keeps them.
enum EditUndoKind : BYTE
{
    kUndoMove = 1,
    kUndoDelete = 2,
    kUndoAdd = 3,
    kUndoSwitch = 4,
    kUndoFix = 5,
    kUndoOrder = 6,
};

// Items moved or sized: their rectangles before. Coordinates are kept whole (a page may place
// items at negative or large coordinates).
class CMoveUndo : public CObject
{
public:
    ~CMoveUndo() override = default;
    CWordArray m_items;
    std::vector<POINT> m_topLeft;
    std::vector<POINT> m_bottomRight;
};

// Items deleted: the indexes at which they come back when inserted from the last to the
// first, and the items archived behind the font and bitmap slot header.
class CDeleteUndo : public CObject
{
public:
    CDeleteUndo() : m_file(1024) {}
    ~CDeleteUndo() override = default;
    CWordArray m_items;
    CMemFile m_file;
};

// Items added (inserted, pasted, drawn).
class CAddUndo : public CObject
{
public:
    ~CAddUndo() override = default;
    CWordArray m_items;
};

// Two items that changed places.
class CSwitchUndo : public CObject
{
public:
    ~CSwitchUndo() override = default;
    DWORD m_first = 0;
    DWORD m_second = 0;
};

// Items fixed or unfixed: their flags before.
class CFixUndo : public CObject
{
public:
    ~CFixUndo() override = default;
    CWordArray m_items;
    CByteArray m_fixed;
};

// Items moved in the drawing order: each move's new and old index, in the order made.
class CSwitchUndoGrp : public CObject
{
public:
    ~CSwitchUndoGrp() override = default;
    CWordArray m_newIndexes;
    CWordArray m_oldIndexes;
};
