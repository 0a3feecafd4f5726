// The tool tips of windows: the window's tool under the pointer, asked through OnToolHitTest,
// shown by the toolkit's tip while the pointer stays on the tool's rectangle.
#include "platform/ui/qt/ToolTips.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/ControlHost.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <cstdlib>

namespace korvo::ui
{
bool ShowWindowToolTip(HWND hwnd, QWidget* widget, const QHelpEvent& event)
{
    const CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd || !(wnd->m_nFlags & WF_TOOLTIPS) || !widget)
        return false;
    POINT client{event.globalPos().x(), event.globalPos().y()};
    ::ScreenToClient(hwnd, &client);
    TOOLINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = hwnd;
    const INT_PTR tool = wnd->OnToolHitTest(CPoint(client.x, client.y), &info);
    CString text;
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK)
    {
        text = info.lpszText;
        std::free(info.lpszText);
    }
    if (tool == -1 || text.IsEmpty() || !::IsWindow(hwnd))
    {
        QToolTip::hideText();
        return true;
    }
    POINT corner{info.rect.left, info.rect.top};
    ::ClientToScreen(hwnd, &corner);
    const QPoint topLeft = widget->mapFromGlobal(QPoint(corner.x, corner.y));
    const QRect area(topLeft, QSize(info.rect.right - info.rect.left, info.rect.bottom - info.rect.top));
    QToolTip::showText(event.globalPos(), ToQString(text), widget, area);
    return true;
}
} // namespace korvo::ui
