// The "Edit" class over the toolkit's line edit (single line) or plain text edit (ES_MULTILINE):
// text, selection, limit, read-only, password and number styles, the undo and clipboard
// messages, and the EN_* notifications. Positions count characters; in a multi-line edit a
// line break is "\r\n" in the text and two characters, as on the original platform.
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <cstring>

#include <algorithm>
#include <climits>

namespace korvo::ui
{
// With the up-down controls: an arrow key in the buddy of one with UDS_ARROWKEYS moves it.
bool UpDownBuddyKey(HWND buddy, UINT vk);

namespace
{
// The limit a single-line edit starts with. EM_LIMITTEXT replaces it later, and a limit of 0 there
// means INT_MAX, not this value.
constexpr int kDefaultLimit = 30000;

// One class serves both kinds of edit. The constructor picks the widget from ES_MULTILINE, and
// from then on a non-null m_line means single line, otherwise m_text is used. Messages arrive in
// Handle with positions in the program's form, where a line break is two characters. Selection and
// Select translate them with FromWidget and ToWidget, and the line methods work on Text(), which
// already has the "\r\n" breaks. Changes in the widget come back through Qt signals as EN_*
// commands.
class EditState final : public ControlState
{
public:
    // The signal handlers capture the window handle rather than this and look the state up each
    // time, so a signal that finds no state for the window does nothing.
    EditState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        m_multiLine = (style & ES_MULTILINE) != 0;
        const HWND self = hwnd;
        Qt::Alignment align = Qt::AlignLeft;
        if (style & ES_CENTER)
            align = Qt::AlignHCenter;
        else if (style & ES_RIGHT)
            align = Qt::AlignRight;
        // The widget has just one kind of frame, so a plain border and the two extended edge
        // styles all lead to it.
        const bool border = (style & WS_BORDER) || (cs.dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
        if (m_multiLine)
        {
            m_text = new QPlainTextEdit;
            m_text->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
            // Either horizontal scroll style turns wrapping off: a line that may run past the edge
            // must not be broken at it.
            m_text->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                            : QPlainTextEdit::WidgetWidth);
            m_text->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAlwaysOff);
            m_text->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
            m_text->setReadOnly((style & ES_READONLY) != 0);
            m_text->setTabChangesFocus(false);
            // The text goes in before textChanged is connected below, so the initial text sends
            // the parent no EN_UPDATE or EN_CHANGE.
            m_text->setPlainText(FromWindowsText(ToQString(cs.lpszName)));
            m_text->document()->setModified(false);
            Adopt(m_text);
            // A plain text edit is a scroll area whose mouse events go to its viewport child, so
            // the viewport has to be watched as well as the widget itself.
            WatchInput(m_text->viewport());
            QObject::connect(m_text, &QPlainTextEdit::textChanged, m_text, [self] {
                if (auto* state = FindControlOf<EditState>(self))
                    state->Changed();
            });
        }
        else
        {
            m_line = new QLineEdit;
            m_line->setFrame(border);
            m_line->setAlignment(align | Qt::AlignVCenter);
            m_line->setReadOnly((style & ES_READONLY) != 0);
            // The limit and the digits rule are kept with the line edit. TypingLimit and
            // TypingDigitsOnly read them back, so m_limit is not consulted for a single-line edit.
            SetTypingRules(m_line, kDefaultLimit, (style & ES_NUMBER) != 0);
            if (style & ES_PASSWORD)
                m_line->setEchoMode(QLineEdit::Password);
            // As in the multi-line branch, the text is set before the signals are connected, so
            // creation sends no change notification.
            m_line->setText(ToQString(cs.lpszName));
            m_line->setModified(false);
            Adopt(m_line);
            QObject::connect(m_line, &QLineEdit::textChanged, m_line, [self] {
                if (auto* state = FindControlOf<EditState>(self))
                    state->Changed();
            });
            // textEdited comes from the user's edits and not from setText, so the setText inside
            // ApplyCase cannot call ApplyCase again.
            QObject::connect(m_line, &QLineEdit::textEdited, m_line, [self] {
                if (auto* state = FindControlOf<EditState>(self))
                    state->ApplyCase();
            });
            // Qt also emits inputRejected for characters that are not acceptable, not just for a
            // full field. The length test keeps EN_MAXTEXT for the case where the text has reached
            // its limit.
            QObject::connect(m_line, &QLineEdit::inputRejected, m_line, [self] {
                if (auto* state = FindControlOf<EditState>(self);
                    state && state->m_line->text().size() >= TypingLimit(state->m_line))
                    state->Command(EN_MAXTEXT);
            });
        }
    }

