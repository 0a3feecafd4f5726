// The "Static" class over a label: text aligned left, centred or right (wrapped at words
// unless SS_LEFTNOWORDWRAP or SS_SIMPLE), the "&" mnemonic underlined unless SS_NOPREFIX,
// icons and bitmaps, filled rectangles, frames and etched lines. A static lets clicks through
// unless it has SS_NOTIFY, then it tells STN_CLICKED and STN_DBLCLK.
#include "platform/ui/ControlMessages.h"
#include "platform/ui/res/ResourceImage.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/WindowRecord.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>

namespace korvo::ui
{
namespace
{
// Draws static controls as a QLabel with optional fill, frame or etched lines painted beneath the
// label's own content. StaticState reads the window style once at creation to choose the
// alignment, wrapping and decoration, then either shows the text at once or keeps the image's
// resource name until Created loads it. Later messages replace the text or the picture through
// Handle, and a static with SS_NOTIFY also reports clicks and enabling to its parent.
class StaticLabel final : public QLabel
{
public:
    QColor fill;
    QColor frame;
    bool etched = false;
    int etchedLine = 0; // 1 horizontal, 2 vertical

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect r = rect();
        // A default QColor is invalid, so a fill or frame that was not set paints nothing.
        if (fill.isValid())
            painter.fillRect(r, fill);
        if (frame.isValid())
        {
            painter.setPen(frame);
            // An outline drawn with a one pixel pen reaches one pixel past the rectangle's width
            // and height. For a 100 by 20 label the rectangle is cut to 99 by 19, and the outline
            // then covers columns 0 to 99 and rows 0 to 19.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
        if (etched || etchedLine)
        {
            const QColor shadow = palette().color(QPalette::Mid);
            const QColor light = palette().color(QPalette::Light);
            if (etchedLine == 1)
            {
                painter.setPen(shadow);
                painter.drawLine(0, 0, r.width() - 1, 0);
                painter.setPen(light);
                painter.drawLine(0, 1, r.width() - 1, 1);
            }
            else if (etchedLine == 2)
            {
                painter.setPen(shadow);
                painter.drawLine(0, 0, 0, r.height() - 1);
                painter.setPen(light);
                painter.drawLine(1, 0, 1, r.height() - 1);
            }
            else
            {
                painter.setPen(shadow);
                // Two outlines one pixel apart make the etched look: in a label 100 wide the dark
                // one covers columns 0 to 98 and the light one, drawn second and so on top where
                // they cross, columns 1 to 99.
                painter.drawRect(r.adjusted(0, 0, -2, -2));
                painter.setPen(light);
                painter.drawRect(r.adjusted(1, 1, -1, -1));
            }
        }
        // QLabel's paintEvent opens a painter on the same widget, and a widget takes one painter
        // at a time, so this one must end first. Painting the label last also keeps the text above
        // the fill.
        painter.end();
        QLabel::paintEvent(event);
    }
};

QPixmap PixmapOfImage(const ResourceImage& image)
{
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y)
    {
        // For Format_ARGB32 setPixel stores the number unchanged, so Pixel has to deliver alpha,
        // red, green and blue from the high byte down.
        for (int x = 0; x < image.width; ++x)
            out.setPixel(x, y, image.Pixel(x, y));
    }
    return QPixmap::fromImage(out);
}

class StaticState final : public ControlState
{
public:
    StaticState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        m_label = new StaticLabel;
        m_label->setFocusPolicy(Qt::NoFocus);
        const DWORD style = static_cast<DWORD>(cs.style);
        // The type is a number in the low style bits and not a set of flags, so it is masked out
        // once and compared with ==.
        m_type = style & SS_TYPEMASK;
        Qt::Alignment align = Qt::AlignLeft;
        if (m_type == SS_CENTER)
            align = Qt::AlignHCenter;
        else if (m_type == SS_RIGHT)
            align = Qt::AlignRight;
        m_label->setAlignment(align | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
        m_label->setWordWrap(m_type == SS_LEFT || m_type == SS_CENTER || m_type == SS_RIGHT);
        // ShowText hands over markup, so the format is fixed here and does not depend on the
        // label's own guess from the text.
        m_label->setTextFormat(Qt::RichText);
        if (cs.dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE) || (style & SS_SUNKEN))
            m_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The black, grey and white types follow system colours, so SS_WHITERECT has the window
        // colour even where that is not white. ToPixel is needed because a COLORREF has red in its
        // low byte and a QRgb has blue there.
        const QColor black = QColor::fromRgb(ToPixel(::GetSysColor(COLOR_WINDOWFRAME)));
        const QColor grey = QColor::fromRgb(ToPixel(::GetSysColor(COLOR_3DSHADOW)));
        const QColor white = QColor::fromRgb(ToPixel(::GetSysColor(COLOR_WINDOW)));
        switch (m_type)
        {
        case SS_BLACKRECT:
            m_label->fill = black;
            break;
        case SS_GRAYRECT:
            m_label->fill = grey;
            break;
        case SS_WHITERECT:
            m_label->fill = white;
            break;
        case SS_BLACKFRAME:
            m_label->frame = black;
            break;
        case SS_GRAYFRAME:
            m_label->frame = grey;
            break;
        case SS_WHITEFRAME:
            m_label->frame = white;
            break;
        case SS_ETCHEDHORZ:
            m_label->etchedLine = 1;
            break;
        case SS_ETCHEDVERT:
            m_label->etchedLine = 2;
            break;
        case SS_ETCHEDFRAME:
            m_label->etched = true;
            break;
        default:
            break;
        }
        Adopt(m_label);
        if (!(style & SS_NOTIFY))
        {
            // Both widgets need the attribute: with the label alone transparent, the host behind
            // it would still take the click and the window below would not see it.
            m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (QWidget* host = Host())
                host->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        if (m_type == SS_ICON || m_type == SS_BITMAP)
        {
            // The window name of these types names a resource and is not text to show. It is
            // copied because the creation data does not outlast creation, and Created uses it
            // later.
            m_imageModule = cs.hInstance;
            m_imageName = cs.lpszName ? cs.lpszName : "";
        }
        else if (ShowsText())
            ShowText(cs.lpszName);
    }

