// CRichEditCtrl.
#include "platform/ui/RichEditCtrl.h"

#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Wraps a rich edit window in a class whose methods mostly turn one call into one message to
// m_hWnd and cast the answer back. The text, selection, formats and undo state all live in the
// control; the object caches none of them, so each call needs an existing window. Records are
// passed by address and used only while SendMessage runs. The methods that return text or the
// text's length are built from several of the simpler calls and count in the control's positions,
// not in bytes.
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

namespace
{
// The comma expression does the registration while the program's statics are initialised and
// leaves `true` as the value. The factory returns a new object that has no window attached yet.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(RICHEDIT_CLASS, [] { return static_cast<CWnd*>(new CRichEditCtrl); }), true);
} // namespace

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(RICHEDIT_CLASS, nullptr, style, rect, parent, id);
}

void CRichEditCtrl::GetSel(CHARRANGE& range) const
{
    ::SendMessage(m_hWnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void CRichEditCtrl::GetSel(long& start, long& end) const
{
    // Zeroed first, so both ends are 0 if the control does not fill the record.
    CHARRANGE range{};
    GetSel(range);
    start = range.cpMin;
    end = range.cpMax;
}

void CRichEditCtrl::SetSel(long start, long end)
{
    CHARRANGE range{static_cast<LONG>(start), static_cast<LONG>(end)};
    SetSel(range);
}

void CRichEditCtrl::SetSel(const CHARRANGE& range)
{
    ::SendMessage(m_hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// GetSel gives the ends in order and does not tell which one the caret is at; this does.
long CRichEditCtrl::GetCaretPosition() const
{
    return static_cast<long>(::SendMessage(m_hWnd, EM_GETCARETPOSITION, 0, 0));
}

// Only equality of two readings means something: take one along with a copy of the text, and the
// copy still holds while the number is the same.
long CRichEditCtrl::GetTextRevision() const
{
    return static_cast<long>(::SendMessage(m_hWnd, EM_GETTEXTREVISION, 0, 0));
}

void CRichEditCtrl::HideSelection(BOOL hide, BOOL permanent)
{
    ::SendMessage(m_hWnd, EM_HIDESELECTION, static_cast<WPARAM>(hide), permanent);
}

void CRichEditCtrl::ReplaceSel(LPCSTR text, BOOL canUndo)
{
    ::SendMessage(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}

CString CRichEditCtrl::GetSelText() const
{
    CHARRANGE range{};
    GetSel(range);
    // Four bytes per position cover any UTF-8 text, and the extra zero byte ends the string: 10
    // selected positions take 41 bytes. The size relies on cpMax not being below cpMin.
    std::vector<char> buffer(static_cast<std::size_t>(range.cpMax - range.cpMin) * 4 + 1, '\0');
    ::SendMessage(m_hWnd, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
    return CString(buffer.data());
}

CString CRichEditCtrl::GetTextRange(long first, long last) const
{
    // A negative `last` means the end of the text: (5, -1) on 20 positions reads 5 to 20.
    if (last < 0)
        last = GetTextLength();
    // This also keeps a reversed range from turning into a huge unsigned buffer size below.
    if (last <= first)
        return CString();
    std::vector<char> buffer(static_cast<std::size_t>(last - first) * 4 + 1, '\0');
    TEXTRANGE range{{static_cast<LONG>(first), static_cast<LONG>(last)}, buffer.data()};
    ::SendMessage(m_hWnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    return CString(buffer.data());
}

long CRichEditCtrl::GetTextLength() const
{
    // In positions: the start of the last line and that line's length.
    const int last = GetLineCount() - 1;
    // For "abc", a break and "de", the last line starts at 4 and is 2 long, so the result is 6.
    // The break counts as one position even if it was set as "\r\n".
    const int start = LineIndex(last);
    return start + LineLength(start);
}

// The size is filled in here, which is why the record is not const; the caller sets dwMask to name
// the members that count.
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& format)
{
    format.cbSize = sizeof format;
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& format)
{
    format.cbSize = sizeof format;
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& format) const
{
    format.cbSize = sizeof format;
    return static_cast<DWORD>(
        ::SendMessage(m_hWnd, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
}

// The returned mask tells which attributes are the same throughout the selection; a member whose
// bit is clear should not be relied on.
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& format) const
{
    format.cbSize = sizeof format;
    return static_cast<DWORD>(
        ::SendMessage(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
}

BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT& format)
{
    format.cbSize = sizeof format;
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)));
}

DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& format) const
{
    format.cbSize = sizeof format;
    ::SendMessage(m_hWnd, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    // The answer is read from the record, where the control marks the valid members, and not from
    // the message's result.
    return format.dwMask;
}

// Replaces the whole mask and returns the old one. To add a notification, combine it with the
// present mask, as in GetEventMask() | ENM_CHANGE.
DWORD CRichEditCtrl::SetEventMask(DWORD mask)
{
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask)));
}

DWORD CRichEditCtrl::GetEventMask() const
{
    return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETEVENTMASK, 0, 0));
}

