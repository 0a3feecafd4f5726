// CHugeEditView and CHugeEditViewColor.
#include "korvo/engineering/HugeEditView.h"

#include "korvo/engineering/ScriptEditorLink.h"
#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <cstring>

// Edits script text in a rich edit control while keeping the header lines whole. Movement, partner
// search and the protection checks work on m_text, a UTF-16 copy whose indexes are the control's
// positions, so a handler calls ReadText before it asks them anything. The key handler turns the
// caret into a target through the token and partner functions, then sets the selection. Cut and
// paste change the text through ReplaceRange, and OnProtected answers when the control asks about
// protected text. ColorHeaderLines sets that protection, and MakePlain takes it off text inserted
// beside a header.
IMPLEMENT_DYNCREATE(CHugeEditView, CRichEditView)
IMPLEMENT_DYNCREATE(CHugeEditViewColor, CHugeEditView)

BEGIN_MESSAGE_MAP(CHugeEditView, CRichEditView)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_COMMAND(ID_EDIT_REPEAT, OnEditRepeat)
ON_MESSAGE(CHugeEditView::kUnprotectChar, OnUnprotectChar)
END_MESSAGE_MAP()

namespace
{
// The procedure ours was put in front of (one per process, as the procedure is a plain function).
EDITWORDBREAKPROC g_nextWordBreak = nullptr;

bool KeyDown(int key)
{
    // The high bit says the key is down; the low bit is only the toggle state and must be masked
    // out.
    return (::GetKeyState(key) & 0x8000) != 0;
}

std::u16string ToUnits(const CString& text)
{
    // The control hands out UTF-8 bytes, but positions count UTF-16 units, so byte offsets must
    // not be used as positions.
    return Utf8ToUtf16(std::string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}

CString FromUnits(const std::u16string& text)
{
    return Utf16ToUtf8(text);
}

void PutText(HWND owner, const CString& text)
{
    if (!::OpenClipboard(owner))
        return;
    ::EmptyClipboard();
    // One byte more than the length, for the terminating zero that CF_TEXT requires.
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(text.GetLength()) + 1))
    {
        if (void* bytes = ::GlobalLock(block))
        {
            std::memcpy(bytes, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
            ::GlobalUnlock(block);
            // Once SetClipboardData succeeds the system owns the block, so it is freed here only
            // when the call fails.
            if (!::SetClipboardData(CF_TEXT, block))
                ::GlobalFree(block);
        }
        else
            ::GlobalFree(block);
    }
    ::CloseClipboard();
}

CString TakeText(HWND owner)
{
    CString text;
    if (!::OpenClipboard(owner))
        return text;
    if (HANDLE block = ::GetClipboardData(CF_TEXT))
    {
        if (const auto* bytes = static_cast<const char*>(::GlobalLock(block)))
        {
            // The length is bounded by the block's size, because a block put there by another
            // program may lack its terminating zero. The block stays the clipboard's and is
            // unlocked, not freed.
            text = CString(bytes, static_cast<int>(strnlen(bytes, ::GlobalSize(block))));
            ::GlobalUnlock(block);
        }
    }
    ::CloseClipboard();
    return text;
}
} // namespace

CHugeEditView::CHugeEditView() = default;

// ---- Characters ----

bool CHugeEditView::IsBlank(char16_t ch)
{
    // Line breaks and tabs count as blanks, so token movement crosses lines. A caller that must
    // stay on one line has to test for the break itself. The marker is left out because it is a
    // delimiter.
    return ch >= 1 && ch <= 32 && ch != kMarker;
}

bool CHugeEditView::IsDelimiter(char16_t ch)
{
    static const char16_t delimiters[] = u"\x05!\"#$%&()*+,-./;<=>[]{|}";
    // The list ends at its zero, so a zero character is never reported as a delimiter.
    for (const char16_t* d = delimiters; *d; ++d)
    {
        if (*d == ch)
            return true;
    }
    return false;
}

bool CHugeEditView::IsOperatorAt(const std::u16string& text, long position)
{
    // Both characters must lie in the text; the last position can therefore never begin an
    // operator.
    if (position < 0 || position + 1 >= static_cast<long>(text.size()))
        return false;
    static const char16_t* operators[] = {u"==", u"!=", u"<=", u">=", u"||", u"&&", u"//", u"/*", u"*/"};
    for (const char16_t* op : operators)
    {
        if (text[position] == op[0] && text[position + 1] == op[1])
            return true;
    }
    return false;
}

