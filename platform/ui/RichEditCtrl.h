// CRichEditCtrl: the rich edit control ("RichEdit20A", platform/ui/RichEdit.h) by its
// messages: selection, replacing, character formats, the event mask, lines, the limit, the
// modify flag, undo, the clipboard and searching. Positions are the control's (see there).
#pragma once

#include "platform/ui/RichEdit.h"
#include "platform/ui/Wnd.h"

class CRichEditCtrl : public CWnd
{
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void GetSel(CHARRANGE& range) const;
    void GetSel(long& start, long& end) const;
    void SetSel(long start, long end);
    void SetSel(const CHARRANGE& range);
    // Where the caret stands (either end of the selection).
    long GetCaretPosition() const;
    void HideSelection(BOOL hide, BOOL permanent);
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
    CString GetSelText() const;
    // The text from `first` to `last` (-1: the end); breaks as "\n".
    CString GetTextRange(long first, long last) const;
    long GetTextLength() const;
    // Changes whenever the text changes (EM_GETTEXTREVISION).
    long GetTextRevision() const;

    BOOL SetDefaultCharFormat(CHARFORMAT& format);
    BOOL SetSelectionCharFormat(CHARFORMAT& format);
    DWORD GetDefaultCharFormat(CHARFORMAT& format) const;
    DWORD GetSelectionCharFormat(CHARFORMAT& format) const;
    BOOL SetParaFormat(PARAFORMAT& format);
    DWORD GetParaFormat(PARAFORMAT& format) const;
    DWORD SetEventMask(DWORD mask);
    DWORD GetEventMask() const;
    COLORREF SetBackgroundColor(BOOL systemColour, COLORREF colour);
    BOOL SetTargetDevice(HDC dc, long lineWidth);
    BOOL SetReadOnly(BOOL readOnly = TRUE);

    int GetLineCount() const;
    int LineIndex(int line = -1) const;
    int LineLength(int position = -1) const;
    long LineFromChar(long position) const;
    // The line's text (no break); at most `maxLength` bytes.
    int GetLine(int line, LPSTR buffer, int maxLength) const;
    int GetFirstVisibleLine() const;

    void LimitText(long maxChars = 0);
    long GetLimitText() const;
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    BOOL CanUndo() const;
    BOOL Undo();
    void EmptyUndoBuffer();
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    BOOL CanPaste() const;
    long FindText(DWORD flags, FINDTEXTEX* find) const;
};
