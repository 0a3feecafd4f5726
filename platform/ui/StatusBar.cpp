// CStatusBar: panes, their widths and texts, drawing, and the update of indicator panes.
#include "platform/ui/StatusBar.h"

#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/qt/GdiData.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

// Keeps a list of panes and works out their places on demand: PaneRects derives the rectangles
// from the stored widths, the styles and the client size at each call, so there is no cached
// layout to refresh. SetIndicators replaces the list, the setters change one item and invalidate
// the window, and OnPaint draws from the same rectangles. During an update pass OnUpdateCmdUI
// walks the panes with a CStatusCmdUI, which turns a handler's calls into SetPaneStyle and
// SetPaneText. The window text messages are served from pane 0.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

using namespace korvo::ui;

namespace
{
// Space inside a pane around its text, and between panes.
constexpr int kPanePadding = 4;
constexpr int kPaneGap = 2;

QColor SysColour(int index)
{
    return QColor::fromRgb(ToPixel(::GetSysColor(index)));
}

// The font of bars: the dialogs' "MS Sans Serif" 8 points, as the installed family draws it.
QFont BarFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // 8 points at 96 dots per inch are 10.67 pixels, rounded to 11.
    font.setPixelSize(11);
    return font;
}

// Expects the bar in m_pOther and the pane's index in m_nIndex before a handler runs. Enable and
// SetCheck read the pane's style and alter one bit of it, so its borders and stretching survive.
class CStatusCmdUI final : public CCmdUI
{
public:
    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        auto* bar = static_cast<CStatusBar*>(m_pOther);
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
        if (!on)
            style |= SBPS_DISABLED;
        bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int check) override
    {
        auto* bar = static_cast<CStatusBar*>(m_pOther);
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
        if (check)
            style |= SBPS_POPOUT;
        bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    void SetText(LPCSTR text) override
    {
        static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), text);
    }
};
} // namespace

CStatusBar::CStatusBar()
{
    m_rectBorders = CRect(0, 2, 0, 0);
}

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // The CBRS_ bits are kept for the bar and taken out of the style the window gets. The window
    // starts with no size; CalcFixedLayout tells what it needs.
    m_dwStyle = style & CBRS_ALL;
    return CWnd::Create(nullptr, nullptr, (style & ~CBRS_ALL) | WS_CHILD, CRect(0, 0, 0, 0), parent, id);
}

// Measures with the font OnPaint draws with; another font here would make indicator panes too wide
// or cut their text.
int CStatusBar::TextWidth(const CString& text) const
{
    return QFontMetrics(BarFont()).horizontalAdvance(QString::fromUtf8(text.GetString(), text.GetLength()));
}

// Builds the new list apart and moves it in only at the end, so a bad argument or a missing string
// leaves the present panes as they were. A count of 0 is valid, even with null ids, and removes
// all panes.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (count < 0 || (count > 0 && !ids))
        return FALSE;
    std::vector<Item> items;
    for (int i = 0; i < count; ++i)
    {
        Item item;
        item.id = ids[i];
        if (item.id != ID_SEPARATOR)
        {
            // An indicator's string gives its width and the text it shows when enabled.
            if (!item.text.LoadString(item.id))
                return FALSE;
            item.width = TextWidth(item.text);
        }
        else
        {
            RECT screen;
            ::GetWindowRect(::GetDesktopWindow(), &screen);
            // A separator has no text to measure, so it gets a quarter of the screen: 480 on one
            // 1920 pixels wide. For pane 0 the stretch style makes PaneRects ignore that width.
            item.width = (screen.right - screen.left) / 4;
            if (i == 0)
                item.style = SBPS_STRETCH | SBPS_NOBORDERS;
        }
        items.push_back(item);
    }
    m_items = std::move(items);
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        if (m_items[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// A bad index gives 0, the same value as ID_SEPARATOR.
UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)].id : 0;
}

// Two passes: the first adds up what the fixed panes and the gaps take, the second places the
// panes from x = 2, the rest being shared among the stretching ones. With a right limit of 384, a
// stretching pane and then one of width 30, fixed is 2 + 38 + 2 = 42, the stretching pane gets 340
// (2 to 342) and the other lies from 344 to 382. Without a window the rectangles are empty, yet
// still one per pane.
std::vector<CRect> CStatusBar::PaneRects() const
{
    std::vector<CRect> rects(m_items.size());
    if (!m_hWnd)
        return rects;
    CRect client;
    GetClientRect(&client);
    const int top = m_rectBorders.top;
    const int bottom = client.bottom - m_rectBorders.bottom;
    // Room for the size grip at the right end when the frame can be sized.
    int right = client.right - 2;
    // A scroll bar width of 16 takes 14 more pixels. OnPaint tests the same condition before
    // drawing the grip; the two must agree or the grip may cover the last pane.
    if (CWnd* top_ = GetTopLevelParent(); top_ && (top_->GetStyle() & WS_THICKFRAME) && !top_->IsZoomed())
        right -= ::GetSystemMetrics(SM_CXVSCROLL) - 2;
    int fixed = 0;
    int stretchy = 0;
    for (const Item& item : m_items)
    {
        if (item.style & SBPS_STRETCH)
            ++stretchy;
        else
            fixed += item.width + 2 * kPanePadding;
        fixed += kPaneGap;
    }
    // In a narrow window the stretching panes shrink to 0 and the fixed ones run on past the right
    // limit.
    const int stretchWidth = stretchy ? std::max(0, (right - 2 - fixed) / stretchy) : 0;
    int x = 2;
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        const Item& item = m_items[i];
        const int width = (item.style & SBPS_STRETCH) ? stretchWidth : item.width + 2 * kPanePadding;
        rects[i] = CRect(x, top, x + width, bottom);
        x += width + kPaneGap;
    }
    return rects;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const
{
    if (!rect)
        return;
    const std::vector<CRect> rects = PaneRects();
    if (index >= 0 && index < static_cast<int>(rects.size()))
        *rect = rects[static_cast<std::size_t>(index)];
    else
        *rect = RECT{0, 0, 0, 0};
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    if (index < 0 || index >= GetCount())
    {
        id = style = 0;
        width = 0;
        return;
    }
    const Item& item = m_items[static_cast<std::size_t>(index)];
    id = item.id;
    style = item.style;
    width = item.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    item.id = id;
    item.style = style;
    item.width = std::max(0, width);
    // A new width or style can move the other panes, so the entire bar is repainted.
    if (m_hWnd)
        Invalidate();
}