int CHugeEditView::WordBreak(LPSTR text, int current, int length, int code)
{
    if (code == WB_ISDELIMITER && text && current >= 0 && current < length)
    {
        // Widened through unsigned char, as a byte above 127 would otherwise turn negative and
        // become a wrong UTF-16 value.
        const auto ch = static_cast<unsigned char>(text[current]);
        if (IsBlank(ch) || IsDelimiter(ch))
            return TRUE;
        if (current + 1 < length)
        {
            const std::u16string pair{static_cast<char16_t>(ch),
                                      static_cast<char16_t>(static_cast<unsigned char>(text[current + 1]))};
            if (IsOperatorAt(pair, 0))
                return TRUE;
        }
        return FALSE;
    }
    // The control's other questions, such as where a word starts, still get its own answer.
    // Without a procedure to pass them to, the result is 0.
    return g_nextWordBreak ? g_nextWordBreak(text, current, length, code) : 0;
}

// ---- Text ----

const std::u16string& CHugeEditView::ReadText()
{
    CRichEditCtrl& control = GetRichEditCtrl();
    // The revision is taken before reading and stored with the text, so a later call with the same
    // revision returns the cached copy at once. The returned reference is to that cache, and its
    // content changes with the next real read.
    const long revision = control.GetTextRevision();
    if (revision == m_textRevision)
        return m_text;
    std::u16string text;
    // Grown piece by piece, a long text would be copied again at every growth.
    text.reserve(static_cast<std::size_t>(std::max(control.GetTextLength(), 0L)));
    // Pieces are requested by position. A text of 60000 units comes as 29999, 29999 and 2, and the
    // short piece ends the loop; one of exactly 29999 ends at the empty second piece.
    for (long start = 0;; start += kPieceSize)
    {
        const CString piece = control.GetTextRange(start, start + kPieceSize);
        if (piece.IsEmpty())
            break;
        const std::u16string units = ToUnits(piece);
        text += units;
        if (static_cast<long>(units.size()) < kPieceSize)
            break;
    }
    m_text = std::move(text);
    m_textRevision = revision;
    return m_text;
}

CString CHugeEditView::ReadWholeText() const
{
    CString text;
    GetWindowText(text);
    return text;
}

long CHugeEditView::TextLength() const
{
    return GetRichEditCtrl().GetTextLength();
}

long CHugeEditView::LineStartOf(long position) const
{
    // Works on the cached text and accepts the position behind the last character. In "ab\ncd"
    // position 4 gives 3, while position 2, the break itself, still belongs to the first line and
    // gives 0.
    long start = std::min<long>(position, static_cast<long>(m_text.size()));
    while (start > 0 && m_text[start - 1] != u'\n')
        --start;
    return start;
}

long CHugeEditView::LineEndOf(long position) const
{
    long end = std::max<long>(position, 0);
    // Stops on the break, not behind it, or at the text's size on a last line without one.
    while (end < static_cast<long>(m_text.size()) && m_text[end] != u'\n')
        ++end;
    return end;
}

// ---- Selection ----

long CHugeEditView::CaretPosition() const
{
    return GetRichEditCtrl().GetCaretPosition();
}

long CHugeEditView::AnchorPosition() const
{
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    // GetSel returns the ends in ascending order and does not tell which one moves. The end where
    // the caret is not standing is the anchor; for an empty selection both are equal.
    return CaretPosition() == start ? end : start;
}

void CHugeEditView::SelectFrom(long anchor, long caret)
{
    // The anchor may be the larger value: extending a selection to the left passes it that way.
    GetRichEditCtrl().SetSel(anchor, caret);
}

