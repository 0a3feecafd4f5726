// The main window's tool bars: the customising notifications, layout reports and the floating
// bar's frame.
#include "korvo/screens/WBaseToolBar.h"

#include "korvo/screens/PageViewLinks.h"

#include "platform/base/String.h"
#include "platform/ui/MiniFrameWnd.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <cstring>

// The run-time class entry matches DECLARE_DYNAMIC in the header: the class can be identified at
// run time but not created by name.
IMPLEMENT_DYNAMIC(CWBaseToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CWBaseToolBar, CToolBar)
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CWBaseToolBar::~CWBaseToolBar()
{
    // The bar owns this table, so whoever sets m_pButtons hands over a block from new[]. A bar
    // that was never given buttons holds null, which delete[] accepts.
    delete[] m_pButtons;
}

// Answers the notifications the tool bar control sends to its parent and hands everything else to
// the base class. The return value says whether the message is settled here; the control's own
// answer goes through result, which may be null.
BOOL CWBaseToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_NOTIFY || !lParam)
        return CToolBar::OnChildNotify(message, wParam, lParam, result);
    auto* notify = reinterpret_cast<NMTOOLBAR*>(lParam);
    LRESULT answer = 0;
    BOOL handled = TRUE;
    switch (notify->hdr.code)
    {
    case TBN_QUERYINSERT:
    // A nonzero answer lets the user insert or remove the button in question; with 0 the control
    // would refuse the change.
    case TBN_QUERYDELETE:
    case TBN_RESET:
        answer = 1;
        break;
    case TBN_ENDDRAG:
    case TBN_BEGINADJUST:
    case TBN_ENDADJUST:
    case TBN_TOOLBARCHANGE:
    case TBN_CUSTHELP:
        break;
    case TBN_BEGINDRAG:
        // FALSE marks the start of a drag as not handled here, unlike the cases above, which are
        // settled with answer 0.
        handled = FALSE;
        break;
    case TBN_GETBUTTONINFO:
        // The customise dialog asks for index 0, 1, 2 and so on until the answer is 0. With
        // m_nButtons at 5, indexes 0 to 4 are answered with 1 and index 5 ends the list.
        if (notify->iItem >= 0 && notify->iItem < m_nButtons && m_pButtons)
        {
            const TBBUTTON& button = m_pButtons[notify->iItem];
            CString text;
            text.LoadString(static_cast<UINT>(button.idCommand));
            // The button's name is the command string's first line.
            const int feed = text.Find('\n');
            if (feed >= 0)
                text = text.Left(feed);
            if (notify->pszText && notify->cchText > 0)
            {
                // One place is kept for the terminating zero: cchText 128 leaves room for 127
                // characters, and cchText 1 yields an empty string.
                const std::size_t room = static_cast<std::size_t>(notify->cchText) - 1;
                const std::size_t length = std::min(room, static_cast<std::size_t>(text.GetLength()));
                std::memcpy(notify->pszText, text.GetString(), length);
                notify->pszText[length] = 0;
            }
            notify->tbButton = button;
            answer = 1;
        }
        if (m_hWnd)
            SendMessage(TB_AUTOSIZE);
        break;
    default:
        return CToolBar::OnChildNotify(message, wParam, lParam, result);
    }
    if (result)
        *result = answer;
    return handled;
}

CSize CWBaseToolBar::CalcDynamicLayout(int length, DWORD mode)
{
    // Only a request without a given length (-1) counts as a layout change, and only while
    // reporting is switched on. The size itself comes from the base class in either case.
    if (length == -1 && m_bReportLayout)
        CSeam<PageViewFrameLink>::Get()->SetWindowLayoutChanged();
    return CToolBar::CalcDynamicLayout(length, mode);
}

CSize CWBaseToolBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    // A bar floated at the place it had keeps its position and is told no new one: the
    // floating frame's layout, which asks every bar for its size, checks the frame too.
    DropCloseBoxWhenFloating();
    return CToolBar::CalcFixedLayout(stretch, horz);
}

void CWBaseToolBar::OnWindowPosChanged(WINDOWPOS*)
{
    // The control and the base class deal with the move first; only then are the parents looked
    // at.
    Default();
    DropCloseBoxWhenFloating();
}

void CWBaseToolBar::DropCloseBoxWhenFloating()
{
    CWnd* dockBar = m_hWnd ? GetParent() : nullptr;
    if (!dockBar || !dynamic_cast<CDockBar*>(dockBar))
        return;
    // A docked bar's dock bar belongs to an ordinary frame, so this cast gives null and nothing is
    // changed. Only a mini dock frame loses its system menu.
    auto* floating = dynamic_cast<CMiniDockFrameWnd*>(dockBar->GetParent());
    // Once the bit is gone, later calls stop here, which matters because every fixed layout and
    // every position change comes through this method.
    if (floating && (floating->GetStyle() & WS_SYSMENU))
        floating->ModifyStyle(WS_SYSMENU, 0);
}
