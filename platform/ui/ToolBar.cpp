// CToolBar: buttons from a bitmap strip, their layout and drawing, clicks, tool tips, fly-by
// prompts and the command state of the buttons.
#include "platform/ui/ToolBar.h"

#include "platform/ui/FrameWnd.h"
#include "platform/ui/Paint.h"
#include "platform/ui/ToolBarCustomizeDlg.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"
#include "platform/ui/res/Resource.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>

// Runs a bar of buttons whose model is m_items; Layout derives m_itemRects from it, one rectangle
// per item at the same index, and drawing, hit testing and tool tips read those rectangles. A
// press records an index in m_pressed and takes the capture, and a release on the same button
// sends WM_COMMAND to the frame or owner. Button states come back the other way, through
// OnUpdateCmdUI and CToolCmdUI into SetButtonStyle. Since m_pressed, m_hot and m_moving are
// indexes, code that adds or removes items has to reset the first two and run Layout again.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(TB_AUTOSIZE, OnAutoSize)
END_MESSAGE_MAP()

using namespace korvo::ui;

// Both strips have the same size and the same cells, so OnPaint can cut the same source rectangle
// from either.
struct CToolBar::Images
{
    QImage normal;   // the strip with the button face transparent
    QImage disabled; // etched: white shifted by one pixel under grey
};

namespace
{
// Also the fallback when a separator is given a width of zero or less.
constexpr int kSeparatorWidth = 8;

// QColor::fromRgb sets the alpha to opaque, which SetBitmap relies on when it writes these colours
// into ARGB images.
QColor SysColour(int index)
{
    return QColor::fromRgb(ToPixel(::GetSysColor(index)));
}

// The bar's own items state, for the update handlers.
class CToolCmdUI final : public CCmdUI
{
public:
    // Rebuilds the style from the current one, so check bits survive. Disabling also drops
    // TBBS_PRESSED. An unchanged style costs no repaint, because SetButtonStyle returns early,
    // which matters as updates run again and again.
    void Enable(BOOL on) override
    {
        // Records that a handler has decided the state, so that the default disabling for commands
        // without a handler leaves it alone.
        m_bEnableChanged = TRUE;
        auto* bar = static_cast<CToolBar*>(m_pOther);
        UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
        if (!on)
            style = (style | TBBS_DISABLED) & ~TBBS_PRESSED;
        bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int check) override
    {
        // 1 means checked, 2 indeterminate, and other values clear both marks. TBBS_CHECKBOX is
        // set in each case, so a button whose handler calls SetCheck, even with 0, becomes one
        // that OnLButtonUp toggles on a click.
        auto* bar = static_cast<CToolBar*>(m_pOther);
        UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (check == 1)
            style |= TBBS_CHECKED;
        else if (check == 2)
            style |= TBBS_INDETERMINATE;
        bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    void SetText(LPCSTR) override {}
};

// Tool tips and the end of fly-by prompts come from the toolkit's events on the bar.
class ToolBarEvents final : public QObject
{
public:
    // The parent is the widget being watched, so the filter is deleted together with it.
    ToolBarEvents(HWND hwnd, QObject* parent) : QObject(parent), m_hwnd(hwnd) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The bar is looked up from its handle for each event instead of being kept as a pointer,
        // so an event that arrives when no CToolBar is attached to the window is passed on
        // untouched.
        auto* bar = dynamic_cast<CToolBar*>(CWnd::FromHandlePermanent(m_hwnd));
        if (!bar)
            return false;
        if (event->type() == QEvent::ToolTip)
        {
            auto* help = static_cast<QHelpEvent*>(event);
            POINT point{help->pos().x(), help->pos().y()};
            // The widget's corner is the client area's here: bars have no non-client bands.
            const int index = (bar->GetBarStyle() & CBRS_TOOLTIPS) ? bar->HitTest(CPoint(point)) : -1;
            CString tip;
            if (index >= 0)
                tip = ToolTipOf(bar->GetItemID(index));
            // No button under the mouse, tips switched off, or a command without tip text. An old
            // tip is hidden, and returning true keeps the widget from handling the event itself.
            if (tip.IsEmpty())
            {
                QToolTip::hideText();
                event->ignore();
                return true;
            }
            RECT rect;
            bar->GetItemRect(index, &rect);
            // Giving the button's rectangle lets Qt take the tip down as soon as the mouse leaves
            // that button, not just the bar.
            if (WindowRecord* record = FindWindowRecord(m_hwnd); record && record->widget)
                QToolTip::showText(
                    help->globalPos(), QString::fromUtf8(tip.GetString()), record->widget,
                    QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
            return true;
        }
        // The event is only observed: the false below lets the widget handle it too.
        if (event->type() == QEvent::Leave)
            bar->LeaveBar();
        return false;
    }

private:
    static CString ToolTipOf(UINT id)
    {
        // The tip is sub-string 1 of the string resource that has the command's own id. Id 0 or a
        // missing string gives an empty tip.
        CString full;
        if (!id || !full.LoadString(id))
            return CString();
        return SubString(full, 1);
    }