bool CHugeEditView::IsProtectedAt(long position) const
{
    const long length = static_cast<long>(m_text.size());
    if (position < 0 || position >= length)
        return false;
    // A character other than a break is protected exactly when its line begins with the marker.
    if (m_text[position] != u'\n')
        return m_text[LineStartOf(position)] == kMarker;
    // A run of line breaks belongs to the header line before it and the one after it.
    long first = position;
    while (first > 0 && m_text[first - 1] == u'\n')
        --first;
    long last = position;
    while (last < length && m_text[last] == u'\n')
        ++last;
    // With the marker at 0 in "\x05A\n\nb", both breaks (2 and 3) are protected because the run
    // follows a header, while the "b" at 4 is not. Removing such a break could join a header with
    // ordinary text.
    const bool afterHeader = first > 0 && m_text[LineStartOf(first - 1)] == kMarker;
    const bool beforeHeader = last < length && m_text[last] == kMarker;
    return afterHeader || beforeHeader;
}

bool CHugeEditView::IsWhollyProtected(long start, long end) const
{
    // An empty range counts as unprotected, so a paste at a bare caret gets past this check and is
    // left to OnProtected. A single unprotected position in the range has the same effect.
    if (start >= end)
        return false;
    for (long i = start; i < end; ++i)
    {
        if (!IsProtectedAt(i))
            return false;
    }
    return true;
}

// ---- Tokens and partners ----

long CHugeEditView::TokenRight(long position) const
{
    const long length = static_cast<long>(m_text.size());
    long i = position;
    if (i >= length)
        return -1;
    // Steps over the token under the caret, then over the blanks behind it. In "a == b" position 0
    // leads to 2 and position 2 to 5. A caret already on a blank only skips the blanks.
    if (!IsBlank(m_text[i]))
    {
        // The operator test must come before the delimiter test, or "==" would take two steps.
        if (IsOperatorAt(m_text, i))
            i += 2;
        else if (IsDelimiter(m_text[i]))
            ++i;
        else
        {
            while (i < length && !IsBlank(m_text[i]) && !IsDelimiter(m_text[i]))
                ++i;
        }
    }
    while (i < length && IsBlank(m_text[i]))
        ++i;
    return i;
}

long CHugeEditView::TokenLeft(long position) const
{
    if (position <= 0)
        return -1;
    // Begins with the character before the caret and passes over blanks to reach the token's last
    // character. If nothing but blanks lies there, the target is the start of the text.
    long i = std::min<long>(position, static_cast<long>(m_text.size())) - 1;
    while (i > 0 && IsBlank(m_text[i]))
        --i;
    if (IsBlank(m_text[i]))
        return 0;
    // The character found may be the second half of an operator, so the pair beginning one earlier
    // is tried first. In "a == b" position 5 thus leads to 2 and not to 3.
    if (i > 0 && IsOperatorAt(m_text, i - 1))
        return i - 1;
    if (IsDelimiter(m_text[i]))
        return i;
    while (i > 0 && !IsBlank(m_text[i - 1]) && !IsDelimiter(m_text[i - 1]))
        --i;
    return i;
}

