// The dialogs of the trend graph's parts, opened from its property dialog: the value axis
// (133), the time axis (134), the plot area with the limits (135) and the legend with the time
// box (136). Each works on its own copy of the values and hands them back on OK.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"

class CGraphPartDlg : public CDialog
{
    DECLARE_DYNAMIC(CGraphPartDlg)
public:
    CGraphPartDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    virtual void UpdateControls() = 0;

protected:
    // Edit fields are taken when they lose the focus, other controls on a click.
    virtual BOOL IsEditField(int id) const = 0;
    virtual BOOL EditDone(int id, const CString& text) = 0;
    virtual BOOL Clicked(int id) = 0;
    void EnableItem(int id, BOOL on);
    // The font dialog for an axis font: heights beyond 26 pixels either way are held to 26, a
    // positive height cut so scales the width alike. With keepEscapement the escapement stays,
    // otherwise the dialog's is taken.
    BOOL PickAxisFont(LOGFONT& font, BOOL keepEscapement = TRUE);

    BOOL m_updating = FALSE;
};

class CXAxisPropDlg : public CGraphPartDlg
{
    DECLARE_DYNAMIC(CXAxisPropDlg)
public:
    CXAxisPropDlg(CWnd* parent, const LOGFONT& font, COLORREF colour, BOOL option);
    void UpdateControls() override;

    LOGFONT m_font;
    COLORREF m_colour;
    BOOL m_option;

protected:
    BOOL IsEditField(int) const override { return FALSE; }
    BOOL EditDone(int, const CString&) override { return FALSE; }
    BOOL Clicked(int id) override;
};

class CYAxisPropDlg : public CGraphPartDlg
{
    DECLARE_DYNAMIC(CYAxisPropDlg)
public:
    // options: the value axis's option bits 0, 1, 3 and 4.
    CYAxisPropDlg(CWnd* parent, const LOGFONT& font, COLORREF colour, BYTE options, float min, float max,
                  int digits, int width);
    void UpdateControls() override;

    LOGFONT m_font;
    COLORREF m_colour;
    BYTE m_options;
    float m_min;
    float m_max;
    int m_digits;
    int m_width;

protected:
    BOOL IsEditField(int id) const override;
    BOOL EditDone(int id, const CString& text) override;
    BOOL Clicked(int id) override;
};

class CInnerGraphPropDlg : public CGraphPartDlg
{
    DECLARE_DYNAMIC(CInnerGraphPropDlg)
public:
    CInnerGraphPropDlg(CWnd* parent);
    void UpdateControls() override;

    COLORREF m_background = 0;
    COLORREF m_plot = 0;
    COLORREF m_frame = 0;
    COLORREF m_grid = 0;
    COLORREF m_innerLimit = 0;
    COLORREF m_outerLimit = 0;
    BOOL m_transparent = FALSE;
    BOOL m_zones = FALSE;
    BOOL m_limits[4] = {};

protected:
    BOOL IsEditField(int) const override { return FALSE; }
    BOOL EditDone(int, const CString&) override { return FALSE; }
    BOOL Clicked(int id) override;
};

class CInnerValuePropDlg : public CGraphPartDlg
{
    DECLARE_DYNAMIC(CInnerValuePropDlg)
public:
    CInnerValuePropDlg(CWnd* parent);
    void UpdateControls() override;

    LOGFONT m_font{};
    COLORREF m_text = 0;
    COLORREF m_box = 0;
    COLORREF m_boxFrame = 0;
    BYTE m_options = 0;
    BYTE m_viewOptions = 0;
    int m_frameStyle = 0;
    CString m_unit;

protected:
    BOOL IsEditField(int id) const override;
    BOOL EditDone(int id, const CString& text) override;
    BOOL Clicked(int id) override;
};