    HWND m_hwnd;
};
} // namespace

CToolBar::CToolBar()
{
    // Room around the buttons: the edge lines and a little air.
    m_rectBorders = CRect(4, 3, 2, 3);
}

CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, 0, style, CRect(0, 0, 0, 0), id);
}

// The style word is split in two: the CBRS_ bits stay in m_dwStyle for the bar's own use, and the
// rest goes to the window with WS_CHILD added. All-zero borders mean that the constructor's
// borders are kept, which is how Create uses it.
BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id)
{
    m_ctrlStyle = ctrlStyle;
    if (!borders.IsRectNull())
        m_rectBorders = borders;
    m_dwStyle = style & CBRS_ALL;
    if (m_dwStyle & CBRS_ALIGN_TOP)
        m_dwStyle |= CBRS_BORDER_BOTTOM;
    m_bFlyby = (m_dwStyle & CBRS_FLYBY) != 0;
    if (!CWnd::Create(nullptr, nullptr, (style & ~CBRS_ALL) | WS_CHILD, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    // Must follow the window's creation, since the filter is attached to the window's widget.
    InstallToolkitHooks();
    return TRUE;
}

void CToolBar::InstallToolkitHooks()
{
    // A second filter would handle each event twice, hence the flag. It is set only after success,
    // so a call made before the widget exists can be repeated later.
    if (m_hooked)
        return;
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (!record || !record->widget)
        return;
    record->widget->installEventFilter(new ToolBarEvents(m_hWnd, record->widget));
    m_hooked = true;
}

// The image size also fixes how the strip is cut into cells when the bar is painted.
void CToolBar::SetSizes(SIZE button, SIZE image)
{
    m_sizeButton = button;
    m_sizeImage = image;
    Layout();
}

void CToolBar::SetHeight(int height)
{
    // The height is that of the whole bar, so the borders come off first: with the default 3 above
    // and 3 below, a height of 28 leaves buttons of 22. A height smaller than the borders gives 0,
    // not a negative size.
    m_sizeButton.cy = std::max(0, height - m_rectBorders.top - m_rectBorders.bottom);
    Layout();
}

BOOL CToolBar::LoadBitmap(LPCSTR name)
{
    // The bitmap object ends with this function; that is fine because SetBitmap builds images of
    // its own and does not keep the handle.
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(name))
        return FALSE;
    return SetBitmap(static_cast<HBITMAP>(bitmap.m_hObject));
}

BOOL CToolBar::LoadBitmap(UINT id)
{
    return LoadBitmap(MAKEINTRESOURCE(id));
}

// Builds the normal and the disabled strip from one bitmap. On failure the images set before stay
// in use, as m_images is replaced only at the end.
BOOL CToolBar::SetBitmap(HBITMAP bitmap)
{
    auto data = FindGdiObjectAs<BitmapData>(bitmap);
    if (!data || data->image.isNull())
        return FALSE;
    auto images = std::make_unique<Images>();
    // The strip's button face (the grey of the classic scheme) shows the bar's own face.
    const QRgb face = qRgb(192, 192, 192);
    const QRgb highlight = qRgb(255, 255, 255);
    // A format with alpha is needed, as the face pixels are made transparent below.
    images->normal = data->image.convertToFormat(QImage::Format_ARGB32);
    images->disabled = QImage(images->normal.size(), QImage::Format_ARGB32);
    images->disabled.fill(Qt::transparent);
    // A mask of the dark pixels, from which both layers of the disabled picture are coloured.
    QImage shape(images->normal.size(), QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < images->normal.height(); ++y)
    {
        for (int x = 0; x < images->normal.width(); ++x)
        {
            // The alpha is forced to opaque, so that whatever the source held there cannot make
            // parts of the picture vanish.
            const QRgb pixel = images->normal.pixel(x, y) | 0xFF000000u;
            if ((pixel & 0xFFFFFF) == (face & 0xFFFFFF))
            {
                images->normal.setPixel(x, y, 0);
                continue;
            }
            // For the mask, a pixel counts as dark when its qGray is below 160: mid grey (128,
            // 128, 128) is kept, while yellow (255, 255, 0), at 215, is left out.
            images->normal.setPixel(x, y, pixel);
            // The disabled image keeps the dark parts of the picture as an etched shape.
            if ((pixel & 0xFFFFFF) != (highlight & 0xFFFFFF) && qGray(pixel) < 160)
                shape.setPixel(x, y, 0xFF000000u);
        }
    }
    {
        // The block ends the painter before the images are moved into m_images; a painter must not
        // outlive the image it paints on.
        QPainter painter(&images->disabled);
        QImage white = shape;
        QImage grey = shape;
        for (int y = 0; y < shape.height(); ++y)
        {
            for (int x = 0; x < shape.width(); ++x)
            {
                if (qAlpha(shape.pixel(x, y)))
                {
                    white.setPixel(x, y, SysColour(COLOR_BTNHIGHLIGHT).rgba());
                    grey.setPixel(x, y, SysColour(COLOR_BTNSHADOW).rgba());
                }
            }
        }
        // The order makes the etched look: grey, drawn second and one pixel up and left, covers
        // most of the white and leaves it showing along the lower right edges.
        painter.drawImage(1, 1, white);
        painter.drawImage(0, 0, grey);
    }
    m_images = std::move(images);
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

// Replaces the whole list. A null ids gives count separators, to be filled in through
// SetButtonInfo. A negative count fails before the old buttons are touched.
BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    if (count < 0)
        return FALSE;
    m_items.clear();
    int image = 0;
    for (int i = 0; i < count; ++i)
    {
        Item item;
        item.id = ids ? ids[i] : ID_SEPARATOR;
        if (item.id == ID_SEPARATOR)
        {
            item.style = TBBS_SEPARATOR;
            item.width = kSeparatorWidth;
        }
        else
        {
            item.style = TBBS_BUTTON;
            // Separators use up no picture: for the ids A, separator, B the images are 0 for A and
            // 1 for B.
            item.image = image++;
        }
        m_items.push_back(item);
    }
    // The old indexes mean nothing in the new list.
    m_pressed = m_hot = -1;
    Layout();
    return TRUE;
}

// The first match wins when an id occurs more than once; -1 when there is none.
int CToolBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        if (m_items[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

UINT CToolBar::GetItemID(int index) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    return m_items[static_cast<std::size_t>(index)].id;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const
{
    if (!rect)
        return;
    // Checked against the rectangles, not the items, since those are what is read. A hidden button
    // has an empty rectangle.
    if (index < 0 || index >= static_cast<int>(m_itemRects.size()))
    {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    *rect = m_itemRects[static_cast<std::size_t>(index)];
}

UINT CToolBar::GetButtonStyle(int index) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    return m_items[static_cast<std::size_t>(index)].style;
}

void CToolBar::SetButtonStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount())
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    // Command updates set the same style repeatedly; leaving here avoids a repaint each time.
    if (item.style == style)
        return;
    // XOR leaves the bits that differ. Hiding a button moves those after it, so the whole bar is
    // laid out again; disabling or checking one changes just its looks, so its own rectangle is
    // repainted.
    const bool relayout = ((item.style ^ style) & (TBBS_SEPARATOR | TBBS_HIDDEN | TBBS_WRAPPED)) != 0;
    item.style = style;
    if (relayout)
        Layout();
    else if (m_hWnd && index < static_cast<int>(m_itemRects.size()))
        InvalidateRect(&m_itemRects[static_cast<std::size_t>(index)], FALSE);
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const
{
    if (index < 0 || index >= GetCount())
    {
        id = style = 0;
        image = -1;
        return;
    }
    const Item& item = m_items[static_cast<std::size_t>(index)];
    id = item.id;
    style = item.style;
    image = item.style & TBBS_SEPARATOR ? 0 : item.image;
}

// With TBBS_SEPARATOR in style, an image of 12 makes the gap 12 pixels wide and 0 gives the usual
// 8. The other member, width or image, is left as it was.
void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    if (index < 0 || index >= GetCount())
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    item.id = id;
    item.style = style;
    // A separator's "image" is its width.
    if (style & TBBS_SEPARATOR)
        item.width = image > 0 ? image : kSeparatorWidth;
    else
        item.image = image;
    Layout();
}

// Disabled buttons are hit as well, so they still show tips; callers that need a usable button
// must test TBBS_DISABLED themselves. PtInRect leaves out the right and bottom edges, so where two
// buttons meet a point belongs to the second one.
int CToolBar::HitTest(CPoint point) const
{
    for (std::size_t i = 0; i < m_itemRects.size() && i < m_items.size(); ++i)
    {
        const Item& item = m_items[i];
        if (item.style & (TBBS_SEPARATOR | TBBS_HIDDEN))
            continue;
        if (CRect(m_itemRects[i]).PtInRect(point))
            return static_cast<int>(i);
    }
    return -1;
}

// Places the items one after another along the bar. With buttons 24 wide, the default left border
// of 4 and no gripper, a button, a separator of 8 and a button take 4 to 28, 28 to 36 and 36 to
// 60. It has to run after a change to the items, sizes or borders.
void CToolBar::Layout()
{
    const bool horz = IsHorz() || IsFloating() || !(m_dwStyle & CBRS_ALIGN_ANY);
    // Remembered so that CalcFixedLayout and OnPaint can tell when the bar has been turned since.
    m_laidOutHorz = horz;
    // Starting from empty rectangles keeps the two lists the same length, and hidden items,
    // skipped below, stay empty and cannot be hit.
    m_itemRects.assign(m_items.size(), CRect(0, 0, 0, 0));
    CRect inside(m_rectBorders.left, m_rectBorders.top, 0, 0);
    if ((m_dwStyle & CBRS_GRIPPER) && !IsFloating())
    {
        if (horz)
            inside.left += kGripperSize;
        else
            inside.top += kGripperSize;
    }
    int position = horz ? inside.left : inside.top;
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        const Item& item = m_items[i];
        if (item.style & TBBS_HIDDEN)
            continue;
        const int length =
            (item.style & TBBS_SEPARATOR) ? item.width : (horz ? m_sizeButton.cx : m_sizeButton.cy);
        if (horz)
            m_itemRects[i] = CRect(position, inside.top, position + length, inside.top + m_sizeButton.cy);
        else
            m_itemRects[i] = CRect(inside.left, position, inside.left + m_sizeButton.cx, position + length);
        position += length;
    }
    if (m_hWnd)
        Invalidate();
}

