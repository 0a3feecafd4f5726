// The "RichEdit20A" class over the toolkit's text edit: text with the breaks it was given,
// character formats (colour, protected, bold, italic, size in twips, face), the selection and
// line messages, EN_PROTECTED before a change touches protected text, the modify flag, undo,
// the redraw switch, the limit, a word-break procedure and searching. The control edits the
// text itself (typing, Backspace, Delete, the clipboard), so every change passes the
// protection and the limit; only caret movement and mouse selection go to the widget.
#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/FontMapping.h"
#include "platform/ui/qt/GdiData.h"

#include "platform/base/Path.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/WindowStyles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvo::ui
{
namespace
{
// The default limit of typed text, as the control has it.
constexpr int kDefaultLimit = 32767;

// Own properties of a character format.
constexpr int kProtectedProperty = QTextFormat::UserProperty + 1;
// The colour exactly as the caller gave it in crTextColor. FromFormat answers with it instead of
// converting the foreground back.
constexpr int kColorRefProperty = QTextFormat::UserProperty + 2;
// True when the colour is the system's window text colour. FromFormat treats a format without this
// property as automatic too.
constexpr int kAutoColorProperty = QTextFormat::UserProperty + 3;
// The face name the caller asked for. The format's own family is the one MapFontFamily chose, so
// without this property EM_GETCHARFORMAT could answer with another name.
constexpr int kFaceProperty = QTextFormat::UserProperty + 4;

// How a line ended when the text was set (a block's user state).
enum Break : int
{
    // The state Qt gives a block whose user state was not set. FullText writes such a break as
    // m_defaultBreak.
    kBreakDefault = -1,
    kBreakCrLf = 1,
    kBreakLf = 2,
    kBreakCr = 3,
};

// Everything but the two kinds named gives "\n", so the caller must replace kBreakDefault by a
// real kind first, as FullText does.
const char* BreakText(int kind)
{
    switch (kind)
    {
    case kBreakCrLf:
        return "\r\n";
    case kBreakCr:
        return "\r";
    default:
        return "\n";
    }
}

struct Line
{
    QString text;
    int ending = 0; // 0: the last line
};

// Splits a text at "\r\n", "\n" and "\r", keeping which break each line had.
std::vector<Line> SplitLines(const QString& text)
{
    // The result has one more entry than there are breaks: "a\r\nb\r" gives "a", "b" and an empty
    // last line with ending 0. An empty text gives one empty line, for which InsertAt inserts
    // nothing.
    std::vector<Line> lines;
    Line current;
    const int n = static_cast<int>(text.size());
    int start = 0;
    for (int i = 0; i < n; ++i)
    {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n') && ch != QChar::ParagraphSeparator)
            continue;
        current.text = text.mid(start, i - start);
        if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
        {
            current.ending = kBreakCrLf;
            // Steps over the "\n" of the pair, which would otherwise count as a second, empty
            // line.
            ++i;
        }
        else
            current.ending = ch == QLatin1Char('\r') ? kBreakCr : kBreakLf;
        lines.push_back(current);
        start = i + 1;
    }
    current.text = text.mid(start);
    current.ending = 0;
    lines.push_back(current);
    return lines;
}

// How each line of a text ends, as the document splits the text when it is inserted whole:
// "\r\n", "\n", "\r" and the paragraph separator end a line with their break; the document's
// frame marks end one too, with no break of their own (the control's default one).
std::vector<int> BreaksOf(const QString& text)
{
    // "a\r\nb\nc" gives {1, 2}. The entries must match the lines the document makes one for one,
    // because SetText hands them to the blocks in order; a mark missed here would shift every
    // ending after it.
    std::vector<int> breaks;
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    for (qsizetype i = 0; i < n; ++i)
    {
        const char16_t ch = data[i].unicode();
        if (ch == u'\r')
        {
            if (i + 1 < n && data[i + 1] == QLatin1Char('\n'))
            {
                breaks.push_back(kBreakCrLf);
                ++i;
            }
            else
                breaks.push_back(kBreakCr);
        }
        else if (ch == u'\n' || ch == QChar::ParagraphSeparator)
            breaks.push_back(kBreakLf);
        else if (ch == u'\xFDD0' || ch == u'\xFDD1')
            breaks.push_back(kBreakDefault);
    }
    return breaks;
}

// Puts the text on the clipboard as a zero-terminated CF_TEXT block. When the clipboard cannot be
// opened, its old contents stay.
void PutClipboardText(HWND owner, const CString& text)
{
    if (!::OpenClipboard(owner))
        return;
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(text.GetLength()) + 1);
    if (block)
    {
        if (void* bytes = ::GlobalLock(block))
        {
            std::memcpy(bytes, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
            ::GlobalUnlock(block);
            // Once SetClipboardData succeeds the block belongs to the clipboard and must not be
            // freed here; only after a failure is it still ours.
            if (!::SetClipboardData(CF_TEXT, block))
                ::GlobalFree(block);
        }
        else
            ::GlobalFree(block);
    }
    ::CloseClipboard();
}

// False when the clipboard cannot be opened or holds no text that can be locked; text is then left
// as it was. The block stays the clipboard's, so it is unlocked but not freed.
bool TakeClipboardText(HWND owner, QString& text)
{
    if (!::OpenClipboard(owner))
        return false;
    bool found = false;
    if (HANDLE block = ::GetClipboardData(CF_TEXT))
    {
        if (const auto* bytes = static_cast<const char*>(::GlobalLock(block)))
        {
            const std::size_t size = ::GlobalSize(block);
            // The search for the terminator stops at the block's size, as the program that put the
            // text there may have left the zero out.
            text = QString::fromUtf8(bytes, static_cast<qsizetype>(strnlen(bytes, size)));
            ::GlobalUnlock(block);
            found = true;
        }
    }
    ::CloseClipboard();
    return found;
}

// Drops on the control: only files, and only while its window accepts them (WM_DROPFILES with
// their paths); text is never dragged in or moved, so the protection holds.
class FileDropFilter final : public QObject
{
public:
    explicit FileDropFilter(HWND hwnd) : m_hwnd(hwnd) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        // Drag enter and drag move events derive from the drop event in Qt, so one cast serves all
        // three types.
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<CString> paths;
        // The style is read at each event, so a window may begin or cease to accept files at any
        // time.
        if ((::GetWindowLong(m_hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) && drop->mimeData()->hasUrls())
        {
            for (const QUrl& url : drop->mimeData()->urls())
            {
                if (!url.isLocalFile())
                    continue;
                if (auto path = PosixToWin(url.toLocalFile().toStdString()))
                    paths.push_back(*path);
            }
        }
        // Returning true keeps the event from the text edit, whose own handling would insert
        // dragged text without asking Replace.
        if (paths.empty())
        {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The handle is made only for the drop itself; while the mouse merely moves over the
        // control there is no message to carry it.
        if (type == QEvent::Drop)
            ::SendMessage(m_hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle(paths)), 0);
        return true;
    }

private:
    HWND m_hwnd;
};

// The state of one rich edit window. The document of the widget holds text, formats and undo
// steps; this class decides what may change it. Typing, Delete, cut, paste and EM_REPLACESEL meet
// in Replace, which asks for read-only, protection and limit before InsertAt edits the document.
// While redrawing is off, two things are held back: the selection in m_heldCursor and the open
// edit block in m_formatRun. Handle settles both before a message that KeepsFormatRun does not
// list, so new code must read the selection through Cursor, not from the widget.
class RichEditState final : public ControlState
{
public:
    RichEditState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        // The plain text edit lays out only the lines it shows, so that a long text loads, is
        // formatted and takes a typed character without laying out all of it; it keeps the
        // character formats of its document all the same.
        m_edit = new QPlainTextEdit;
        // Text moves by dragging would pass by the protection.
        m_edit->setAcceptDrops(false);
        // The viewport takes the drops in the widget's place, so that the filter installed on it
        // sees them.
        m_edit->viewport()->setAcceptDrops(true);
        m_dropFilter = new FileDropFilter(hwnd);
        // The widget owns the filter and deletes it with itself.
        m_dropFilter->setParent(m_edit);
        m_edit->viewport()->installEventFilter(m_dropFilter);
        m_edit->setContextMenuPolicy(Qt::NoContextMenu);
        m_edit->setTabChangesFocus(false);
        m_edit->setUndoRedoEnabled(true);
        const bool border = (style & WS_BORDER) || (cs.dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
        m_edit->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
        // Either a horizontal scroll bar or automatic horizontal scrolling means long lines run
        // on; otherwise they wrap at the widget's edge.
        m_edit->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                        : QPlainTextEdit::WidgetWidth);
        ApplyReadOnly((style & ES_READONLY) != 0);
        // The default format must be complete before SetText below, which inserts the window's
        // first text with it.
        m_default.setForeground(QColor::fromRgb(ToPixel(::GetSysColor(COLOR_WINDOWTEXT))));
        m_default.setProperty(kAutoColorProperty, true);
        Adopt(m_edit);
        WatchInput(m_edit->viewport());
        // Every change of the document, whatever made it (undo too).
        QObject::connect(m_edit->document(), &QTextDocument::contentsChange, m_edit,
                         [this](int, int, int) { ++m_revision; });
        // m_eventMask is still 0 here, so the parent gets no EN_UPDATE or EN_CHANGE for the first
        // text.
        SetText(ToQString(cs.lpszName));
    }

    // A window may go while redrawing is off; the edit block that is then still open is closed.
    ~RichEditState() override { EndFormatRun(); }

    // The held selection is the newer one whenever there is one, so it goes before the widget's.
    QTextCursor Cursor() const { return m_heldCursor ? *m_heldCursor : m_edit->textCursor(); }

    // While redrawing is off the selection is held here, not given to the widget: the widget
    // measures the old and the new selection's place at every move, which for a place far down a
    // long text lays out every line above it.
    void SetCursor(const QTextCursor& cursor)
    {
        if (m_redrawOff)
        {
            m_heldCursor = cursor;
            return;
        }
        // A selection still held would hide the new one, as Cursor prefers it.
        m_heldCursor.reset();
        m_edit->setTextCursor(cursor);
    }

    void ReleaseCursor()
    {
        if (!m_heldCursor)
            return;
        std::optional<QTextCursor> held;
        // Emptied before the widget is told, so that code run by the widget's signals already
        // reads the widget's own cursor.
        held.swap(m_heldCursor);
        m_edit->setTextCursor(*held);
    }

    void ApplyReadOnly(bool readOnly)
    {
        // Must come before the flags: setReadOnly sets interaction flags of its own, which would
        // drop selecting by keyboard again.
        m_edit->setReadOnly(readOnly);
        // The caret moves and selects in a read-only control as well.
        m_edit->setTextInteractionFlags(readOnly ? (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)
                                                 : Qt::TextEditorInteraction);
    }

    // ---- Text ----

    QTextDocument* Doc() const { return m_edit->document(); }
    // The document counts a closing paragraph mark that is not part of the text. A break takes one
    // position whatever its kind: "a\r\nb" has length 3, though FullText gives 4 characters.
    int Length() const { return Doc()->characterCount() - 1; }

    int Clamp(int position) const { return std::clamp(position, 0, Length()); }

    // Replaces everything, with no protection or limit check, and leaves an unmodified document,
    // an empty undo stack and the caret at the start. Positions taken before are void afterwards.
    void SetText(const QString& text)
    {
        const std::vector<int> breaks = BreaksOf(text);
        // The first break that has a kind of its own becomes the one for lines added later; a text
        // without breaks gives "\n".
        m_defaultBreak = kBreakLf;
        for (const int kind : breaks)
        {
            if (kind > 0)
            {
                m_defaultBreak = kind;
                break;
            }
        }
        QTextDocument* doc = Doc();
        doc->clear();
        // Turned off, the document drops its undo steps and records none, so Undo cannot bring
        // back the text before this one.
        doc->setUndoRedoEnabled(false);
        // The widget's caret stays at the start while the text goes in before it: moved to the
        // end, the caret's old place would be measured (every line laid out) when it is set back.
        QTextCursor staying(doc);
        staying.setKeepPositionOnInsert(true);
        m_edit->setTextCursor(staying);
        // Inserted whole, the text is split into lines by the document in one pass (line by line,
        // each insertion looks its format up again); each line then keeps how it ended.
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        // Gives the first line the default format too, so that typing into an empty text uses it.
        cursor.setBlockCharFormat(m_default);
        cursor.insertText(text, m_default);
        // Entry 0 belongs to the first line, entry 1 to the second. The last line ends with no
        // break and gets no state.
        QTextBlock block = doc->begin();
        for (const int kind : breaks)
        {
            block.setUserState(kind);
            block = block.next();
        }
        cursor.endEditBlock();
        doc->setUndoRedoEnabled(true);
        // Inserting has marked the document as modified; a text that was set counts as unchanged
        // until the user edits it.
        doc->setModified(false);
        QTextCursor start(doc);
        m_edit->setTextCursor(start);
        TextChanged();
    }

    // The whole text with each break as it was set.
    QString FullText() const
    {
        QString text;
        // Length counts one character for a break; the block count leaves room for a second one,
        // as in "\r\n".
        text.reserve(Length() + Doc()->blockCount());
        for (QTextBlock block = Doc()->begin(); block.isValid(); block = block.next())
        {
            text += block.text();
            if (block.next().isValid())
            {
                // Lines split or pasted by InsertAt carry no positive state and end the way the
                // rest of the text does.
                const int kind = block.userState() > 0 ? block.userState() : m_defaultBreak;
                text += QLatin1String(BreakText(kind));
            }
        }
        return text;
    }

    // A piece of the text, each break as "\n".
    QString RangeText(int start, int end) const
    {
        start = Clamp(start);
        end = Clamp(end);
        // An empty or reversed range gives an empty text; the limits are not swapped.
        if (end <= start)
            return {};
        QTextCursor cursor(Doc());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        QString text = cursor.selectedText();
        // selectedText marks a line's end with U+2029. One character is put for one, so offsets in
        // the result still match positions in the control.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return text;
    }

    // ---- Selection ----

    void Selection(int& start, int& end) const
    {
        const QTextCursor cursor = Cursor();
        start = cursor.selectionStart();
        end = cursor.selectionEnd();
    }

    // The caret stays at `caret`, the selection reaches back to `anchor`.
    void Select(int anchor, int caret)
    {
        // Three special forms: 0 and -1 select everything, an anchor of -1 drops the selection and
        // keeps the caret, and a negative caret stands for the end. With length 20, 5 and -1
        // select 5 to 20. Other values are clamped to the text.
        const int length = Length();
        if (anchor == 0 && caret == -1)
        {
            caret = length;
        }
        else if (anchor == -1)
        {
            int s = 0;
            int e = 0;
            Selection(s, e);
            anchor = caret = Cursor().position();
        }
        if (caret < 0)
            caret = length;
        anchor = std::clamp(anchor, 0, length);
        caret = std::clamp(caret, 0, length);
        QTextCursor cursor(Doc());
        cursor.setPosition(anchor);
        cursor.setPosition(caret, QTextCursor::KeepAnchor);
        // The anchor is set first and the caret moved from it, so a caret before the anchor makes
        // a selection that extends backwards.
        SetCursor(cursor);
        // Scrolling lays the text out up to the caret: not while redrawing is off (a run of
        // formatting would lay the text out once per step), but when it is switched on again.
        if (!m_redrawOff)
            m_edit->ensureCursorVisible();
    }

    // ---- Formats ----

    bool ProtectedFormat(const QTextCharFormat& format) const
    {
        // A format without the property counts as not protected.
        return format.boolProperty(kProtectedProperty);
    }

    // The format of the character at a position (a break's is the one it was given).
    QTextCharFormat FormatAt(int position) const
    {
        const QTextBlock block = Doc()->findBlock(position);
        if (!block.isValid())
            return m_default;
        // The last position of a line is its break, and Qt keeps a break's format with the line it
        // opens. In "ab\ncd" position 2 is answered from the second line.
        if (position == block.position() + block.length() - 1)
        {
            const QTextBlock next = block.next();
            return next.isValid() ? next.charFormat() : block.charFormat();
        }
        // Pieces of equal format are walked until one holds the position; an empty line has none
        // and falls through to the line's own format.
        for (auto it = block.begin(); !it.atEnd(); ++it)
        {
            const QTextFragment fragment = it.fragment();
            if (fragment.contains(position))
                return fragment.charFormat();
        }
        return block.charFormat();
    }

    bool IsProtectedAt(int position) const
    {
        return position >= 0 && position < Length() && ProtectedFormat(FormatAt(position));
    }

    bool TouchesProtected(int start, int end) const
    {
        // An insertion has no character of its own, so the one before the caret decides: at 5 it
        // is character 4, at 0 the first. Typing straight after protected text therefore counts as
        // touching it.
        if (start == end)
            return IsProtectedAt(start > 0 ? start - 1 : 0);
        QTextBlock block = Doc()->findBlock(start);
        while (block.isValid() && block.position() < end)
        {
            for (auto it = block.begin(); !it.atEnd(); ++it)
            {
                const QTextFragment fragment = it.fragment();
                const int fs = fragment.position();
                const int fe = fs + fragment.length();
                // Both ranges exclude their end: a piece from 3 to 6 is not touched by a change
                // from 6 to 8.
                if (fe > start && fs < end && ProtectedFormat(fragment.charFormat()))
                    return true;
            }
            // A break belongs to no fragment and is tested by itself; without this, joining two
            // lines would pass by a protected break.
            const int separator = block.position() + block.length() - 1;
            if (separator >= start && separator < end && block.next().isValid() &&
                ProtectedFormat(block.next().charFormat()))
                return true;
            block = block.next();
        }
        return false;
    }

    // True when merging the format into the range would change a character of it. A merge that
    // changes nothing still costs the document a pass over every piece of the range (a whole
    // text coloured in the colour it was set in, each time it is coloured), so it is skipped.
    bool MergeChangesRange(int start, int end, const QTextCharFormat& format) const
    {
        // Remembers the answer for each format index. Pieces with the same index share one format,
        // so a long text in few formats needs few merges.
        std::unordered_map<int, bool> changes;
        auto changed = [&](int index, const auto& formatOf) {
            const auto known = changes.find(index);
            if (known != changes.end())
                return known->second;
            const QTextCharFormat old = formatOf();
            // The merge is tried on a copy; a format that comes out equal already has everything
            // asked for.
            QTextCharFormat merged = old;
            merged.merge(format);
            return changes.emplace(index, merged != old).first->second;
        };
        // Positions are counted along: asking a block or a piece for its own is a tree walk.
        QTextBlock block = Doc()->findBlock(start);
        // Without a valid block the start is set to the end, so the loop does not run.
        int blockStart = block.isValid() ? block.position() : end;
        while (block.isValid() && blockStart < end)
        {
            int fs = blockStart;
            for (auto it = block.begin(); !it.atEnd() && fs < end; ++it)
            {
                const QTextFragment fragment = it.fragment();
                const int fe = fs + fragment.length();
                if (fe > start && changed(fragment.charFormatIndex(), [&] { return fragment.charFormat(); }))
                    return true;
                fs = fe;
            }
            // As in FormatAt, the break's format is that of the next line; the last line has no
            // break to change.
            const int separator = blockStart + block.length() - 1;
            const QTextBlock next = block.next();
            if (separator >= start && separator < end && next.isValid() &&
                changed(next.charFormatIndex(), [&] { return next.charFormat(); }))
                return true;
            blockStart += block.length();
            block = next;
        }
        return false;
    }

    // True when the parent refuses a change of the range.
    bool Refused(UINT message, WPARAM wParam, LPARAM lParam, int start, int end) const
    {
        // Without ENM_PROTECTED the parent is not asked and the change goes ahead. With it, any
        // answer but 0 refuses the change.
        if (!(m_eventMask & ENM_PROTECTED) || !TouchesProtected(start, end))
            return false;
        // The parent learns which message caused the change, with its parameters, so it can let
        // formatting through and still refuse typing.
        ENPROTECTED protectedChange{};
        protectedChange.msg = message;
        protectedChange.wParam = wParam;
        protectedChange.lParam = lParam;
        protectedChange.chrg = {start, end};
        return Notify(EN_PROTECTED, protectedChange.nmhdr) != 0;
    }

    // Sets only the attributes named in dwMask. The result is meant for merging: what the mask
    // leaves out is absent here and stays as it is in the text.
    QTextCharFormat ToFormat(const CHARFORMAT& cf) const
    {
        QTextCharFormat format;
        const DWORD mask = cf.dwMask;
        const DWORD effects = cf.dwEffects;
        if (mask & CFM_BOLD)
            format.setFontWeight((effects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
        if (mask & CFM_ITALIC)
            format.setFontItalic((effects & CFE_ITALIC) != 0);
        if (mask & CFM_UNDERLINE)
            format.setFontUnderline((effects & CFE_UNDERLINE) != 0);
        if (mask & CFM_STRIKEOUT)
            format.setFontStrikeOut((effects & CFE_STRIKEOUT) != 0);
        if (mask & CFM_PROTECTED)
            format.setProperty(kProtectedProperty, (effects & CFE_PROTECTED) != 0);
        if (mask & CFM_COLOR)
        {
            // Automatic colour takes the system's text colour at this moment and ignores
            // crTextColor for drawing, though the value is still stored below.
            const bool automatic = (effects & CFE_AUTOCOLOR) != 0;
            const COLORREF colour = automatic ? ::GetSysColor(COLOR_WINDOWTEXT) : cf.crTextColor;
            format.setForeground(QColor::fromRgb(ToPixel(colour)));
            format.setProperty(kAutoColorProperty, automatic);
            format.setProperty(kColorRefProperty, static_cast<uint>(cf.crTextColor));
        }
        // A twip is a twentieth of a point: yHeight 200 gives 10 points. Zero and negative heights
        // are ignored.
        if ((mask & CFM_SIZE) && cf.yHeight > 0)
            format.setFontPointSize(cf.yHeight / 20.0);
        if (mask & CFM_FACE)
        {
            LOGFONT logFont{};
            std::memcpy(logFont.lfFaceName, cf.szFaceName, sizeof logFont.lfFaceName);
            // A name that fills the whole array would have no terminator.
            logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
            logFont.lfPitchAndFamily = cf.bPitchAndFamily;
            format.setFontFamilies(QStringList{MapFontFamily(logFont)});
            format.setProperty(kFaceProperty, QString::fromUtf8(logFont.lfFaceName));
        }
        return format;
    }

    // The reverse of ToFormat. Every attribute is reported in dwMask, whether the format sets it
    // or the widget's font supplies it.
    void FromFormat(const QTextCharFormat& format, CHARFORMAT& cf) const
    {
        // The structure is cleared below, so the size the caller wrote into it is saved first.
        const UINT size = cf.cbSize;
        std::memset(&cf, 0, sizeof cf);
        cf.cbSize = size;
        cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE |
                    CFM_COLOR | CFM_FACE;
        if (format.fontWeight() >= QFont::Bold)
            cf.dwEffects |= CFE_BOLD;
        if (format.fontItalic())
            cf.dwEffects |= CFE_ITALIC;
        if (format.fontUnderline())
            cf.dwEffects |= CFE_UNDERLINE;
        if (format.fontStrikeOut())
            cf.dwEffects |= CFE_STRIKEOUT;
        if (ProtectedFormat(format))
            cf.dwEffects |= CFE_PROTECTED;
        if (!format.hasProperty(kAutoColorProperty) || format.boolProperty(kAutoColorProperty))
            cf.dwEffects |= CFE_AUTOCOLOR;
        cf.crTextColor = format.hasProperty(kColorRefProperty)
                             ? static_cast<COLORREF>(format.property(kColorRefProperty).toUInt())
                             : ToColorRef(format.foreground().color().rgb());
        const double points =
            format.fontPointSize() > 0 ? format.fontPointSize() : m_edit->font().pointSizeF();
        // Half a twip is added to round: 8.25 points give 165.
        cf.yHeight = static_cast<LONG>(points * 20.0 + 0.5);
        const QString face = format.hasProperty(kFaceProperty) ? format.stringProperty(kFaceProperty)
                                                               : m_edit->font().family();
        const std::string bytes = face.toStdString();
        // The array was cleared above, so copying one byte less than its size leaves a terminating
        // zero.
        std::strncpy(cf.szFaceName, bytes.c_str(), LF_FACESIZE - 1);
    }

    // Format changes made while redrawing is off (colouring a long text range by range) make one
    // edit of the document: it is laid out once when the run ends, not after every change. The
    // run ends when redrawing is switched on and before anything but selecting, reading and
    // formatting, so that text changes and the undo steps stay as they were.
    void BeginFormatRun()
    {
        // Opens a run at the first format change and joins it for the following ones. With
        // redrawing on there is no run and each change is its own edit.
        if (!m_redrawOff || m_formatRun)
            return;
        m_formatRun.emplace(Doc());
        m_formatRun->beginEditBlock();
    }

    void EndFormatRun()
    {
        if (!m_formatRun)
            return;
        std::optional<QTextCursor> run;
        // Taken out of the member before the block ends: endEditBlock sends the document's change
        // signals, and a call of EndFormatRun from there must find nothing to close.
        run.swap(m_formatRun);
        run->endEditBlock();
    }

    // Leaving a message out of this list only costs a layout. A message that changes the text, or
    // that needs the widget's own caret or scroll position, must stay out, or it would work inside
    // the open edit block and with an old caret.
    static bool KeepsFormatRun(UINT message)
    {
        switch (message)
        {
        case EM_SETCHARFORMAT:
        case EM_GETCHARFORMAT:
        case EM_SETSEL:
        case EM_EXSETSEL:
        case EM_GETSEL:
        case EM_EXGETSEL:
        case EM_GETCARETPOSITION:
        case EM_GETTEXTREVISION:
        case EM_GETSELTEXT:
        case EM_GETTEXTRANGE:
        case EM_SETEVENTMASK:
        case EM_GETEVENTMASK:
        case EM_GETLINECOUNT:
        case EM_LINEINDEX:
        case EM_LINEFROMCHAR:
        case EM_EXLINEFROMCHAR:
        case EM_LINELENGTH:
        case EM_GETLINE:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            return true;
        default:
            return false;
        }
    }

    // Applies to the whole text, to the selection, or with neither flag to the default alone.
    // SCF_ALL is tested first and wins when both are given.
    LRESULT SetCharFormat(WPARAM which, const CHARFORMAT* cf)
    {
        if (!cf)
            return FALSE;
        const QTextCharFormat format = ToFormat(*cf);
        BeginFormatRun();
        if (which & SCF_ALL)
        {
            QTextCursor cursor(Doc());
            cursor.select(QTextCursor::Document);
            cursor.mergeCharFormat(format);
            // The default follows, so a text set later looks like the one just formatted.
            m_default.merge(format);
            return TRUE;
        }
        if (which & SCF_SELECTION)
        {
            QTextCursor cursor = Cursor();
            const int start = cursor.selectionStart();
            const int end = cursor.selectionEnd();
            // Asked before anything is merged, so a refusal leaves the text untouched. An empty
            // selection changes no character and is not asked about.
            if (start != end && Refused(EM_SETCHARFORMAT, which, reinterpret_cast<LPARAM>(cf), start, end))
                return FALSE;
            if (start == end)
            {
                // The typing format is the widget's caret's.
                ReleaseCursor();
                m_edit->mergeCurrentCharFormat(format);
            }
            else if (MergeChangesRange(start, end, format))
                cursor.mergeCharFormat(format);
            return TRUE;
        }
        // The default format: text set from now on, and the empty control's typing.
        m_default.merge(format);
        // In an empty control the typing format would otherwise stay the old one, as there is no
        // new SetText to bring in the default.
        if (Length() == 0)
        {
            QTextCursor cursor(Doc());
            cursor.setBlockCharFormat(m_default);
            m_edit->setCurrentCharFormat(m_default);
        }
        return TRUE;
    }

    // ---- Changes ----

    void TextChanged() const
    {
        // Called once a change is complete, so the parent may read the new text. Both notices
        // depend on the event mask, EN_UPDATE going first.
        if (m_eventMask & ENM_UPDATE)
            Command(EN_UPDATE);
        if (m_eventMask & ENM_CHANGE)
            Command(EN_CHANGE);
    }

    // Inserts a text at the cursor (replacing its selection) in one undo step, each break as
    // the text's own first break or the control's.
    void InsertAt(QTextCursor& cursor, const QString& text)
    {
        const std::vector<Line> lines = SplitLines(text);
        cursor.beginEditBlock();
        // Must be read before the removal, which joins the lines and loses the ending of the last
        // one.
        const int endState = EndStateOf(cursor.selectionStart(), cursor.selectionEnd());
        cursor.removeSelectedText();
        for (const Line& line : lines)
        {
            if (!line.text.isEmpty())
                cursor.insertText(line.text);
            if (line.ending)
            {
                // The new break ends the first half; the old break stays with the second.
                const int old = cursor.block().userState();
                cursor.insertBlock();
                // With m_pastedBreaksOwn false the new break has no kind of its own, so "\n"
                // pasted into a "\r\n" text is read back as "\r\n".
                cursor.block().previous().setUserState(m_pastedBreaksOwn ? line.ending : kBreakDefault);
                cursor.block().setUserState(old);
            }
        }
        // Done after the insertion, when the cursor stands in the line that now ends where the
        // range's last line ended.
        if (endState != INT_MIN)
            cursor.block().setUserState(endState);
        cursor.endEditBlock();
    }

    // Removing a range that holds breaks joins lines: the joined line ends as the range's last
    // line did. INT_MIN when nothing to keep.
    int EndStateOf(int start, int end) const
    {
        // In "a\r\nb\nc", removing positions 1 to 3 takes the first break and the b. The end lies
        // in the second line, so the joined line keeps "\n" and the text becomes "a\nc".
        const QTextBlock first = Doc()->findBlock(start);
        const QTextBlock last = Doc()->findBlock(end);
        if (!first.isValid() || !last.isValid() || first == last)
            return INT_MIN;
        return last.userState();
    }

    // The gate for text edits. The order is read-only, then protection, then the limit, then the
    // change; a false answer means nothing was changed. Message and parameters serve only to tell
    // the parent what was tried.
    bool Replace(UINT message, WPARAM wParam, LPARAM lParam, int start, int end, const QString& text,
                 bool breaksAsGiven)
    {
        if (m_edit->isReadOnly())
        {
            ::MessageBeep(MB_OK);
            return false;
        }
        if (Refused(message, wParam, lParam, start, end))
            return false;
        // A "\r\n" pair takes one position in the document, so it must count once to be comparable
        // with Length: "a\r\nb" counts 3.
        int inserted = static_cast<int>(text.size());
        if (text.contains(QStringLiteral("\r\n")))
            inserted -= static_cast<int>(text.count(QStringLiteral("\r\n")));
        // With limit 10 and length 8, replacing 3 characters by 6 would give 11 and is refused
        // whole, not cut to fit. A pure removal passes even when a text that was set already
        // exceeds the limit.
        if (inserted > 0 && Length() - (end - start) + inserted > m_limit)
        {
            Command(EN_MAXTEXT);
            return false;
        }
        QTextCursor cursor = Cursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        m_pastedBreaksOwn = breaksAsGiven;
        InsertAt(cursor, text);
        m_pastedBreaksOwn = false;
        // The cursor stands after the inserted text, which becomes the new caret with nothing
        // selected.
        SetCursor(cursor);
        if (!m_redrawOff)
            m_edit->ensureCursorVisible();
        TextChanged();
        return true;
    }

    bool ReplaceSelection(UINT message, WPARAM wParam, LPARAM lParam, const QString& text)
    {
        int start = 0;
        int end = 0;
        Selection(start, end);
        // The last argument makes new breaks follow the control's kind rather than the text's own.
        return Replace(message, wParam, lParam, start, end, text, false);
    }

    // ---- Typing ----

    void Char(WPARAM wParam, LPARAM lParam)
    {
        // wParam is taken as a whole Unicode code point, so one message may insert two UTF-16
        // units.
        const auto ch = static_cast<char32_t>(wParam);
        int start = 0;
        int end = 0;
        Selection(start, end);
        if (ch == U'\b')
        {
            // Without a selection Backspace takes the character before the caret; at the start of
            // the text there is none.
            if (start == end)
            {
                if (start == 0)
                    return;
                --start;
            }
            Replace(WM_CHAR, wParam, lParam, start, end, QString(), false);
            return;
        }
        QString text;
        // Enter arrives as "\r" and is inserted as "\n", a single break of the control's default
        // kind.
        if (ch == U'\r' || ch == U'\n')
            text = QStringLiteral("\n");
        else if (ch == U'\t' || (ch >= 0x20 && ch != 0x7F))
            text = QString::fromUcs4(&ch, 1);
        else
            return;
        Replace(WM_CHAR, wParam, lParam, start, end, text, false);
    }

    void DeleteForward(WPARAM wParam, LPARAM lParam)
    {
        int start = 0;
        int end = 0;
        Selection(start, end);
        if (start == end)
        {
            // At the end there is nothing to delete, and returning here avoids both the parent's
            // question and a change notice.
            if (end >= Length())
                return;
            ++end;
        }
        Replace(WM_KEYDOWN, wParam, lParam, start, end, QString(), false);
    }

    void CopySelection() const
    {
        int start = 0;
        int end = 0;
        Selection(start, end);
        // Breaks go out as "\n". With nothing selected the clipboard keeps its contents.
        if (start != end)
            PutClipboardText(Hwnd(), FromQString(RangeText(start, end)));
    }

    void Cut()
    {
        int start = 0;
        int end = 0;
        Selection(start, end);
        if (start == end)
            return;
        // Read before Replace removes it, but put on the clipboard only afterwards: a refused or
        // read-only cut leaves the clipboard alone.
        const QString text = RangeText(start, end);
        if (Replace(WM_CUT, 0, 0, start, end, QString(), false))
            PutClipboardText(Hwnd(), FromQString(text));
    }

    void Paste()
    {
        QString text;
        // An empty clipboard text still passes through and removes the selection.
        if (TakeClipboardText(Hwnd(), text))
            ReplaceSelection(WM_PASTE, 0, 0, text);
    }

    // Acts on editing keys and shortcuts and claims all the others. Printable keys need nothing
    // here, as their text comes with WM_CHAR.
    bool Key(WPARAM vk, LPARAM lParam)
    {
        const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
        const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        switch (vk)
        {
        case VK_DELETE:
            // Shift+Delete, Ctrl+Insert and Shift+Insert are the older keys for cut, copy and
            // paste.
            if (shift)
                Cut();
            else
                DeleteForward(vk, lParam);
            return true;
        case VK_INSERT:
            if (ctrl)
                CopySelection();
            else if (shift)
                Paste();
            return true;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
            // Moving the caret changes no text, so the widget does it. Handle has already given it
            // any held selection, and it starts from the right place.
            ForwardPendingInput(Hwnd());
            return true;
        default:
            break;
        }
        if (!ctrl)
            return true;
        switch (vk)
        {
        case 'C':
            CopySelection();
            break;
        case 'X':
            Cut();
            break;
        case 'V':
            Paste();
            break;
        case 'Z':
            Undo();
            break;
        case 'Y':
            Redo();
            break;
        case 'A':
            Select(0, -1);
            break;
        default:
            break;
        }
        return true;
    }

    // Works on the document's own steps without passing Replace, so neither protection nor limit
    // is asked; the parent still hears of the change.
    LRESULT Undo()
    {
        if (!Doc()->isUndoAvailable())
            return FALSE;
        m_edit->undo();
        TextChanged();
        return TRUE;
    }

    LRESULT Redo()
    {
        if (!Doc()->isRedoAvailable())
            return FALSE;
        m_edit->redo();
        TextChanged();
        return TRUE;
    }

    // ---- Word breaks ----

    // The text one byte per position, for a word-break procedure.
    std::string ByteText() const
    {
        // One byte stands for each UTF-16 unit, so an index in the bytes is a position in the
        // control. UTF-8 would use two bytes for a letter such as é and shift all that follows;
        // such units become 0x80 instead.
        const QString text = RangeText(0, Length());
        std::string bytes(static_cast<std::size_t>(text.size()), '\0');
        for (qsizetype i = 0; i < text.size(); ++i)
        {
            const char16_t unit = text.at(i).unicode();
            bytes[static_cast<std::size_t>(i)] =
                unit < 0x80 ? static_cast<char>(unit) : static_cast<char>(0x80);
        }
        return bytes;
    }

    LRESULT FindWordBreak(int code, int position) const
    {
        std::string bytes = ByteText();
        const int length = static_cast<int>(bytes.size());
        position = std::clamp(position, 0, length);
        // A procedure set by the program replaces the rules below entirely. It gets the bytes, the
        // clamped position and the length; the buffer lives only until this call returns.
        if (m_wordBreak)
            return m_wordBreak(bytes.data(), position, length, code);
        auto blank = [&](int i) {
            // Positions outside the text count as not blank, so the end of the text is no
            // delimiter and the loops need no test of their own for it.
            return i >= 0 && i < length && std::isspace(static_cast<unsigned char>(bytes[i]));
        };
        switch (code)
        {
        case WB_ISDELIMITER:
            return blank(position);
        case WB_LEFT:
        case WB_MOVEWORDLEFT: {
            // Skips blanks to the left, then the word: in "ab cd" position 4 gives 3, the start of
            // "cd", and position 3 gives 0.
            int i = position;
            while (i > 0 && blank(i - 1))
                --i;
            while (i > 0 && !blank(i - 1))
                --i;
            return i;
        }
        default: {
            // Any other code moves right to the next word's start: in "ab cd" position 0 runs to
            // 2, then over the blank to 3.
            int i = position;
            while (i < length && !blank(i))
                ++i;
            while (i < length && blank(i))
                ++i;
            return i;
        }
        }
    }

    // ---- Lines ----

    int LineOf(int position) const
    {
        // A line is a paragraph of the document, not a wrapped row on the screen, so line numbers
        // do not depend on the window's width.
        const QTextBlock block = Doc()->findBlock(Clamp(position));
        return block.isValid() ? block.blockNumber() : Doc()->blockCount() - 1;
    }

    int CaretPosition() const { return Cursor().position(); }

    // ---- Searching ----

    LRESULT Find(DWORD flags, FINDTEXTEX* find)
    {
        // Returns the start of the hit and fills chrgText, or returns -1 and leaves chrgText as it
        // was.
        if (!find || !find->lpstrText)
            return -1;
        const QString what = ToQString(find->lpstrText);
        if (what.isEmpty())
            return -1;
        const int length = Length();
        int from = std::clamp(static_cast<int>(find->chrg.cpMin), 0, length);
        // A negative cpMax means as far as the text goes in the direction of the search: its end
        // when searching down, its start when searching up.
        int to = find->chrg.cpMax < 0 ? ((flags & FR_DOWN) ? length : 0)
                                      : std::clamp(static_cast<int>(find->chrg.cpMax), 0, length);
        QTextDocument::FindFlags options;
        if (flags & FR_MATCHCASE)
            options |= QTextDocument::FindCaseSensitively;
        if (flags & FR_WHOLEWORD)
            options |= QTextDocument::FindWholeWords;
        const bool down = (flags & FR_DOWN) != 0;
        if (!down)
            options |= QTextDocument::FindBackward;
        const QTextCursor hit = Doc()->find(what, from, options);
        if (hit.isNull())
            return -1;
        const int start = hit.selectionStart();
        const int end = hit.selectionEnd();
        // The document searches past the range, so its first hit is checked here. Searching down
        // from 0 to 10, a hit from 8 to 12 ends too late and gives -1. The min and max allow the
        // limits in either order.
        if (down ? end > std::max(from, to) : start < std::min(from, to))
            return -1;
        find->chrgText = {start, end};
        return start;
    }

    // ---- Messages ----

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // Must come before the switch: the cases that edit, scroll or ask the widget rely on a
        // closed edit block and on the widget having the current selection.
        if (!KeepsFormatRun(message))
        {
            EndFormatRun();
            ReleaseCursor();
        }
        switch (message)
        {
        case WM_SETTEXT:
            ::DefWindowProc(Hwnd(), message, wParam, 0);
            SetText(ToQString(reinterpret_cast<LPCSTR>(lParam)));
            result = TRUE;
            return true;
        case WM_GETTEXT:
            result = CopyTextToBuffer(FromQString(FullText()), reinterpret_cast<LPSTR>(lParam),
                                      static_cast<int>(wParam));
            return true;
        case WM_GETTEXTLENGTH:
            // The size in bytes of what WM_GETTEXT builds, each break with its own characters; it
            // can exceed the last position.
            result = FromQString(FullText()).GetLength();
            return true;
        case WM_SETREDRAW:
            // The run and the held selection of the time before are already settled, as this
            // message is not in KeepsFormatRun.
            m_redrawOff = wParam == 0;
            m_edit->setUpdatesEnabled(wParam != 0);
            if (wParam)
            {
                // Makes up for the scrolling that Select and Replace left out while redrawing was
                // off.
                m_edit->ensureCursorVisible();
                m_edit->viewport()->update();
            }
            // Reported as not handled, although the widget has been switched, so that the caller
            // goes on with the message.
            return false;
        case EM_GETSEL: {
            int start = 0;
            int end = 0;
            Selection(start, end);
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            // The packed answer has 16 bits for each end, so position 70000 is given as 65535.
            // Callers with long texts must use the two pointers or EM_EXGETSEL.
            result = MAKELRESULT(static_cast<WORD>(std::min(start, 0xFFFF)),
                                 static_cast<WORD>(std::min(end, 0xFFFF)));
            return true;
        }
        case EM_EXGETSEL:
            if (auto* range = reinterpret_cast<CHARRANGE*>(lParam))
            {
                int start = 0;
                int end = 0;
                Selection(start, end);
                range->cpMin = start;
                range->cpMax = end;
            }
            result = 0;
            return true;
        case EM_SETSEL: {
            // The cast by way of INT_PTR keeps the sign of -1, which Select treats specially.
            const int anchor = static_cast<int>(static_cast<INT_PTR>(wParam));
            Select(anchor, static_cast<int>(lParam));
            result = 0;
            return true;
        }
        case EM_EXSETSEL:
            if (const auto* range = reinterpret_cast<const CHARRANGE*>(lParam))
                Select(range->cpMin, range->cpMax);
            result = CaretPosition();
            return true;
        case EM_GETCARETPOSITION:
            result = CaretPosition();
            return true;
        case EM_GETTEXTREVISION:
            result = static_cast<LRESULT>(m_revision);
            return true;
        case EM_HIDESELECTION:
            m_selectionHidden = wParam != 0;
            result = 0;
            return true;
        case EM_REPLACESEL:
            // TRUE when the text was replaced (the layer's own answer; refused: FALSE).
            result = ReplaceSelection(message, wParam, lParam, ToQString(reinterpret_cast<LPCSTR>(lParam)));
            return true;
        case EM_GETSELTEXT: {
            int start = 0;
            int end = 0;
            Selection(start, end);
            const CString text = FromQString(RangeText(start, end));
            // The message carries no buffer size: the caller must have room for the text and its
            // zero. Letters beyond ASCII take more bytes than the selection has positions.
            if (auto* buffer = reinterpret_cast<LPSTR>(lParam))
                std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
            result = text.GetLength();
            return true;
        }
        case EM_GETTEXTRANGE: {
            auto* range = reinterpret_cast<TEXTRANGE*>(lParam);
            result = 0;
            if (!range || !range->lpstrText)
                return true;
            // A negative end reaches to the end of the text. As with EM_GETSELTEXT, the caller
            // answers for the buffer's size.
            const int end = range->chrg.cpMax < 0 ? Length() : static_cast<int>(range->chrg.cpMax);
            const CString text = FromQString(RangeText(range->chrg.cpMin, end));
            std::memcpy(range->lpstrText, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
            result = text.GetLength();
            return true;
        }
        case EM_SETCHARFORMAT:
            result = SetCharFormat(wParam, reinterpret_cast<const CHARFORMAT*>(lParam));
            return true;
        case EM_GETCHARFORMAT: {
            auto* cf = reinterpret_cast<CHARFORMAT*>(lParam);
            if (cf)
            {
                if (wParam & SCF_SELECTION)
                {
                    // A selection answers with the format of its first character, even when others
                    // differ; without one it is the format that typing would use.
                    const QTextCursor cursor = Cursor();
                    FromFormat(
                        cursor.hasSelection() ? FormatAt(cursor.selectionStart()) : cursor.charFormat(), *cf);
                }
                else
                    FromFormat(m_default, *cf);
            }
            result = cf ? cf->dwMask : 0;
            return true;
        }
        case EM_SETPARAFORMAT:
            if (const auto* pf = reinterpret_cast<const PARAFORMAT*>(lParam))
                m_paraFormat = *pf;
            result = TRUE;
            return true;
        case EM_GETPARAFORMAT:
            if (auto* pf = reinterpret_cast<PARAFORMAT*>(lParam))
            {
                // The stored structure has a cbSize of its own, so the caller's is kept across the
                // copy.
                const UINT size = pf->cbSize;
                *pf = m_paraFormat;
                pf->cbSize = size;
                pf->dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS;
                // An alignment that was not set is reported as left.
                if (pf->wAlignment == 0)
                    pf->wAlignment = PFA_LEFT;
            }
            result = TRUE;
            return true;
        case EM_SETEVENTMASK:
            result = static_cast<LRESULT>(m_eventMask);
            m_eventMask = static_cast<DWORD>(lParam);
            return true;
        case EM_GETEVENTMASK:
            result = static_cast<LRESULT>(m_eventMask);
            return true;
        case EM_GETMODIFY:
            result = Doc()->isModified();
            return true;
        case EM_SETMODIFY:
            // Formatting and edits set the document's modified mark by themselves; this message
            // lets the program clear it, for instance after saving.
            Doc()->setModified(wParam != 0);
            result = 0;
            return true;
        case EM_CANUNDO:
            result = Doc()->isUndoAvailable();
            return true;
        case EM_CANREDO:
            result = Doc()->isRedoAvailable();
            return true;
        case EM_UNDO:
        case WM_UNDO:
            result = Undo();
            return true;
        case EM_REDO:
            result = Redo();
            return true;
        case EM_EMPTYUNDOBUFFER:
            Doc()->clearUndoRedoStacks();
            result = 0;
            return true;
        case EM_LIMITTEXT:
        case EM_EXLIMITTEXT: {
            // The two messages carry the limit in different parameters, and 0 means different
            // things: nearly unlimited for EM_LIMITTEXT, the default 32767 for EM_EXLIMITTEXT.
            // Text already present is not shortened.
            const LPARAM value = message == EM_LIMITTEXT ? static_cast<LPARAM>(wParam) : lParam;
            m_limit = value <= 0 ? (message == EM_LIMITTEXT ? 0x7FFFFFFE : kDefaultLimit)
                                 : static_cast<int>(std::min<LPARAM>(value, INT_MAX));
            result = 0;
            return true;
        }
        case EM_GETLIMITTEXT:
            result = m_limit;
            return true;
        case EM_SETREADONLY:
        case EM_SETOPTIONS: {
            bool readOnly = wParam != 0;
            if (message == EM_SETOPTIONS)
            {
                // Of the options only read-only has an effect. ECOOP_AND keeps it if it was on and
                // is named, ECOOP_OR adds it, ECOOP_XOR flips it when named, and any other
                // operation sets it outright.
                const bool has = (lParam & ECO_READONLY) != 0;
                readOnly = wParam == ECOOP_AND   ? (m_edit->isReadOnly() && has)
                           : wParam == ECOOP_XOR ? (m_edit->isReadOnly() != has)
                           : wParam == ECOOP_OR  ? (m_edit->isReadOnly() || has)
                                                 : has;
            }
            ApplyReadOnly(readOnly);
            // The window style is kept in step with the widget, so a program that reads GWL_STYLE
            // sees the current state.
            const DWORD style =
                readOnly ? (Style() | ES_READONLY) : (Style() & ~static_cast<DWORD>(ES_READONLY));
            ::SetWindowLong(Hwnd(), GWL_STYLE, static_cast<LONG>(style));
            result = message == EM_SETOPTIONS ? (readOnly ? ECO_READONLY : 0) : TRUE;
            return true;
        }
        case EM_SETTARGETDEVICE:
            // A line width of 1 turns wrapping off; any other value wraps at the widget's edge.
            m_edit->setLineWrapMode(lParam == 1 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            result = TRUE;
            return true;
        case EM_SETBKGNDCOLOR: {
            QPalette palette = m_edit->palette();
            // A nonzero wParam asks for the system's window colour and lParam is ignored. The
            // answer is the colour before, which is why m_background is read first and set last.
            const COLORREF colour = wParam ? ::GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lParam);
            palette.setColor(QPalette::Base, QColor::fromRgb(ToPixel(colour)));
            m_edit->setPalette(palette);
            result = static_cast<LRESULT>(m_background);
            m_background = colour;
            return true;
        }
        case EM_SETWORDBREAKPROC:
            // A null pointer brings back the built-in rules of FindWordBreak.
            m_wordBreak = reinterpret_cast<EDITWORDBREAKPROC>(lParam);
            result = 0;
            return true;
        case EM_GETWORDBREAKPROC:
            result = reinterpret_cast<LRESULT>(m_wordBreak);
            return true;
        case EM_FINDWORDBREAK:
            result = FindWordBreak(static_cast<int>(wParam), static_cast<int>(lParam));
            return true;
        case EM_FINDTEXTEX:
            result = Find(static_cast<DWORD>(wParam), reinterpret_cast<FINDTEXTEX*>(lParam));
            return true;
        case EM_CANPASTE:
            result = ::IsClipboardFormatAvailable(CF_TEXT);
            return true;
        case EM_SCROLLCARET:
            m_edit->ensureCursorVisible();
            result = TRUE;
            return true;
        case EM_GETLINECOUNT:
            result = Doc()->blockCount();
            return true;
        case EM_LINEINDEX: {
            int line = static_cast<int>(static_cast<INT_PTR>(wParam));
            // -1 asks for the line of the caret. A number past the last line gives -1 as the
            // answer.
            if (line < 0)
                line = LineOf(CaretPosition());
            const QTextBlock block = Doc()->findBlockByNumber(line);
            result = block.isValid() ? block.position() : -1;
            return true;
        }
        case EM_LINEFROMCHAR:
        case EM_EXLINEFROMCHAR: {
            int position =
                static_cast<int>(message == EM_LINEFROMCHAR ? static_cast<INT_PTR>(wParam) : lParam);
            // A negative position stands for the start of the selection, not for the caret, which
            // may be at its other end.
            if (position < 0)
            {
                int end = 0;
                Selection(position, end);
            }
            result = LineOf(position);
            return true;
        }
        case EM_LINELENGTH: {
            int position = static_cast<int>(static_cast<INT_PTR>(wParam));
            if (position < 0)
            {
                int end = 0;
                Selection(position, end);
            }
            const QTextBlock block = Doc()->findBlock(Clamp(position));
            // A block's length counts its break, or the closing mark of the last line; the line's
            // own length does not.
            result = block.isValid() ? block.length() - 1 : 0;
            return true;
        }
        case EM_GETLINE: {
            const QTextBlock block = Doc()->findBlockByNumber(static_cast<int>(wParam));
            auto* buffer = reinterpret_cast<char*>(lParam);
            result = 0;
            if (!buffer || !block.isValid())
                return true;
            // The buffer's size in bytes is in its first word; the line is not terminated.
            WORD size = 0;
            std::memcpy(&size, buffer, sizeof size);
            const CString text = FromQString(block.text());
            int count = std::min<int>(size, text.GetLength());
            // Steps back when the cut would fall inside a UTF-8 character: "aé" is 3 bytes, and
            // with room for 2 only the a is copied.
            while (count > 0 && count < text.GetLength() &&
                   (static_cast<unsigned char>(text.GetAt(count)) & 0xC0) == 0x80)
                --count;
            std::copy_n(text.GetString(), count, buffer);
            result = count;
            return true;
        }
        case EM_GETFIRSTVISIBLELINE: {
            // The point is the viewport's upper left corner; the position found there leads to its
            // line.
            const QTextCursor top = m_edit->cursorForPosition(QPoint(0, 0));
            result = LineOf(top.position());
            return true;
        }
        case WM_CUT:
            Cut();
            result = 0;
            return true;
        case WM_COPY:
            CopySelection();
            result = 0;
            return true;
        case WM_PASTE:
            Paste();
            result = 0;
            return true;
        case WM_CLEAR:
            // Removes the selection like a cut, with the same checks, but leaves the clipboard
            // alone.
            ReplaceSelection(WM_CLEAR, 0, 0, QString());
            result = 0;
            return true;
        case WM_CHAR:
            // Answered here for all characters, so a read-only control beeps before the selection
            // is even looked at.
            if (m_edit->isReadOnly())
                ::MessageBeep(MB_OK);
            else
                Char(wParam, lParam);
            result = 0;
            return true;
        case WM_KEYDOWN:
            // Handled whatever Key did, so the widget does not edit the text by itself.
            Key(wParam, lParam);
            result = 0;
            return true;
        case WM_KEYUP:
            result = 0;
            return true;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            // The selection paste of the middle button would pass by the protection.
            result = 0;
            return true;
        default:
            return false;
        }
    }

    // Tells a dialog which keys to leave to the control. A multi-line one wants them all, so Enter
    // and Tab reach the text instead of the dialog.
    LRESULT DialogCode(WPARAM) const override
    {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (Style() & ES_MULTILINE)
            code |= DLGC_WANTALLKEYS;
        return code;
    }

    // Sent without regard to the event mask, unlike EN_UPDATE and EN_CHANGE.
    void FocusChanged(bool gained) override { Command(gained ? EN_SETFOCUS : EN_KILLFOCUS); }

private:
    QPlainTextEdit* m_edit = nullptr;
    FileDropFilter* m_dropFilter = nullptr;
    // The format for texts set from now on. It is merged into and not replaced, so attributes set
    // by different messages add up.
    QTextCharFormat m_default;
    // Starts at 0: until EM_SETEVENTMASK the parent is neither told of changes nor asked about
    // protected text.
    DWORD m_eventMask = 0;
    // Counted in positions, where a break is one. Replace holds to it; SetText does not.
    int m_limit = kDefaultLimit;
    // Taken from the text at each SetText, and used by FullText for breaks without a kind of their
    // own.
    int m_defaultBreak = kBreakLf;
    // Carries Replace's breaksAsGiven to InsertAt and is true only during that call.
    bool m_pastedBreaksOwn = false;
    bool m_selectionHidden = false;
    // Set by WM_SETREDRAW. It decides whether the selection is held, format changes are gathered
    // and scrolling is put off.
    bool m_redrawOff = false;
    // The edit that gathers a run of format changes made while redrawing is off.
    std::optional<QTextCursor> m_formatRun;
    // The selection made while redrawing is off, given to the widget when it is switched on.
    std::optional<QTextCursor> m_heldCursor;
    // Counts the document's changes (EM_GETTEXTREVISION).
    long m_revision = 0;
    COLORREF m_background = 0xFFFFFF;
    EDITWORDBREAKPROC m_wordBreak = nullptr;
    PARAFORMAT m_paraFormat{};
};

std::unique_ptr<ControlState> MakeRichEdit(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<RichEditState>(hwnd, cs);
}
} // namespace

void RegisterRichEditClass()
{
    // MakeRichEdit is handed over as the maker of the state object for windows of this class.
    RegisterControlClass(RICHEDIT_CLASS, MakeRichEdit);
}
} // namespace korvo::ui
