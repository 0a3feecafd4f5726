// The "SysTabControl32" class: the toolkit's tab bar at the top (or the bottom with
// TCS_BOTTOM), with the images of the control's image list, and a frame around the display
// area below it. The display area belongs to the windows the program puts there: pages that
// are siblings of the tab control show through it (the control is cut to its tabs and frame),
// pages that are its own children lie above its background. A change of tab by the user asks
// the parent first (TCN_SELCHANGING may refuse; TCM_GETCURSEL still gives the old tab then)
// and tells it after (TCN_SELCHANGE); TCM_SETCURSEL tells nobody.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/ImageListData.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <vector>

namespace korvo::ui
{
namespace
{
// Runs a tab control on a QTabBar, with TabFrame placing the bar and painting the border, and
// TabState keeping each tab's parameter and image beside it and answering the TCM_* messages. A
// user's change arrives by the bar's currentChanged signal in UserChanged, which asks the parent
// and then accepts the new tab or puts the old one back. Changes by the program go through
// ShowCurrent with signals blocked. After a change of tabs, font, images or size the bar must be
// arranged before the mask is updated, because the mask is cut from the bar's geometry. The frame
// width here serves both the painting and TCM_ADJUSTRECT.
constexpr int kFrame = 2;

class TabFrame final : public QWidget
{
public:
    explicit TabFrame(bool bottom) : m_bottom(bottom)
    {
        m_bar = new QTabBar(this);
        // The bar's own base line is turned off because paintEvent draws the whole frame.
        m_bar->setDrawBase(false);
        m_bar->setExpanding(false);
        m_bar->setUsesScrollButtons(true);
        m_bar->setShape(bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
        setFocusProxy(m_bar);
        setFocusPolicy(Qt::StrongFocus);
    }

    QTabBar* Bar() const { return m_bar; }

    int BarHeight() const
    {
        // With no tabs the bar has nothing to measure, so the height comes from the font: a font
        // 16 high gives 24. A program can thus ask for the display area before it inserts the
        // first tab.
        return m_bar->count() > 0 ? m_bar->sizeHint().height() : m_bar->fontMetrics().height() + 8;
    }

    // The display area in the control's coordinates.
    QRect DisplayArea() const
    {
        // The bar's height is taken off one edge and the frame off all four. For a control of 200
        // by 100 with a bar of 24 at the top, the area runs from column 2 to 197 and from row 26
        // to 97, so it is 196 by 72.
        const int bar = BarHeight();
        QRect area = rect();
        if (m_bottom)
            area.setBottom(area.bottom() - bar);
        else
            area.setTop(area.top() + bar);
        return area.adjusted(kFrame, kFrame, -kFrame, -kFrame);
    }

    void Arrange()
    {
        const int bar = BarHeight();
        // The bar gets the width its tabs want, up to the control's width less both frame sides,
        // such as 196 of 200; beyond that its scroll buttons appear. The std::max below covers a
        // control narrower than its frame.
        const int width = std::min(width_(), m_bar->sizeHint().width());
        m_bar->setGeometry(kFrame, m_bottom ? height() - bar : 0, std::max(0, width), bar);
        update();
    }

    // What the control covers: its tabs and the frame around the display area.
    QRegion Covered() const
    {
        // Growing the display area by the frame gives the frame's outer edge again; taking the
        // area out leaves a ring, to which the bar is added.
        const QRect frame = DisplayArea().adjusted(-kFrame, -kFrame, kFrame, kFrame);
        QRegion region = QRegion(frame) - QRegion(DisplayArea());
        region += m_bar->geometry();
        return region;
    }

protected:
    void resizeEvent(QResizeEvent*) override { Arrange(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionTabWidgetFrame option;
        option.initFrom(this);
        // Must come after initFrom, which sets the rectangle to the whole widget, tabs included.
        option.rect = DisplayArea().adjusted(-kFrame, -kFrame, kFrame, kFrame);
        option.shape = m_bar->shape();
        option.tabBarSize = m_bar->size();
        option.tabBarRect = m_bar->geometry();
        // tabRect answers in the bar's coordinates, and the style needs them in the frame's, so
        // the rectangle is moved by the bar's position.
        option.selectedTabRect = m_bar->tabRect(m_bar->currentIndex()).translated(m_bar->pos());
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
    }

private:
    int width_() const { return width() - 2 * kFrame; }

    QTabBar* m_bar;
    bool m_bottom;
};

class TabState final : public ControlState
{
public:
    TabState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        m_frame = new TabFrame((style & TCS_BOTTOM) != 0);
        if (style & TCS_FOCUSNEVER)
        {
            m_frame->setFocusPolicy(Qt::NoFocus);
            m_frame->Bar()->setFocusPolicy(Qt::NoFocus);
        }
        Adopt(m_frame);
        // The bar is a child inside the adopted frame and is the widget that takes the user's
        // clicks and keys, so it is watched separately.
        WatchInput(m_frame->Bar());
        const HWND self = hwnd;
        QObject::connect(m_frame->Bar(), &QTabBar::currentChanged, m_frame, [self](int index) {
            if (auto* state = FindControlOf<TabState>(self))
                state->UserChanged(index);
        });
        UpdateMask();
    }

    QTabBar* Bar() const { return m_frame->Bar(); }
    int Count() const { return Bar()->count(); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }

    void Layout() override
    {
        // The base goes first, since the bar's place and the mask are both worked out from the
        // frame's size.
        ControlState::Layout();
        m_frame->Arrange();
        UpdateMask();
    }

    void FontChanged() override
    {
        // The bar's height depends on the font, and the display area and the mask depend on that
        // height.
        m_frame->Arrange();
        UpdateMask();
    }

    // Whether windows of the program lie inside the control (its own pages).
    bool HasChildWindows() const
    {
        QWidget* host = Host();
        if (!host)
            return false;
        // The host also holds toolkit widgets that are no program windows; the cast passes over
        // those. A window already being destroyed does not count, so the mask can change back when
        // the last page goes.
        for (QObject* object : host->children())
        {
            const auto* child = dynamic_cast<const WindowWidget*>(object);
            const WindowRecord* record = child ? FindWindowRecord(child->Hwnd()) : nullptr;
            if (record && !record->destroying)
                return true;
        }
        return false;
    }

    // Cuts one of the two widgets and clears the mask of the other, so that a switch between the
    // cases leaves no old mask behind. A mask on the host would cut child pages away too, which is
    // why the frame is masked when there are some. The region is in the frame's coordinates and
    // fits the host as long as the frame fills it from the top left corner.
    void UpdateMask()
    {
        QWidget* host = Host();
        if (!host)
            return;
        // Sibling pages show through the whole control; child pages lie between the control's
        // background and its tabs and frame.
        if (HasChildWindows())
        {
            host->clearMask();
            m_frame->setMask(m_frame->Covered());
        }
        else
        {
            m_frame->clearMask();
            host->setMask(m_frame->Covered());
        }
    }

    void ShowImage(int index)
    {
        if (!Valid(index))
            return;
        // m_images must already have an entry for the tab, which is why Insert fills the vectors
        // before it calls here.
        const int image = m_images[static_cast<std::size_t>(index)];
        const QPixmap pixmap = ImageListPixmap(reinterpret_cast<HIMAGELIST>(m_imageList), image);
        Bar()->setTabIcon(index, pixmap.isNull() ? QIcon() : QIcon(pixmap));
    }

    void ShowImages()
    {
        const QSize size = ImageListIconSize(reinterpret_cast<HIMAGELIST>(m_imageList));
        if (size.isValid())
            Bar()->setIconSize(size);
        for (int i = 0; i < Count(); ++i)
            ShowImage(i);
        // Icons can change the height and width of the tabs, so the bar is placed anew.
        m_frame->Arrange();
        UpdateMask();
    }

    void ShowCurrent(int index)
    {
        const QSignalBlocker block(Bar());
        Bar()->setCurrentIndex(index);
        // Read back from the bar because setCurrentIndex ignores an index that has no tab. After
        // the current tab is removed, Remove passes -1 and so takes over the tab the bar chose
        // itself, or -1 when none is left.
        m_current = Bar()->currentIndex();
        m_frame->update();
        UpdateMask();
    }

    void UserChanged(int index)
    {
        // m_current still holds the old tab here, although the bar already shows the new one; that
        // is what lets TCM_GETCURSEL give the old tab during the question and what a refusal goes
        // back to.
        if (m_silent || index == m_current)
            return;
        const HWND self = Hwnd();
        // Asked with the old tab still current.
        if (Notify(TCN_SELCHANGING) != 0)
        {
            // The parent may have destroyed the control while it was asked, so the old tab is put
            // back only if the control is still there.
            if (FindControl(self))
                ShowCurrent(m_current);
            return;
        }
        if (!FindControl(self))
            return;
        // Taken from the bar and not from index, since the parent's handler may have inserted,
        // removed or selected tabs in the meantime.
        m_current = Bar()->currentIndex();
        m_frame->update();
        // Last on purpose: the handler may destroy the control, and nothing of this object is used
        // afterwards.
        Notify(TCN_SELCHANGE);
    }

    int Insert(int index, const TCITEM& item)
    {
        // An index out of range is moved to the nearest end: 99 with three tabs inserts at 3, and
        // a negative one at 0.
        index = std::clamp(index, 0, Count());
        {
            m_silent = true;
            // QTabBar makes its first tab current by itself and would emit currentChanged, which
            // the parent would take for a choice by the user.
            const QSignalBlocker block(Bar());
            Bar()->insertTab(index,
                             (item.mask & TCIF_TEXT) && item.pszText ? ToQString(item.pszText) : QString());
            // Both vectors get their entry at the tab's own index, with 0 and -1 for values the
            // item does not give, so that the three stay in step.
            m_params.insert(m_params.begin() + index, (item.mask & TCIF_PARAM) ? item.lParam : 0);
            m_images.insert(m_images.begin() + index, (item.mask & TCIF_IMAGE) ? item.iImage : -1);
            ShowImage(index);
            m_silent = false;
        }
        // The first tab is current; later ones leave the current one where it is.
        if (m_current < 0)
            ShowCurrent(0);
        else if (index <= m_current)
            ShowCurrent(m_current + 1);
        m_frame->Arrange();
        UpdateMask();
        return index;
    }

    bool Remove(int index)
    {
        if (!Valid(index))
            return false;
        m_silent = true;
        {
            const QSignalBlocker block(Bar());
            Bar()->removeTab(index);
        }
        m_params.erase(m_params.begin() + index);
        m_images.erase(m_images.begin() + index);
        m_silent = false;
        // m_current must follow the tabs that move down: with tab 2 current, removing tab 0 makes
        // it 1. If the current tab itself goes, -1 leaves the choice to the bar.
        if (m_current == index)
            m_current = -1;
        else if (m_current > index)
            --m_current;
        ShowCurrent(m_current);
        m_frame->Arrange();
        UpdateMask();
        return true;
    }

    QPoint BarOrigin() const { return Bar()->pos(); }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // Converted through the signed type so that a wParam of -1 stays -1 and is turned away by
        // Valid.
        const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        switch (message)
        {
        case TCM_INSERTITEM:
            result = lParam ? Insert(index, *reinterpret_cast<const TCITEM*>(lParam)) : -1;
            return true;
        case TCM_DELETEITEM:
            result = Remove(index) ? TRUE : FALSE;
            return true;
        case TCM_DELETEALLITEMS:
            // Removed from the end, so no remaining tab changes its index on the way.
            while (Count() > 0)
                Remove(Count() - 1);
            m_current = -1;
            result = TRUE;
            return true;
        case TCM_GETITEMCOUNT:
            result = Count();
            return true;
        case TCM_GETITEM: {
            auto* item = reinterpret_cast<TCITEM*>(lParam);
            if (!item || !Valid(index))
            {
                result = FALSE;
                return true;
            }
            // The text is copied only if the caller gave both a buffer and a positive size for it.
            if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
                CopyTextToBuffer(FromQString(Bar()->tabText(index)), item->pszText, item->cchTextMax);
            if (item->mask & TCIF_PARAM)
                item->lParam = m_params[static_cast<std::size_t>(index)];
            if (item->mask & TCIF_IMAGE)
                item->iImage = m_images[static_cast<std::size_t>(index)];
            if (item->mask & TCIF_STATE)
                item->dwState = 0;
            result = TRUE;
            return true;
        }
        case TCM_SETITEM: {
            const auto* item = reinterpret_cast<const TCITEM*>(lParam);
            if (!item || !Valid(index))
            {
                result = FALSE;
                return true;
            }
            if ((item->mask & TCIF_TEXT) && item->pszText)
                Bar()->setTabText(index, ToQString(item->pszText));
            if (item->mask & TCIF_PARAM)
                m_params[static_cast<std::size_t>(index)] = item->lParam;
            if (item->mask & TCIF_IMAGE)
            {
                m_images[static_cast<std::size_t>(index)] = item->iImage;
                ShowImage(index);
            }
            m_frame->Arrange();
            UpdateMask();
            result = TRUE;
            return true;
        }
        case TCM_GETCURSEL:
        case TCM_GETCURFOCUS:
            result = m_current;
            return true;
        case TCM_SETCURSEL: {
            // Saved first because ShowCurrent overwrites m_current, and the message answers with
            // the tab that was current before.
            const int old = m_current;
            if (!Valid(index))
            {
                result = -1;
                return true;
            }
            ShowCurrent(index);
            result = old;
            return true;
        }
        case TCM_SETCURFOCUS:
            // As the user: the parent is asked and told.
            if (Valid(index))
            {
                // The signal is left unblocked here, so currentChanged leads into UserChanged and
                // the parent can still refuse; the result is 0 either way.
                m_silent = false;
                Bar()->setCurrentIndex(index);
            }
            result = 0;
            return true;
        case TCM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect || !Valid(index))
            {
                result = FALSE;
                return true;
            }
            // The RECT's right and bottom lie one past the last pixel, so they are built from
            // width and height: a tab at 2 that is 50 wide gives 52, where QRect::right() would
            // give 51.
            const QRect r = Bar()->tabRect(index).translated(BarOrigin());
            *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
            result = TRUE;
            return true;
        }
        case TCM_HITTEST: {
            auto* hit = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (!hit)
            {
                result = -1;
                return true;
            }
            // The point is in the control's coordinates and is moved into the bar's. tabAt gives
            // -1 off the tabs, which serves as the result too.
            const int at = Bar()->tabAt(QPoint(hit->pt.x, hit->pt.y) - BarOrigin());
            hit->flags = at >= 0 ? TCHT_ONITEMLABEL : TCHT_NOWHERE;
            result = at;
            return true;
        }
        case TCM_ADJUSTRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect)
            {
                result = 0;
                return true;
            }
            const int bar = m_frame->BarHeight();
            const bool bottom = (Style() & TCS_BOTTOM) != 0;
            // wParam zero shrinks a window rectangle to its display area, nonzero grows a display
            // area to its window. With a bar of 24 at the top, 0, 0, 200, 100 becomes 2, 26, 198,
            // 98, and the other direction leads back.
            const int sign = wParam ? -1 : 1;
            rect->left += sign * kFrame;
            rect->right -= sign * kFrame;
            rect->top += sign * (kFrame + (bottom ? 0 : bar));
            rect->bottom -= sign * (kFrame + (bottom ? bar : 0));
            result = 0;
            return true;
        }
        case TCM_GETROWCOUNT:
            result = 1;
            // Tabs that do not fit are reached by the bar's scroll buttons, so there is one row
            // whatever the width.
            return true;
        case TCM_SETITEMSIZE: {
            const QSize size = Count() > 0 ? Bar()->tabRect(0).size() : QSize(0, m_frame->BarHeight());
            result = MAKELRESULT(static_cast<WORD>(size.width()), static_cast<WORD>(size.height()));
            return true;
        }
        case TCM_SETIMAGELIST: {
            // The previous list goes back to the caller and is not freed here.
            result = m_imageList;
            m_imageList = lParam;
            ShowImages();
            return true;
        }
        case WM_PARENTNOTIFY:
            // A page made inside the control, or one going.
            if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY)
                UpdateMask();
            return false;
        case TCM_GETIMAGELIST:
            result = m_imageList;
            return true;
        case WM_KEYDOWN: {
            struct
            {
                // The header has to be the first member, because the parent receives its address
                // and reads the key from the fields behind it.
                NMHDR hdr;
                WORD wVKey;
                UINT flags;
            } key{};
            key.wVKey = static_cast<WORD>(wParam);
            Notify(TCN_KEYDOWN, key.hdr);
            return false;
        }
        case WM_LBUTTONUP: {
            // The handle is copied because forwarding the input may end the control; NM_CLICK
            // follows only if it is still found.
            const HWND self = Hwnd();
            ForwardPendingInput(self);
            if (FindControl(self))
                Notify(NM_CLICK);
            result = 0;
            return true;
        }
        default:
            return false;
        }
    }

    // Asks a dialog to leave the arrow keys to the control, where they move between tabs, and not
    // to use them for moving the focus.
    LRESULT DialogCode(WPARAM) const override { return DLGC_WANTARROWS; }

    void FocusChanged(bool gained) override { Notify(gained ? NM_SETFOCUS : NM_KILLFOCUS); }

private:
    TabFrame* m_frame = nullptr;
    // Indexed like the bar's tabs, as m_images is; a tab inserted or removed in one must be
    // changed in all three together.
    std::vector<LPARAM> m_params;
    std::vector<int> m_images;
    // The tab the program is told is current, or -1 without tabs. It differs from the bar's own
    // index while the parent is being asked.
    int m_current = -1;
    bool m_silent = false;
    LPARAM m_imageList = 0;
};

std::unique_ptr<ControlState> MakeTab(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<TabState>(hwnd, cs);
}
} // namespace

void RegisterTabControlClass()
{
    RegisterControlClass(WC_TABCONTROL, MakeTab);
}
} // namespace korvo::ui
