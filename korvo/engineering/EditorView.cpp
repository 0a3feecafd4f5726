// CEditorView.
#include "korvo/engineering/EditorView.h"

#include "korvo/engineering/EditorFrame.h"
#include "korvo/engineering/ScriptEditorLink.h"
#include "korvo/util/MirrorFile.h"
#include "lang/Resource.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <cstring>
#include <new>
#include <string>

// Drives a script text control: typing with auto indent, block indent, bracket search, file import
// and export, and the font. A typed character enters through OnChar, which takes the sizes from
// the frame's options and passes tabs, returns and braces to their own steps. Those steps call
// ReadText first and then use the control's positions as indexes into m_text, so m_text has to be
// read again after an edit. Block indents are counted in HandleTab and may wait for OnKeyUp. After
// a change, Refresh has the document's other views copy this view's text through OnUpdate.
IMPLEMENT_DYNCREATE(CEditorView, CHugeEditViewColor)

BEGIN_MESSAGE_MAP(CEditorView, CHugeEditViewColor)
ON_WM_CREATE()
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_DROPFILES, OnDropFiles)
ON_COMMAND(ID_SCRIPT_IMPORT_FILE, OnImport)
ON_COMMAND(ID_SCRIPT_EXPORT_FILE, OnExport)
ON_UPDATE_COMMAND_UI(ID_SCRIPT_SAVE_PROJECT, OnUpdateSaveToProject)
ON_COMMAND(ID_SCRIPT_MATCH_BRACKET, OnMatchBracket)
ON_COMMAND(ID_FORMAT_FONT, OnFormatFont)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_REPLACE, OnEditReplace)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
END_MESSAGE_MAP()

namespace
{
bool KeyDown(int key)
{
    // The high bit tells whether the key is down; the low bit is the toggle state and is masked
    // out.
    return (::GetKeyState(key) & 0x8000) != 0;
}

bool IsSpaceOrTab(char16_t ch)
{
    return ch == u' ' || ch == u'\t';
}

bool IsBracket(char16_t ch)
{
    return ch == u'{' || ch == u'}' || ch == u'(' || ch == u')' || ch == u'[' || ch == u']';
}

// Call it only for a character that passed IsBracket: the default case stands for ']', so anything
// else would also get '['.
char16_t PartnerBracket(char16_t ch)
{
    switch (ch)
    {
    case u'{':
        return u'}';
    case u'}':
        return u'{';
    case u'(':
        return u')';
    case u')':
        return u'(';
    case u'[':
        return u']';
    default:
        return u'[';
    }
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

CString FileFilter()
{
    // A filter is a description and a pattern parted by a bar, and the list ends with two bars.
    return LoadText(IDS_SCRIPT_FILE_FILTER) + "|*.txt||";
}
} // namespace

CEditorView::CEditorView() = default;

BOOL CEditorView::PreCreateWindow(CREATESTRUCT& cs)
{
    // The selection bar at the lines' left.
    cs.style |= 0x01000000;
    return CHugeEditViewColor::PreCreateWindow(cs);
}

// Null when the parent frame is not a CEditorFrame, so callers test it. The pointer leads to the
// frame's own options, not to a copy, so a change there is seen at the next call.
const EditorOptions* CEditorView::Options() const
{
    auto* frame = dynamic_cast<CEditorFrame*>(GetParentFrame());
    return frame ? &frame->m_options : nullptr;
}

// Without options the sizes keep the values they had. The lower bound of 1 matters because
// HandleTab divides by m_nTabSize.
void CEditorView::TakeOptions()
{
    if (const EditorOptions* options = Options())
    {
        m_nTabSize = static_cast<int>(options->tabSize);
        m_nIndentSize = static_cast<int>(options->indentSize);
    }
    // Never a zero step, whatever was stored.
    m_nTabSize = std::max(m_nTabSize, 1);
    m_nIndentSize = std::max(m_nIndentSize, 1);
}

int CEditorView::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CHugeEditViewColor::OnCreate(createStruct) == -1)
        return -1;
    // The fallback takes the same two numbers that ShowPosition passes, line first and then
    // column.
    if (!m_positionFormat.LoadString(ID_EDITOR_POSITION))
        m_positionFormat = "%d, %d";
    // Kept here so that OnInitialUpdate can set the same paragraph format again.
    GetRichEditCtrl().GetParaFormat(m_paraformat);
    // No device and a width of 1 turn word wrap off, so a line in the control is a line of the
    // script.
    GetRichEditCtrl().SetTargetDevice(nullptr, 1);
    DragAcceptFiles(m_hWnd, TRUE);
    return 0;
}