// Adds up the visible items the way Layout places them, so the two must change together. Two
// buttons of 24 by 22 and a separator of 8 make a length of 56; with the default borders and no
// gripper the bar is 62 by 28.
CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    const bool horizontal = horz || IsFloating();
    int length = 0;
    for (const Item& item : m_items)
    {
        if (item.style & TBBS_HIDDEN)
            continue;
        length +=
            (item.style & TBBS_SEPARATOR) ? item.width : (horizontal ? m_sizeButton.cx : m_sizeButton.cy);
    }
    const int gripper = ((m_dwStyle & CBRS_GRIPPER) && !IsFloating()) ? kGripperSize : 0;
    CSize size;
    if (horizontal)
        size = CSize(length + m_rectBorders.left + m_rectBorders.right + gripper,
                     m_sizeButton.cy + m_rectBorders.top + m_rectBorders.bottom);
    else
        size = CSize(m_sizeButton.cx + m_rectBorders.left + m_rectBorders.right,
                     length + m_rectBorders.top + m_rectBorders.bottom + gripper);
    // Laid out along an edge of its own (not in a dock bar), it takes the edge's length.
    if (stretch && !m_pDockBar)
    {
        // A length larger than any edge, for the frame to cut down to the room it has.
        if (horizontal)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    // The buttons follow the orientation the frame asks for.
    const bool nowHorz = IsHorz() || IsFloating() || !(m_dwStyle & CBRS_ALIGN_ANY);
    // The size above follows the horz argument, but the rectangles follow the bar's own docking
    // state, so they are redone only when that state or the number of items has changed.
    if (m_itemRects.size() != m_items.size() || m_laidOutHorz != nowHorz)
        Layout();
    return size;
}