long CHugeEditView::PartnerOf(long position, long& pairStart, long& pairEnd) const
{
    // The pair's end is exclusive. Both pair values are left untouched when no pair is found, so
    // the caller has to preset them to tell that case apart.
    const long length = static_cast<long>(m_text.size());
    if (position < 0 || position >= length)
        return -1;
    const char16_t ch = m_text[position];
    auto at = [&](long i, const char16_t* two) {
        return i >= 0 && i + 1 < length && m_text[i] == two[0] && m_text[i + 1] == two[1];
    };
    // Brackets: nesting of the same kind over the whole text.
    static const char16_t opening[] = u"([{";
    static const char16_t closing[] = u")]}";
    for (int kind = 0; kind < 3; ++kind)
    {
        const char16_t open = opening[kind];
        const char16_t close = closing[kind];
        if (ch == open)
        {
            int depth = 0;
            for (long i = position; i < length; ++i)
            {
                // Only this kind of bracket is counted, wherever it stands, in quotes and comments
                // too. For "(a(b)c)" from 0 the depth runs 1, 2, 1, 0 and ends at 6, which gives
                // the pair 0 to 7.
                depth += m_text[i] == open ? 1 : m_text[i] == close ? -1 : 0;
                if (depth == 0)
                {
                    pairStart = position;
                    pairEnd = i + 1;
                    return i;
                }
            }
            return -1;
        }
        if (ch == close)
        {
            int depth = 0;
            // The mirror image of the forward search: closing brackets raise the depth, and the
            // opening one that brings it back to zero is the partner.
            for (long i = position; i >= 0; --i)
            {
                depth += m_text[i] == close ? 1 : m_text[i] == open ? -1 : 0;
                if (depth == 0)
                {
                    pairStart = i;
                    pairEnd = position + 1;
                    return i;
                }
            }
            return -1;
        }
    }
    if (at(position, u"/*"))
    {
        int depth = 0;
        for (long i = position; i < length;)
        {
            if (at(i, u"/*"))
            {
                ++depth;
                i += 2;
            }
            else if (at(i, u"*/"))
            {
                if (--depth == 0)
                {
                    pairStart = position;
                    pairEnd = i + 2;
                    return i;
                }
                i += 2;
            }
            else
                ++i;
        }
        // No end: nothing to jump to, the selection runs to the end of the text.
        pairStart = position;
        // This is the one case that sets the pair and still returns -1: Shift can select, but a
        // plain jump has no target.
        pairEnd = length;
        return -1;
    }
    if (at(position, u"*/"))
    {
        int depth = 0;
        for (long i = position; i >= 0;)
        {
            if (at(i, u"*/"))
            {
                ++depth;
                i -= 1;
            }
            else if (at(i, u"/*"))
            {
                if (--depth == 0)
                {
                    pairStart = i;
                    pairEnd = position + 2;
                    return i;
                }
                i -= 1;
            }
            else
                --i;
        }
        return -1;
    }
    if (at(position, u"//") || ch == kMarker)
    {
        // The partner is the line break, and the pair includes it. On a last line without a break
        // there is no pair either.
        for (long i = position + 1; i < length; ++i)
        {
            if (m_text[i] == u'\n' || m_text[i] == u'\r')
            {
                pairStart = position;
                pairEnd = i + 1;
                return i;
            }
        }
        return -1;
    }
    if (ch == u'"' || ch == u'\'')
    {
        const long lineStart = LineStartOf(position);
        const long lineEnd = LineEndOf(position);
        // Whether a quote opens or closes follows from the number of equal quotes before it on the
        // line. In a "b" "c" the quote at 2 has none before it and pairs forward with 4; the one
        // at 4 has one and pairs back with 2. Pairs do not cross lines.
        int before = 0;
        for (long i = lineStart; i < position; ++i)
            before += m_text[i] == ch ? 1 : 0;
        if (before % 2 == 0)
        {
            for (long i = position + 1; i < lineEnd; ++i)
            {
                if (m_text[i] == ch)
                {
                    pairStart = position;
                    pairEnd = i + 1;
                    return i;
                }
            }
            return -1;
        }
        for (long i = position - 1; i >= lineStart; --i)
        {
            if (m_text[i] == ch)
            {
                pairStart = i;
                pairEnd = position + 1;
                return i;
            }
        }
    }
    return -1;
}

// ---- First display ----

void CHugeEditView::OnInitialUpdate()
{
    CRichEditView::OnInitialUpdate();
    CRichEditCtrl& control = GetRichEditCtrl();
    // Added to the present mask so that events already asked for stay on. Without ENM_PROTECTED
    // the control would refuse changes to protected text without asking.
    control.SetEventMask(control.GetEventMask() | ENM_CHANGE | ENM_PROTECTED);
    control.SetSel(m_rememberedCaret, m_rememberedCaret);
    CreateFonts();
    ApplyFont();
    // Our word breaking goes in front of a procedure the control already has, never alone.
    const auto current =
        reinterpret_cast<EDITWORDBREAKPROC>(::SendMessage(m_hWnd, EM_GETWORDBREAKPROC, 0, 0));
    // The comparison keeps our own procedure from being stored as its successor, which would make
    // WordBreak call itself without end if this ran again on the same control.
    if (current && current != &CHugeEditView::WordBreak)
    {
        g_nextWordBreak = current;
        ::SendMessage(m_hWnd, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&CHugeEditView::WordBreak));
    }
}

COLORREF CHugeEditView::GetTextColor() const
{
    return ::GetSysColor(COLOR_WINDOWTEXT);
}

COLORREF CHugeEditView::GetBackColor() const
{
    return ::GetSysColor(COLOR_WINDOW);
}

void CHugeEditView::CreateFonts()
{
    // A font that already exists is kept, so calling this again is harmless to the handle the
    // control is using.
    if (m_editorFont.GetSafeHandle())
        return;
    m_editorFont.CreateFont(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 238, OUT_CHARACTER_PRECIS,
                            CLIP_CHARACTER_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
}

void CHugeEditView::ApplyFont()
{
    if (m_editorFont.GetSafeHandle())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_editorFont.GetSafeHandle()), TRUE);
}