LRESULT CEditorView::OnDropFiles(WPARAM wParam, LPARAM)
{
    const auto drop = reinterpret_cast<HDROP>(wParam);
    // The index 0xFFFFFFFF asks for the number of dropped files. Only the first one is imported.
    if (DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0) > 0)
    {
        // With no buffer the call returns the length without the closing zero, hence the one extra
        // byte below.
        const UINT length = DragQueryFile(drop, 0, nullptr, 0);
        std::string path(length + 1, '\0');
        DragQueryFile(drop, 0, path.data(), length + 1);
        ImportFile(path.c_str());
    }
    // Frees the memory of the drop; it is reached whether or not the import worked.
    DragFinish(drop);
    return 0;
}

// The order counts: the default format and the text limit are set before the text goes in, header
// lines are coloured once it is there, and the undo buffer and modified flag are cleared last, so
// that loading is neither undoable nor seen as an edit.
void CEditorView::OnInitialUpdate()
{
    CHugeEditViewColor::OnInitialUpdate();
    TakeOptions();
    CRichEditCtrl& control = GetRichEditCtrl();
    const EditorOptions* options = Options();
    CHARFORMAT format{};
    // Bold, italic and protected are in the mask while their effects stay zero, which switches
    // them off.
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_PROTECTED | CFM_SIZE | CFM_COLOR | CFM_FACE;
    // Twips are twentieths of a point, so the fallback of 200 is 10 points.
    format.yHeight = options ? static_cast<LONG>(options->fontSize) : 200;
    format.crTextColor = RGB(0, 0, 0);
    const CString face = options ? options->fontName : CString("Courier");
    // Copying one less than the field's size leaves the last byte of the zeroed structure as the
    // terminator, even for a long name.
    std::strncpy(format.szFaceName, face.GetString(), LF_FACESIZE - 1);
    format.bPitchAndFamily = FIXED_PITCH | FF_MODERN;
    control.SetDefaultCharFormat(format);
    m_charformat = format;
    ::SendMessage(m_hWnd, EM_SETOPTIONS, ECOOP_OR, ECO_AUTOHSCROLL);
    control.SetParaFormat(m_paraformat);
    control.LimitText(kMaxText);
    if (m_pLink)
        SetWindowText(m_pLink->GetScriptText());
    ColorHeaderLines();
    control.SetSel(0, 0);
    control.EmptyUndoBuffer();
    control.SetModify(FALSE);
    ShowPosition();
    if (auto* frame = dynamic_cast<CEditorFrame*>(GetParentFrame()))
        frame->DestroySplash();
    UpdateWindow();
}

void CEditorView::ShowPosition()
{
    auto* frame = dynamic_cast<CEditorFrame*>(GetParentFrame());
    if (!frame || !m_hWnd)
        return;
    CRichEditCtrl& control = GetRichEditCtrl();
    const long caret = CaretPosition();
    const long line = control.LineFromChar(caret);
    const long column = caret - control.LineIndex(static_cast<int>(line));
    CString text;
    text.Format(m_positionFormat, static_cast<int>(line + 1), static_cast<int>(column + 1));
    frame->SetPositionText(text);
}

void CEditorView::Refresh()
{
    // Passing this view as the sender leaves it out of the update; the others receive it in
    // OnUpdate and copy its text.
    if (CDocument* document = GetDocument())
        document->UpdateAllViews(this);
    ShowPosition();
}

// ---- Typing ----

int CEditorView::IndentOf(long lineStart, long limit) const
{
    // The width of the leading blanks before limit, which is itself not read. Each tab counts as a
    // full m_nTabSize wherever it stands: with a size of 4, two spaces and a tab give 6.
    int tabs = 0;
    int spaces = 0;
    for (long i = lineStart; i < limit && i < static_cast<long>(m_text.size()); ++i)
    {
        if (m_text[i] == u'\t')
            ++tabs;
        else if (m_text[i] == u' ')
            ++spaces;
        else
            break;
    }
    return m_nTabSize * tabs + spaces;
}

void CEditorView::TypeBlanks(int count)
{
    for (int i = 0; i < count; ++i)
        TypeChar(' ');
}