CSize CToolBar::CalcDynamicLayout(int, DWORD mode)
{
    // Bit 0x1 asks for stretching and bit 0x2 for a horizontal layout. The wanted length is
    // ignored, as the buttons are not wrapped into rows.
    return CalcFixedLayout((mode & 0x1) != 0, (mode & 0x2) != 0 || IsHorz());
}

CString CToolBar::TipOf(UINT id) const
{
    CString full;
    if (!id || !full.LoadString(id))
        return CString();
    return SubString(full, 1);
}

// Lets command handlers set the state of each button. The loop counts in state.m_nIndex itself,
// because CToolCmdUI finds the button to change through m_pOther and m_nIndex.
void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_items.size());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        const Item& item = m_items[state.m_nIndex];
        if (item.style & TBBS_SEPARATOR)
            continue;
        state.m_nID = item.id;
        // The bar's own update handlers first, then the frame's routing.
        if (CWnd::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        state.DoUpdate(target, disableIfNoHandler);
    }
    // Covers child controls placed on the bar, which are not in m_items.
    UpdateDialogControls(target, disableIfNoHandler);
}

void CToolBar::OnPaint()
{
    CPaintDC dc(this);
    const bool nowHorz = IsHorz() || IsFloating() || !(m_dwStyle & CBRS_ALIGN_ANY);
    // The items or the docking side may have changed since the last layout; the loop below indexes
    // m_itemRects by item and needs both lists to match.
    if (m_itemRects.size() != m_items.size() || m_laidOutHorz != nowHorz)
        Layout();
    DrawBarBackground(&dc);
    QImage* image = ClientImage(m_hWnd);
    if (!image)
        return;
    QPainter painter(image);
    const QColor face = SysColour(COLOR_BTNFACE);
    const QColor light = SysColour(COLOR_BTNHIGHLIGHT);
    const QColor shadow = SysColour(COLOR_BTNSHADOW);
    const QColor dark = SysColour(COLOR_3DDKSHADOW);
    // The number of whole pictures in the strip: 160 pixels at 16 each give 10, so images 0 to 9
    // can be drawn. The max guards against dividing by an image width of 0.
    const int images =
        m_images ? m_images->normal.width() / std::max(1, static_cast<int>(m_sizeImage.cx)) : 0;
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        const Item& item = m_items[i];
        if (item.style & TBBS_HIDDEN)
            continue;
        const CRect& r = m_itemRects[i];
        const QRect rect(r.left, r.top, r.Width(), r.Height());
        if (item.style & TBBS_SEPARATOR)
            continue;
        const bool disabled = (item.style & TBBS_DISABLED) != 0;
        const bool pushed = static_cast<int>(i) == m_pressed && !disabled;
        const bool checked = (item.style & (TBBS_CHECKED | TBBS_INDETERMINATE)) != 0;
        const bool sunken = pushed || checked;
        // A 2 by 2 tile of light and face pixels makes the checkerboard. A button being pressed
        // gets the plain face even when it is checked.
        if (checked && !pushed)
        {
            // A checked button shows a lighter, dotted face.
            QImage dither(2, 2, QImage::Format_RGB32);
            dither.setPixel(0, 0, light.rgb());
            dither.setPixel(1, 1, light.rgb());
            dither.setPixel(1, 0, face.rgb());
            dither.setPixel(0, 1, face.rgb());
            painter.fillRect(rect.adjusted(1, 1, -1, -1), QBrush(dither));
        }
        else
        {
            painter.fillRect(rect, face);
        }
        // The button's edges: raised, or pressed in.
        const QColor topLeft = sunken ? dark : light;
        const QColor bottomRight = sunken ? light : dark;
        // The top and left lines stop one pixel short, leaving the shared corners to the bottom
        // and right lines.
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), topLeft);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
        // The inner shadow line gives a raised button its depth; on a sunken one it is painted in
        // the face colour and disappears.
        painter.fillRect(QRect(rect.left() + 1, rect.bottom() - 1, rect.width() - 2, 1),
                         sunken ? face : shadow);
        painter.fillRect(QRect(rect.right() - 1, rect.top() + 1, 1, rect.height() - 2),
                         sunken ? face : shadow);
        // A button without a usable picture keeps its face and edges and is still clickable.
        if (!m_images || item.image < 0 || item.image >= images)
            continue;
        // Cells lie side by side in one row: image 3 at 16 pixels wide starts at x 48.
        const QRect source(item.image * m_sizeImage.cx, 0, m_sizeImage.cx, m_sizeImage.cy);
        QPoint at(rect.left() + (rect.width() - m_sizeImage.cx) / 2,
                  rect.top() + (rect.height() - m_sizeImage.cy) / 2);
        // The picture moves with the face, one pixel down and right.
        if (sunken)
            at += QPoint(1, 1);
        painter.drawImage(at, disabled ? m_images->disabled : m_images->normal, source);
    }
    // Painting has to be finished before the image is reported as changed.
    painter.end();
    ClientImageChanged(m_hWnd, image->rect());
}

