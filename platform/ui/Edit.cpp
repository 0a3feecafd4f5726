// CEdit.
#include "platform/ui/Edit.h"

#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstring>

// Wraps an edit control by turning each call into one or two messages to m_hWnd. The methods keep
// no state here: text, selection, limit, modified flag and undo live in the control, so the window
// has to exist before they are of use. At program start a factory is registered for WC_EDIT, which
// lets a control that was not made through Create be handled as a CEdit too.
IMPLEMENT_DYNAMIC(CEdit, CWnd)

namespace
{
// A window of the class taken by handle is a CEdit.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_EDIT, [] { return static_cast<CWnd*>(new CEdit); }), true);
} // namespace

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_EDIT, nullptr, style, rect, parent, id);
}

void CEdit::LimitText(int maxChars)
{
    ::SendMessage(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}

void CEdit::SetLimitText(UINT maxChars)
{
    ::SendMessage(m_hWnd, EM_SETLIMITTEXT, maxChars, 0);
}

UINT CEdit::GetLimitText() const
{
    return static_cast<UINT>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0));
}

// Setting the selection and bringing the caret into view are separate messages, so noScroll simply
// leaves out the second. SetSel(0, -1) selects the whole text.
void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    ::SendMessage(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll)
        ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CEdit::SetSel(DWORD selection, BOOL noScroll)
{
    // The halves go through SHORT to keep their sign: 0xFFFF0000 gives start 0 and end -1, which
    // is everything, where a plain widening would give end 65535.
    SetSel(static_cast<SHORT>(LOWORD(selection)), static_cast<SHORT>(HIWORD(selection)), noScroll);
}

void CEdit::GetSel(int& start, int& end) const
{
    // The control writes both positions through these pointers as full DWORDs. They start at 0 so
    // that the results are defined even if nothing is written.
    DWORD s = 0;
    DWORD e = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

DWORD CEdit::GetSel() const
{
    // Start is in the low word and end in the high word, the form the DWORD overload of SetSel
    // takes. Positions that need more than 16 bits have to be read with the other overload.
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETSEL, 0, 0));
}

void CEdit::ReplaceSel(LPCSTR text, BOOL canUndo)
{
    ::SendMessage(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}

BOOL CEdit::GetModify() const
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0));
}

void CEdit::SetModify(BOOL modified)
{
    ::SendMessage(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(modified), 0);
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(readOnly), 0));
}

// The cast to unsigned char stops sign extension: a char of byte value 0xE9 is sent as 233, not as
// a huge WPARAM.
void CEdit::SetPasswordChar(char ch)
{
    ::SendMessage(m_hWnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch), 0);
}

char CEdit::GetPasswordChar() const
{
    return static_cast<char>(::SendMessage(m_hWnd, EM_GETPASSWORDCHAR, 0, 0));
}

BOOL CEdit::CanUndo() const
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0));
}

BOOL CEdit::Undo()
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_UNDO, 0, 0));
}

void CEdit::EmptyUndoBuffer()
{
    ::SendMessage(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0);
}

void CEdit::Cut()
{
    ::SendMessage(m_hWnd, WM_CUT, 0, 0);
}

void CEdit::Copy()
{
    ::SendMessage(m_hWnd, WM_COPY, 0, 0);
}

void CEdit::Paste()
{
    ::SendMessage(m_hWnd, WM_PASTE, 0, 0);
}

void CEdit::Clear()
{
    ::SendMessage(m_hWnd, WM_CLEAR, 0, 0);
}

int CEdit::GetLineCount() const
{
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0));
}

int CEdit::LineIndex(int line) const
{
    // A line of -1 widens to a WPARAM with all bits set, which the message takes as the line
    // holding the caret.
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
}

int CEdit::LineLength(int position) const
{
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(position), 0));
}

int CEdit::LineFromChar(int position) const
{
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINEFROMCHAR, static_cast<WPARAM>(position), 0));
}

int CEdit::GetLine(int line, LPSTR buffer, int maxLength) const
{
    // The buffer also carries its own size to the control in its first WORD, so one shorter than
    // two bytes cannot be used and gives 0.
    if (!buffer || maxLength < static_cast<int>(sizeof(WORD)))
        return 0;
    // Capped because the size travels in 16 bits: 70000 is passed as 65535 instead of wrapping to
    // 4464.
    const WORD size = static_cast<WORD>(std::min(maxLength, 0xFFFF));
    std::memcpy(buffer, &size, sizeof size);
    return static_cast<int>(
        ::SendMessage(m_hWnd, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}

int CEdit::GetFirstVisibleLine() const
{
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0));
}