    // ---- Text and positions ----

    static QString FromWindowsText(const QString& text)
    {
        // The Qt document counts a line break as one position. "a\r\nb" has four characters here
        // and becomes "a\nb" with three; a lone "\r" or "\n" is left as it is.
        QString out = text;
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return out;
    }

    QString Text() const
    {
        if (m_line)
            return m_line->text();
        // The reverse of FromWindowsText: each "\n" of the document becomes "\r\n", so the result
        // is longer than the document by one character for each line break.
        QString text = m_text->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return text;
    }

    void SetText(const QString& text)
    {
        // The modified flag is cleared after the text is in, so text set by the program does not
        // count as the user's edit. The change signal is connected by now, so this can send
        // EN_UPDATE and EN_CHANGE.
        if (m_line)
        {
            m_line->setText(text);
            m_line->setModified(false);
        }
        else
        {
            m_text->setPlainText(FromWindowsText(text));
            m_text->document()->setModified(false);
        }
    }

    // Positions of the text as the program sees it and as the widget holds it.
    int ToWidget(int position) const
    {
        if (m_line)
            return position;
        // Walks the document, counting two for a line break, until the program's position is
        // reached. With "ab\ncd", position 4 gives 1, 2, 4 after three steps, so the widget
        // position is 3, just before "c". Position 3, between "\r" and "\n", also gives 3. A
        // position past the end stops at the end of the document.
        const QString plain = m_text->toPlainText();
        int shown = 0;
        int outside = 0;
        while (shown < plain.size() && outside < position)
        {
            outside += plain.at(shown) == QLatin1Char('\n') ? 2 : 1;
            ++shown;
        }
        return shown;
    }

    int FromWidget(int position) const
    {
        if (m_line)
            return position;
        // Adds one for each line break before the position. With "ab\ncd", widget position 3 has
        // one break before it and becomes 4, the reverse of the ToWidget example.
        const QString plain = m_text->toPlainText();
        const int end = std::min<int>(position, static_cast<int>(plain.size()));
        return position + static_cast<int>(plain.left(end).count(QLatin1Char('\n')));
    }

    // Counted in the program's form, so it is the upper bound for positions given to Select. In a
    // multi-line edit each call builds the whole text.
    int Length() const { return static_cast<int>(Text().size()); }

    // Gives the range in ascending order, whichever way it was selected. Without a selection both
    // values are the caret position.
    void Selection(int& start, int& end) const
    {
        if (m_line)
        {
            if (m_line->hasSelectedText())
            {
                start = m_line->selectionStart();
                end = start + static_cast<int>(m_line->selectedText().size());
            }
            else
                start = end = m_line->cursorPosition();
            return;
        }
        const QTextCursor cursor = m_text->textCursor();
        start = FromWidget(cursor.selectionStart());
        end = FromWidget(cursor.selectionEnd());
    }

    void Select(int start, int end)
    {
        const int length = Length();
        if (start == -1)
        {
            // Only the selection goes; the caret stays.
            int s = 0;
            int e = 0;
            Selection(s, e);
            start = end = e;
        }
        // A negative end means the end of the text, so 0 and -1 select everything. With a length
        // of 10, 4 and 50 become 4 and 10. Clamping comes before ToWidget because length is in the
        // program's characters.
        start = std::clamp(start, 0, length);
        end = end < 0 ? length : std::clamp(end, 0, length);
        if (m_line)
        {
            // The line edit takes a start and a length. An end before the start gives a negative
            // length, which Qt accepts: 5 and 2 become start 5, length -3.
            m_line->setSelection(start, end - start);
            return;
        }
        // textCursor() returns a copy. The first setPosition drops the old anchor, the second
        // keeps the new one while the caret moves to the end, and nothing shows until
        // setTextCursor puts the copy back.
        QTextCursor cursor = m_text->textCursor();
        cursor.setPosition(ToWidget(start));
        cursor.setPosition(ToWidget(end), QTextCursor::KeepAnchor);
        m_text->setTextCursor(cursor);
    }