// Index -1 stands for no button and brings back the idle message. The new index is stored before
// the checks, so a change that occurs during a capture or without fly-by sends no prompt later for
// the same button.
void CToolBar::SetHot(int index)
{
    if (index == m_hot)
        return;
    m_hot = index;
    if (!m_bFlyby || GetCapture())
        return;
    CFrameWnd* frame = CommandTarget();
    if (!frame || !frame->m_hWnd)
        return;
    const UINT id = index >= 0 ? GetItemID(index) : 0;
    frame->SendMessage(WM_SETMESSAGESTRING, id ? id : AFX_IDS_IDLEMESSAGE);
}

void CToolBar::OnLButtonDown(UINT flags, CPoint point)
{
    const int index = HitTest(point);
    // Tested before the disabled state, so a disabled button can still be moved with Shift held
    // down.
    if (index >= 0 && (flags & MK_SHIFT) && IsAdjustable())
    {
        NMTOOLBAR notify{};
        notify.iItem = static_cast<int>(m_items[static_cast<std::size_t>(index)].id);
        notify.tbButton = GetButtonRecord(index);
        SendCustomizeNotify(TBN_BEGINDRAG, notify);
        m_moving = index;
        SetCapture();
        return;
    }
    if (index < 0)
    {
        CControlBar::OnLButtonDown(flags, point);
        return;
    }
    // The click is swallowed: it neither presses the button nor reaches the base class.
    if (m_items[static_cast<std::size_t>(index)].style & TBBS_DISABLED)
        return;
    m_pressed = index;
    // With the capture the release arrives here even when the mouse has left the bar, so a press
    // cannot be left hanging.
    SetCapture();
    InvalidateRect(&m_itemRects[static_cast<std::size_t>(index)], FALSE);
}

