// CYAxisDlg: the value axis dialog (template 625) on copies of the axis's fields: the steps of
// 5, 3, 2 and 1, the engineering exponent, the fixed range, the colour and the label font (its
// height held to 26). ApplyTo gives a confirmed dialog's fields back to the axis.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"

class CYAxis;

class CYAxisDlg : public CDialog
{
public:
    CYAxisDlg(const CYAxis& axis, CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The fields back into the axis, with the document font of the new description.
    void ApplyTo(CYAxis& axis) const;

    LOGFONT m_logFont;
    COLORREF m_colour;
    LONG m_threeStep;
    LONG m_engineering;
    float m_fixedLow;
    float m_fixedHigh;
};

// A label font's height held to 26 points: a height below -26 becomes -26; one above 26
// becomes 26 with the width scaled alike.
void HoldAxisFontHeight(LOGFONT& logFont);