void CEditorView::OnChar(UINT ch, UINT repeat, UINT flags)
{
    const EditorOptions* options = Options();
    if (!options)
    {
        CHugeEditViewColor::OnChar(ch, repeat, flags);
        return;
    }
    // Taken again at each character, so changed options work from the next key on.
    TakeOptions();
    if (ch == '\t')
        HandleTab(repeat);
    else if (ch == '\r' && options->autoIndent != 0)
        HandleEnter();
    else
    {
        // Runs before the brace is typed, while the line still has nothing but blanks left of the
        // caret; the base class then inserts the brace after the corrected indent.
        if ((ch == '{' || ch == '}') && options->autoIndent == 2 && options->brackets)
            AlignBrace(ch);
        CHugeEditViewColor::OnChar(ch, repeat, flags);
    }
    Refresh();
}

void CEditorView::HandleTab(UINT repeat)
{
    const EditorOptions* options = Options();
    ReadText();
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const bool shift = KeyDown(VK_SHIFT);
    const bool oneLine = LineStartOf(start) == LineStartOf(end);
    // With no selection Tab acts at the caret, and a selection inside one line is left to the
    // control. Only a selection over several lines becomes a block indent.
    if (start == end)
    {
        const int column = static_cast<int>(start - LineStartOf(start));
        // The distance to the next tab stop, from 1 to m_nTabSize and never 0. With a size of 4,
        // column 5 gives 3 and column 4 gives 4.
        const int step = m_nTabSize - column % m_nTabSize;
        if (shift)
        {
            const long caret = std::max<long>(0, start - step);
            SelectFrom(caret, caret);
        }
        else if (options->insertSpaces)
            TypeBlanks(step);
        else
            Default();
        return;
    }
    if (oneLine)
    {
        Default();
        return;
    }
    // A held Tab repeats, so the presses are summed and the block is rewritten once, on release.
    // The Shift state of the latest press decides the direction for the whole sum.
    m_pendingIndent += static_cast<int>(std::max<UINT>(repeat, 1));
    m_pendingShift = shift;
    // When Tab does not read as down, the indent is applied now instead of waiting for OnKeyUp.
    if (!KeyDown(VK_TAB))
        ApplyBlockIndent();
}

void CEditorView::ApplyBlockIndent()
{
    const int count = m_pendingIndent;
    // Cleared before any early return, so a sum is used at most once and a second call finds
    // nothing to do.
    m_pendingIndent = 0;
    const EditorOptions* options = Options();
    if (count <= 0 || !options)
        return;
    ReadText();
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const long first = LineStartOf(start);
    // The range ends where the line with the selection's end begins, so that line is not touched.
    const long last = LineStartOf(end);
    if (last <= first)
        return;
    std::u16string lines;
    long i = first;
    while (i < last)
    {
        // The line without its break. A break takes one position, which is why the next line
        // starts at lineEnd + 1, and a break inside the range is put back as a line feed.
        const long lineEnd = std::min(LineEndOf(i), last);
        std::u16string line =
            m_text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(lineEnd - i));
        std::size_t lead = 0;
        int tabs = 0;
        int spaces = 0;
        while (lead < line.size() && IsSpaceOrTab(line[lead]))
        {
            (line[lead] == u'\t' ? tabs : spaces) += 1;
            ++lead;
        }
        // Lines of nothing but blanks get no indent, and are emptied when the block moves left.
        const bool blankOnly = lead == line.size();
        if (!m_pendingShift)
        {
            if (!blankOnly)
                line = (options->insertSpaces
                            ? std::u16string(static_cast<std::size_t>(count * m_nIndentSize), u' ')
                            : std::u16string(1, u'\t')) +
                       line;
        }
        else if (blankOnly)
            line.clear();
        else
        {
            // The old indent is measured in columns, reduced, and written back as spaces only.
            // With a tab size of 4 and an indent size of 2, a tab and two spaces moved left once
            // become 4 + 2 - 2 = 4 spaces. Zero is the floor, so text is never cut.
            const int width = std::max(0, m_nTabSize * tabs + spaces - count * m_nIndentSize);
            line = std::u16string(static_cast<std::size_t>(width), u' ') + line.substr(lead);
        }
        lines += line;
        if (lineEnd < last)
            lines += u'\n';
        i = lineEnd + 1;
    }
    const long oldLength = last - first;
    if (m_pendingShift && static_cast<long>(lines.size()) == oldLength)
        return;
    if (!ReplaceRange(first, last, lines))
    {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // The new selection ends at the start of the untouched line, so another Tab moves the same
    // lines again.
    SelectFrom(first, first + static_cast<long>(lines.size()));
}

