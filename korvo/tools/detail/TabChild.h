// CTabChild: what the multi-tab control asks of each of its pages (the tree page and the
// list page, and the pages derived from them): adding, selecting, deleting, sorting and
// refreshing the items that stand for the control's objects, and the texts and images of
// those items. An object is a pointer-sized value the derived control chooses (in practice a
// pointer to one of its own objects); 0 means none. CItemRecord: one item as the clipboard
// keys of a page hand it to the control.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ImageList.h"

class CMultiTab;

// An item of a page, built for one clipboard key and freed after the call.
struct CItemRecord
{
    static constexpr BYTE kTreeItem = 1;
    static constexpr BYTE kListRow = 2;

    BYTE kind = 0;
    // The tree item (0 when the tree has no caret), or the row index.
    DWORD_PTR value = 0;
};

class CTabChild
{
public:
    // AddItem's answer when the parent object has no item; AddItemSorted's parent for the root.
    static constexpr DWORD_PTR kNotAdded = static_cast<DWORD_PTR>(-1);
    static constexpr DWORD_PTR kRoot = static_cast<DWORD_PTR>(-1);
    // The most bytes of an item's text a page shows.
    static constexpr int kMaxShownText = 255;

    CTabChild();
    virtual ~CTabChild();
    CTabChild(const CTabChild&) = delete;
    CTabChild& operator=(const CTabChild&) = delete;

    // Adds an item for the object below the parent object's item; the object, or kNotAdded.
    virtual DWORD_PTR AddItem(DWORD_PTR parent, DWORD_PTR object) = 0;
    // As AddItem, and the new item takes its sorted place.
    virtual DWORD_PTR AddItemSorted(DWORD_PTR parent, DWORD_PTR object) = 0;
    // Makes the page's window, hidden, as a child of the tab, with the page images.
    virtual BOOL Create(CImageList* images, CWnd* parent) = 0;
    // Makes the object's item the selected one (the user is not told).
    virtual void SelectItem(DWORD_PTR object, BOOL expand) = 0;
    virtual void DeleteAll() = 0;
    // Deletes the object's item; the object of the neighbour that should become current (0: none).
    virtual DWORD_PTR DeleteItem(DWORD_PTR object) = 0;
    // Drops the object from this page only.
    virtual void ForgetItem(DWORD_PTR object) = 0;
    // The object's texts or place may have changed (the text is not used).
    virtual void ItemChanged(DWORD_PTR object, CString text) = 0;
    // Repaints (the values are not used).
    virtual void Refresh(LPARAM first, LPARAM second) = 0;
    // Nothing in the base.
    virtual void SortAll();
    // The base sorts all.
    virtual void SortLevel(DWORD_PTR object);
    // Supplies a callback item's text and images from CMultiTab::GetItemViewData.
    virtual void OnGetDispInfo(NMHDR* header, LRESULT* result) = 0;

    CMultiTab* m_pOwner = nullptr;
    // The tab of the page: no text, the page's tab image, the page window as its data.
    TCITEM m_tabItem{};
    // The page images of the owner, wrapped (never owned): let go when the page goes.
    CImageList m_imageList;

protected:
    // Copies a text into a callback's buffer: at most kMaxShownText bytes and what the buffer
    // holds, never cutting a character.
    static void CopyShownText(const CString& text, LPSTR buffer, int size);
    // The page changes its own selection: what it does then is no choice of the user's.
    struct QuietScope
    {
        explicit QuietScope(CTabChild& page) : m_page(page) { ++m_page.m_quiet; }
        ~QuietScope() { --m_page.m_quiet; }
        QuietScope(const QuietScope&) = delete;
        QuietScope& operator=(const QuietScope&) = delete;
        CTabChild& m_page;
    };
    bool IsQuiet() const { return m_quiet > 0; }
    // What a clipboard key does with the page's records (Shift and Ctrl as held with the key):
    // Shift+Insert and Ctrl+V paste the one record (a beep when there is not exactly one),
    // Ctrl+Insert and Ctrl+C copy, Shift+Delete and Ctrl+X cut, Delete deletes.
    template <class Page> static void ActOnClipboardKey(Page& page, UINT key, CPtrArray& records)
    {
        switch (ClipboardActionOf(key))
        {
        case ClipboardAction::kPaste:
            if (records.GetSize() == 1)
                page.Paste(static_cast<CItemRecord*>(records.GetAt(0)));
            else
                BeepForPaste();
            break;
        case ClipboardAction::kCopy:
            page.Copy(records);
            break;
        case ClipboardAction::kCut:
            page.Cut(records);
            break;
        case ClipboardAction::kDelete:
            page.Delete(records, 1);
            break;
        case ClipboardAction::kNone:
            break;
        }
    }
    static void FreeRecords(CPtrArray& records);
    // The page images let go of (the owner keeps them).
    void ReleaseImages();

private:
    enum class ClipboardAction
    {
        kNone,
        kPaste,
        kCopy,
        kCut,
        kDelete
    };
    static ClipboardAction ClipboardActionOf(UINT key);
    static void BeepForPaste();

    int m_quiet = 0;
};
