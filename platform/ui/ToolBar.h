// CToolBar: a bar of buttons whose images come from one bitmap strip (16 x 15 pixels each by
// default, the button face colour of the strip showing the bar's face), set up from a list of
// command ids with separators. A click sends the owner (the frame) WM_COMMAND with the
// button's id; the idle-time update enables, disables and checks the buttons. With
// CBRS_TOOLTIPS a resting mouse shows the tool tip of the command's prompt (after its "\n"),
// with CBRS_FLYBY the status bar shows its status text while the mouse is over a button.
#pragma once

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlBar.h"
#include "platform/ui/GdiObject.h"

#include <memory>

// Button styles and states.
constexpr UINT TBBS_BUTTON = 0x0000;
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKBOX = 0x0002;
constexpr UINT TBBS_GROUP = 0x0004;
constexpr UINT TBBS_CHECKGROUP = TBBS_GROUP | TBBS_CHECKBOX;
constexpr UINT TBBS_CHECKED = 0x0100;
constexpr UINT TBBS_PRESSED = 0x0200;
constexpr UINT TBBS_DISABLED = 0x0400;
constexpr UINT TBBS_INDETERMINATE = 0x0800;
constexpr UINT TBBS_HIDDEN = 0x1000;
constexpr UINT TBBS_WRAPPED = 0x2000;
constexpr UINT TBBS_NOPREFIX = 0x0020;

// Tool bar control styles for CreateEx.
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
// The user may change the buttons: a double click on a button opens the customise dialog, a
// button dragged with Shift moves (or, dropped off the bar, leaves it).
constexpr DWORD CCS_ADJUSTABLE = 0x0020;

// A button as the customising exchanges it.
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_SEP = 0x01;
struct TBBUTTON
{
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[2];
    DWORD_PTR dwData;
    INT_PTR iString;
};
using LPTBBUTTON = TBBUTTON*;

// The customising notifications a bar sends itself (WM_NOTIFY to its OnChildNotify).
struct NMTOOLBAR
{
    NMHDR hdr;
    int iItem;
    TBBUTTON tbButton;
    int cchText;
    LPSTR pszText;
    RECT rcButton;
};
using LPNMTOOLBAR = NMTOOLBAR*;
constexpr UINT TBN_FIRST = 0u - 700u;
constexpr UINT TBN_GETBUTTONINFO = TBN_FIRST - 0;
constexpr UINT TBN_BEGINDRAG = TBN_FIRST - 1;
constexpr UINT TBN_ENDDRAG = TBN_FIRST - 2;
constexpr UINT TBN_BEGINADJUST = TBN_FIRST - 3;
constexpr UINT TBN_ENDADJUST = TBN_FIRST - 4;
constexpr UINT TBN_RESET = TBN_FIRST - 5;
constexpr UINT TBN_QUERYINSERT = TBN_FIRST - 6;
constexpr UINT TBN_QUERYDELETE = TBN_FIRST - 7;
constexpr UINT TBN_TOOLBARCHANGE = TBN_FIRST - 8;
constexpr UINT TBN_CUSTHELP = TBN_FIRST - 9;
// Lays the buttons out again after they changed.
constexpr UINT TB_AUTOSIZE = WM_USER + 33;

class CToolBar : public CControlBar
{
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT,
                  DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect borders = CRect(0, 0, 0, 0),
                  UINT id = AFX_IDW_TOOLBAR);

    // The button and image sizes (images default to 16 x 15, buttons to 23 x 22).
    void SetSizes(SIZE button, SIZE image);
    void SetHeight(int height);
    // The strip of button images; FALSE when the bitmap is missing.
    BOOL LoadBitmap(LPCSTR name);
    BOOL LoadBitmap(UINT id);
    BOOL SetBitmap(HBITMAP bitmap);
    // Buttons in order: each id that is not ID_SEPARATOR takes the next image. A null list
    // makes `count` empty separators, to be set one by one.
    BOOL SetButtons(const UINT* ids, int count);

    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, LPRECT rect) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    // The button under a point of the client area, or -1.
    int HitTest(CPoint point) const;

    // ---- Customising (CCS_ADJUSTABLE)
    // The customise dialog: it asks the bar which buttons it offers (TBN_GETBUTTONINFO until
    // the answer is 0) and whether a button may be added or removed.
    void Customize();
    // A button put in at the index (at the end when out of range); a separator when the
    // record's style says so.
    BOOL InsertButton(int index, const TBBUTTON& button);
    BOOL DeleteButton(int index);
    // The button's record as the customising exchanges it.
    TBBUTTON GetButtonRecord(int index) const;
    // Sends the bar a customising notification as its control would; the answer, 0 when no
    // one handled it (handled tells which).
    LRESULT SendCustomizeNotify(UINT code, NMTOOLBAR& notify, BOOL* handled = nullptr);
    BOOL IsAdjustable() const { return (m_ctrlStyle & CCS_ADJUSTABLE) != 0; }

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnCaptureChanged(CWnd* wnd);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnAutoSize(WPARAM wParam, LPARAM lParam);
    // The mouse left the bar: the fly-by prompt ends.
    void LeaveBar() { SetHot(-1); }

    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};

protected:
    // The tool tip and status text of a button's command.
    CString TipOf(UINT id) const;
    void SetHot(int index);
    void Layout();
    void InstallToolkitHooks();

    // The button images as drawn: normal and disabled (the toolkit's form).
    struct Images;
    std::unique_ptr<Images> m_images;
    std::vector<CRect> m_itemRects;
    // The orientation the button rectangles were laid out for.
    bool m_laidOutHorz = true;
    int m_pressed = -1;
    int m_hot = -1;
    BOOL m_bFlyby = FALSE;
    bool m_hooked = false;
    DWORD m_ctrlStyle = 0;
    // The button a Shift-drag moves, or -1.
    int m_moving = -1;

    DECLARE_MESSAGE_MAP()
};
