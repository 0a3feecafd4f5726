// CEdit: single- and multi-line edits (the "Edit" class): the selection, the text limit,
// read-only and password states, the modification flag, undo and the clipboard, and lines.
// Positions count characters; a line break of a multi-line edit is "\r\n".
#pragma once

#include "platform/ui/ControlMessages.h"
#include "platform/ui/Wnd.h"

class CEdit : public CWnd
{
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // At most this many characters (0: as many as the control takes).
    void LimitText(int maxChars = 0);
    void SetLimitText(UINT maxChars);
    UINT GetLimitText() const;
    // start -1 removes the selection; end -1 is the end of the text.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void SetPasswordChar(char ch);
    char GetPasswordChar() const;
    BOOL CanUndo() const;
    BOOL Undo();
    void EmptyUndoBuffer();
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    int GetLineCount() const;
    int LineIndex(int line = -1) const;
    int LineLength(int position = -1) const;
    int LineFromChar(int position = -1) const;
    // The line's text, not terminated; the characters copied.
    int GetLine(int line, LPSTR buffer, int maxLength) const;
    int GetFirstVisibleLine() const;
};
