// The "msctls_progress32" class over the toolkit's progress bar (without its percentage
// text): range (0 to 100 at first), position, step (10 at first) and colours. Stepping past
// the upper limit starts over from the lower one.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/GdiData.h"

#include <QProgressBar>

#include <algorithm>

namespace korvo::ui
{
namespace
{
// Turns progress-bar messages into limits, a position and a step, and shows them in a
// QProgressBar. Handle changes the fields; SetPos clamps the position and calls Show, which pushes
// limits and position into the widget. The fields, not the widget, are what messages read back,
// because the widget gets a range of its own while the limits are empty. RegisterProgressClass
// ties the class name to MakeProgress, which builds the state object for a window.
class ProgressState final : public ControlState
{
public:
    ProgressState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        m_bar = new QProgressBar;
        m_bar->setTextVisible(false);
        m_bar->setFocusPolicy(Qt::NoFocus);
        m_bar->setOrientation((cs.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
        Adopt(m_bar);
        Show();
    }

    // An empty range would make the toolkit's bar a busy indicator.
    void Show()
    {
        // Only the widget gets 0 to 1; m_low, m_high and m_pos keep their values for later
        // messages.
        if (m_high <= m_low)
        {
            m_bar->setRange(0, 1);
            m_bar->setValue(0);
            return;
        }
        m_bar->setRange(m_low, m_high);
        m_bar->setValue(m_pos);
    }

    // Takes a long long so that PBM_DELTAPOS and PBM_STEPIT can pass a sum beyond int. Returns the
    // position before the change, which is what the messages answer.
    int SetPos(long long position)
    {
        const int old = m_pos;
        // Limits 10 and 50 turn 70 into 50. The inner max keeps the upper bound from lying below
        // the lower one, which std::clamp does not allow.
        m_pos = static_cast<int>(std::clamp<long long>(position, m_low, std::max(m_low, m_high)));
        Show();
        return old;
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message)
        {
        case PBM_SETRANGE: {
            // Built before the limits change, so the answer is the old range, 16 bits for each
            // limit.
            result = MAKELRESULT(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
            m_low = static_cast<WORD>(LOWORD(static_cast<DWORD>(lParam)));
            m_high = static_cast<WORD>(HIWORD(static_cast<DWORD>(lParam)));
            SetPos(m_pos);
            return true;
        }
        case PBM_SETRANGE32:
            result = MAKELRESULT(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
            m_low = static_cast<int>(static_cast<INT_PTR>(wParam));
            m_high = static_cast<int>(lParam);
            // Clamps the position to the new limits: 80 becomes 50 when the range shrinks to 0 to
            // 50.
            SetPos(m_pos);
            return true;
        case PBM_GETRANGE:
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam))
                *range = PBRANGE{m_low, m_high};
            result = wParam ? m_low : m_high;
            return true;
        case PBM_SETPOS:
            result = SetPos(static_cast<int>(static_cast<INT_PTR>(wParam)));
            return true;
        case PBM_DELTAPOS:
            result = SetPos(static_cast<long long>(m_pos) + static_cast<int>(static_cast<INT_PTR>(wParam)));
            return true;
        case PBM_GETPOS:
            result = m_pos;
            return true;
        case PBM_SETSTEP:
            result = m_step;
            m_step = static_cast<int>(static_cast<INT_PTR>(wParam));
            return true;
        case PBM_STEPIT: {
            // The excess carries over: 95 with step 10 gives 105, so 0 + 5 = 5; 5 with step -10
            // gives -5, so 100 - 5 = 95.
            long long next = static_cast<long long>(m_pos) + m_step;
            if (next > m_high && m_high > m_low)
                next = m_low + (next - m_high);
            else if (next < m_low && m_high > m_low)
                next = m_high - (m_low - next);
            result = SetPos(next);
            return true;
        }
        case PBM_SETBARCOLOR:
        case PBM_SETBKCOLOR: {
            COLORREF& slot = message == PBM_SETBARCOLOR ? m_barColour : m_backColour;
            result = slot;
            slot = static_cast<COLORREF>(lParam);
            QPalette palette = m_bar->palette();
            // A colour at CLR_DEFAULT is skipped, so the palette keeps what it has for that role.
            if (m_barColour != CLR_DEFAULT)
                palette.setColor(QPalette::Highlight, QColor::fromRgb(ToPixel(m_barColour)));
            if (m_backColour != CLR_DEFAULT)
                palette.setColor(QPalette::Base, QColor::fromRgb(ToPixel(m_backColour)));
            m_bar->setPalette(palette);
            return true;
        }
        default:
            return false;
        }
    }

private:
    QProgressBar* m_bar = nullptr;
    int m_low = 0;
    int m_high = 100;
    int m_pos = 0;
    int m_step = 10;
    COLORREF m_barColour = CLR_DEFAULT;
    COLORREF m_backColour = CLR_DEFAULT;
};

std::unique_ptr<ControlState> MakeProgress(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<ProgressState>(hwnd, cs);
}
} // namespace

void RegisterProgressClass()
{
    RegisterControlClass(PROGRESS_CLASS, MakeProgress);
}
} // namespace korvo::ui
