// CTextPropDlg (dialog 102): the text object's text or template text index, alignment, line
// mode, background, font and its rotation in 45-degree steps, colours and minimum height.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/Text.h"

class CTextPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CTextPropDlg)
public:
    static constexpr int kRotationSteps = 8;
    static constexpr int kMaxTextIndex = 1000;
    static constexpr int kMaxMinHeight = 255;

    // Works on a clone of `text`; the rotation step starts from its font's escapement.
    CTextPropDlg(const CText& text, int mode, CWnd* parent);
    ~CTextPropDlg() override;

    BOOL OnInitDialog() override;
    // The preview: the clone given the pane's rectangle, its metrics recomputed.
    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CText* GetText() const { return m_pText; }
    int GetRotationStep() const { return m_nStep; }

protected:
    CKisRect* GetWorkingCopy() override;

private:
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);
    // The rotation step chosen in the list: the font with that escapement.
    void TakeRotation();
    // The current font's output precision is the string precision: it cannot be rotated.
    BOOL FontCannotRotate() const;

    CText* m_pText;
    int m_nStep = 0;
};