// ---- Protection ----

BOOL CHugeEditView::OnProtected(const ENPROTECTED* change, LRESULT* result)
{
    if (!change || !result)
        return FALSE;
    const UINT message = change->msg;
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)
    {
        if (change->wParam == VK_BACK || change->wParam == VK_DELETE)
        {
            *result = TRUE;
            return TRUE;
        }
        ReadText();
        const long caret = CaretPosition();
        // Ordinary text right behind a header begins at a line start next to a protected break.
        // Typing there must work, although the control asks about it.
        const bool lineStart =
            caret == 0 || (caret <= static_cast<long>(m_text.size()) && m_text[caret - 1] == u'\n');
        // Typing in front of a marker would push it away from the line start, and the line would
        // no longer count as a header.
        const bool marker = caret < static_cast<long>(m_text.size()) && m_text[caret] == kMarker;
        // Typing over a selection would take protected text with it.
        if (lineStart && !marker && change->chrg.cpMin == change->chrg.cpMax)
        {
            *result = FALSE;
            // Posted, not sent: the character is inserted only after this answer. When the message
            // arrives, it stands at the old caret position and can be made plain there.
            PostMessage(kUnprotectChar, 0, caret);
        }
        else
            *result = TRUE;
        return TRUE;
    }
    if (message == EM_SETCHARFORMAT)
    {
        const auto* format = reinterpret_cast<const CHARFORMAT*>(change->lParam);
        // A change of the protection bit alone is let through. With any other mask the question is
        // left undecided for the caller.
        if (format && format->dwMask == CFM_PROTECTED)
        {
            *result = FALSE;
            return TRUE;
        }
        return FALSE;
    }
    // Replacing protected text (cut, paste, clear, replace) would break the header lines: only
    // an insertion at a line start that is no header is let through, as typing is.
    if (message == EM_REPLACESEL || message == WM_CUT || message == WM_PASTE || message == WM_CLEAR)
    {
        ReadText();
        const long at = change->chrg.cpMin;
        const long length = static_cast<long>(m_text.size());
        const bool lineStart = at == 0 || (at <= length && m_text[at - 1] == u'\n');
        const bool marker = at < length && m_text[at] == kMarker;
        *result = change->chrg.cpMin == change->chrg.cpMax && lineStart && !marker ? FALSE : TRUE;
        return TRUE;
    }
    return FALSE;
}

LRESULT CHugeEditView::OnUnprotectChar(WPARAM, LPARAM lParam)
{
    const long position = static_cast<long>(lParam);
    // The text may have changed between posting and handling, so the position is checked again.
    if (position >= 0 && position < TextLength())
        MakePlain(position, position + 1);
    return 0;
}

void CHugeEditView::MakePlain(long start, long end)
{
    CRichEditCtrl& control = GetRichEditCtrl();
    // Formatting works on the selection, so both ends are saved first and restored by role. That
    // way the caret stays on its own side of a backward selection.
    const long anchor = AnchorPosition();
    const long caret = CaretPosition();
    const DWORD mask = control.GetEventMask();
    // With the event off, the control does not put our own change of protected text to
    // OnProtected.
    control.SetEventMask(mask & ~ENM_PROTECTED);
    control.SetSel(start, end);
    CHARFORMAT format{};
    // The protection bit is in the mask while the effects stay zero, and that is what clears it.
    format.dwMask = CFM_PROTECTED | CFM_COLOR;
    format.crTextColor = GetTextColor();
    control.SetSelectionCharFormat(format);
    control.SetSel(anchor, caret);
    control.SetEventMask(mask);
}

void CHugeEditView::TypeChar(UINT ch)
{
    // Goes straight to the control's default handling, so OnChar of the view does not run for this
    // character.
    DefWindowProc(WM_CHAR, ch, 1);
}

BOOL CHugeEditView::ReplaceRange(long start, long end, const std::u16string& text)
{
    // The range becomes the selection, so the caller's selection is lost. An empty text deletes
    // the range. The TRUE passed with the replacement lets the user undo it.
    GetRichEditCtrl().SetSel(start, end);
    const CString bytes = FromUnits(text);
    return ::SendMessage(m_hWnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(bytes.GetString())) != 0;
}

