// The item chooser pop-up.
#include "korvorep/shell/ItemChooserWnd.h"

#include "korvorep/core/KisRect.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>

// Shows a pop-up list of item prototypes and hands the picked one to a callback. Open measures the
// names, creates the window and its list and fills it. A selection change runs through OnCommand
// to Choose, a loss of activation through OnActivate to a posted WM_CLOSE; both set m_closing, so
// the second of them does nothing. Either way ends in PostNcDestroy, which reports the closing
// while the object still exists.
BEGIN_MESSAGE_MAP(CItemChooserWnd, CFrameWnd)
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

namespace
{
constexpr int kBottomGap = 20;
constexpr int kShortClient = 50;
constexpr int kShortHeight = 30;
} // namespace

CItemChooserWnd::CItemChooserWnd(std::function<void(int prototype)> choose, std::function<void()> closed)
    : m_choose(std::move(choose)), m_closed(std::move(closed))
{}

BOOL CItemChooserWnd::Open(CWnd* owner, POINT topLeft, int bottom, const std::vector<CKisRect*>& prototypes,
                           BOOL dynamic)
{
    int width = 0;
    {
        CClientDC screen(nullptr);
        for (const CKisRect* prototype : prototypes)
        {
            if (prototype && (prototype->IsDynamic() != 0) == (dynamic != 0))
                width = std::max<int>(width, screen.GetTextExtent(prototype->GetTypeName()).cx);
        }
    }
    width += ::GetSystemMetrics(SM_CXVSCROLL) + 10;
    // With a top of 100, a bottom of 400 gives 400 - 20 - 100 = 280; a bottom of 130 gives 10,
    // which is raised to 30.
    int height = bottom - kBottomGap - topLeft.y;
    if (bottom - topLeft.y < kShortClient)
        height = std::max(height, kShortHeight);
    if (height < kShortHeight)
        height = kShortHeight;
    const CRect rect(topLeft.x, topLeft.y, topLeft.x + width, topLeft.y + height);
    if (!Create(nullptr, "", WS_POPUP | WS_VISIBLE, rect, owner))
        return FALSE;
    const CRect listRect(1, 1, width - 1, height - 1);
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER, listRect, this,
                       IDC_REP_CHOOSER_LIST))
    {
        // Destroying the window deletes this object, so after a FALSE from here the caller must
        // not use it.
        DestroyWindow();
        return FALSE;
    }
    for (std::size_t i = 0; i < prototypes.size(); ++i)
    {
        const CKisRect* prototype = prototypes[i];
        if (!prototype || (prototype->IsDynamic() != 0) != (dynamic != 0) || prototype->IsLine())
            continue;
        const int at = m_list.AddString(prototype->GetTypeName());
        // The list sorts its entries, so a row number says nothing about the prototype; the index
        // travels as item data.
        m_list.SetItemData(at, static_cast<DWORD_PTR>(i));
    }
    // Selecting from code sends no LBN_SELCHANGE, so this does not count as a choice.
    m_list.SetCurSel(0);
    m_list.SetFocus();
    return TRUE;
}

BOOL CItemChooserWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_REP_CHOOSER_LIST && HIWORD(wParam) == LBN_SELCHANGE)
    {
        Choose();
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

void CItemChooserWnd::Choose()
{
    const int selected = m_list.GetCurSel();
    if (selected < 0 || m_closing)
        return;
    const int prototype = static_cast<int>(m_list.GetItemData(selected));
    // The callback and the index are copied to locals because the members are gone after
    // DestroyWindow. The closed callback therefore runs before the choose callback.
    std::function<void(int)> choose = m_choose;
    // Set before the window goes, since destroying it deactivates it and OnActivate would
    // otherwise post a close.
    m_closing = true;
    DestroyWindow(); // deletes this
    if (choose)
        choose(prototype);
}

void CItemChooserWnd::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CFrameWnd::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE && !m_closing)
    {
        m_closing = true;
        // Closed once the activation change is through.
        PostMessage(WM_CLOSE, 0, 0);
    }
}

void CItemChooserWnd::PostNcDestroy()
{
    // Must come before the base call, which deletes this object.
    if (m_closed)
        m_closed();
    CFrameWnd::PostNcDestroy();
}
