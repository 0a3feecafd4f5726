// A column of the sortable list: caption, width and id, and the texts, styles and editing
// behaviour of its cells for a row object. Columns belong to the list's owner; the list only
// points at them.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

#include <string>

class CFont;

// What a column tells about one cell's drawing. The list sets the row object and clears the
// flags, and reads only the text colour (0x0001) and the font (0x0004); the background colour
// and the text are the column's own. The record lives only in memory, so it keeps its members'
// natural alignment.
struct CellStyle
{
    static constexpr WORD kTextColour = 0x0001;
    static constexpr WORD kFont = 0x0004;

    DWORD_PTR rowObject = 0;
    WORD flags = 0;
    COLORREF textColour = 0;
    COLORREF backColour = 0;
    CFont* font = nullptr;
    CString text;
};

class CListCtrlColumn
{
public:
    CListCtrlColumn(UINT captionId, int id, int width);
    virtual ~CListCtrlColumn() = default;
    CListCtrlColumn(const CListCtrlColumn&) = delete;
    CListCtrlColumn& operator=(const CListCtrlColumn&) = delete;

    virtual void SetCaption(const char* text);
    virtual void LoadCaption();
    virtual void LoadChoices();
    virtual int Reserved3(DWORD_PTR rowObject, int value);
    // Applies an edited text; may rewrite it to the form to show. TRUE when accepted.
    virtual BOOL ApplyText(DWORD_PTR rowObject, CString& text);
    virtual BOOL IsEditable(DWORD_PTR rowObject);
    virtual BOOL AcceptsUnchangedText(DWORD_PTR rowObject);
    virtual BOOL CanEdit(DWORD_PTR rowObject);
    virtual BOOL IsComboEditable(DWORD_PTR rowObject);
    virtual BOOL IsToggleCell(DWORD_PTR rowObject);
    virtual BOOL ToggleCell(DWORD_PTR rowObject);
    virtual BOOL IsSortable();
    virtual void GetCellText(DWORD_PTR rowObject, CString& text);
    // Appends the cell's text to the text of many rows; cell is scratch space the caller reuses.
    virtual void AppendCellText(DWORD_PTR rowObject, std::string& out, CString& cell);
    virtual BOOL GetCellStyle(DWORD_PTR rowObject, CellStyle* style);

    CString m_strCaption;
    UINT m_nCaptionId;
    int m_nWidth;
    int m_nId;
    int m_nPosition = -1;
    int m_nReserved = 0;
    CStringArray m_arrChoices;
};

using CListCtrlColumnArray = CTypedPtrArray<CPtrArray, CListCtrlColumn*>;