// ---- Keyboard ----

void CHugeEditView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    const bool shift = KeyDown(VK_SHIFT);
    const bool ctrl = KeyDown(VK_CONTROL);
    CRichEditCtrl& control = GetRichEditCtrl();
    if (key == VK_HOME && !ctrl)
    {
        ReadText();
        const long caret = CaretPosition();
        const long start = LineStartOf(caret);
        long first = start;
        // The break needs its own test because IsBlank accepts it; on an empty line the search
        // would otherwise run on into the next one.
        while (first < static_cast<long>(m_text.size()) &&
               (IsBlank(m_text[first]) || m_text[first] == kMarker) && m_text[first] != u'\n')
            ++first;
        // Home switches between the indentation and column 0. On a line starting at 10 with four
        // blanks, a caret at 20 goes to 14, then to 10, then to 14 again.
        const long target = caret == first ? start : first;
        SelectFrom(shift ? AnchorPosition() : target, target);
        return;
    }
    if ((key == VK_LEFT || key == VK_RIGHT) && shift && !ctrl)
    {
        const long caret = CaretPosition();
        const long anchor = AnchorPosition();
        if (key == VK_LEFT && caret == 0)
        {
            ::MessageBeep(MB_OK);
            return;
        }
        const long length = TextLength();
        // Moves the caret by one position and keeps the anchor, so a selection can shrink and grow
        // again on the other side. At the end of the text the clamp leaves the caret where it is.
        SelectFrom(anchor, std::clamp<long>(caret + (key == VK_LEFT ? -1 : 1), 0, length));
        return;
    }
    if ((key == VK_LEFT || key == VK_RIGHT) && ctrl)
    {
        ReadText();
        const long caret = CaretPosition();
        const long target = key == VK_LEFT ? TokenLeft(caret) : TokenRight(caret);
        if (target < 0 || (key == VK_RIGHT && caret >= static_cast<long>(m_text.size())))
        {
            ::MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
        SelectFrom(shift ? AnchorPosition() : target, target);
        return;
    }
    if (key == 221 && ctrl)
    {
        ReadText();
        long start = 0;
        long end = 0;
        control.GetSel(start, end);
        // Preset to -1 because PartnerOf leaves them alone when it finds no pair.
        long pairStart = -1;
        long pairEnd = -1;
        const long partner = PartnerOf(start, pairStart, pairEnd);
        // The pair is tested, not the partner, so that an unclosed comment can still be selected
        // up to the end of the text.
        if (shift && pairStart >= 0)
            SelectFrom(pairStart, pairEnd);
        else if (partner >= 0)
            SelectFrom(partner, partner);
        else
            ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    Default();
}

void CHugeEditView::OnChar(UINT, UINT, UINT)
{
    // The control takes the character first, so the position reported below is the one after
    // typing.
    Default();
    if (!m_pLink)
        return;
    CRichEditCtrl& control = GetRichEditCtrl();
    const long caret = CaretPosition();
    const long line = control.LineFromChar(caret);
    CString text;
    text.Format("%ld,%ld", line, caret - control.LineIndex(static_cast<int>(line)));
    m_pLink->ShowMessageText(text);
}

// ---- Clipboard ----

void CHugeEditView::OnEditCopy()
{
    CRichEditCtrl& control = GetRichEditCtrl();
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    // Without a selection the clipboard keeps what it holds.
    if (start == end)
        return;
    CString text = control.GetSelText();
    text.Replace('\x05', ' ');
    PutText(m_hWnd, text);
}

void CHugeEditView::OnEditCut()
{
    CRichEditCtrl& control = GetRichEditCtrl();
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    if (start == end)
        return;
    ReadText();
    if (IsWhollyProtected(start, end))
    {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // Taken before the deletion, after which there is no selection left to read. It reaches the
    // clipboard only if the control accepted the change.
    const CString text = control.GetSelText();
    SendMessage(WM_SETREDRAW, FALSE, 0);
    const BOOL done = ReplaceRange(start, end, std::u16string());
    SendMessage(WM_SETREDRAW, TRUE, 0);
    Invalidate();
    if (done)
        PutText(m_hWnd, text);
    else
        ::MessageBeep(MB_ICONEXCLAMATION);
}

void CHugeEditView::OnEditPaste()
{
    CRichEditCtrl& control = GetRichEditCtrl();
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    ReadText();
    if (IsWhollyProtected(start, end))
    {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    CString text = TakeText(m_hWnd);
    // A marker pasted would make a header line of plain text.
    text.Replace('\x05', ' ');
    const std::u16string units = ToUnits(text);
    const long before = TextLength();
    SendMessage(WM_SETREDRAW, FALSE, 0);
    const BOOL done = ReplaceRange(start, end, units);
    // The pasted text is plain text, whatever it followed.
    const long inserted = TextLength() - before + (end - start);
    if (done && inserted > 0)
        MakePlain(start, start + inserted);
    SendMessage(WM_SETREDRAW, TRUE, 0);
    Invalidate();
    if (!done)
        ::MessageBeep(MB_ICONEXCLAMATION);
}

void CHugeEditView::OnEditRepeat()
{
    const CString& find = LastFind().find;
    if (find.IsEmpty())
        return;
    CRichEditCtrl& control = GetRichEditCtrl();
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    FINDTEXTEX search{};
    search.lpstrText = find;
    // Starts one behind the selection's start, so the present hit is not found again; -1 means up
    // to the end of the text.
    search.chrg = {static_cast<LONG>(start + 1), -1};
    long hit = control.FindText(FR_DOWN | FR_MATCHCASE, &search);
    if (hit < 0)
    {
        // Nothing further down, so the search wraps round to the part before. From a hit at 40 it
        // first covers 41 to the end, then 0 to 41.
        search.chrg = {0, static_cast<LONG>(start + 1)};
        hit = control.FindText(FR_DOWN | FR_MATCHCASE, &search);
    }
    if (hit >= 0)
        control.SetSel(search.chrgText.cpMin, search.chrgText.cpMax);
}

// ---- CHugeEditViewColor ----

COLORREF CHugeEditViewColor::GetTextColor() const
{
    return m_textColor;
}

void CHugeEditViewColor::ColorHeaderLines()
{
    ReadText();
    CRichEditCtrl& control = GetRichEditCtrl();
    SendMessage(WM_SETREDRAW, FALSE, 0);
    const long anchor = AnchorPosition();
    const long caret = CaretPosition();
    // Our own formatting asks nobody.
    const DWORD mask = control.GetEventMask();
    control.SetEventMask(mask & ~ENM_PROTECTED);
    auto format = [&](long start, long end, DWORD what, DWORD effects, COLORREF colour) {
        control.SetSel(start, end);
        CHARFORMAT cf{};
        cf.dwMask = what;
        cf.dwEffects = effects;
        cf.crTextColor = colour;
        control.SetSelectionCharFormat(cf);
    };
    const long length = static_cast<long>(m_text.size());
    // Resets the colour only; the protection bit is not in this mask and stays as it was.
    format(0, length, CFM_COLOR, 0, m_textColor);
    for (long i = 0; i < length; ++i)
    {
        if (m_text[i] != kMarker)
            continue;
        long start = i;
        // The breaks before and behind the header are taken in, matching what IsProtectedAt
        // reports, so that the header cannot be joined to a neighbouring line.
        while (start > 0 && (m_text[start - 1] == u'\n' || m_text[start - 1] == u'\r'))
            --start;
        long end = LineEndOf(i);
        while (end < length && (m_text[end] == u'\n' || m_text[end] == u'\r'))
            ++end;
        end = std::min(end, length);
        format(start, end, CFM_COLOR | CFM_PROTECTED, CFE_PROTECTED, m_headerColor);
        // Has to follow the header's colouring, which would paint the marker grey again. In the
        // background colour it cannot be seen.
        format(i, i + 1, CFM_COLOR, 0, GetBackColor());
        // Goes on behind the range just formatted. In "a\n\x05H\nb" the marker at 2 gives the
        // range 1 to 5, i becomes 4, and the loop continues at 5.
        i = std::max(i, end - 1);
    }
    // The selection is restored while the event is still off, and the mask comes back afterwards.
    control.SetSel(anchor, caret);
    control.SetEventMask(mask);
    SendMessage(WM_SETREDRAW, TRUE, 0);
    Invalidate();
}