void CToolBar::OnMouseMove(UINT flags, CPoint point)
{
    if (m_pressed >= 0 && GetCapture() == this)
    {
        // The button shows pressed only while the mouse is on it.
        return;
    }
    SetHot(HitTest(point));
    CControlBar::OnMouseMove(flags, point);
}

void CToolBar::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_moving >= 0)
    {
        // Copied and cleared first, since giving up the capture triggers OnCaptureChanged, which
        // resets m_moving.
        const int from = m_moving;
        m_moving = -1;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        // The list may have become shorter while the button was being dragged.
        if (from >= GetCount())
            return;
        NMTOOLBAR notify{};
        notify.iItem = static_cast<int>(m_items[static_cast<std::size_t>(from)].id);
        notify.tbButton = GetButtonRecord(from);
        SendCustomizeNotify(TBN_ENDDRAG, notify);
        CRect client;
        GetClientRect(&client);
        if (!client.PtInRect(point))
        {
            // Dropped off the bar: the button leaves it, when the bar allows.
            notify.iItem = from;
            // SendCustomizeNotify gives 0 when nobody handles the notification, so without a
            // handler that agrees the button stays.
            if (!SendCustomizeNotify(TBN_QUERYDELETE, notify))
                return;
            DeleteButton(from);
        }
        else
        {
            // A drop on a separator or on empty space counts as a drop at the end.
            int to = HitTest(point);
            if (to < 0)
                to = GetCount() - 1;
            if (to == from)
                return;
            // Taken by value, as the item is gone after DeleteButton. The target index is the one
            // from before the removal: moving A from 0 to 2 in A, B, C leaves B, C, and inserting
            // at 2 gives B, C, A.
            const TBBUTTON button = GetButtonRecord(from);
            DeleteButton(from);
            InsertButton(to, button);
        }
        SendCustomizeNotify(TBN_TOOLBARCHANGE, notify);
        return;
    }
    if (m_pressed < 0)
    {
        CControlBar::OnLButtonUp(flags, point);
        return;
    }
    // As with a move, the index is saved before the release, because OnCaptureChanged clears
    // m_pressed.
    const int index = m_pressed;
    m_pressed = -1;
    ::ReleaseCapture();
    if (index >= static_cast<int>(m_items.size()))
        return;
    InvalidateRect(&m_itemRects[static_cast<std::size_t>(index)], FALSE);
    // Letting go away from the button cancels the click.
    if (HitTest(point) != index)
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    // Toggled before the command is sent, so its handler already finds the new check state.
    if (item.style & TBBS_CHECKBOX)
        item.style ^= TBBS_CHECKED;
    // The id is copied out because the command's handler may change the buttons.
    const UINT id = item.id;
    CFrameWnd* frame = CommandTarget();
    CWnd* owner = frame ? static_cast<CWnd*>(frame) : GetOwner();
    if (owner && owner->m_hWnd)
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hWnd));
}

