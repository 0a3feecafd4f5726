// CTextPropDlg: the static text's property dialog (template 104) on a working copy: the text,
// single line or word wrap, colours, font, alignments (vertical only for a single line), the
// group and its mode.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CText;

class CTextPropDlg : public CProperDlg
{
public:
    CTextPropDlg(CText* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The text as the edit takes it: at most `limit` bytes, never half a character.
    static CString LimitText(const CString& text, int limit);

    CText* m_pItem;

private:
    // The shared controls' mask settings, which a static text has none of.
    LONG m_noMask = 0;
    CString m_noMaskText;
};