UINT CStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount())
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    if (item.style == style)
        return;
    item.style = style;
    if (m_hWnd)
    {
        RECT rect;
        GetItemRect(index, &rect);
        InvalidateRect(&rect, FALSE);
    }
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)].text : CString();
}

void CStatusBar::GetPaneText(int index, CString& text) const
{
    text = GetPaneText(index);
}

// Null counts as empty text. The pane keeps its width, so a text too long for it is cut off when
// drawn.
BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    Item& item = m_items[static_cast<std::size_t>(index)];
    const CString value = text ? text : "";
    if (item.text == value)
        return TRUE;
    item.text = value;
    if (m_hWnd)
    {
        RECT rect;
        GetItemRect(index, &rect);
        InvalidateRect(&rect, FALSE);
        // Paints now rather than at the next paint message, so a text set before long work is seen
        // during it.
        if (update)
            UpdateWindow();
    }
    return TRUE;
}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    const int height =
        QFontMetrics(BarFont()).height() + 2 * kPanePadding + m_rectBorders.top + m_rectBorders.bottom;
    int width = 0;
    for (const Item& item : m_items)
        width += item.width + 2 * kPanePadding + kPaneGap;
    (void)horz;
    return CSize(stretch ? 32767 : width, height);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL)
{
    CStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_items.size());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = m_items[state.m_nIndex].id;
        // The bar's own handlers come first; the target is asked only when the bar does not handle
        // the id.
        if (CWnd::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        // Indicators without a handler stay as they are.
        state.DoUpdate(target, FALSE);
    }
}

void CStatusBar::OnPaint()
{
    CPaintDC dc(this);
    DrawBarBackground(&dc);
    QImage* image = ClientImage(m_hWnd);
    if (!image)
        return;
    QPainter painter(image);
    painter.setFont(BarFont());
    const QColor light = SysColour(COLOR_BTNHIGHLIGHT);
    const QColor shadow = SysColour(COLOR_BTNSHADOW);
    const std::vector<CRect> rects = PaneRects();
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        const Item& item = m_items[i];
        const CRect& r = rects[i];
        const QRect rect(r.left, r.top, r.Width(), r.Height());
        if (!(item.style & SBPS_NOBORDERS) && rect.width() > 1 && rect.height() > 1)
        {
            // Sunken by default, with dark top and left edges; SBPS_POPOUT swaps the colours.
            const bool raised = (item.style & SBPS_POPOUT) != 0;
            const QColor topLeft = raised ? light : shadow;
            const QColor bottomRight = raised ? shadow : light;
            painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
            painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
            painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
            painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
        }
        // A disabled pane keeps its place and border and loses only its text.
        if (item.style & SBPS_DISABLED)
            continue;
        painter.setPen(SysColour(COLOR_BTNTEXT));
        const QRect textRect = rect.adjusted(kPanePadding, 1, -kPanePadding, -1);
        // The clip is undone for each pane; otherwise it would cut off the next pane's borders and
        // the grip.
        painter.save();
        painter.setClipRect(textRect);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         QString::fromUtf8(item.text.GetString(), item.text.GetLength()));
        painter.restore();
    }
    // The size grip in the corner of a frame that can be sized.
    if (CWnd* top = GetTopLevelParent(); top && (top->GetStyle() & WS_THICKFRAME) && !top->IsZoomed())
    {
        const QRect all = image->rect();
        for (int i = 0; i < 3; ++i)
        {
            // Three diagonal strokes at offsets 3, 7 and 11, each a light line with two shadow
            // lines beside it.
            const int offset = 3 + i * 4;
            painter.setPen(light);
            painter.drawLine(all.right() - offset - 1, all.bottom() - 1, all.right() - 1,
                             all.bottom() - offset - 1);
            painter.setPen(shadow);
            painter.drawLine(all.right() - offset, all.bottom() - 1, all.right() - 1, all.bottom() - offset);
            painter.drawLine(all.right() - offset + 1, all.bottom() - 1, all.right() - 1,
                             all.bottom() - offset + 1);
        }
    }
    painter.end();
    ClientImageChanged(m_hWnd, image->rect());
}

void CStatusBar::OnSize(UINT, int, int)
{
    Invalidate();
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    if (m_items.empty())
        return static_cast<LRESULT>(Default());
    return SetPaneText(0, reinterpret_cast<LPCSTR>(lParam));
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<LPSTR>(lParam);
    const int size = static_cast<int>(wParam);
    if (!buffer || size <= 0)
        return 0;
    const CString text = GetPaneText(0);
    // One byte is held back for the terminator: a buffer of 6 takes at most 5 bytes of text. The
    // write at buffer[length] relies on that limit.
    const int length = Utf8PrefixLength(std::string_view(text.GetString(), text.GetLength()), size - 1);
    std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM)
{
    // Bytes of UTF-8, not characters, and without the terminator.
    return GetPaneText(0).GetLength();
}
