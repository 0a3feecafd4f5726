// The layout view's copy, cut and paste of items through the clipboard block of items.
#include "korvorep/view/KorvolibView.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/view/ItemBlock.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <climits>
#include <cstring>

void CKorvolibView::OnUpdateEditCopy(CCmdUI* cmdUI)
{
    // A zero format counts as no usable format, so copying is off. The paste handlers test it the
    // same way.
    cmdUI->Enable((m_nMode == 2 || m_nMode == 5 || m_nMode == 23) && ItemClipboardFormat() != 0);
}

void CKorvolibView::OnUpdateEditPaste(CCmdUI* cmdUI)
{
    const BOOL mode = m_nMode == 1 || m_nMode == 2 || m_nMode == 5 || m_nMode == 23;
    const UINT format = ItemClipboardFormat();
    cmdUI->Enable(mode && format != 0 && ::IsClipboardFormatAvailable(format));
}

// Writes the selected items with all fonts and bitmap names of the document into one memory block.
// TRUE is returned only when the clipboard has taken that block, which OnEditCut relies on before
// it deletes.
BOOL CKorvolibView::CopySelection()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document || !m_pItems || m_selection.empty())
        return FALSE;
    if (!::OpenClipboard(m_hWnd))
        return FALSE;
    AfxBeginWaitCursor();
    // The items' font numbers then name the document's fonts at their design size.
    document->RebuildFontsAtDesignSize();
    BOOL done = FALSE;
    // Whatever is thrown inside ends in done = FALSE, so the clipboard is still closed, the fonts
    // are rebuilt and the wait cursor ends.
    try
    {
        // The whole list goes out in document order, since the items name their fonts by number.
        std::vector<LOGFONT> fonts;
        for (int i = 0; i < document->GetFontCount(); ++i)
            fonts.push_back(*document->GetLogFont(i));
        std::vector<CString> bitmaps;
        for (int i = 0; i < document->GetBitmapCount(); ++i)
            bitmaps.push_back(document->GetBitmapFile(i));
        std::vector<CKisRect*> items;
        for (int index : m_selection)
            items.push_back((*m_pItems)[static_cast<std::size_t>(index)]);
        const std::vector<BYTE> block = WriteItemBlock(fonts, bitmaps, items);
        ::EmptyClipboard();
        if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, block.size()))
        {
            std::memcpy(::GlobalLock(memory), block.data(), block.size());
            ::GlobalUnlock(memory);
            // After success the system owns the memory and it must not be freed here; after a
            // refusal it still belongs to this method.
            if (::SetClipboardData(ItemClipboardFormat(), memory))
                done = TRUE;
            else
                ::GlobalFree(memory);
        }
    }
    catch (...)
    {
        done = FALSE;
    }
    // No half-written block stays behind.
    if (!done)
        ::EmptyClipboard();
    ::CloseClipboard();
    document->RebuildFontsAndBitmaps(FALSE, TRUE, FALSE, FALSE);
    AfxEndWaitCursor();
    if (!done)
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
    return done;
}

void CKorvolibView::OnEditCopy()
{
    CopySelection();
}

// The copy runs first and without a condition. With the button down or in another mode it still
// takes place, but nothing is deleted.
void CKorvolibView::OnEditCut()
{
    // Items that did not reach the clipboard stay in the report.
    if (CopySelection() && !m_bButtonDown && (m_nMode == 2 || m_nMode == 5 || m_nMode == 23))
        DeleteSelection();
}

