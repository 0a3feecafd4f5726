// The look that the report's text fields keep alike: the text and background colours, the
// transparent switch, the font (its number, or the field's own with its height and width) and
// the two alignments.
#pragma once

// Gives `to` the look of `from`; the rest of the field is left to the caller.
template <class Field> void CopyTextFieldLook(Field& to, const Field& from)
{
    to.m_textColour = from.m_textColour;
    to.m_bkColour = from.m_bkColour;
    to.m_transparent = from.m_transparent;
    to.m_logFont = from.m_logFont;
    to.m_hAlign = from.m_hAlign;
    to.m_vAlign = from.m_vAlign;
    to.m_fontHeight = from.m_fontHeight;
    to.m_fontWidth = from.m_fontWidth;
    to.m_fontIndex = from.m_fontIndex;
}