// With systemColour non-zero the control uses the system's window colour and ignores `colour`. The
// result is the colour before.
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL systemColour, COLORREF colour)
{
    return static_cast<COLORREF>(::SendMessage(m_hWnd, EM_SETBKGNDCOLOR, static_cast<WPARAM>(systemColour),
                                               static_cast<LPARAM>(colour)));
}

BOOL CRichEditCtrl::SetTargetDevice(HDC dc, long lineWidth)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(dc),
                                           static_cast<LPARAM>(lineWidth)));
}

BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(readOnly), 0));
}

int CRichEditCtrl::GetLineCount() const
{
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0));
}

int CRichEditCtrl::LineIndex(int line) const
{
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
}

int CRichEditCtrl::LineLength(int position) const
{
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(position), 0));
}

long CRichEditCtrl::LineFromChar(long position) const
{
    return static_cast<long>(::SendMessage(m_hWnd, EM_EXLINEFROMCHAR, 0, static_cast<LPARAM>(position)));
}

int CRichEditCtrl::GetLine(int line, LPSTR buffer, int maxLength) const
{
    // EM_GETLINE reads the buffer's size from its first WORD, so a buffer that cannot hold one is
    // turned down.
    if (!buffer || maxLength < static_cast<int>(sizeof(WORD)))
        return 0;
    // Capped because a WORD would wrap: 65536 would arrive as 0. The memcpy stores it without
    // requiring the buffer to be aligned.
    const WORD size = static_cast<WORD>(std::min(maxLength, 0xFFFF));
    std::memcpy(buffer, &size, sizeof size);
    // The text overwrites the size. No terminator is added here, so the returned count is what
    // marks the end.
    return static_cast<int>(
        ::SendMessage(m_hWnd, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}

int CRichEditCtrl::GetFirstVisibleLine() const
{
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0));
}

void CRichEditCtrl::LimitText(long maxChars)
{
    ::SendMessage(m_hWnd, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(maxChars));
}

long CRichEditCtrl::GetLimitText() const
{
    return static_cast<long>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0));
}

BOOL CRichEditCtrl::GetModify() const
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0));
}

void CRichEditCtrl::SetModify(BOOL modified)
{
    ::SendMessage(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(modified), 0);
}

BOOL CRichEditCtrl::CanUndo() const
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0));
}

BOOL CRichEditCtrl::Undo()
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_UNDO, 0, 0));
}

void CRichEditCtrl::EmptyUndoBuffer()
{
    ::SendMessage(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0);
}

void CRichEditCtrl::Cut()
{
    ::SendMessage(m_hWnd, WM_CUT, 0, 0);
}

void CRichEditCtrl::Copy()
{
    ::SendMessage(m_hWnd, WM_COPY, 0, 0);
}

void CRichEditCtrl::Paste()
{
    ::SendMessage(m_hWnd, WM_PASTE, 0, 0);
}

void CRichEditCtrl::Clear()
{
    ::SendMessage(m_hWnd, WM_CLEAR, 0, 0);
}

// A format of 0 asks about any format the control can take.
BOOL CRichEditCtrl::CanPaste() const
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANPASTE, 0, 0));
}

// The search covers find->chrg and returns the match's position, or -1 for none. The match's range
// goes into find->chrgText, so a search for the next one can start from chrgText.cpMax.
long CRichEditCtrl::FindText(DWORD flags, FINDTEXTEX* find) const
{
    return static_cast<long>(::SendMessage(m_hWnd, EM_FINDTEXTEX, flags, reinterpret_cast<LPARAM>(find)));
}
