// CMultiTab: a tab control that shows one set of objects in two pages, a tree (CTreePage) and
// a one-column list (CListPage), switched by two tabs at the bottom. A derived control puts its
// objects in and gives their texts and images (GetItemViewData) when a page shows them; the
// control keeps one current object and tells a notify window by WM_COMMAND (sent) when the
// user selects (the notify code) or double-clicks (0xFFFD) an object, with the object as
// lParam. The clipboard keys of the pages reach Copy, Paste, Cut and Delete, which a derived
// control gives meaning.
#pragma once

#include "korvo/tools/detail/TabChild.h"

#include "platform/base/Array.h"
#include "platform/base/Rect.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TabCtrl.h"

class CTreePage;
class CListPage;

class CMultiTab : public CTabCtrl
{
    DECLARE_DYNAMIC(CMultiTab)
public:
    // The notify code that sends no selection notifications, and the double-click's code.
    static constexpr UINT kNoNotification = static_cast<UINT>(-1);
    static constexpr WORD kDoubleClickCode = 0xFFFD;
    // The bitmap id without images.
    static constexpr UINT kNoBitmap = static_cast<UINT>(-1);
    // The width of one image of the bitmap, and its transparent colour.
    static constexpr int kImageWidth = 18;
    static constexpr COLORREF kImageMask = RGB(255, 0, 255);

    CMultiTab();
    // Destroys the window (and with it the pages) while the object is still a CMultiTab.
    ~CMultiTab() override;

    // Over the parent's control `placeholderId` (its window rectangle, re-read at each layout).
    virtual BOOL CreateFromPlaceholder(CWnd* parent, UINT placeholderId, CWnd* notifyWnd, WORD notifyId,
                                       UINT notifyCode);
    // The tab window at the rectangle (the parent's client coordinates) and both pages.
    virtual BOOL CreatePages(CWnd* parent, int left, int top, int right, int bottom, CWnd* notifyWnd,
                             WORD notifyId, UINT notifyCode);
    // The clipboard keys of the pages: nothing in the base.
    virtual void Copy(CPtrArray& records);
    virtual void Paste(CItemRecord* record);
    virtual void Cut(CPtrArray& records);
    virtual void Delete(CPtrArray& records, int flag);
    // On the list page, then on the tree page; the tree page's answer.
    virtual DWORD_PTR AddItem(DWORD_PTR parent, DWORD_PTR object);
    // An object's texts and images on both pages.
    virtual void GetItemViewData(DWORD_PTR object, CString& treeText, int& treeImage, int& treeSelectedImage,
                                 CString& listText, int& listImage);
    // Whether the user may change the current object now.
    virtual BOOL CanSelect();

    // The image index of an object kind in the derived controls' bitmaps.
    static int GetKindImageIndex(int kind);
    void SortPages();
    // Sorted into both pages; the tree page's answer.
    DWORD_PTR NotifyPages(DWORD_PTR parent, DWORD_PTR object);
    // Both pages empty.
    void RefreshPages();
    // The object's subtree leaves both pages; its neighbour becomes current and is told.
    void SelectItemAndNotify(DWORD_PTR object);
    void BroadcastToPages(DWORD_PTR object, CString text);
    void ForwardToCurrentPage(LPARAM first, LPARAM second);
    // The object becomes current and is selected on the current page (nobody is told).
    void SelectObjectItem(DWORD_PTR object, BOOL expand);
    // The tree item at a path of texts ("\A\B"), made current and selected (nobody is told).
    BOOL SelectByPath(const CString& path);
    // The object becomes current and is told; the pages' selection stays.
    void SetCurrentItem(DWORD_PTR object);
    DWORD_PTR GetCurrentItem();
    void ShowPage(int index);

    // ---- For the pages ----
    CTreePage* GetTreePage() const { return m_pTreePage; }
    CListPage* GetListPage() const { return m_pListPage; }
    // The page whose tab has the focus mark, or null.
    CWnd* GetCurrentPage() const;
    CTabChild* GetCurrentChild() const;
    int GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }
    CWnd* GetPage(int index) const { return m_pages.GetAt(index); }
    DWORD_PTR GetCurrentObject() const { return m_dwCurrent; }
    void SetCurrentObject(DWORD_PTR object) { m_dwCurrent = object; }
    void FocusCurrentPage();
    // WM_COMMAND to the notify window (the focus first goes to the current page).
    void SendSelectionNotification(DWORD_PTR object);
    void SendDoubleClickNotification(DWORD_PTR object);
    // Where the pages go, in the tab's client coordinates.
    CRect GetPageRect();

protected:
    void OnSelChanging(NMHDR* header, LRESULT* result);
    void OnSelChange(NMHDR* header, LRESULT* result);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDestroy();
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    DECLARE_MESSAGE_MAP()

    // The pages go with their windows.
    void DeletePages();

    CWnd* m_pParent = nullptr;
    CRect m_rect{0, 0, 0, 0};
    BYTE m_bTreeEnabled = 1;
    BYTE m_bListEnabled = 1;
    BOOL m_bFollowsPlaceholder = FALSE;
    // A derived control may put its own page objects here before CreatePages; the control
    // deletes them with its window.
    CListPage* m_pListPage = nullptr;
    CTreePage* m_pTreePage = nullptr;
    CWnd* m_pNotifyWnd = nullptr;
    int m_nPreviousTab = -1;
    // The pages in tab order (a disabled page has no tab and is not here).
    CTypedPtrArray<CPtrArray, CWnd*> m_pages;
    CImageList m_tabImages;
    CImageList m_pageImages;
    DWORD_PTR m_dwCurrent = 0;
    UINT m_nNotifyCode = kNoNotification;
    WORD m_nNotifyId = 0;
    UINT m_nBitmapId = kNoBitmap;
    BYTE m_nTreeTabImage = 0;
    BYTE m_nListTabImage = 0;

private:
    BOOL m_bPagesMade = FALSE;
};