// Losing the capture for whatever reason cancels a press or a move: the button is repainted raised
// and no command is sent.
void CToolBar::OnCaptureChanged(CWnd* wnd)
{
    m_moving = -1;
    if (m_pressed >= 0 && m_pressed < static_cast<int>(m_itemRects.size()))
        InvalidateRect(&m_itemRects[static_cast<std::size_t>(m_pressed)], FALSE);
    m_pressed = -1;
    CControlBar::OnCaptureChanged(wnd);
}

// ---- Customising

TBBUTTON CToolBar::GetButtonRecord(int index) const
{
    // For a separator iBitmap carries the width, which InsertButton reads back in the same way. An
    // index out of range gives a record of zeros.
    TBBUTTON button{};
    if (index < 0 || index >= GetCount())
        return button;
    const Item& item = m_items[static_cast<std::size_t>(index)];
    button.idCommand = static_cast<int>(item.id);
    if (item.style & TBBS_SEPARATOR)
    {
        button.fsStyle = TBSTYLE_SEP;
        button.iBitmap = item.width;
    }
    else
    {
        button.fsStyle = TBSTYLE_BUTTON;
        button.iBitmap = item.image;
    }
    button.fsState = (item.style & TBBS_DISABLED) ? 0 : TBSTATE_ENABLED;
    return button;
}

