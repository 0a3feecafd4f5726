// The "msctls_trackbar32" class over the toolkit's slider: range (0 to 100 at first),
// position, line and page sizes, tick frequency, and the parent told of every move with
// WM_HSCROLL (WM_VSCROLL for TBS_VERT) and the TB_* code, after the position moved, then
// TB_ENDTRACK. A vertical trackbar has its lower limit at the top.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"

#include <QSlider>

#include <algorithm>
#include <functional>

namespace korvo::ui
{
namespace
{
// Answers the TBM_* messages straight from the slider's own values, so position and range have no
// second copy, and turns the slider's signals into scroll messages for the parent. The slider
// emits actionTriggered before the value changes; the action waits in m_action until Moved turns
// it into a TB_* code and clears it. Position and range changes made by message run inside
// Quietly, whose m_silent flag keeps Moved from reporting them as moves of the user.
class TrackbarState final : public ControlState
{
public:
    TrackbarState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        m_vertical = (style & TBS_VERT) != 0;
        m_slider = new QSlider(m_vertical ? Qt::Vertical : Qt::Horizontal);
        m_slider->setFocusPolicy(Qt::StrongFocus);
        m_slider->setRange(0, 100);
        m_slider->setSingleStep(1);
        // A fifth of the initial range; the range messages leave it as it is.
        m_slider->setPageStep(20);
        // The lower limit at the top, and the keys that go up go towards it.
        m_slider->setInvertedAppearance(m_vertical);
        m_slider->setInvertedControls(m_vertical);
        // The order of the tests decides: TBS_NOTICKS wins over the others, and TBS_BOTH is tried
        // before TBS_TOP.
        if (style & TBS_NOTICKS)
            m_slider->setTickPosition(QSlider::NoTicks);
        else if (style & TBS_BOTH)
            m_slider->setTickPosition(QSlider::TicksBothSides);
        else if (style & TBS_TOP)
            m_slider->setTickPosition(QSlider::TicksAbove);
        else
            m_slider->setTickPosition(QSlider::TicksBelow);
        m_slider->setTickInterval(1);
        Adopt(m_slider);
        // The signals capture the handle and look the state up each time, so one that arrives
        // after the state is gone does nothing.
        const HWND self = hwnd;
        QObject::connect(m_slider, &QSlider::actionTriggered, m_slider, [self](int action) {
            if (auto* state = FindControlOf<TrackbarState>(self))
                state->m_action = action;
        });
        QObject::connect(m_slider, &QSlider::valueChanged, m_slider, [self](int value) {
            if (auto* state = FindControlOf<TrackbarState>(self))
                state->Moved(value);
        });
        QObject::connect(m_slider, &QSlider::sliderReleased, m_slider, [self] {
            if (auto* state = FindControlOf<TrackbarState>(self))
            {
                state->Scroll(state->m_vertical, TB_THUMBPOSITION, state->m_slider->value());
                // The parent may have destroyed the window while handling TB_THUMBPOSITION, so the
                // control is looked up again.
                if (FindControl(self))
                    state->Scroll(state->m_vertical, TB_ENDTRACK, 0);
            }
        });
    }

    void Moved(int value)
    {
        // A page step from 40 to 60 sends TB_PAGEDOWN with position 0, then TB_ENDTRACK. A drag to
        // 60 sends TB_THUMBTRACK with 60 and leaves TB_ENDTRACK to the release of the slider.
        if (m_silent)
            return;
        UINT code = TB_THUMBTRACK;
        switch (m_action)
        {
        case QAbstractSlider::SliderSingleStepAdd:
            code = TB_LINEDOWN;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = TB_LINEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = TB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = TB_PAGEUP;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = TB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = TB_BOTTOM;
            break;
        default:
            break;
        }
        // Everything needed later is read or reset before Scroll, since the parent's handler may
        // destroy this object. Without the reset a later move with no action of its own would
        // repeat the old code.
        const HWND self = Hwnd();
        const bool dragging = m_slider->isSliderDown();
        m_action = QAbstractSlider::SliderNoAction;
        Scroll(m_vertical, code, code == TB_THUMBTRACK ? value : 0);
        if (!dragging && FindControl(self))
            Scroll(m_vertical, TB_ENDTRACK, 0);
    }

    void Quietly(const std::function<void()>& change)
    {
        // Range changes need this as much as setValue: a narrower range pulls the value inside it,
        // and the slider then emits valueChanged.
        m_silent = true;
        change();
        m_silent = false;
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        result = 0;
        switch (message)
        {
        case TBM_GETPOS:
            result = m_slider->value();
            return true;
        case TBM_SETPOS:
            Quietly([&] { m_slider->setValue(static_cast<int>(lParam)); });
            return true;
        case TBM_SETRANGE:
            Quietly([&] {
                // Both limits are signed 16-bit halves: 0x0064FFF6 gives a range from -10 to 100.
                m_slider->setRange(static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                                   static_cast<short>(HIWORD(static_cast<DWORD>(lParam))));
            });
            return true;
        case TBM_SETRANGEMIN:
            Quietly([&] { m_slider->setMinimum(static_cast<int>(lParam)); });
            return true;
        case TBM_SETRANGEMAX:
            Quietly([&] { m_slider->setMaximum(static_cast<int>(lParam)); });
            return true;
        case TBM_GETRANGEMIN:
            result = m_slider->minimum();
            return true;
        case TBM_GETRANGEMAX:
            result = m_slider->maximum();
            return true;
        case TBM_SETTICFREQ:
            // At least 1, because the slider takes an interval of 0 as leave to choose one itself.
            m_slider->setTickInterval(std::max(1, static_cast<int>(static_cast<INT_PTR>(wParam))));
            return true;
        case TBM_GETNUMTICS:
            // Both ends count: 0 to 100 with a frequency of 10 gives 100 / 10 + 1 = 11.
            result = (m_slider->maximum() - m_slider->minimum()) / std::max(1, m_slider->tickInterval()) + 1;
            return true;
        case TBM_SETTIC:
            result = TRUE;
            return true;
        case TBM_CLEARTICS:
            return true;
        case TBM_SETPAGESIZE:
            // The answer is the size before the change, so it is read first.
            result = m_slider->pageStep();
            m_slider->setPageStep(static_cast<int>(lParam));
            return true;
        case TBM_GETPAGESIZE:
            result = m_slider->pageStep();
            return true;
        case TBM_SETLINESIZE:
            result = m_slider->singleStep();
            m_slider->setSingleStep(static_cast<int>(lParam));
            return true;
        case TBM_GETLINESIZE:
            result = m_slider->singleStep();
            return true;
        default:
            return false;
        }
    }

    // The arrow keys move the slider, so a dialog must not use them to move the focus.
    LRESULT DialogCode(WPARAM) const override { return DLGC_WANTARROWS; }

    bool m_vertical = false;
    int m_action = QAbstractSlider::SliderNoAction;
    QSlider* m_slider = nullptr;

private:
    bool m_silent = false;
};

std::unique_ptr<ControlState> MakeTrackbar(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<TrackbarState>(hwnd, cs);
}
} // namespace

void RegisterTrackbarClass()
{
    RegisterControlClass(TRACKBAR_CLASS, MakeTrackbar);
}
} // namespace korvo::ui