    bool ShowsText() const
    {
        return m_type == SS_LEFT || m_type == SS_CENTER || m_type == SS_RIGHT || m_type == SS_SIMPLE ||
               m_type == SS_LEFTNOWORDWRAP;
    }

    // Replaces the label's content, with null text shown as empty. The constructor must have set
    // word wrap before the first call, as the wrapping decides whether the markup keeps runs of
    // spaces.
    void ShowText(const char* text)
    {
        const bool prefix = !(Style() & SS_NOPREFIX);
        QString rich = LabelRichText(text ? text : "", prefix);
        // Rich text wraps by itself; a label that must not wrap keeps its spaces.
        if (!m_label->wordWrap())
            rich = QStringLiteral("<span style=\"white-space:pre\">") + rich + QStringLiteral("</span>");
        m_label->setText(rich);
    }

    // The icon or bitmap the template names ("#12" or a name), of the control's module; the
    // static takes the image's size.
    void Created() override
    {
        if (m_imageName.IsEmpty())
            return;
        const CString text = m_imageName;
        // Emptied before loading, so the name is used once and a second call returns at the top,
        // whether or not the load succeeded.
        m_imageName.Empty();
        const WindowRecord* record = FindWindowRecord(Hwnd());
        HINSTANCE module = m_imageModule ? m_imageModule : (record ? record->instance : nullptr);
        // This points into the local copy, which therefore has to live until the load is done. For
        // "#12" it is replaced by the integer resource 12.
        const char* resource = text.GetString();
        if (text.GetAt(0) == '#')
            resource = MAKEINTRESOURCE(std::atoi(text.GetString() + 1));
        ResourceImage image;
        const BOOL loaded = m_type == SS_ICON ? LoadIconImage(module, resource, image, 32)
                                              : LoadBitmapImage(module, resource, image);
        if (!loaded || image.width <= 0)
            return;
        m_label->setPixmap(PixmapOfImage(image));
        // With SS_CENTERIMAGE the control keeps the size it was created with and the label centres
        // the picture vertically. The zeros for x and y are ignored because of SWP_NOMOVE.
        if (!(Style() & SS_CENTERIMAGE))
            ::SetWindowPos(Hwnd(), nullptr, 0, 0, image.width, image.height,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message)
        {
        case WM_SETTEXT:
            result = ::DefWindowProc(Hwnd(), message, wParam, lParam);
            // Checked because setText on a QLabel drops its pixmap: a new window name for an icon,
            // bitmap or frame is stored by DefWindowProc but must not replace the drawing.
            if (ShowsText())
                ShowText(reinterpret_cast<LPCSTR>(lParam));
            return true;
        case STM_SETIMAGE:
        case STM_SETICON: {
            // STM_SETICON carries its handle in wParam; STM_SETIMAGE has the image kind there and
            // the handle in lParam.
            const LPARAM handle = message == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam;
            result = message == STM_SETICON ? m_icon : m_bitmap;
            if (message == STM_SETICON || wParam == IMAGE_ICON)
                m_icon = handle;
            else
            {
                m_bitmap = handle;
                // The label gets a pixmap made from the bitmap's present content, so drawing into
                // the bitmap later shows after it is set again. A handle that is null or no bitmap
                // clears the label. The handle itself is not freed here.
                auto data = FindGdiObjectAs<BitmapData>(reinterpret_cast<HGDIOBJ>(handle));
                if (data && !data->image.isNull())
                    m_label->setPixmap(QPixmap::fromImage(data->image));
                else
                    m_label->clear();
            }
            return true;
        }
        case STM_GETIMAGE:
            result = wParam == IMAGE_ICON ? m_icon : m_bitmap;
            return true;
        case STM_GETICON:
            result = m_icon;
            return true;
        case WM_LBUTTONDOWN:
            // The parent is told first and false then lets the message go on to its further
            // handling.
            if (Style() & SS_NOTIFY)
                Command(STN_CLICKED);
            return false;
        case WM_LBUTTONDBLCLK:
            if (Style() & SS_NOTIFY)
                Command(STN_DBLCLK);
            return false;
        case WM_ENABLE:
            if (Style() & SS_NOTIFY)
                Command(wParam ? STN_ENABLE : STN_DISABLE);
            return false;
        default:
            return false;
        }
    }

    LRESULT DialogCode(WPARAM) const override { return DLGC_STATIC; }

private:
    StaticLabel* m_label = nullptr;
    DWORD m_type = SS_LEFT;
    LPARAM m_icon = 0;
    LPARAM m_bitmap = 0;
    // Module and name wait here between the constructor and Created; an empty name means there is
    // nothing to load.
    HINSTANCE m_imageModule = nullptr;
    CString m_imageName;
};

std::unique_ptr<ControlState> MakeStatic(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<StaticState>(hwnd, cs);
}
} // namespace

void RegisterStaticClass()
{
    RegisterControlClass(WC_STATIC, MakeStatic);
}
} // namespace korvo::ui
