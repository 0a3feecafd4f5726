// CMiniFrameWnd: a small frame with a tool-window caption, owned by another window (floating
// bars, floating views). CMiniDockFrameWnd: the one a floating control bar lives in: a dock
// bar inside, the frame's size following the bar's, its caption the bar's text.
#pragma once

#include "platform/ui/ControlBar.h"

constexpr DWORD MFS_MOVEFRAME = 0x00000800;
constexpr DWORD MFS_4THICKFRAME = 0x00000200;
constexpr DWORD MFS_SYNCACTIVE = 0x00000100;
constexpr DWORD MFS_THICKFRAME = 0x00000400;
constexpr DWORD MFS_BLOCKSYSMENU = 0x00001000;

class CMiniFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMiniFrameWnd)
public:
    CMiniFrameWnd() = default;
    ~CMiniFrameWnd() override = default;

    // A top-level tool window owned by `parent`; the MFS_* bits are kept in the style.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent = nullptr,
                UINT id = 0);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent = nullptr, UINT id = 0);
};

class CMiniDockFrameWnd : public CMiniFrameWnd
{
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd() = default;
    ~CMiniDockFrameWnd() override = default;

    // Made by the docking frame `site` for a bar floating at a screen point.
    BOOL Create(CFrameWnd* site, CPoint point);
    CDockBar m_wndDockBar;
    CFrameWnd* m_pDockSite = nullptr;

    // The frame takes the size of its bar, and the bar's text as caption.
    void RecalcLayout(BOOL notify = TRUE) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose();

protected:
    DECLARE_MESSAGE_MAP()
};
