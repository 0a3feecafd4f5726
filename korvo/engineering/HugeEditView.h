// CHugeEditView and CHugeEditViewColor: the rich edit views under the script editor. Header
// lines (lines that begin with the marker byte 5, the module headers of a joined module text)
// are grey with the marker invisible and cannot be edited; the caret moves by tokens; Ctrl+]
// jumps to the partner of a bracket, quote, comment or header marker; copying turns markers
// into blanks; pasting refuses a wholly protected selection; Edit Repeat searches again.
// Positions are the control's: the text is read as UTF-16 with one unit per line break ('\n').
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/RichEditView.h"

#include <string>

class ScriptEditorLink;

class CHugeEditView : public CRichEditView
{
    DECLARE_DYNCREATE(CHugeEditView)
public:
    static constexpr char16_t kMarker = 5;
    // Unprotects and recolours the character at lParam, keeping the selection.
    static constexpr UINT kUnprotectChar = WM_USER + 1028;
    // Pieces in which long texts are read.
    static constexpr long kPieceSize = 29999;

    CHugeEditView();

    void OnInitialUpdate() override;

    // ---- Overridables ----
    virtual COLORREF GetTextColor() const;
    virtual COLORREF GetBackColor() const;
    virtual void CreateFonts();
    virtual void ApplyFont();
    // A change of protected text: TRUE when decided here, with the answer (non-zero refuses).
    virtual BOOL OnProtected(const ENPROTECTED* change, LRESULT* result);

    // The whole text in positions (refreshes the cached copy when the text changed).
    const std::u16string& ReadText();
    // The whole text as it is stored, every line break as it came.
    CString ReadWholeText() const;
    // The start of the last line plus that line's length.
    long TextLength() const;

    // The word-break procedure: a blank, the first character of a two-character operator and a
    // delimiter are delimiters; other questions go to the procedure ours stands before.
    static int WordBreak(LPSTR text, int current, int length, int code);
    static bool IsBlank(char16_t ch);
    static bool IsDelimiter(char16_t ch);
    static bool IsOperatorAt(const std::u16string& text, long position);

    // Where the caret stands and the other end of the selection.
    long CaretPosition() const;
    long AnchorPosition() const;
    void SelectFrom(long anchor, long caret);
    // Whether every position of the range lies in a header line (with its line breaks).
    bool IsWhollyProtected(long start, long end) const;
    bool IsProtectedAt(long position) const;

    // Token movement and the partners of Ctrl+].
    long TokenLeft(long position) const;
    long TokenRight(long position) const;
    // The partner of the marker at `position`: its position, and the end of the pair when the
    // pair is selected; -1 when there is none.
    long PartnerOf(long position, long& pairStart, long& pairEnd) const;

    ScriptEditorLink* m_pLink = nullptr;

    // ---- Message handlers ----
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditRepeat();
    LRESULT OnUnprotectChar(WPARAM wParam, LPARAM lParam);

protected:
    // Types a character as the control takes it from the keyboard.
    void TypeChar(UINT ch);
    // Replaces a range in one edit; FALSE when the control refused it.
    BOOL ReplaceRange(long start, long end, const std::u16string& text);
    // Gives a range the text colour, unprotected.
    void MakePlain(long start, long end);
    // Line of a position and the line's start and end (before its break) in the cached text.
    long LineStartOf(long position) const;
    long LineEndOf(long position) const;

    std::u16string m_text;
    // The control's text revision m_text was read at (-1: not read); an unchanged text is not
    // read again.
    long m_textRevision = -1;
    long m_rememberedCaret = 0;
    CFont m_editorFont;

    DECLARE_MESSAGE_MAP()
};

class CHugeEditViewColor : public CHugeEditView
{
    DECLARE_DYNCREATE(CHugeEditViewColor)
public:
    COLORREF GetTextColor() const override;
    // Colours and protects the header lines of the text just loaded.
    void ColorHeaderLines();

    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_headerColor = RGB(0xC0, 0xC0, 0xC0);
};