void CEditorView::HandleEnter()
{
    const EditorOptions* options = Options();
    ReadText();
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const long lineStart = LineStartOf(start);
    const long lineEnd = LineEndOf(start);
    // Measured only up to the caret: blanks to its right do not count towards the new line's
    // indent.
    int indent = IndentOf(lineStart, start);
    if (options->autoIndent == 2)
    {
        const std::u16string before =
            m_text.substr(static_cast<std::size_t>(lineStart), static_cast<std::size_t>(start - lineStart));
        std::u16string whole =
            m_text.substr(static_cast<std::size_t>(lineStart), static_cast<std::size_t>(lineEnd - lineStart));
        // Trailing blanks are dropped so that the test for a closing brace sees the last visible
        // character.
        while (!whole.empty() && IsSpaceOrTab(whole.back()))
            whole.pop_back();
        const std::size_t text = before.find_first_not_of(u" \t");
        const bool blank = text == std::u16string::npos;
        // On a blank line text is npos, for which compare would throw, so blank has to be tested
        // first.
        const bool comment = !blank && before.compare(text, 2, u"//") == 0;
        // One step deeper when the text before the caret looks like an unfinished statement: not
        // blank, not a // comment, without a semicolon, and on a line not ending in '}'. With an
        // indent size of 2, "  if (a)" leads to 4 and "  a = 1;" stays at 2.
        if (before.find(u';') == std::u16string::npos && !comment && !blank && !whole.empty() &&
            whole.back() != u'}')
            indent += m_nIndentSize;
    }
    // An unchanged length shows a refused break only when nothing was selected: a break that
    // replaces one selected character leaves the length the same too.
    const long before = TextLength();
    Default();
    // The break was refused (a header line): nothing to indent.
    if (TextLength() == before && start == end)
        return;
    TypeBlanks(indent);
}

// Sets the blanks before a brace about to be typed. An opening brace takes the indent of the
// previous line, a closing one that of the line with its opening brace.
void CEditorView::AlignBrace(UINT ch)
{
    const EditorOptions* options = Options();
    ReadText();
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const long lineStart = LineStartOf(start);
    // Text before the caret means that the brace does not start its line, so the indent is left
    // alone.
    for (long i = lineStart; i < start; ++i)
    {
        if (!IsSpaceOrTab(m_text[i]))
            return;
    }
    int indent = 0;
    if (ch == '{')
    {
        // The first line has no previous line to align with.
        if (lineStart == 0)
            return;
        const long previous = LineStartOf(lineStart - 1);
        std::u16string line = m_text.substr(static_cast<std::size_t>(previous),
                                            static_cast<std::size_t>(lineStart - 1 - previous));
        std::erase_if(line, IsSpaceOrTab);
        // Below a line with only an opening brace, a second one starts an inner block and keeps
        // the indent it has.
        if (line == u"{")
            return;
        indent = IndentOf(previous, lineStart - 1);
    }
    else
    {
        CRichEditCtrl& control = GetRichEditCtrl();
        const long line = control.LineFromChar(start);
        // The search goes back at most contextLines lines, which bounds the work for each typed
        // brace.
        const long firstLine = std::max<long>(0, line - static_cast<long>(options->contextLines));
        const long limit = control.LineIndex(static_cast<int>(firstLine));
        int depth = 0;
        long match = -1;
        // Going backwards, a closing brace raises the depth and an opening one lowers it; the
        // match is the opening brace met at depth 0. In "{ { }" the inner pair cancels out and the
        // first brace is found. Braces in comments and strings count as well. With no match,
        // indent stays 0.
        for (long i = start - 1; i >= limit; --i)
        {
            if (m_text[i] == u'}')
                ++depth;
            else if (m_text[i] == u'{')
            {
                if (depth == 0)
                {
                    match = i;
                    break;
                }
                --depth;
            }
        }
        if (match >= 0)
        {
            const long matchLine = LineStartOf(match);
            indent = IndentOf(matchLine, match);
        }
    }
    const std::u16string blanks(static_cast<std::size_t>(indent), u' ');
    // Blanks that are already right are not replaced, which spares a needless edit.
    if (m_text.compare(static_cast<std::size_t>(lineStart), static_cast<std::size_t>(start - lineStart),
                       blanks) != 0)
        ReplaceRange(lineStart, start, blanks);
}

