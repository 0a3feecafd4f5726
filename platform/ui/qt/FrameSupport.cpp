// What frames, views and bars share inside the layer.
#include "platform/ui/qt/FrameSupport.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/res/ResourceImage.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowSurface.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>

namespace korvo::ui
{
CString SubString(const CString& text, int index, char separator)
{
    return ExtractPiece(text, index, separator);
}

LPCSTR FrameWindowClass()
{
    // A class background may be a system colour index plus one in place of a brush handle. The one
    // added keeps colour 0 from looking like a null brush. CS_DBLCLKS is needed for the window to
    // get double-click messages.
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
}

LPCSTR ViewWindowClass()
{
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1)));
}

// Gives a null image when the icon cannot be loaded or has no size. Only the small form is scaled
// to its exact size; a large icon keeps the size it was loaded with.
QImage ResourceIconImage(UINT id, bool small)
{
    // The number is carried in the pointer itself, so name must not be read as a string.
    const char* name = MAKEINTRESOURCE(id);
    ResourceImage image;
    if (!LoadIconImage(AfxFindResourceHandle(name, RT_ICON), name, image, small ? 16 : 32) ||
        image.width <= 0 || image.height <= 0)
        return QImage();
    QImage result(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y)
    {
        for (int x = 0; x < image.width; ++x)
            result.setPixel(x, y, image.Pixel(x, y));
    }
    if (small && (image.width != 16 || image.height != 16))
        result = result.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result;
}

void SetWindowIconFromResource(HWND hwnd, UINT id)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->widget)
        return;
    const QImage image = ResourceIconImage(id, false);
    // If the icon cannot be loaded, the widget keeps the one it has.
    if (!image.isNull())
        record->widget->setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

// The pointer leads into the surface's own bitmap, so the caller does not own it. After drawing,
// pass the changed area to ClientImageChanged.
QImage* ClientImage(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return nullptr;
    CBitmap* bitmap = SurfaceOf(*record).GetSurfaceBitmap();
    if (!bitmap)
        return nullptr;
    auto data = FindGdiObjectAs<BitmapData>(bitmap->m_hObject);
    return data ? &data->image : nullptr;
}

void ClientImageChanged(HWND hwnd, const QRect& rect)
{
    // RECT's right and bottom lie just outside the area, while QRect::right() is the last column
    // inside. Left 10 and width 5 must give 15, but right() would give 14.
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record && record->surface)
        record->surface->InvalidateSurface(
            RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()});
}

namespace
{
// Activates the MDI child and the view under a mouse press, as a click does on the original
// platform before the window hears of the button.
void ActivateUnder(HWND hwnd)
{
    CView* view = nullptr;
    // Climbs only from child windows. For a popup GetParent returns the owner, and a click in the
    // popup must not activate views or MDI children there.
    for (HWND h = hwnd; h && ::IsWindow(h);
         h = (::GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr)
    {
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        // A window without a permanent CWnd is passed over, and the climb goes on to its parent.
        if (!wnd)
            continue;
        // Only the innermost view counts; views further out are ignored once one is found. A view
        // that is already active is not activated again.
        if (!view && wnd->IsKindOf(RUNTIME_CLASS(CView)))
        {
            view = static_cast<CView*>(wnd);
            if (CFrameWnd* frame = view->GetParentFrame(); frame && frame->GetActiveView() != view)
                frame->SetActiveView(view);
        }
        if (wnd->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
        {
            auto* child = static_cast<CMDIChildWnd*>(wnd);
            CMDIFrameWnd* frame = child->GetMDIFrame();
            if (frame && frame->MDIGetActive() != child)
                frame->MDIActivate(child);
            // The nearest MDI child ends the climb.
            break;
        }
    }
}

class MouseActivationFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && event != m_last)
        {
            // A press that goes on to a parent widget is the same event: act once.
            m_last = event;
            if (HWND hwnd = WindowOfWidget(watched))
                ActivateUnder(hwnd);
        }
        // The press is not consumed: it goes on to the widget, which gets it after the activation.
        return false;
    }

private:
    // Only compared by address, never read through, so it may still point to an event that is
    // gone.
    const QEvent* m_last = nullptr;
};
} // namespace

void InstallMouseActivation()
{
    // The filter belongs to the application and is deleted with it. QPointer then turns null, so a
    // later application gets a new filter, while repeated calls under the same one do nothing.
    static QPointer<MouseActivationFilter> filter;
    if (filter || !qApp)
        return;
    filter = new MouseActivationFilter(qApp);
    // Installed on the application, the filter sees events before the widgets they are meant for.
    qApp->installEventFilter(filter);
}
} // namespace korvo::ui
