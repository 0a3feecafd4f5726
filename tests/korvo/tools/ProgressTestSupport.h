// What the tests of the progress dialogs share: the positions a progress bar is set to, in
// order, recorded while the object lives, and where a window's centre lies.
#pragma once

#include "platform/base/Rect.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

#include <map>
#include <vector>

namespace korvo::test
{
class PositionRecorder
{
public:
    explicit PositionRecorder(HWND bar) : m_bar(bar)
    {
        Recorders()[bar] = this;
        m_previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PositionRecorder::Proc)));
    }
    ~PositionRecorder()
    {
        if (::IsWindow(m_bar))
            ::SetWindowLongPtr(m_bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
        Recorders().erase(m_bar);
    }
    PositionRecorder(const PositionRecorder&) = delete;
    PositionRecorder& operator=(const PositionRecorder&) = delete;

    std::vector<int> positions;

private:
    static std::map<HWND, PositionRecorder*>& Recorders()
    {
        static std::map<HWND, PositionRecorder*> recorders;
        return recorders;
    }
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        PositionRecorder* self = Recorders().at(hwnd);
        if (message == PBM_SETPOS)
            self->positions.push_back(static_cast<int>(wParam));
        return ::CallWindowProc(self->m_previous, hwnd, message, wParam, lParam);
    }

    HWND m_bar;
    WNDPROC m_previous = nullptr;
};

inline CPoint CentreOfWindow(const CWnd& window)
{
    CRect rect;
    window.GetWindowRect(&rect);
    return rect.CenterPoint();
}
} // namespace korvo::test