void CKorvolibView::OnEditPaste()
{
    CKorvolibDoc* document = GetReportDocument();
    // IsEditingAllowed includes the test for m_pItems, so the list is used below without another
    // one.
    if (!IsEditingAllowed() || !document)
        return;
    const UINT format = ItemClipboardFormat();
    if (format == 0 || !::OpenClipboard(m_hWnd))
        return;
    AfxBeginWaitCursor();
    std::vector<CKisRect*> pasted;
    BOOL found = FALSE;
    ItemBlockRead read = ItemBlockRead::damaged;
    // The handle stays the clipboard's own: it is not freed, and the items are built from it
    // before CloseClipboard.
    if (HANDLE memory = ::GetClipboardData(format))
    {
        found = TRUE;
        const auto* data = static_cast<const BYTE*>(::GlobalLock(memory));
        // GlobalSize can report more than was asked for when the block was allocated, so the
        // length is an upper limit.
        read = ReadItemBlock(data, ::GlobalSize(memory), pasted);
        ::GlobalUnlock(memory);
    }
    ::CloseClipboard();
    AfxEndWaitCursor();
    // Absent data or a block of another kind is passed over silently. Only a damaged or refused
    // block brings a message, after the clipboard is closed again.
    if (!found || read == ItemBlockRead::otherKind)
        return;
    if (read != ItemBlockRead::ok)
    {
        AfxMessageBox(read == ItemBlockRead::refused ? IDP_REP_PASTE_REFUSED : AFX_IDP_COMMAND_FAILURE,
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (pasted.empty())
        return;
    // Only now, when something is pasted, the old selection's feedback goes.
    if (m_nMode == 2 || m_nMode == 5 || m_nMode == 23)
        InvertFeedback();
    // The place of the first pasted item. New ones are appended, so the old indexes keep their
    // meaning, and the list owns them from then on.
    const int first = static_cast<int>(m_pItems->size());
    m_selection.clear();
    BOOL anyFonts = FALSE;
    BOOL anyBitmaps = FALSE;
    for (CKisRect* item : pasted)
    {
        m_selection.push_back(static_cast<int>(m_pItems->size()));
        m_pItems->push_back(item);
        anyFonts = anyFonts || item->GetFontCount() > 0;
        anyBitmaps = anyBitmaps || item->GetBitmapCount() > 0;
    }
    document->RebuildFontsAndBitmaps(anyBitmaps, anyFonts, FALSE, FALSE);
    // Inverted extremes, so the first item's rectangle replaces all four sides. The list is not
    // empty here.
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (CKisRect* item : pasted)
    {
        item->RecalcMetrics();
        const RECT* r = item->GetRect();
        box = RECT{std::min(box.left, r->left), std::min(box.top, r->top), std::max(box.right, r->right),
                   std::max(box.bottom, r->bottom)};
    }
    // At the pointer, held to the client area, and kept in view.
    CRect client;
    GetClientRect(&client);
    POINT pointer{};
    ::GetCursorPos(&pointer);
    ScreenToClient(&pointer);
    // The zoom is the number of page units per pixel: at zoom 4 a pointer at pixel 50 stands at
    // 200 page units, before the scroll offset is added.
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    const POINT scroll = GetScrollPosition();
    const LONG px = std::clamp<LONG>(pointer.x * zoom, 0, client.right * zoom);
    const LONG py = std::clamp<LONG>(pointer.y * zoom, 0, client.bottom * zoom);
    // At zoom 2 with scroll.x 30 and client.right 120 the visible part runs from 60 to 300. A box
    // 100 wide with the pointer at pixel 100 lands at 260 to 360 and is then pushed back by 60, to
    // 200 to 300.
    RECT placed = box;
    ::OffsetRect(&placed, scroll.x * zoom + px - box.left, scroll.y * zoom + py - box.top);
    const RECT visible{scroll.x * zoom, scroll.y * zoom, (scroll.x + client.right) * zoom,
                       (scroll.y + client.bottom) * zoom};
    if (placed.right > visible.right)
        ::OffsetRect(&placed, visible.right - placed.right, 0);
    if (placed.bottom > visible.bottom)
        ::OffsetRect(&placed, 0, visible.bottom - placed.bottom);
    // Left and top are handled last, so a box larger than the window shows its upper left corner.
    if (placed.left < visible.left)
        ::OffsetRect(&placed, visible.left - placed.left, 0);
    if (placed.top < visible.top)
        ::OffsetRect(&placed, 0, visible.top - placed.top);
    for (CKisRect* item : pasted)
    {
        RECT r = *item->GetRect();
        ::OffsetRect(&r, placed.left - box.left, placed.top - box.top);
        item->SetRect(&r);
    }
    if (pasted.size() == 1)
        SelectSingleItem(first);
    else
    {
        UpdateSelectionState(TRUE);
        m_nMode = 23;
        // The group's frames come with the repaint of its area below, not drawn once before.
        ShowSelectionRect();
        m_rectGroupStart = m_rectSelection;
    }
    document->m_nLayoutModified = 1;
    document->AssignBands();
    InvalidatePageRect(m_rectSelection);
    SaveInsertUndo();
    UpdateWindow();
}
