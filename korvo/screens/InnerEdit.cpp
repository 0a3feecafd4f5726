// The in-place edit field: its closing keys and its focus.
#include "korvo/screens/InnerEdit.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// These keys end the entry, so all three key handlers keep them from the edit control.
bool IsClosingKey(UINT key)
{
    return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE;
}
} // namespace

BEGIN_MESSAGE_MAP(CInnerEdit, CEdit)
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CInnerEdit::PostToParent(UINT command)
{
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, command, 0);
}

void CInnerEdit::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags)
{
    if (!IsClosingKey(nChar))
    {
        CEdit::OnKeyDown(nChar, repeatCount, flags);
        return;
    }
    // A repeated key must not post a second command while the first is still waiting in the queue.
    if (m_bClosing)
        return;
    if (nChar == VK_RETURN)
    {
        PostToParent(kApply);
    }
    else if (nChar == VK_ESCAPE)
    {
        PostToParent(kCancel);
    }
    else
    {
        // Shift as it was when this key arrived.
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        // The high bit of a key's state byte means that it is down.
        PostToParent((keys[VK_SHIFT] & 0x80) ? kPrevious : kNext);
    }
    // Set after posting, so that the focus loss that follows a commit does not post kCancel as
    // well.
    m_bClosing = TRUE;
}

void CInnerEdit::OnKeyUp(UINT nChar, UINT repeatCount, UINT flags)
{
    if (!IsClosingKey(nChar))
        CEdit::OnKeyUp(nChar, repeatCount, flags);
}

void CInnerEdit::OnChar(UINT nChar, UINT repeatCount, UINT flags)
{
    if (!IsClosingKey(nChar))
        CEdit::OnChar(nChar, repeatCount, flags);
}

void CInnerEdit::OnSetFocus(CWnd* oldWnd)
{
    // Getting the focus back makes the field ready to post again.
    m_bClosing = FALSE;
    CEdit::OnSetFocus(oldWnd);
}

void CInnerEdit::OnKillFocus(CWnd* newWnd)
{
    // Reached with the flag clear only when the focus left without a closing key, which discards
    // the entry.
    if (!m_bClosing)
        PostToParent(kCancel);
    m_bClosing = TRUE;
    CEdit::OnKillFocus(newWnd);
}

void CInnerEdit::PostNcDestroy()
{
    // The owner is cleared while the object still exists. The delete must stay last, and the field
    // must have been created with new.
    SetInPlaceEditOwner(nullptr);
    delete this;
}
