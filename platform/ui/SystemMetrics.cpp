// GetSystemMetrics: the screen from the toolkit, bars and captions from its style, the
// rest as the classic desktop had them.
#include "platform/ui/SystemMetrics.h"

#include "platform/ui/qt/UiLoop.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>

namespace
{
// Answers each metric from the screen, the current Qt style or fixed numbers. The style, the menu
// bar and the drag distance are read only on the UI thread; other threads can get fallback values,
// so the same index may differ between threads. With no primary screen the sizes rest on 1024 by
// 768. An index the switch does not list gives 0, which is also the regular answer for some that
// it does list.
QRect Screen(bool available)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return available ? screen->availableGeometry() : screen->geometry();
    return QRect(0, 0, 1024, 768);
}

int StyleMetric(QStyle::PixelMetric metric, int fallback)
{
    if (!korvo::ui::IsUiThread())
        return fallback;
    const int value = QApplication::style()->pixelMetric(metric);
    // Zero or less from the style counts as no answer.
    return value > 0 ? value : fallback;
}

// The height of a menu bar as the toolkit draws one, measured once.
int MenuBarHeight()
{
    // 0 means not measured yet. A call from another thread before that returns 20 and stores
    // nothing, so the UI thread still measures later; once measured, the height no longer follows
    // a change of style.
    static int height = 0;
    if (height == 0 && korvo::ui::IsUiThread())
    {
        QMenuBar bar;
        bar.addMenu(QStringLiteral("File"));
        height = bar.sizeHint().height();
    }
    return height > 0 ? height : 20;
}
} // namespace

int GetSystemMetrics(int index)
{
    const int frame = 4;
    const int caption = StyleMetric(QStyle::PM_TitleBarHeight, 19);
    switch (index)
    {
    case SM_CXSCREEN:
        return Screen(false).width();
    case SM_CYSCREEN:
        return Screen(false).height();
    case SM_CXFULLSCREEN:
        return Screen(true).width();
    case SM_CYFULLSCREEN:
        // The available height less a caption: 1040 with a caption of 19 gives 1021.
        return Screen(true).height() - caption;
    case SM_CXMAXIMIZED:
        // A maximized window hangs its frame over both edges: 1920 becomes 1928.
        return Screen(true).width() + 2 * frame;
    case SM_CYMAXIMIZED:
        return Screen(true).height() + 2 * frame;
    case SM_CXMAXTRACK:
    case SM_CXVIRTUALSCREEN:
        // The bounds of the entire virtual desktop, not just the primary screen; only the tracking
        // size adds the two frames.
        return (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry()
                                                 : Screen(false))
                   .width() +
               (index == SM_CXMAXTRACK ? 2 * frame : 0);
    case SM_CYMAXTRACK:
    case SM_CYVIRTUALSCREEN:
        return (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry()
                                                 : Screen(false))
                   .height() +
               (index == SM_CYMAXTRACK ? 2 * frame : 0);
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_CYMENU:
        return MenuBarHeight();
    case SM_CYCAPTION:
        return caption;
    case SM_CYSMCAPTION:
        return caption - 4;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return caption;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return MenuBarHeight() - 1;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        // One extent serves both directions and the thumbs.
        return StyleMetric(QStyle::PM_ScrollBarExtent, 16);
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return frame;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        // Room for the caption and the two frames alone: 19 + 8 = 27.
        return caption + 2 * frame;
    case SM_CXMINIMIZED:
        return 160;
    case SM_CYMINIMIZED:
        return caption + 5;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return korvo::ui::IsUiThread() ? QApplication::startDragDistance() : 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_NETWORK:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_SWAPBUTTON:
    case SM_DEBUG:
    case SM_MENUDROPALIGNMENT:
    case SM_CYKANJIWINDOW:
        return 0;
    case SM_CMONITORS:
        return static_cast<int>(QGuiApplication::screens().size());
    default:
        return 0;
    }
}