BOOL CToolBar::InsertButton(int index, const TBBUTTON& button)
{
    Item item;
    item.id = static_cast<UINT>(button.idCommand);
    if (button.fsStyle & TBSTYLE_SEP)
    {
        item.id = ID_SEPARATOR;
        item.style = TBBS_SEPARATOR;
        item.width = button.iBitmap > 0 ? button.iBitmap : kSeparatorWidth;
    }
    else
    {
        item.style = TBBS_BUTTON;
        item.image = button.iBitmap;
    }
    // An index out of range, such as -1, appends the button. An index equal to the count is valid
    // and does the same.
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_items.insert(m_items.begin() + index, item);
    // Items after this place have moved by one, so the stored indexes could name the wrong button.
    m_pressed = m_hot = -1;
    Layout();
    return TRUE;
}

BOOL CToolBar::DeleteButton(int index)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    m_items.erase(m_items.begin() + index);
    m_pressed = m_hot = -1;
    Layout();
    return TRUE;
}

LRESULT CToolBar::SendCustomizeNotify(UINT code, NMTOOLBAR& notify, BOOL* handled)
{
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    notify.hdr.code = code;
    LRESULT result = 0;
    // The notification is offered to the bar's own OnChildNotify instead of being sent to the
    // parent window. An unhandled one yields 0, and handled, when given, lets the caller tell that
    // from a handler's own 0.
    const BOOL taken = OnChildNotify(WM_NOTIFY, static_cast<WPARAM>(notify.hdr.idFrom),
                                     reinterpret_cast<LPARAM>(&notify), &result);
    if (handled)
        *handled = taken;
    return taken ? result : 0;
}

void CToolBar::OnLButtonDblClk(UINT flags, CPoint point)
{
    // On a button of a bar the user may change, the customise dialog; elsewhere the bar's own
    // docking toggle.
    if (IsAdjustable() && HitTest(point) >= 0)
    {
        Customize();
        return;
    }
    CControlBar::OnLButtonDblClk(flags, point);
}

LRESULT CToolBar::OnAutoSize(WPARAM, LPARAM)
{
    // The rectangles come first, then the frame, which arranges its bars again as this one may
    // have a new size.
    Layout();
    if (CFrameWnd* frame = GetParentFrame(); frame && m_hWnd)
        frame->RecalcLayout();
    return 0;
}

void CToolBar::Customize()
{
    // The dialog works on this bar, which must outlive it; DoModal returns once the dialog is
    // closed.
    CToolBarCustomizeDlg dialog(this);
    dialog.DoModal();
}