void CEditorView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // The base class handles the key first, so the position shown is the one after the caret
    // moved.
    CHugeEditViewColor::OnKeyDown(key, repeat, flags);
    ShowPosition();
}

void CEditorView::OnKeyUp(UINT key, UINT, UINT)
{
    // The release of Tab ends the counting begun in HandleTab and applies the whole sum.
    if (key == VK_TAB && m_pendingIndent > 0)
    {
        ApplyBlockIndent();
        Refresh();
    }
    Default();
}

void CEditorView::OnLButtonDown(UINT, CPoint)
{
    Default();
    ShowPosition();
}

void CEditorView::OnLButtonUp(UINT, CPoint)
{
    // Dragging may have moved the selection since the button went down, so the position is shown
    // again.
    Default();
    ShowPosition();
}

// ---- The matching bracket ----

void CEditorView::MatchBracket()
{
    ReadText();
    CRichEditCtrl& control = GetRichEditCtrl();
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    const long length = static_cast<long>(m_text.size());
    long position = -1;
    // The bracket is chosen in this order: a single selected one, the one right of the caret, the
    // one left of it. Any other selection beeps and collapses to the caret.
    if (start != end)
    {
        if (end - start == 1 && IsBracket(m_text[start]))
            position = start;
        else
        {
            ::MessageBeep(MB_OK);
            const long caret = CaretPosition();
            SelectFrom(caret, caret);
            return;
        }
    }
    else if (start < length && IsBracket(m_text[start]))
        position = start;
    else if (start > 0 && IsBracket(m_text[start - 1]))
        position = start - 1;
    if (position < 0)
    {
        ::MessageBeep(MB_OK);
        return;
    }
    const char16_t bracket = m_text[position];
    const char16_t partner = PartnerBracket(bracket);
    const bool opening = bracket == u'{' || bracket == u'(' || bracket == u'[';
    const long context = Options() ? static_cast<long>(Options()->contextLines) : 50;
    const long line = control.LineFromChar(position);
    long match = -1;
    // The scan starts on the bracket itself, so the depth is 1 after the first step and returns to
    // 0 at the partner. In "(a(b))" from position 0 it runs 1, 2, 1, 0 and stops at 5. Other kinds
    // of bracket are ignored.
    int depth = 0;
    if (opening)
    {
        const long lastLine = std::min<long>(line + context, control.GetLineCount() - 1);
        const long lastStart = control.LineIndex(static_cast<int>(lastLine));
        // LineLength takes a character position, not a line number, so it is given the last line's
        // start.
        const long limit = lastStart + control.LineLength(static_cast<int>(lastStart));
        for (long i = position; i < std::min(limit, length); ++i)
        {
            depth += m_text[i] == bracket ? 1 : m_text[i] == partner ? -1 : 0;
            if (depth == 0)
            {
                match = i;
                break;
            }
        }
    }
    else
    {
        // Going back, the first character of the farthest line is still searched, hence the
        // inclusive limit in the loop.
        const long limit = control.LineIndex(static_cast<int>(std::max<long>(0, line - context)));
        for (long i = position; i >= limit; --i)
        {
            depth += m_text[i] == bracket ? 1 : m_text[i] == partner ? -1 : 0;
            if (depth == 0)
            {
                match = i;
                break;
            }
        }
    }
    // The caret lands just before the partner, which is then the bracket right of the caret, so
    // the same command jumps back.
    if (match >= 0)
        SelectFrom(match, match);
    else
        ::MessageBeep(MB_OK);
    ShowPosition();
}

void CEditorView::OnMatchBracket()
{
    MatchBracket();
}

// ---- Files ----