    void ReplaceSelection(const QString& text)
    {
        // Both widget calls replace the selected text, or insert at the caret when nothing is
        // selected.
        if (m_line)
            m_line->insert(text);
        else
            m_text->insertPlainText(FromWindowsText(text));
    }

    bool ReadOnly() const { return m_line ? m_line->isReadOnly() : m_text->isReadOnly(); }

    // ---- Notifications ----

    void Changed()
    {
        // EN_UPDATE goes before EN_CHANGE, as on the original platform. Both follow textChanged,
        // so text set by the program is reported as well as typing.
        Command(EN_UPDATE);
        Command(EN_CHANGE);
    }

    void ApplyCase()
    {
        const DWORD style = Style();
        if (!m_line || !(style & (ES_UPPERCASE | ES_LOWERCASE)))
            return;
        // Text already in the wanted case returns early, which leaves the caret and the widget's
        // state untouched for digits and the like. If both case styles are set, upper case wins.
        const QString text = m_line->text();
        const QString wanted = (style & ES_UPPERCASE) ? text.toUpper() : text.toLower();
        if (wanted == text)
            return;
        // setText moves the caret to the end and clears the modified flag. The caret is put back
        // so typing in the middle can go on, and the flag is set again because the change began
        // with the user.
        const int cursor = m_line->cursorPosition();
        m_line->setText(wanted);
        m_line->setCursorPosition(cursor);
        m_line->setModified(true);
    }

    // ---- Lines ----

    QStringList Lines() const
    {
        // Lines are what stands between line breaks; rows made by wrapping are not counted apart.
        // Empty text still gives one empty line, and "a\r\n" gives two, "a" and an empty one.
        return m_line ? QStringList{m_line->text()} : Text().split(QStringLiteral("\r\n"));
    }

    int LineOfPosition(int position) const
    {
        const QStringList lines = Lines();
        int start = 0;
        for (int i = 0; i < lines.size(); ++i)
        {
            const int next = start + static_cast<int>(lines[i].size()) + 2;
            if (position < next || i + 1 == lines.size())
                return i;
            start = next;
        }
        return 0;
    }

    int LineStart(int line) const
    {
        const QStringList lines = Lines();
        if (line < 0 || line >= lines.size())
            return -1;
        int start = 0;
        for (int i = 0; i < line; ++i)
            start += static_cast<int>(lines[i].size()) + 2;
        return start;
    }

