// The page editor's clipboard: the selected items travel as the program's own registered
// format, an object archive of the items behind a version word, a reserved word and the font
// and bitmap slot header they refer to, so that they paste into any page of any instance of the
// program. Clipboard data is outside input: it is read like a file, and whatever fails to read
// leaves the page as it was.
#include "korvo/screens/KorvolibView.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/objects/FontBitmapSlots.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/InnerEdit.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/FileVersions.h"
#include "lang/Resource.h"

#include "platform/base/Archive.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MemFile.h"
#include "platform/base/Messages.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace
{
// Lets a unique_ptr hold loaded items that no page has taken over yet, so an early return or an
// exception during a paste releases them through DeleteOwnedArray.
struct OwnedItemsDeleter
{
    void operator()(CObArray* array) const { DeleteOwnedArray(array); }
};
using OwnedItems = std::unique_ptr<CObArray, OwnedItemsDeleter>;

// The clipboard is closed on every path out of a command.
class ClipboardOpen
{
public:
    // OpenClipboard fails while another window holds the clipboard open. There is no second try,
    // so callers test the object and give up. EmptyClipboard later makes this owner window the
    // clipboard's owner.
    explicit ClipboardOpen(HWND owner) : m_open(::OpenClipboard(owner)) {}
    ~ClipboardOpen()
    {
        if (m_open)
            ::CloseClipboard();
    }
    // A copy would close the clipboard a second time, when its own scope ends.
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    explicit operator bool() const { return m_open != FALSE; }

private:
    BOOL m_open;
};

// The modes at rest with something selected. Dragging and key moving have modes of their own that
// do not count, so page items cannot be copied, cut or pasted over from the menu while they are on
// the move.
bool IsSelectionMode(int mode)
{
    return mode == CKorvolibView::kModeItemSelected || mode == CKorvolibView::kModeLineSelected ||
           mode == CKorvolibView::kModeItemsSelected;
}

UINT PartPageFormat()
{
    return CSeam<PageViewFrameLink>::Get()->GetPartPageFormat();
}
} // namespace

// ---- Copy and cut ----

BOOL CKorvolibView::CopySelection()
{
    // The result is TRUE only once the clipboard has accepted the block; OnEditCut deletes the
    // selection on the strength of it.
    ClipboardOpen clipboard(m_hWnd);
    if (!clipboard)
        return FALSE;
    // Borrowed pointers to the page's live items: CObArray does not delete its elements, so the
    // page keeps them. Indices for which ItemAt finds nothing are left out.
    CObArray items;
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        if (COneItem* item = ItemAt(m_selItems[i]))
            items.Add(item);
    }
    BeginWaitCursor();
    BOOL copied = FALSE;
    try
    {
        CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE, 16384);
        {
            // PasteFrom reads these parts back in the same order, so a change here needs its
            // counterpart there. Close writes out what is still in the archive's buffer, and it
            // must do so before Detach takes the memory away.
            CArchive ar(&file, CArchive::store, 4096);
            ar << static_cast<WORD>(kProjectFileVersion) << WORD{0};
            StoreFontBitmapSlots(ar);
            ar.WriteObject(&items);
            ar.Close();
        }
        const UINT format = PartPageFormat();
        ::EmptyClipboard();
        // Detach leaves the block in this function's hands. A successful SetClipboardData passes
        // it to the system, after which it must not be freed; with a zero format or a failed call
        // it is still ours to free.
        HGLOBAL block = file.Detach();
        if (format && ::SetClipboardData(format, block))
            copied = TRUE;
        else if (block)
            ::GlobalFree(block);
    }
    catch (const CException&)
    {
        ::EmptyClipboard();
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
    }
    // Placed behind the catch, so it runs on the live items whether or not the copy succeeded.
    for (int i = 0; i < items.GetSize(); ++i)
        static_cast<COneItem*>(items[i])->AfterLoad();
    EndWaitCursor();
    return copied;
}

void CKorvolibView::OnEditCopy()
{
    // During in-place editing the command goes to the edit control's own text. If the flag is set
    // without a control, the page selection is copied instead.
    if (m_bInPlaceEdit && m_pInnerEdit)
    {
        m_pInnerEdit->SendMessage(WM_COPY);
        return;
    }
    CopySelection();
}