BOOL CEditorView::ImportFile(const CString& path)
{
    // The reading and all checks work on this buffer, so an import that fails leaves the script
    // and m_lastImportPath as they were.
    std::string bytes;
    try
    {
        CFile file;
        CFileException error;
        // Exclusive sharing makes the open fail while another program has the file open.
        if (!file.Open(path, CFile::modeRead | CFile::shareExclusive, &error))
        {
            AfxMessageBox(IDS_EDITOR_READ_FAILED, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        const ULONGLONG size = file.GetLength();
        // Every position holds at least one byte: a file this long cannot fit.
        if (size > static_cast<ULONGLONG>(kMaxText) * 4)
        {
            AfxMessageBox(IDS_EDITOR_FILE_TOO_LARGE, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        bytes.resize(static_cast<std::size_t>(size));
        const UINT read = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
        // A short read counts as a failure, so a partly read file never replaces the script.
        if (read != bytes.size())
        {
            AfxMessageBox(IDS_EDITOR_READ_FAILED, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    }
    catch (const std::bad_alloc&)
    {
        AfxMessageBox(IDS_EDITOR_NO_MEMORY, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    catch (const CException&)
    {
        AfxMessageBox(IDS_EDITOR_READ_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!IsValidUtf8(bytes))
    {
        AfxMessageBox(IDS_EDITOR_READ_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A marker read in would make a header line of plain text.
    for (char& ch : bytes)
    {
        if (ch == '\x05')
            ch = ' ';
    }
    const std::u16string units = Utf8ToUtf16(bytes);
    // The control holds a carriage return and line feed as one position, so each pair is taken off
    // once. "a", a pair and "b" are 4 units but 3 positions.
    long breaks = 0;
    for (std::size_t i = 0; i + 1 < units.size(); ++i)
        breaks += units[i] == u'\r' && units[i + 1] == u'\n' ? 1 : 0;
    if (static_cast<long>(units.size()) - breaks > kMaxText)
    {
        AfxMessageBox(IDS_EDITOR_FILE_TOO_LARGE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The file's text replaces everything, header lines included, with its own line breaks.
    CRichEditCtrl& control = GetRichEditCtrl();
    SetWindowText(bytes.c_str());
    // Set after the text went in: an import is an unsaved change, and OnUpdateSaveToProject
    // enables its command by this flag.
    control.SetModify(TRUE);
    control.SetSel(0, 0);
    // Only a successful import is remembered, a dropped file included; OnImport offers the path
    // the next time.
    m_lastImportPath = path;
    Refresh();
    return TRUE;
}

// Errors from opening and from writing both end up as text in failure, so one place at the end
// shows and logs them.
BOOL CEditorView::ExportFile(const CString& path)
{
    CMyMirrorFile file;
    CFileException error;
    CString failure;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error))
    {
        char text[257] = {};
        error.GetErrorMessage(text, sizeof text);
        failure = text;
    }
    else
    {
        try
        {
            const CString text = ReadWholeText();
            file.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
            file.Close();
        }
        catch (const CException& thrown)
        {
            // Abort rather than Close, because closing a file can throw again.
            file.Abort();
            char text[257] = {};
            thrown.GetErrorMessage(text, sizeof text);
            failure = text;
        }
    }
    if (failure.IsEmpty())
        return TRUE;
    AfxMessageBox(failure, MB_OK | MB_ICONEXCLAMATION);
    if (m_pLink)
        m_pLink->LogError(failure);
    return FALSE;
}

void CEditorView::OnImport()
{
    CFileDialog dialog(TRUE, "txt", m_lastImportPath,
                       OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, FileFilter(), this);
    const CString title = LoadText(IDS_SCRIPT_IMPORT_TITLE);
    // The dialog keeps only a pointer, so title has to live until DoModal returns.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() == IDOK)
        ImportFile(dialog.GetPathName());
}

void CEditorView::OnExport()
{
    // The overwrite question matters because ExportFile opens with modeCreate, which replaces an
    // existing file.
    CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, FileFilter(), this);
    const CString title = LoadText(IDS_SCRIPT_EXPORT_TITLE);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() == IDOK)
        ExportFile(dialog.GetPathName());
}

void CEditorView::OnUpdateSaveToProject(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetRichEditCtrl().GetModify());
}

// ---- Font ----

void CEditorView::OnFormatFont()
{
    CRichEditCtrl& control = GetRichEditCtrl();
    CHARFORMAT current{};
    control.GetDefaultCharFormat(current);
    CFontDialog dialog(current, CF_SCREENFONTS, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    CHARFORMAT chosen{};
    dialog.GetCharFormat(chosen);
    // Only face and size are applied to the whole text, so the colours of header lines and any
    // protection stay.
    chosen.dwMask = CFM_FACE | CFM_SIZE;
    // Formatting can set the modified flag. A script that was clean is marked clean again, while
    // real edits stay marked.
    const BOOL modified = control.GetModify();
    const long anchor = AnchorPosition();
    const long caret = CaretPosition();
    ::SendMessage(m_hWnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&chosen));
    control.SetDefaultCharFormat(chosen);
    if (!modified)
        control.SetModify(FALSE);
    // Anchor and caret are restored separately, so a selection made backwards keeps its direction.
    SelectFrom(anchor, caret);
    if (auto* frame = dynamic_cast<CEditorFrame*>(GetParentFrame()))
    {
        frame->m_options.fontName = chosen.szFaceName;
        // A height that is not positive leaves the stored size as it was.
        if (chosen.yHeight > 0)
            frame->m_options.fontSize = static_cast<DWORD>(chosen.yHeight);
        frame->SaveOptions();
    }
}

// ---- Edit commands ----

void CEditorView::OnEditCut()
{
    CHugeEditViewColor::OnEditCut();
    Refresh();
}

void CEditorView::OnEditPaste()
{
    CHugeEditViewColor::OnEditPaste();
    Refresh();
}

void CEditorView::OnEditCopy()
{
    CHugeEditViewColor::OnEditCopy();
}

void CEditorView::OnEditReplace()
{
    // Calls CRichEditView directly and so passes by CHugeEditViewColor, unlike cut, copy and
    // paste; undo does the same.
    CRichEditView::OnEditReplace();
    Refresh();
}

void CEditorView::OnEditUndo()
{
    CRichEditView::OnEditUndo();
    Refresh();
}

void CEditorView::OnEditSelectAll()
{
    // The range from 0 to -1 selects the whole text.
    GetRichEditCtrl().SetSel(0, -1);
    if (CDocument* document = GetDocument())
        document->UpdateAllViews(this);
}

void CEditorView::OnUpdateEditPaste(CCmdUI* cmdUI)
{
    // Windows also offers CF_TEXT for text that was copied as Unicode, so this test covers both.
    cmdUI->Enable(::CountClipboardFormats() > 0 && ::IsClipboardFormatAvailable(CF_TEXT));
}

// ---- The view's overridables ----

void CEditorView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    // A view losing activation collapses its selection to the end. The window test is needed
    // because the view may be deactivated after its window is gone.
    if (!activate && m_hWnd)
    {
        long start = 0;
        long end = 0;
        GetRichEditCtrl().GetSel(start, end);
        if (start != end)
            SelectFrom(end, end);
    }
    CHugeEditViewColor::OnActivateView(activate, activateView, deactiveView);
    ShowPosition();
}

void CEditorView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    // A null sender, as in the first update, or one of another class copies nothing. Refresh is
    // not called here, so the copy does not start a new round of updates.
    if (auto* other = dynamic_cast<CEditorView*>(sender); other && other != this)
    {
        const long anchor = AnchorPosition();
        const long caret = CaretPosition();
        SetWindowText(other->ReadWholeText());
        // The old offsets are used again, so after an edit further up they may point at other
        // text.
        SelectFrom(anchor, caret);
    }
    CHugeEditViewColor::OnUpdate(sender, hint, hintObject);
}

void CEditorView::OnTextNotFound(LPCSTR text)
{
    ::MessageBeep(MB_OK);
    auto* frame = dynamic_cast<CEditorFrame*>(GetParentFrame());
    ::MessageBox(GetParentFrame() ? GetParentFrame()->m_hWnd : m_hWnd, LoadText(IDS_EDITOR_NOT_FOUND),
                 frame ? frame->GetCaptionText().GetString() : "", MB_OK | MB_ICONINFORMATION);
    CHugeEditViewColor::OnTextNotFound(text);
}

// The caller receives the popup and has to destroy it, since its handle is not kept here. Null
// when the menu cannot be loaded or has no popup at its first place.
HMENU CEditorView::GetContextMenu(WORD, CHARRANGE*)
{
    HMENU bar = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_SCRIPT_CONTEXT));
    if (!bar)
        return nullptr;
    HMENU popup = ::GetSubMenu(bar, 0);
    // Detached, so it outlives the bar.
    if (popup)
        ::RemoveMenu(bar, 0, MF_BYPOSITION);
    ::DestroyMenu(bar);
    return popup;
}