    // True means the message has been answered and result holds the reply. False leaves the
    // message unanswered here, to be dealt with outside this method.
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message)
        {
        case WM_SETTEXT:
            ::DefWindowProc(Hwnd(), message, wParam, lParam);
            SetText(ToQString(reinterpret_cast<LPCSTR>(lParam)));
            result = TRUE;
            return true;
        case WM_GETTEXT:
            result = CopyTextToBuffer(FromQString(Text()), reinterpret_cast<LPSTR>(lParam),
                                      static_cast<int>(wParam));
            return true;
        case WM_GETTEXTLENGTH:
            // Measured on the converted string that WM_GETTEXT copies from, so the length fits
            // that text rather than the count of QString characters.
            result = FromQString(Text()).GetLength();
            return true;
        case EM_GETSEL: {
            int start = 0;
            int end = 0;
            Selection(start, end);
            // Either pointer may be null. The packed reply has 16 bits for each position and stops
            // at 65535: a start of 70000 reads as 65535 there, but in full through the pointer.
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            result = MAKELRESULT(static_cast<WORD>(std::min(start, 0xFFFF)),
                                 static_cast<WORD>(std::min(end, 0xFFFF)));
            return true;
        }
        case EM_SETSEL:
            // Both values are read as signed, because Select gives -1 a meaning of its own in each
            // place.
            Select(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
            result = 0;
            return true;
        case EM_REPLACESEL:
            ReplaceSelection(ToQString(reinterpret_cast<LPCSTR>(lParam)));
            result = 0;
            return true;
        case EM_SCROLLCARET:
            if (m_text)
                m_text->ensureCursorVisible();
            result = TRUE;
            return true;
        case EM_GETMODIFY:
            result = m_line ? m_line->isModified() : m_text->document()->isModified();
            return true;
        case EM_SETMODIFY:
            if (m_line)
                m_line->setModified(wParam != 0);
            else
                m_text->document()->setModified(wParam != 0);
            result = 0;
            return true;
        case EM_LIMITTEXT: {
            // Zero lifts the limit. Larger values are capped at INT_MAX before the cast, so the
            // int cannot turn negative.
            const int limit = wParam == 0 ? INT_MAX : static_cast<int>(std::min<WPARAM>(wParam, INT_MAX));
            m_limit = limit;
            // SetTypingRules sets both rules at once, so the present digits rule is read and
            // handed back; otherwise a new limit would change it.
            if (m_line)
                SetTypingRules(m_line, limit, TypingDigitsOnly(m_line));
            result = 0;
            return true;
        }
        case EM_GETLIMITTEXT:
            result = m_line ? TypingLimit(m_line) : m_limit;
            return true;
        case EM_SETREADONLY: {
            if (m_line)
                m_line->setReadOnly(wParam != 0);
            else
                m_text->setReadOnly(wParam != 0);
            // The window style follows the widget, so code that reads ES_READONLY from the style
            // sees the present state.
            const DWORD style =
                wParam ? (Style() | ES_READONLY) : (Style() & ~static_cast<DWORD>(ES_READONLY));
            ::SetWindowLong(Hwnd(), GWL_STYLE, static_cast<LONG>(style));
            result = TRUE;
            return true;
        }
        case EM_SETPASSWORDCHAR:
            if (m_line)
            {
                // Just zero or non-zero matters: the character is not stored, and
                // EM_GETPASSWORDCHAR answers '*' whenever masking is on.
                m_line->setEchoMode(wParam ? QLineEdit::Password : QLineEdit::Normal);
                const DWORD style =
                    wParam ? (Style() | ES_PASSWORD) : (Style() & ~static_cast<DWORD>(ES_PASSWORD));
                ::SetWindowLong(Hwnd(), GWL_STYLE, static_cast<LONG>(style));
            }
            result = 0;
            return true;
        case EM_GETPASSWORDCHAR:
            result = m_line && m_line->echoMode() == QLineEdit::Password ? '*' : 0;
            return true;
        case EM_CANUNDO:
            result = m_line ? m_line->isUndoAvailable() : m_text->document()->isUndoAvailable();
            return true;
        case EM_UNDO:
        case WM_UNDO:
            // Read before the undo, since undoing the last step would make it false.
            result = m_line ? m_line->isUndoAvailable() : m_text->document()->isUndoAvailable();
            if (m_line)
                m_line->undo();
            else
                m_text->undo();
            return true;
        case EM_EMPTYUNDOBUFFER:
            if (m_text)
                m_text->document()->clearUndoRedoStacks();
            result = 0;
            return true;
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR:
            if (m_line)
            {
                if (message == WM_CUT)
                    m_line->cut();
                else if (message == WM_COPY)
                    m_line->copy();
                else if (message == WM_PASTE)
                    m_line->paste();
                else if (!m_line->isReadOnly())
                    m_line->del();
            }
            else
            {
                // removeSelectedText edits the document directly and does not heed the widget's
                // read-only state, so WM_CLEAR tests that state itself. The cursor is a copy, but
                // its edits reach the shared document.
                if (message == WM_CUT)
                    m_text->cut();
                else if (message == WM_COPY)
                    m_text->copy();
                else if (message == WM_PASTE)
                    m_text->paste();
                else if (!m_text->isReadOnly())
                    m_text->textCursor().removeSelectedText();
            }
            result = 0;
            return true;
        case EM_GETLINECOUNT:
            result = Lines().size();
            return true;
        case EM_LINEINDEX: {
            int line = static_cast<int>(static_cast<INT_PTR>(wParam));
            // A negative line asks for the one where the selection starts.
            if (line < 0)
            {
                int start = 0;
                int end = 0;
                Selection(start, end);
                line = LineOfPosition(start);
            }
            result = LineStart(line);
            return true;
        }
        case EM_LINEFROMCHAR: {
            int position = static_cast<int>(static_cast<INT_PTR>(wParam));
            if (position < 0)
            {
                int end = 0;
                Selection(position, end);
            }
            result = LineOfPosition(position);
            return true;
        }
        case EM_LINELENGTH: {
            int position = static_cast<int>(static_cast<INT_PTR>(wParam));
            if (position < 0)
            {
                int end = 0;
                Selection(position, end);
            }
            const QStringList lines = Lines();
            const int line = LineOfPosition(position);
            result = line < lines.size() ? FromQString(lines[line]).GetLength() : 0;
            return true;
        }
        case EM_GETLINE: {
            const QStringList lines = Lines();
            const int line = static_cast<int>(wParam);
            auto* buffer = reinterpret_cast<char*>(lParam);
            result = 0;
            if (!buffer || line < 0 || line >= lines.size())
                return true;
            // The buffer's size is in its first word; the line is not terminated.
            WORD size = 0;
            // The size must be read before the copy, which overwrites those same bytes. memcpy is
            // used because a char buffer need not be aligned for a WORD. With size 4 and the line
            // "abcdef", "abcd" is copied and the reply is 4.
            std::memcpy(&size, buffer, sizeof size);
            const CString text = FromQString(lines[line]);
            const int count = std::min<int>(size, text.GetLength());
            std::copy_n(text.GetString(), count, buffer);
            result = count;
            return true;
        }
        case EM_GETFIRSTVISIBLELINE:
            // The vertical scroll bar of a plain text edit counts lines, not pixels, so its value
            // is the top line.
            result = m_text ? m_text->verticalScrollBar()->value() : 0;
            return true;
        case EM_SETMARGINS:
        case EM_SETTABSTOPS:
            result = TRUE;
            return true;
        case WM_KEYDOWN:
            // The up-down control gets the arrow first. If it takes the key, the message ends
            // here; otherwise the key goes on as usual.
            if ((wParam == VK_UP || wParam == VK_DOWN) && UpDownBuddyKey(Hwnd(), static_cast<UINT>(wParam)))
            {
                result = 0;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    LRESULT DialogCode(WPARAM key) const override
    {
        // DLGC_HASSETSEL tells a dialog that the text can be selected with EM_SETSEL. Enter is
        // claimed only by a multi-line edit with ES_WANTRETURN; without it the dialog may use
        // Enter for its default button.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (m_multiLine && key == VK_RETURN && (Style() & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }

    void FocusChanged(bool gained) override { Command(gained ? EN_SETFOCUS : EN_KILLFOCUS); }

    bool PassesKey(UINT vk) const override
    {
        // Enter and Tab are text only in a multi-line edit, where they insert a line break or a
        // tab, as setTabChangesFocus is off. Escape is refused for both kinds.
        if (vk == VK_ESCAPE)
            return false;
        if (vk == VK_RETURN)
            return m_multiLine;
        if (vk == VK_TAB)
            return m_multiLine;
        return true;
    }

    // Both Qt widgets bring a standard edit menu of their own.
    bool HasOwnContextMenu() const override { return true; }

private:
    bool m_multiLine = false;
    // What EM_GETLIMITTEXT reports for a multi-line edit.
    int m_limit = INT_MAX;
    // After construction exactly one of these two is set. The widget has been handed to Adopt, and
    // this class does not delete it.
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_text = nullptr;
};

std::unique_ptr<ControlState> MakeEdit(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<EditState>(hwnd, cs);
}
} // namespace

void RegisterEditClass()
{
    RegisterControlClass(WC_EDIT, MakeEdit);
}
} // namespace korvo::ui