void CKorvolibView::OnEditCut()
{
    if (m_bInPlaceEdit && m_pInnerEdit)
    {
        m_pInnerEdit->SendMessage(WM_CUT);
        return;
    }
    // Items leave the page only when they reached the clipboard.
    if (CopySelection() && m_selItems.GetSize() > 0)
        DeleteSelection();
}

void CKorvolibView::OnUpdateEditCopyCut(CCmdUI* cmdUI)
{
    if (!m_pDoc || !m_pDoc->IsProjectChangeAllowed())
    {
        cmdUI->Enable(FALSE);
        return;
    }
    // Text editing skips the tests of run state, mode and clipboard format below, but not the
    // permission test above.
    if (m_bInPlaceEdit)
    {
        cmdUI->Enable(TRUE);
        return;
    }
    const CMainFrameState& frame = GetMainFrameState();
    cmdUI->Enable(!frame.m_runStarting && IsSelectionMode(m_nMode) && PartPageFormat() != 0 &&
                  frame.CanEditPages());
}

// ---- Paste ----

void CKorvolibView::OnEditPaste()
{
    if (m_bInPlaceEdit && m_pInnerEdit)
    {
        m_pInnerEdit->SendMessage(WM_PASTE);
        return;
    }
    if (!m_pItems)
        return;
    // The handle from GetClipboardData belongs to the clipboard and may not be used once that is
    // closed, so this guard has to outlive the call to PasteFrom.
    ClipboardOpen clipboard(m_hWnd);
    if (!clipboard)
        return;
    const UINT format = PartPageFormat();
    HANDLE data = format && ::IsClipboardFormatAvailable(format) ? ::GetClipboardData(format) : nullptr;
    if (!data)
        return;
    BeginWaitCursor();
    CSharedFile file;
    file.SetHandle(static_cast<HGLOBAL>(data), FALSE);
    PasteFrom(file);
    EndWaitCursor();
}

