// The object chooser pop-up.
#include "korvolib/shell/ObjectChooserWnd.h"

#include "korvo/objects/KisRect.h"

#include "lang/KorvoLibResource.h"

#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>

// Runs a pop-up list that lives for one choice. Open makes the window and the sorted list and
// builds m_indexMap, which turns a list position back into a prototype index. A selection change
// goes through Choose, while losing the focus or the activation posts WM_CLOSE; m_bActive makes
// sure the close is posted only once. Destroying the window runs m_closed and deletes the object,
// so it must be created with new and not be touched afterwards.
BEGIN_MESSAGE_MAP(CObjectChooserWnd, CFrameWnd)
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CObjectChooserWnd::CObjectChooserWnd(std::function<void(int prototype)> choose, std::function<void()> closed)
    : m_choose(std::move(choose)), m_closed(std::move(closed))
{}

int CObjectChooserWnd::ChooserWidth(CDC& dc, const std::vector<CKisRect*>& prototypes, int kind)
{
    int width = 0;
    for (CKisRect* prototype : prototypes)
    {
        if (prototype && (prototype->IsDynamic() ? 1 : 0) == kind)
            width = std::max<int>(width, dc.GetTextExtent(prototype->GetTypeName()).cx);
    }
    // A widest name of 90 pixels and a scroll bar of 17 give 117; without a matching prototype
    // only the bar and the 10 pixels remain.
    return width + ::GetSystemMetrics(SM_CXVSCROLL) + 10;
}

BOOL CObjectChooserWnd::Open(CWnd* owner, const RECT& rect, const std::vector<CKisRect*>& prototypes,
                             int kind)
{
    m_nKind = kind;
    if (!Create(nullptr, "", WS_POPUP | WS_VISIBLE, rect, owner))
        return FALSE;
    const CRect listRect(1, 1, rect.right - rect.left - 1, rect.bottom - rect.top - 1);
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_SORT |
                           LBS_NOINTEGRALHEIGHT,
                       listRect, this, IDC_LIB_CHOOSER_LIST))
    {
        // This ends in PostNcDestroy, which deletes the object, so nothing after it may use a
        // member.
        DestroyWindow();
        return FALSE;
    }
    for (std::size_t i = 0; i < prototypes.size(); ++i)
    {
        CKisRect* prototype = prototypes[i];
        if (!prototype || (prototype->IsDynamic() ? 1 : 0) != kind || (kind == 0 && prototype->IsLine()))
            continue;
        // AddString returns the place where sorting put the name, and the index goes to the same
        // place in the map. "Text" (0) and then "Button" (1) both land at 0, so the map ends as 1,
        // 0.
        const int at = m_list.AddString(prototype->GetTypeName());
        if (at < 0)
            continue;
        m_indexMap.insert(m_indexMap.begin() + std::min<std::size_t>(at, m_indexMap.size()),
                          static_cast<int>(i));
    }
    m_list.SetCurSel(0);
    // Set only now, so focus and activation messages during creation do not close the pop-up.
    // SetCurSel sends no LBN_SELCHANGE, so selecting the first entry chooses nothing.
    m_bActive = true;
    m_list.SetFocus();
    return TRUE;
}

BOOL CObjectChooserWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_LIB_CHOOSER_LIST && HIWORD(wParam) == LBN_SELCHANGE)
    {
        Choose();
        return TRUE;
    }
    if (LOWORD(wParam) == IDC_LIB_CHOOSER_LIST && HIWORD(wParam) == LBN_KILLFOCUS && m_bActive)
    {
        // Cleared first, so a WM_ACTIVATE that follows does not post a second WM_CLOSE.
        m_bActive = false;
        // Closed once the focus change is through.
        PostMessage(WM_CLOSE, 0, 0);
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

void CObjectChooserWnd::Choose()
{
    const int selected = m_list.GetCurSel();
    const int prototype =
        selected >= 0 && selected < static_cast<int>(m_indexMap.size()) ? m_indexMap[selected] : -1;
    // Keeps the focus loss during destruction from posting WM_CLOSE.
    m_bActive = false;
    // The callback and the index are held in locals because the members are gone after
    // DestroyWindow; the choice is handed on once the pop-up has closed.
    std::function<void(int)> choose = m_choose;
    DestroyWindow(); // deletes this
    if (choose && prototype >= 0)
        choose(prototype);
}

void CObjectChooserWnd::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CFrameWnd::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE && m_bActive)
    {
        m_bActive = false;
        PostMessage(WM_CLOSE, 0, 0);
    }
}

void CObjectChooserWnd::PostNcDestroy()
{
    // Must come before the base call, which deletes the object together with m_closed.
    if (m_closed)
        m_closed();
    CFrameWnd::PostNcDestroy();
}
