// CXAxisDlg: the time axis dialog (template 626) on copies of the axis's colour and label font
// (its height held to 26, turned upright). ApplyTo gives a confirmed dialog's fields back.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"

class CXAxis;

class CXAxisDlg : public CDialog
{
public:
    CXAxisDlg(const CXAxis& axis, CWnd* parent);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyTo(CXAxis& axis) const;

    LOGFONT m_logFont;
    COLORREF m_colour;
};