// The whole archive is read into an array apart from the page, and the page is touched only when
// that has succeeded and brought at least one item.
void CKorvolibView::PasteFrom(CFile& file)
{
    OwnedItems items;
    BOOL newer = FALSE;
    try
    {
        CArchive ar(&file, CArchive::load, 4096);
        WORD version = 0;
        ar >> version;
        if (version > kProjectFileVersion)
        {
            // Nothing after the version word is read, because a newer layout is unknown here; the
            // flag only picks the message.
            newer = TRUE;
        }
        else
        {
            // The items' own readers consult the version they were written in.
            CProjectFileVersionScope scope(version);
            WORD reserved = 0;
            ar >> reserved;
            LoadFontBitmapSlots(ar, version);
            items.reset(LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(COneItem), FALSE));
        }
        ar.Close();
    }
    catch (const CException&)
    {
        items.reset();
    }
    // Every pasted item gets an index the selection can hold.
    if (items && ItemCount() + items->GetSize() > 0xFFFF)
        items.reset();
    // A null array means that reading failed or the page would grow too large, and is reported. An
    // empty array was read correctly and ends without a message. Both drop the fonts and bitmaps
    // that the slot header may have loaded.
    if (!items || items->GetSize() == 0)
    {
        if (CObjectDocumentLink* document = CSeam<CObjectDocumentLink>::Get())
            document->ClearLoadedFontsAndBitmaps();
        if (m_pDoc)
            m_pDoc->PurgeUnusedFontsAndBitmaps(TRUE, TRUE);
        if (newer)
            AfxMessageBox(IDS_PASTE_NEWER_VERSION, MB_OK | MB_ICONEXCLAMATION);
        else if (!items)
            AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    // The present selection's overlay goes; the new items become the selection.
    if (IsSelectionMode(m_nMode))
        DrawSelectionOverlay();
    // Works on the array, so it has to come before the array is emptied below.
    if (m_pDoc)
        m_pDoc->RemapPageFontsAndBitmaps(*items);
    BOOL fonts = FALSE;
    BOOL bitmaps = FALSE;
    const int count = items->GetSize();
    m_selItems.RemoveAll();
    for (int i = 0; i < count; ++i)
    {
        auto* item = static_cast<COneItem*>(items->GetAt(i));
        for (int j = 0; j < item->GetObjectCount(); ++j)
        {
            fonts = fonts || item->GetObject(j)->GetFontCount() != 0;
            bitmaps = bitmaps || item->GetObject(j)->GetBitmapCount() != 0;
        }
        // The cast loses nothing thanks to the limit checked above: on a page of 65530 items, five
        // more end at index 65534, while six are refused.
        m_selItems.Add(static_cast<WORD>(m_pItems->Add(item)));
    }
    // The page holds these pointers now. Emptying the array keeps the deleter from destroying them
    // when this function returns.
    items->RemoveAll();
    if (m_pDoc)
        m_pDoc->PurgeUnusedFontsAndBitmaps(fonts, bitmaps);

    // Starts inside out, so that the first item sets all four edges. At least one item is certain
    // here.
    CRect bounds(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int i = 0; i < count; ++i)
    {
        COneItem* item = ItemAt(m_selItems[i]);
        for (int j = 0; j < item->GetObjectCount(); ++j)
            item->GetObject(j)->RecalcMetrics();
        const RECT& r = *item->GetRect();
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }

    // At the pointer (kept in the client area), then inside the visible part of the page; the
    // left and top edges win.
    CRect client;
    GetClientRect(&client);
    POINT pointer{};
    GetCursorClientPos(&pointer);
    pointer.x = std::clamp(pointer.x, client.left, client.right);
    pointer.y = std::clamp(pointer.y, client.top, client.bottom);
    CPoint scroll = GetDeviceScrollPosition();
    // Pointer and scroll position are device pixels, item rectangles page units: at zoom 1.5 a
    // pointer at pixel 300 stands at page unit 200.
    if (m_bZoom && m_fZoom > 0.0f)
    {
        pointer.x = static_cast<LONG>(pointer.x / m_fZoom);
        pointer.y = static_cast<LONG>(pointer.y / m_fZoom);
        scroll.x = static_cast<LONG>(scroll.x / m_fZoom);
        scroll.y = static_cast<LONG>(scroll.y / m_fZoom);
    }
    CRect sel(bounds);
    sel.OffsetRect(scroll.x + pointer.x - bounds.left, scroll.y + pointer.y - bounds.top);
    const CRect visible = VisiblePageArea();
    // With bounds from 10 to 110 and a target of 350, the block lies at 350 to 450. A visible
    // right edge of 400 pulls it back to 300 to 400; a visible left edge of 320 then pushes it to
    // 320 to 420, and dx becomes 310.
    if (sel.right > visible.right)
        sel.OffsetRect(visible.right - sel.right, 0);
    if (sel.bottom > visible.bottom)
        sel.OffsetRect(0, visible.bottom - sel.bottom);
    if (sel.left < visible.left)
        sel.OffsetRect(visible.left - sel.left, 0);
    if (sel.top < visible.top)
        sel.OffsetRect(0, visible.top - sel.top);
    m_rcSel = sel;
    const LONG dx = sel.left - bounds.left;
    const LONG dy = sel.top - bounds.top;
    // One common offset for all items keeps their arrangement.
    for (int i = 0; i < count; ++i)
    {
        COneItem* item = ItemAt(m_selItems[i]);
        CRect r(*item->GetRect());
        r.OffsetRect(dx, dy);
        item->SetRect(r);
    }

    ShowNewSelection(FALSE);
    if (auto* document = dynamic_cast<CDocument*>(m_pDoc))
        document->SetModifiedFlag(TRUE);
    CSeam<PageViewFrameLink>::Get()->SetPagesChanged();
    // Read afresh in device pixels, as the earlier scroll value has been divided by the zoom.
    const CPoint viewScroll = GetDeviceScrollPosition();
    InvalidateObjectRect(&m_rcSel, &viewScroll);
    RecordAdd();
    UpdateWindow();
}

void CKorvolibView::OnUpdateEditPaste(CCmdUI* cmdUI)
{
    if (!m_pDoc || !m_pDoc->IsProjectChangeAllowed())
    {
        cmdUI->Enable(FALSE);
        return;
    }
    if (m_bInPlaceEdit)
    {
        cmdUI->Enable(TRUE);
        return;
    }
    const CMainFrameState& frame = GetMainFrameState();
    const UINT format = PartPageFormat();
    // Unlike copying, pasting needs no selection, so the idle mode qualifies too.
    BOOL enable = !frame.m_runStarting && (m_nMode == kModeIdle || IsSelectionMode(m_nMode)) &&
                  frame.CanEditPages() && format != 0;
    if (enable)
    {
        // If another program holds the clipboard at this moment, the command is shown disabled.
        // The block closes it again at once.
        ClipboardOpen clipboard(m_hWnd);
        enable = clipboard && ::IsClipboardFormatAvailable(format);
    }
    cmdUI->Enable(enable);
}
