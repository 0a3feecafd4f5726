// The "ScrollBar" class over the toolkit's scroll bar. The toolkit's bar moves itself; here it
// tells the parent what the user did (WM_HSCROLL or WM_VSCROLL with the SB_* code) and goes
// back to the position the program keeps, as the original platform's bar does. While the
// thumb is dragged it follows the mouse (SB_THUMBTRACK) and the track position is kept.
#include "platform/ui/ScrollBar.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/ScrollCodes.h"

#include <QScrollBar>

#include <algorithm>

namespace korvo::ui
{
namespace
{
// Wraps a QScrollBar in a control that keeps the program's range, page and position itself, and
// uses the toolkit's bar as a display and a source of user input. SBM_* messages change the kept
// values in Handle, and Show copies them to the bar. The bar's signals run the other way: Action
// and Released send a scroll code to the parent, which may answer by setting a new position, and
// afterwards the bar is put back to m_pos.
class ScrollBarState final : public ControlState
{
public:
    ScrollBarState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        m_vertical = (cs.style & SBS_VERT) != 0;
        m_bar = new QScrollBar(m_vertical ? Qt::Vertical : Qt::Horizontal);
        m_bar->setFocusPolicy(Qt::NoFocus);
        m_bar->setRange(0, 0);
        Adopt(m_bar);
        // The lambdas hold the window handle instead of this and look the state up at each signal,
        // so a signal that comes after the state is gone finds nothing and does nothing.
        const HWND self = hwnd;
        QObject::connect(m_bar, &QScrollBar::actionTriggered, m_bar, [self](int action) {
            if (auto* state = FindControlOf<ScrollBarState>(self))
                state->Action(action);
        });
        QObject::connect(m_bar, &QScrollBar::sliderReleased, m_bar, [self] {
            if (auto* state = FindControlOf<ScrollBarState>(self))
                state->Released();
        });
    }

    // The range the toolkit's bar shows for the program's range and page.
    void Show()
    {
        // setRange and setValue emit signals of their own; they are blocked because these values
        // come from the program and not from the user.
        const QSignalBlocker block(m_bar);
        const int page = static_cast<int>(std::min<UINT>(m_page, 0x7FFFFFFF));
        // The last position is the one that still shows a full page: range 0 to 99 with page 10
        // gives 99 - 10 + 1 = 90, while page 0 gives 99.
        const int top = page > 0 ? std::max(m_min, m_max - page + 1) : m_max;
        m_bar->setRange(m_min, std::max(m_min, top));
        m_bar->setPageStep(std::max(1, page));
        m_bar->setValue(m_pos);
    }

    int Clamp(int position) const
    {
        const int top = m_page > 0 ? std::max(m_min, m_max - static_cast<int>(m_page) + 1) : m_max;
        // std::clamp needs a lower bound that is not above the upper one, so the upper one is held
        // at m_min or more even when m_max is below m_min.
        return std::clamp(position, m_min, std::max(m_min, top));
    }

    void Action(int action)
    {
        UINT code = SB_ENDSCROLL;
        if (!ScrollCodeForSliderAction(action, code))
            return;
        const HWND self = Hwnd();
        // While actionTriggered runs, the slider position already has the step applied but the
        // value has not, so setting the slider position back before returning undoes the step.
        const int track = m_bar->sliderPosition();
        // Kept before the parent is told, so that a handler asking for SIF_TRACKPOS during the
        // drag gets this position.
        if (code == SB_THUMBTRACK)
            m_track = track;
        Scroll(m_vertical, code, code == SB_THUMBTRACK ? track : 0);
        // The parent's handler may have destroyed the control and this object with it, so no
        // member is touched until the lookup succeeds.
        if (!FindControl(self))
            return;
        if (code != SB_THUMBTRACK)
        {
            // The bar stays where the program put it.
            m_bar->setSliderPosition(m_pos);
            Scroll(m_vertical, SB_ENDSCROLL, 0);
        }
    }

    void Released()
    {
        const HWND self = Hwnd();
        Scroll(m_vertical, SB_THUMBPOSITION, m_track);
        if (!FindControl(self))
            return;
        Show();
        Scroll(m_vertical, SB_ENDSCROLL, 0);
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message)
        {
        case SBM_SETPOS:
            result = m_pos;
            m_pos = Clamp(static_cast<int>(static_cast<INT_PTR>(wParam)));
            Show();
            return true;
        case SBM_GETPOS:
            result = m_pos;
            return true;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW:
            result = m_pos;
            m_min = static_cast<int>(static_cast<INT_PTR>(wParam));
            m_max = static_cast<int>(lParam);
            m_pos = Clamp(m_pos);
            Show();
            return true;
        case SBM_GETRANGE:
            if (wParam)
                *reinterpret_cast<int*>(wParam) = m_min;
            if (lParam)
                *reinterpret_cast<int*>(lParam) = m_max;
            result = 0;
            return true;
        case SBM_SETSCROLLINFO: {
            const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (info)
            {
                // The order is range, page, position, because each limit rests on the values
                // before it: with range 0 to 99 and page 10, a position of 95 ends as 90.
                if (info->fMask & SIF_RANGE)
                {
                    m_min = info->nMin;
                    m_max = info->nMax;
                }
                if (info->fMask & SIF_PAGE)
                    m_page = std::min<UINT>(info->nPage, static_cast<UINT>(std::max(0, m_max - m_min + 1)));
                if (info->fMask & SIF_POS)
                    m_pos = info->nPos;
                m_pos = Clamp(m_pos);
                Show();
            }
            result = m_pos;
            return true;
        }
        case SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
            if (!info)
            {
                result = FALSE;
                return true;
            }
            if (info->fMask & SIF_RANGE)
            {
                info->nMin = m_min;
                info->nMax = m_max;
            }
            if (info->fMask & SIF_PAGE)
                info->nPage = m_page;
            if (info->fMask & SIF_POS)
                info->nPos = m_pos;
            if (info->fMask & SIF_TRACKPOS)
                info->nTrackPos = m_bar->isSliderDown() ? m_track : m_pos;
            result = TRUE;
            return true;
        }
        case SBM_ENABLE_ARROWS:
            m_bar->setEnabled(wParam != ESB_DISABLE_BOTH);
            result = TRUE;
            return true;
        default:
            return false;
        }
    }

private:
    QScrollBar* m_bar = nullptr;
    bool m_vertical = false;
    int m_min = 0;
    int m_max = 0;
    UINT m_page = 0;
    int m_pos = 0;
    int m_track = 0;
};

std::unique_ptr<ControlState> MakeScrollBar(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<ScrollBarState>(hwnd, cs);
}
} // namespace

void RegisterScrollBarClass()
{
    RegisterControlClass(WC_SCROLLBAR, MakeScrollBar);
}
} // namespace korvo::ui
