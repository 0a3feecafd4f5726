// The "msctls_updown32" class: two arrow buttons (repeating while held) that step a position
// within a range. The up arrow steps towards the upper limit (the default range is 100 to 0,
// so it counts down, as on the original platform). Each step asks the parent first
// (UDN_DELTAPOS may refuse it), then moves, writes the position into the buddy with
// UDS_SETBUDDYINT and tells the parent WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with
// SB_THUMBPOSITION; SB_ENDSCROLL when the button is let go. UDS_AUTOBUDDY takes the control
// made before it as the buddy, UDS_ALIGNRIGHT/LEFT sit on the buddy's edge and narrow it,
// UDS_ARROWKEYS lets the buddy's arrow keys step.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"

#include <QBoxLayout>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace korvo::ui
{
namespace
{
// Buddies of up-down controls with UDS_ARROWKEYS.
std::map<HWND, HWND> g_arrowBuddies;

constexpr WORD kScrollPosition = 4; // SB_THUMBPOSITION
constexpr WORD kScrollEnd = 8;      // SB_ENDSCROLL

// Holds the range, the position and the buddy. The position is kept between Low() and High(): each
// path that sets it clamps it or stops it at a limit. Clicks, timer ticks and the buddy's arrow
// keys all end in Step, while messages from the program come in through Handle.
class UpDownState final : public ControlState
{
public:
    UpDownState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs)
    {
        const bool horizontal = (cs.style & UDS_HORZ) != 0;
        // The box is the widget handed to Adopt; the layout, both buttons and the repeat timer
        // hang below it as its children.
        auto* box = new QWidget;
        auto* layout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_up = new QToolButton;
        m_down = new QToolButton;
        // On a horizontal control the right arrow is the "up" one.
        m_up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
        m_down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
        for (QToolButton* button : {m_up, m_down})
        {
            // Without a focus policy a click on an arrow leaves the keyboard focus where it was,
            // for example in the buddy while the user types there.
            button->setFocusPolicy(Qt::NoFocus);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        }
        // A step as the button goes down, and again and again while it is held.
        m_repeat = new QTimer(box);
        m_repeat->setSingleShot(false);
        if (horizontal)
        {
            // Left to right the down arrow comes first, so the right-hand button is the one that
            // steps towards the upper limit.
            layout->addWidget(m_down);
            layout->addWidget(m_up);
        }
        else
        {
            layout->addWidget(m_up);
            layout->addWidget(m_down);
        }
        box->setFocusPolicy(Qt::NoFocus);
        Adopt(box);
        WatchInput(m_up);
        WatchInput(m_down);
        // The handlers keep the window handle instead of this and look the state up at each
        // signal, so a signal that finds no state does nothing.
        const HWND self = hwnd;
        for (QToolButton* button : {m_up, m_down})
        {
            const bool up = button == m_up;
            QObject::connect(button, &QToolButton::pressed, button, [self, up] {
                if (auto* state = FindControlOf<UpDownState>(self))
                    state->Pressed(up);
            });
            QObject::connect(button, &QToolButton::released, button, [self] {
                if (auto* state = FindControlOf<UpDownState>(self))
                    state->Released();
            });
        }
        QObject::connect(m_repeat, &QTimer::timeout, m_repeat, [self] {
            if (auto* state = FindControlOf<UpDownState>(self))
            {
                // The first tick comes after the 500 ms that Pressed sets; from then on the
                // interval is 50 ms, about twenty steps a second. Pressed puts the long delay back
                // for the next press.
                state->m_repeat->setInterval(50);
                state->Step(state->m_repeatUp);
            }
        });
    }

    // The arrow-key map outlives the control, so its entry has to go here or it would keep naming
    // this window.
    ~UpDownState() override { ForgetBuddy(); }

    void Created() override
    {
        // With no sibling before it, GetWindow returns null and SetBuddy leaves the control
        // without a buddy.
        if (Style() & UDS_AUTOBUDDY)
            SetBuddy(::GetWindow(Hwnd(), GW_HWNDPREV));
    }

    void ForgetBuddy()
    {
        if (m_buddy)
        {
            // The entry is erased only while it still names this control. If a second up-down
            // control has since taken the same buddy, the entry is that control's and must stay.
            const auto it = g_arrowBuddies.find(m_buddy);
            if (it != g_arrowBuddies.end() && it->second == Hwnd())
                g_arrowBuddies.erase(it);
        }
    }

    // Returns the previous buddy. A null handle or one that is no window just clears the buddy.
    HWND SetBuddy(HWND buddy)
    {
        const HWND old = m_buddy;
        // Must run before m_buddy changes, because the map entry is looked up under the old buddy.
        ForgetBuddy();
        m_buddy = buddy && ::IsWindow(buddy) ? buddy : nullptr;
        if (!m_buddy)
            return old;
        if (Style() & UDS_ARROWKEYS)
            g_arrowBuddies[m_buddy] = Hwnd();
        const DWORD style = Style();
        if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))
        {
            // On the buddy's edge, as high as the buddy, which gives way by the width.
            const HWND parent = ::GetParent(Hwnd());
            // GetWindowRect gives screen coordinates but MoveWindow wants the parent's, so the
            // buddy's rectangle is converted; of the control's own rectangle only the width is
            // used.
            RECT buddyRect{};
            RECT self{};
            ::GetWindowRect(m_buddy, &buddyRect);
            ::GetWindowRect(Hwnd(), &self);
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&buddyRect), 2);
            const int width = self.right - self.left;
            const int height = buddyRect.bottom - buddyRect.top;
            // Example: a buddy from x 10 to 110 and a control 16 wide give a buddy from 10 to 94
            // and the control from 94 to 110. When both alignment styles are set, the right edge
            // wins.
            if (style & UDS_ALIGNRIGHT)
            {
                ::MoveWindow(m_buddy, buddyRect.left, buddyRect.top, buddyRect.right - buddyRect.left - width,
                             height, TRUE);
                ::MoveWindow(Hwnd(), buddyRect.right - width, buddyRect.top, width, height, TRUE);
            }
            else
            {
                ::MoveWindow(m_buddy, buddyRect.left + width, buddyRect.top,
                             buddyRect.right - buddyRect.left - width, height, TRUE);
                ::MoveWindow(Hwnd(), buddyRect.left, buddyRect.top, width, height, TRUE);
            }
        }
        if (style & UDS_SETBUDDYINT)
            WriteBuddy();
        return old;
    }

    // The lower limit may be the larger number, as it is by default, so the limits are sorted
    // here; std::clamp requires its low bound not to exceed its high one.
    int Low() const { return std::min(m_lower, m_upper); }
    int High() const { return std::max(m_lower, m_upper); }

    void WriteBuddy() const
    {
        if (!m_buddy || !(Style() & UDS_SETBUDDYINT))
            return;
        char text[32];
        // At least four hexadecimal digits with a prefix: 255 becomes 0x00FF.
        if (m_base == 16)
            std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(m_pos));
        else if (Style() & UDS_NOTHOUSANDS)
            std::snprintf(text, sizeof text, "%d", m_pos);
        else
        {
            // Thousands separated by commas, as the English regional settings write them.
            std::string digits = std::to_string(m_pos < 0 ? -static_cast<long long>(m_pos) : m_pos);
            // Works from the right so that earlier insertions don't shift later ones: 1234567
            // becomes 1234,567 at index 4, then 1,234,567 at index 1. Three digits or fewer get no
            // comma.
            for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
                digits.insert(static_cast<std::size_t>(i), ",");
            std::snprintf(text, sizeof text, "%s%s", m_pos < 0 ? "-" : "", digits.c_str());
        }
        ::SetWindowText(m_buddy, text);
    }

    // The buddy's text as the position; false when it is no number.
    bool ReadBuddy(int& value) const
    {
        if (!m_buddy || !(Style() & UDS_SETBUDDYINT))
            return false;
        char text[64] = {};
        ::GetWindowText(m_buddy, text, sizeof text);
        // Commas and spaces are dropped so that text written by WriteBuddy reads back: "1,234"
        // gives 1234.
        std::string digits;
        for (const char* p = text; *p; ++p)
        {
            if (*p != ',' && *p != ' ')
                digits += *p;
        }
        if (digits.empty())
            return false;
        char* end = nullptr;
        const long parsed = std::strtol(digits.c_str(), &end, m_base == 16 ? 16 : 10);
        // The whole text must be a number that fits an int, so "12a" fails. On failure value stays
        // untouched, and callers rely on that to keep the current position.
        if (*end || parsed < INT_MIN || parsed > INT_MAX)
            return false;
        value = static_cast<int>(parsed);
        return true;
    }

    // The first acceleration entry sets the step size; without entries it is 1.
    int Increment() const { return m_accels.empty() ? 1 : static_cast<int>(m_accels.front().nInc); }

    void Step(bool towardsUpper)
    {
        const HWND self = Hwnd();
        // A number the user typed into the buddy becomes the starting point, clamped to the range;
        // text that can't be read leaves the position as it was.
        int current = m_pos;
        if (ReadBuddy(current))
            m_pos = std::clamp(current, Low(), High());
        // With the default limits, upper 0 and lower 100, the direction is -1: the up arrow gives
        // a delta of -1 and the down arrow +1.
        const int direction = m_upper >= m_lower ? 1 : -1;
        const int delta = (towardsUpper ? direction : -direction) * Increment();
        NMUPDOWN info{};
        info.iPos = m_pos;
        info.iDelta = delta;
        // A non-zero answer refuses the step. The parent may also destroy the control while it
        // handles the notification, so the copied handle is looked up before any member is used
        // again.
        if (Notify(UDN_DELTAPOS, info.hdr) != 0 || !FindControl(self))
            return;
        // Uses the delta from the structure, which the parent may have changed, and adds in long
        // long so that a position near the int limits can't overflow.
        long long next = static_cast<long long>(m_pos) + info.iDelta;
        // Wrapping goes to the opposite limit and drops the excess: in a range of 0 to 100, 98
        // plus 5 gives 0 with UDS_WRAP and 100 without it.
        if (next > High())
            next = (Style() & UDS_WRAP) ? Low() : High();
        else if (next < Low())
            next = (Style() & UDS_WRAP) ? High() : Low();
        m_pos = static_cast<int>(next);
        WriteBuddy();
        Scroll((Style() & UDS_HORZ) == 0, kScrollPosition, m_pos);
    }

    void Pressed(bool up)
    {
        const HWND self = Hwnd();
        m_repeatUp = up;
        Step(up);
        // The step calls out to the parent, which may have destroyed the control, so the timer is
        // started only if the state can still be found.
        if (FindControl(self))
            m_repeat->start(500);
    }

    void Released()
    {
        m_repeat->stop();
        Scroll((Style() & UDS_HORZ) == 0, kScrollEnd, 0);
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message)
        {
        case UDM_SETRANGE:
            // The low word is the upper limit and the high word the lower one. Both are read as
            // signed 16-bit values, so 0xFFFF means -1.
            m_upper = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
            m_lower = static_cast<short>(HIWORD(static_cast<DWORD>(lParam)));
            m_pos = std::clamp(m_pos, Low(), High());
            result = 0;
            return true;
        case UDM_SETRANGE32:
            m_lower = static_cast<int>(static_cast<INT_PTR>(wParam));
            m_upper = static_cast<int>(lParam);
            m_pos = std::clamp(m_pos, Low(), High());
            result = 0;
            return true;
        case UDM_GETRANGE:
            result = MAKELRESULT(static_cast<WORD>(m_upper), static_cast<WORD>(m_lower));
            return true;
        case UDM_GETRANGE32:
            if (wParam)
                *reinterpret_cast<int*>(wParam) = m_lower;
            if (lParam)
                *reinterpret_cast<int*>(lParam) = m_upper;
            result = 0;
            return true;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            const int old = m_pos;
            const int wanted = message == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<DWORD>(lParam)))
                                                     : static_cast<int>(lParam);
            m_pos = std::clamp(wanted, Low(), High());
            WriteBuddy();
            // The 16-bit message returns the old position as an unsigned word, so -1 comes back as
            // 65535; the 32-bit one returns it with its sign.
            result = message == UDM_SETPOS ? static_cast<LRESULT>(static_cast<WORD>(old)) : old;
            return true;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32: {
            int value = m_pos;
            bool error = false;
            if (m_buddy && (Style() & UDS_SETBUDDYINT))
            {
                // Text typed into the buddy counts as the position. In a range of 0 to 100, "250"
                // gives 100 without an error, while "abc" keeps the last position and sets the
                // error flag.
                error = !ReadBuddy(value);
                if (!error)
                    m_pos = std::clamp(value, Low(), High());
            }
            if (message == UDM_GETPOS32)
            {
                if (lParam)
                    *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
                result = m_pos;
            }
            else
                result = MAKELRESULT(static_cast<WORD>(m_pos), error ? 1 : 0);
            return true;
        }
        case UDM_SETBUDDY:
            result = reinterpret_cast<LRESULT>(SetBuddy(reinterpret_cast<HWND>(wParam)));
            return true;
        case UDM_GETBUDDY:
            result = reinterpret_cast<LRESULT>(m_buddy);
            return true;
        case UDM_SETBASE: {
            const int old = m_base;
            // Any base other than 10 and 16 is refused with 0 and changes nothing; a valid one
            // returns the previous base and rewrites the buddy's text.
            if (wParam != 10 && wParam != 16)
            {
                result = 0;
                return true;
            }
            m_base = static_cast<int>(wParam);
            WriteBuddy();
            result = old;
            return true;
        }
        case UDM_GETBASE:
            result = m_base;
            return true;
        case UDM_SETACCEL: {
            const auto* accels = reinterpret_cast<const UDACCEL*>(lParam);
            // A null array gives an empty list, which brings the step back to 1.
            m_accels.assign(accels, accels ? accels + wParam : accels);
            result = TRUE;
            return true;
        }
        case UDM_GETACCEL: {
            auto* out = reinterpret_cast<UDACCEL*>(lParam);
            const std::size_t count = std::min<std::size_t>(wParam, m_accels.size());
            for (std::size_t i = 0; out && i < count; ++i)
                out[i] = m_accels[i];
            // Returns how many entries exist, not how many were copied, so a caller can pass null
            // to learn the count. An empty list reports 1 and writes nothing.
            result = static_cast<LRESULT>(m_accels.empty() ? 1 : m_accels.size());
            return true;
        }
        default:
            return false;
        }
    }

    bool ArrowKey(UINT vk)
    {
        // Every key but VK_UP steps down, so callers must pass arrow keys only. The key counts as
        // handled even when the parent refuses the step.
        Step(vk == VK_UP);
        return true;
    }

    QTimer* m_repeat = nullptr;
    bool m_repeatUp = true;

private:
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    HWND m_buddy = nullptr;
    // The starting position 0 lies inside this reversed default range.
    int m_lower = 100;
    int m_upper = 0;
    int m_pos = 0;
    int m_base = 10;
    std::vector<UDACCEL> m_accels;
};

std::unique_ptr<ControlState> MakeUpDown(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<UpDownState>(hwnd, cs);
}
} // namespace

// True when the key was used for a step. False when no up-down control has claimed this window's
// arrow keys, or when its state can't be found.
bool UpDownBuddyKey(HWND buddy, UINT vk)
{
    const auto it = g_arrowBuddies.find(buddy);
    if (it == g_arrowBuddies.end())
        return false;
    auto* state = FindControlOf<UpDownState>(it->second);
    return state && state->ArrowKey(vk);
}

void RegisterUpDownClass()
{
    RegisterControlClass(UPDOWN_CLASS, MakeUpDown);
}
} // namespace korvo::ui
