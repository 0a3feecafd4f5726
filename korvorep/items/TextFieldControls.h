// What the property dialogs of the report's value-like text fields (the catch time and the
// value field) share: how the field runs its dialog, and the controls of the display mask and
// its switch, the group, the transparent background, the background and text colours, the
// font and the two alignments. Each dialog passes the settings of the field it edits.
#pragma once

#include "korvorep/core/EvalState.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/StandardIds.h"

#include <functional>
#include <memory>

class CWnd;

struct TextFieldSettings
{
    LONG& useMask;
    CString& mask;
    LONG& transparent;
    COLORREF& bkColour;
    COLORREF& textColour;
    LOGFONT& logFont;
    LONG& fontHeight;
    LONG& fontWidth;
    const RECT& rect;
    LONG& fontIndex;
    WORD& hAlign;
    WORD& vAlign;
    WORD& group;
    // The lowest group the group's edit takes; a lower number becomes it.
    int lowestGroup;
};

template <class Field> TextFieldSettings TextFieldSettingsOf(Field& field, int lowestGroup)
{
    return {field.m_useMask, field.m_strMask,    field.m_transparent, field.m_bkColour, field.m_textColour,
            field.m_logFont, field.m_fontHeight, field.m_fontWidth,   field.m_rect,     field.m_fontIndex,
            field.m_hAlign,  field.m_vAlign,     field.m_wGroup,      lowestGroup};
}

// A command of the dialog for a shared control (TRUE; FALSE for another control): buttons act
// when clicked, the edits when they lose the focus; a change of the field ends with `changed`
// (the dialog fills its controls again), other notifications change nothing.
BOOL HandleTextFieldCommand(CWnd& dialog, const TextFieldSettings& field, UINT id, UINT code,
                            const std::function<void()>& changed);

// A number's edit shows a float, or a LONG in hex (`hex`) or decimal; reading it back keeps the
// old number when the text does not parse, so a half-typed entry leaves the field as it was.
void ShowFieldNumber(CWnd& dialog, int id, bool isFloat, bool hex, float floatValue, LONG longValue);
void ReadFieldNumber(CWnd& dialog, int id, bool isFloat, bool hex, float& floatValue, LONG& longValue);

// A field's EditProperties: `Dialog` works on a clone whose font slot is the report's font of
// its LOGFONT; OK makes the field take the clone (CopyFrom) and gives TRUE.
template <class Dialog, class Field> BOOL EditTextField(Field& field, CWnd* parent)
{
    std::unique_ptr<Field> working(static_cast<Field*>(field.Clone()));
    working->m_fontIndex = AddReportFont(&working->m_logFont);
    Dialog dialog(working.get(), parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    field.CopyFrom(working.get());
    return TRUE;
}
