// CDynTextPropDlg: the property dialog of the dynamic text (dialog 109): value type, number
// format and mask, entry limits, the operable switch, alignment, font and colours, and a
// preview value shown by the preview pane.
#pragma once

#include "korvo/objects/DynText.h"
#include "korvo/objects/ProperDlg.h"

class CDynTextPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CDynTextPropDlg)
public:
    // Works on a clone of `text`.
    CDynTextPropDlg(const CDynText& text, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // A clone of the working copy, its metrics recomputed, given the pane's rectangle.
    void DrawPreview(CDC* dc, const RECT& rect) override;

    CDynText* GetText() const { return m_pText; }

private:
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);
    // A number typed in the value type; FALSE when the text is none.
    BOOL ReadNumber(const CString& text, LongOrFloat& value) const;
    CString NumberText(LongOrFloat value) const;

    CDynText* m_pText;
};
