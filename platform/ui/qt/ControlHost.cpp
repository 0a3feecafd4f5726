// The control windows: the class procedure they share, their states by window, the way
// input of a hosted widget becomes window messages and goes on to the widget only through
// the control's default processing, fonts, colours and the text helpers of the controls.
#include "platform/ui/qt/ControlHost.h"

#include "platform/base/Clock.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/FontMapping.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/ToolTips.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QValidator>

#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace korvo::ui
{
namespace
{
// Turns Qt events of a hosted widget into window messages, and gives the event back to the widget
// once its message reaches the default branch of the class procedure. InputFilter catches the
// event, a Deliver function pushes it on g_pending and delivers the message, and ControlProc asks
// the control's state first and calls Forward if the state declines. States live in g_controls
// from WM_NCCREATE to WM_NCDESTROY, made by the factory registered under the class name. The
// control map and the pending stack have no lock, so they belong to one thread; the factory map
// has its own mutex.
std::map<HWND, std::unique_ptr<ControlState>> g_controls;
std::mutex g_factoryMutex;
std::map<std::string, ControlFactory> g_factories;

// Window class names compare without regard to case, so "SysListView32" and "syslistview32" must
// find the same factory. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which a signed char above 0x7F would give. Null becomes the empty name.
std::string LowerName(const char* name)
{
    std::string lower = name ? name : "";
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
}

// ---- Input through the messages ----

// A toolkit event taken from a hosted widget while its messages are under way.
struct PendingInput
{
    HWND hwnd;
    QObject* target;
    QEvent* event;
    // Set by the first Forward. One event can produce several messages, such as WM_KEYDOWN and
    // then WM_CHAR, yet the widget must get it once.
    bool forwarded = false;
};
// Used as a stack: handling one input can bring about another, whose entry then lies on top until
// it is finished. The entries are locals of the Deliver functions, so a pointer here is good just
// as long as its PendingScope lives.
std::vector<PendingInput*> g_pending;
// The event being given to its widget, and the host it must not come back to.
QEvent* g_forwarding = nullptr;
QWidget* g_forwardingHost = nullptr;

// Pairs the push with the pop on every way out of a Deliver function, early returns included. The
// destructor pops the top without looking at it, so scopes must end in the reverse order of their
// start.
class PendingScope
{
public:
    explicit PendingScope(PendingInput& input) { g_pending.push_back(&input); }
    ~PendingScope() { g_pending.pop_back(); }
    PendingScope(const PendingScope&) = delete;
    PendingScope& operator=(const PendingScope&) = delete;
};

QWidget* HostOf(HWND hwnd)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    return record ? static_cast<QWidget*>(record->widget.data()) : nullptr;
}

// Gives the event to the widget by sending it a second time. The send passes through InputFilter
// again, which knows the event by g_forwarding and lets it by; without that mark it would be
// turned into messages once more.
void Forward(PendingInput& input)
{
    if (input.forwarded)
        return;
    // Marked before the send, not after it: the widget may notify the program while it acts, and a
    // message coming back from there must not forward the same event again.
    input.forwarded = true;
    // The old values are kept because the widget's reaction can lead to a nested Forward for
    // another event. When that one ends, the outer event has to be the one recognised again.
    QEvent* const previous = g_forwarding;
    QWidget* const previousHost = g_forwardingHost;
    g_forwarding = input.event;
    g_forwardingHost = HostOf(input.hwnd);
    QCoreApplication::sendEvent(input.target, input.event);
    g_forwarding = previous;
    g_forwardingHost = previousHost;
}

// Looks at the newest entry alone. While input of another window is being handled on top, a
// message to this window did not come from its own older event, so that event must not be released
// by it.
PendingInput* PendingFor(HWND hwnd)
{
    if (g_pending.empty() || g_pending.back()->hwnd != hwnd)
        return nullptr;
    return g_pending.back();
}

// Tells typed characters from control codes by the first UTF-16 unit. Enter (0x0D), Tab (0x09),
// Backspace (0x08) and Delete (0x7F) fail the test and travel with WM_KEYDOWN; a space (0x20) or a
// letter passes and waits for WM_CHAR.
bool IsPrintable(const QString& text)
{
    return !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F;
}

// Sends the key message first and then one message per character, all under a single pending
// entry. For the letter "a", ControlProc holds the event back at WM_KEYDOWN and forwards it at
// WM_CHAR, so a handler that swallows WM_CHAR keeps the letter out of the widget.
void DeliverKey(HWND hwnd, QObject* target, QKeyEvent* event)
{
    PendingInput input{hwnd, target, event};
    PendingScope scope(input);
    const KeyMessage key = KeyMessageOfEvent(*event);
    const POINT screen{QCursor::pos().x(), QCursor::pos().y()};

    bool taken = false;
    // A key without a message of its own skips this part, but if it is down its characters are
    // still delivered below.
    if (key.message)
    {
        UpdateKeyStateFromInput(key.message, key.vk, ModifierBits(event->modifiers()),
                                ButtonBits(QGuiApplication::mouseButtons()));
        MSG msg{hwnd, key.message, key.vk, key.lParam, ::GetTickCount(), screen};
        taken = DeliverInputMessage(msg);
    }
    // A key that a dialog took makes no characters, as it is never translated.
    if (!key.down || taken || !::IsWindow(hwnd))
        return;
    for (char32_t ch : CharactersOfKey(*event, key))
    {
        // The handler of the key or of an earlier character may have destroyed the window, so this
        // is asked again before each character.
        if (!::IsWindow(hwnd))
            break;
        MSG msg{
            hwnd,  key.system ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), key.lParam, ::GetTickCount(),
            screen};
        if (DeliverInputMessage(msg))
            break;
    }
}

void DeliverMouse(HWND hwnd, QObject* target, QMouseEvent* event)
{
    // Stays 0 for buttons other than left, right and middle. Such an event has no message here and
    // goes straight to the widget further down.
    UINT message = 0;
    const Qt::MouseButton button = event->button();
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
        message = button == Qt::LeftButton     ? WM_LBUTTONDOWN
                  : button == Qt::RightButton  ? WM_RBUTTONDOWN
                  : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                               : 0;
        break;
    case QEvent::MouseButtonDblClick:
        message = button == Qt::LeftButton     ? WM_LBUTTONDBLCLK
                  : button == Qt::RightButton  ? WM_RBUTTONDBLCLK
                  : button == Qt::MiddleButton ? WM_MBUTTONDBLCLK
                                               : 0;
        break;
    case QEvent::MouseButtonRelease:
        message = button == Qt::LeftButton     ? WM_LBUTTONUP
                  : button == Qt::RightButton  ? WM_RBUTTONUP
                  : button == Qt::MiddleButton ? WM_MBUTTONUP
                                               : 0;
        break;
    default:
        message = WM_MOUSEMOVE;
        break;
    }
    // Another window holding the capture is offered the mouse first. This happens before the
    // pending entry exists, so when the capture takes the message the hosted widget gets nothing;
    // when it declines, the event goes the normal way.
    if (message && ::GetCapture() && ::GetCapture() != hwnd)
    {
        const QPointF global = event->globalPosition();
        const WPARAM flags = MouseKeyFlags(event->buttons(), event->modifiers());
        UpdateKeyStateFromInput(message, flags, ModifierBits(event->modifiers()),
                                ButtonBits(event->buttons()));
        if (DeliverMouseToCapture(
                hwnd, message, flags,
                POINT{static_cast<LONG>(std::floor(global.x())), static_cast<LONG>(std::floor(global.y()))}))
            return;
    }
    PendingInput input{hwnd, target, event};
    PendingScope scope(input);
    QWidget* host = HostOf(hwnd);
    auto* widget = qobject_cast<QWidget*>(target);
    // Without a message, a host or a widget there are no coordinates to build a message from, so
    // the widget gets its event directly.
    if (!message || !host || !widget)
    {
        Forward(input);
        return;
    }
    // The event's position is relative to the widget that received it, which may be a child inside
    // the hosted one. The message needs it relative to the control window, hence the mapping to
    // the host.
    const QPoint local = widget->mapTo(host, event->position().toPoint());
    const QPointF global = event->globalPosition();
    // Rounded down rather than cast, as a cast rounds toward zero: on a screen left of the primary
    // one, -0.5 has to become -1, not 0.
    const POINT screen{static_cast<LONG>(std::floor(global.x())), static_cast<LONG>(std::floor(global.y()))};
    const WPARAM flags = MouseKeyFlags(event->buttons(), event->modifiers());
    UpdateKeyStateFromInput(message, flags, ModifierBits(event->modifiers()), ButtonBits(event->buttons()));
    MSG msg{hwnd,
            message,
            flags,
            MAKELPARAM(static_cast<WORD>(local.x()), static_cast<WORD>(local.y())),
            ::GetTickCount(),
            screen};
    DeliverInputMessage(msg);
}

// Sends WM_CONTEXTMENU straight to the control's procedure, unlike keys and mouse buttons, which
// go through DeliverInputMessage. The pending entry lets a control with a menu of its own hand the
// event to its widget.
void DeliverContextMenu(HWND hwnd, QObject* target, QContextMenuEvent* event)
{
    PendingInput input{hwnd, target, event};
    PendingScope scope(input);
    const bool keyboard = event->reason() != QContextMenuEvent::Mouse;
    const QPoint global = event->globalPos();
    // Both words at 0xFFFF are the Win32 sign for a menu that was not opened by the mouse, so the
    // receiver has to choose the place itself. Otherwise these are screen coordinates, not client
    // ones.
    const LPARAM where = keyboard ? MAKELPARAM(0xFFFF, 0xFFFF)
                                  : MAKELPARAM(static_cast<WORD>(global.x()), static_cast<WORD>(global.y()));
    ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), where);
}

// One filter serves hosts and hosted widgets alike. Returning true keeps the event from the
// watched object, so for keys, mouse and context menus the widget depends on Forward to see them
// at all.
class InputFilter final : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        const bool input = type == QEvent::KeyPress || type == QEvent::KeyRelease ||
                           type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
                           type == QEvent::ContextMenu;
        // The host hears nothing of the input that its control passes on to the widget.
        if (auto* host = dynamic_cast<WindowWidget*>(watched))
            return input && g_forwardingHost == host && g_forwarding;
        // This is the second passage of an event, sent by Forward: its messages are already under
        // way, and it may now reach the widget.
        if (event == g_forwarding)
            return false;
        const HWND hwnd = WindowOfWidget(watched);
        // Leaves events alone when the widget belongs to no control, which includes the time
        // before the state is in g_controls and after WM_NCDESTROY has taken it out.
        if (!hwnd || !FindControl(hwnd))
            return false;
        switch (type)
        {
        case QEvent::FocusIn:
            // Focus changes are reported to the window layer but not held back, since the widget
            // needs them itself, for instance to show its caret.
            WidgetFocusIn(hwnd);
            return false;
        case QEvent::FocusOut:
            // A drop-down list taking the keyboard leaves the focus with its control.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                WidgetFocusOut(hwnd);
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            DeliverKey(hwnd, watched, static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            DeliverMouse(hwnd, watched, static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::ContextMenu:
            DeliverContextMenu(hwnd, watched, static_cast<QContextMenuEvent*>(event));
            return true;
        case QEvent::ToolTip:
            return ShowWindowToolTip(hwnd, qobject_cast<QWidget*>(watched), *static_cast<QHelpEvent*>(event));
        case QEvent::Resize:
            return false;
        default:
            return false;
        }
    }
};

// Allocated once and not deleted, because ~ControlState still uses it, and states left in
// g_controls are destroyed while the program exits.
InputFilter& Filter()
{
    static InputFilter* filter = new InputFilter;
    return *filter;
}

// Keeps the hosted widget the size of its host.
class HostLayout final : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
        {
            // The state is looked up anew on each resize instead of being stored, so a host whose
            // control is already gone is simply passed over. Comparing with Host() leaves out
            // other widgets that map to the same window.
            if (ControlState* state = FindControl(WindowOfWidget(watched)); state && state->Host() == watched)
                state->Layout();
        }
        return false;
    }
};

HostLayout& Layouts()
{
    static HostLayout* layouts = new HostLayout;
    return *layouts;
}

bool IsMouseMessage(UINT message)
{
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

// The state's Handle comes first and the switch is the default processing, so a control that
// answers true replaces the default entirely. If it takes WM_SETFONT, for example, m_font is not
// set here.
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        const WindowRecord* record = FindWindowRecord(hwnd);
        ControlFactory factory = nullptr;
        if (record && record->windowClass)
        {
            // The lock covers just the lookup. The factory pointer is copied out and called after
            // the lock is released, so building a control may itself register classes.
            std::lock_guard lock(g_factoryMutex);
            const auto it = g_factories.find(LowerName(record->windowClass->name));
            if (it != g_factories.end())
                factory = it->second;
        }
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (!factory || !cs)
            return FALSE;
        const LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
        // The entry appears when the factory has returned. A state's constructor therefore cannot
        // find itself through FindControl; work that needs this belongs in Created.
        g_controls[hwnd] = factory(hwnd, *cs);
        return result;
    }
    ControlState* state = FindControl(hwnd);
    if (!state)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY)
    {
        // The widget goes with its host; the state is forgotten first, so nothing the widget
        // says on its way out reaches a control that is gone.
        std::unique_ptr<ControlState> gone = std::move(g_controls[hwnd]);
        g_controls.erase(hwnd);
        if (QWidget* inner = gone->Inner())
            inner->blockSignals(true);
        gone.reset();
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (state->Handle(message, wParam, lParam, result))
        return result;
    switch (message)
    {
    case WM_CREATE:
        state->Created();
        return 0;
    case WM_GETDLGCODE:
        return state->DialogCode(wParam);
    case WM_SETFONT:
        // The handle is kept just to answer WM_GETFONT. It stays the property of whoever sent it,
        // as is usual for WM_SETFONT, and nothing here deletes it.
        state->m_font = reinterpret_cast<HFONT>(wParam);
        if (QWidget* inner = state->Inner())
            inner->setFont(FontOfHandle(state->m_font));
        state->FontChanged();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->m_font);
    case WM_SETFOCUS:
        state->FocusChanged(true);
        return 0;
    case WM_KILLFOCUS:
        state->FocusChanged(false);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // A WM_KEYDOWN that the program sends by itself has no event behind it, so there is
        // nothing to pass on and the message ends here.
        if (PendingInput* input = PendingFor(hwnd))
        {
            auto* key = static_cast<QKeyEvent*>(input->event);
            // A key that makes a character goes to the widget with that character.
            if (!IsPrintable(key->text()) && state->PassesKey(static_cast<UINT>(wParam)))
                Forward(*input);
        }
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
        if (PendingInput* input = PendingFor(hwnd))
        {
            auto* key = static_cast<QKeyEvent*>(input->event);
            // Key releases go on whatever their text. A character message forwards printable keys
            // alone, since the others were already decided at WM_KEYDOWN: a Tab refused there by
            // PassesKey must not slip through with its character.
            if (message == WM_KEYUP || message == WM_SYSKEYUP || IsPrintable(key->text()))
                Forward(*input);
        }
        return 0;
    case WM_CONTEXTMENU:
        if (state->HasOwnContextMenu())
        {
            if (PendingInput* input = PendingFor(hwnd))
                Forward(*input);
            return 0;
        }
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
        // Nonzero tells the sender that the background is done; the hosted widget covers the whole
        // host and paints itself.
        return 1;
    default:
        if (IsMouseMessage(message))
        {
            if (PendingInput* input = PendingFor(hwnd))
                Forward(*input);
            return 0;
        }
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}
} // namespace

void ForwardPendingInput(HWND hwnd)
{
    if (PendingInput* input = PendingFor(hwnd))
        Forward(*input);
}

// Searches the whole stack from the newest entry down, unlike PendingFor, so a control still
// learns what set it off while input of another window is being handled on top. A context menu
// event counts as 1, even one opened by the keyboard.
int PendingInputKind(HWND hwnd)
{
    for (auto it = g_pending.rbegin(); it != g_pending.rend(); ++it)
    {
        if ((*it)->hwnd != hwnd)
            continue;
        const QEvent::Type type = (*it)->event->type();
        return type == QEvent::KeyPress || type == QEvent::KeyRelease ? 2 : 1;
    }
    return 0;
}

// ---- The state ----

ControlState::ControlState(HWND hwnd, const CREATESTRUCT&) : m_hwnd(hwnd) {}

// m_inner is a QPointer and is null if Qt has already deleted the widget. The widget itself is not
// deleted here: its Qt parent, the host, owns it.
ControlState::~ControlState()
{
    if (m_inner)
        m_inner->removeEventFilter(&Filter());
}

QWidget* ControlState::Host() const
{
    return HostOf(m_hwnd);
}

DWORD ControlState::Style() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hwnd, GWL_STYLE));
}

int ControlState::Id() const
{
    return ::GetDlgCtrlID(m_hwnd);
}

HWND ControlState::Parent() const
{
    return ::GetParent(m_hwnd);
}

bool ControlState::Handle(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

LRESULT ControlState::DialogCode(WPARAM) const
{
    return 0;
}

void ControlState::FocusChanged(bool) {}

// Tab is held back because a Qt widget that receives it moves the focus by Qt's own order. A
// control that wants tabs as text has to override this.
bool ControlState::PassesKey(UINT vk) const
{
    return vk != VK_TAB;
}

void ControlState::Layout()
{
    QWidget* host = Host();
    if (m_inner && host)
        m_inner->setGeometry(host->rect());
}

// The parent's handler runs to its end before this returns and may destroy the control, so a
// caller must not count on the state still being there afterwards. Without a parent nothing is
// sent.
void ControlState::Command(WORD code) const
{
    const HWND parent = Parent();
    if (parent && ::IsWindow(m_hwnd))
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(Id()), code),
                      reinterpret_cast<LPARAM>(m_hwnd));
}

// The header may be the first member of a larger notification structure; its address is passed on,
// and the parent casts it back according to the code. The fields are filled in even when there is
// no parent to tell, and the result is then 0.
LRESULT ControlState::Notify(UINT code, NMHDR& header) const
{
    header.hwndFrom = m_hwnd;
    // Going through UINT keeps a negative id at 32 bits: -1 becomes 0xFFFFFFFF instead of being
    // sign-extended on a 64-bit build.
    header.idFrom = static_cast<UINT_PTR>(static_cast<UINT>(Id()));
    header.code = code;
    const HWND parent = Parent();
    if (!parent || !::IsWindow(m_hwnd))
        return 0;
    return ::SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

LRESULT ControlState::Notify(UINT code) const
{
    NMHDR header{};
    return Notify(code, header);
}

void ControlState::Scroll(bool vertical, UINT code, int position) const
{
    const HWND parent = Parent();
    if (parent && ::IsWindow(m_hwnd))
        ::SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL,
                      MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)),
                      reinterpret_cast<LPARAM>(m_hwnd));
}

// The focus policy of the widget is read here, so it has to be set before the call. With a null
// widget, or a window that has no host yet, nothing is adopted and Inner() stays as it was.
void ControlState::Adopt(QWidget* inner)
{
    QWidget* host = Host();
    if (!host || !inner)
        return;
    m_inner = inner;
    // Makes the host the owner of the widget. Changing the parent also hides a widget in Qt, which
    // is why show() has to come at the end.
    inner->setParent(host);
    inner->setPalette(SystemPalette());
    inner->setAutoFillBackground(false);
    // A click stops at the hosted widget: its host would take it for its own.
    inner->setAttribute(Qt::WA_NoMousePropagation);
    // Focus given to the host lands in the widget through the proxy. A widget that takes no focus
    // gets no proxy, and the host keeps the focus itself.
    host->setFocusProxy(inner->focusPolicy() == Qt::NoFocus ? nullptr : inner);
    host->installEventFilter(&Filter());
    host->installEventFilter(&Layouts());
    WatchInput(inner);
    // HostLayout reacts to later resizes; the size the host already has must be applied by hand.
    inner->setGeometry(host->rect());
    inner->show();
}

void ControlState::WatchInput(QWidget* widget)
{
    if (widget)
        widget->installEventFilter(&Filter());
}

// ---- Classes ----

void RegisterControlClass(const char* className, ControlFactory factory)
{
    {
        std::lock_guard lock(g_factoryMutex);
        // Stored before the class is registered, so a window made right after registration finds
        // its factory. Registering a name again replaces the factory and leaves the window class
        // as it is.
        g_factories[LowerName(className)] = factory;
    }
    WNDCLASS existing{};
    if (::GetClassInfo(nullptr, className, &existing))
        return;
    WNDCLASS wc{};
    // CS_DBLCLKS is what entitles windows of a class to double-click messages; without it Win32
    // reports a second press as another button-down.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = ControlProc;
    wc.lpszClassName = className;
    ::RegisterClass(&wc);
}

void RegisterControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterButtonClass();
        RegisterEditClass();
        RegisterStaticClass();
        RegisterComboBoxClass();
        RegisterListBoxClass();
        RegisterListViewClass();
        RegisterTreeViewClass();
        RegisterTabControlClass();
        RegisterUpDownClass();
        RegisterProgressClass();
        RegisterTrackbarClass();
        RegisterScrollBarClass();
        RegisterRichEditClass();
    });
}

// The pointer stays owned by g_controls and dies with the window at WM_NCDESTROY. Code that sends
// messages in between should look the control up again rather than keep it.
ControlState* FindControl(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    const auto it = g_controls.find(hwnd);
    return it == g_controls.end() ? nullptr : it->second.get();
}

// ---- Helpers ----

namespace
{
// Answers Invalid or Acceptable and nothing between, so a keystroke that breaks a rule is refused
// at once. With a limit of 5, a sixth character is Invalid; empty text is Acceptable.
class TypingValidator final : public QValidator
{
public:
    explicit TypingValidator(QObject* parent) : QValidator(parent) {}
    int limit = INT_MAX;
    bool digitsOnly = false;

    State validate(QString& input, int&) const override
    {
        if (input.size() > limit)
            return Invalid;
        if (digitsOnly)
        {
            for (QChar ch : input)
            {
                // Compares with the ASCII digits instead of using isDigit(), which would also
                // accept the digits of other scripts.
                if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                    return Invalid;
            }
        }
        return Acceptable;
    }
};

// Qt hands the validator out as const, but the rules in it have to be changed later. A validator
// of another kind gives null and so counts as no rules.
TypingValidator* RulesOf(const QLineEdit* edit)
{
    return edit ? dynamic_cast<TypingValidator*>(const_cast<QValidator*>(edit->validator())) : nullptr;
}
} // namespace

void SetTypingRules(QLineEdit* edit, int limit, bool digitsOnly)
{
    if (!edit)
        return;
    TypingValidator* rules = RulesOf(edit);
    if (!rules)
    {
        // The line edit is made its parent because setValidator does not take ownership; the rules
        // then live as long as the edit. Later calls find this object and just change its values.
        rules = new TypingValidator(edit);
        // The toolkit's own limit would cut the program's text too.
        edit->setMaxLength(INT_MAX);
        edit->setValidator(rules);
    }
    rules->limit = limit;
    rules->digitsOnly = digitsOnly;
}

int TypingLimit(const QLineEdit* edit)
{
    const TypingValidator* rules = RulesOf(edit);
    // The rules come first, since SetTypingRules has raised maxLength() to INT_MAX and that no
    // longer tells the limit. An edit without rules reports its own maximum, and null gives 0.
    return rules ? rules->limit : (edit ? edit->maxLength() : 0);
}

bool TypingDigitsOnly(const QLineEdit* edit)
{
    const TypingValidator* rules = RulesOf(edit);
    return rules && rules->digitsOnly;
}

// Falls back to the application's font when the handle is null or is no font, when fonts are not
// available yet, or when the font cannot be realized, so callers get a usable font in each case.
QFont FontOfHandle(HFONT font)
{
    auto data = FindGdiObjectAs<FontData>(font);
    if (!data || !FontsAvailable())
        return QApplication::font();
    auto realized = RealizeFont(data->logFont, data->logFont.lfHeight, data->logFont.lfWidth);
    return realized ? realized->font : QApplication::font();
}

QPalette SystemPalette()
{
    // GetSysColor gives a COLORREF with red in the lowest byte, while QColor::fromRgb expects blue
    // there, hence the conversion.
    auto colour = [](int index) { return QColor::fromRgb(ToPixel(::GetSysColor(index))); };
    // Starts from the application's palette, so roles not set below keep its colours.
    QPalette palette = QApplication::palette();
    // Both groups get the same colours, so a control does not change its look when its window
    // stops being the active one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    {
        palette.setColor(group, QPalette::Window, colour(COLOR_3DFACE));
        palette.setColor(group, QPalette::Button, colour(COLOR_BTNFACE));
        palette.setColor(group, QPalette::WindowText, colour(COLOR_WINDOWTEXT));
        palette.setColor(group, QPalette::ButtonText, colour(COLOR_BTNTEXT));
        palette.setColor(group, QPalette::Base, colour(COLOR_WINDOW));
        palette.setColor(group, QPalette::Text, colour(COLOR_WINDOWTEXT));
        palette.setColor(group, QPalette::Highlight, colour(COLOR_HIGHLIGHT));
        palette.setColor(group, QPalette::HighlightedText, colour(COLOR_HIGHLIGHTTEXT));
        palette.setColor(group, QPalette::Light, colour(COLOR_3DHIGHLIGHT));
        palette.setColor(group, QPalette::Midlight, colour(COLOR_3DLIGHT));
        palette.setColor(group, QPalette::Mid, colour(COLOR_3DSHADOW));
        palette.setColor(group, QPalette::Dark, colour(COLOR_3DSHADOW));
        palette.setColor(group, QPalette::Shadow, colour(COLOR_3DDKSHADOW));
        palette.setColor(group, QPalette::AlternateBase, colour(COLOR_3DLIGHT));
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, colour(COLOR_3DFACE));
    palette.setColor(QPalette::Disabled, QPalette::Button, colour(COLOR_BTNFACE));
    // A disabled field takes the face colour in place of the window colour, so it looks grey like
    // the dialog around it.
    palette.setColor(QPalette::Disabled, QPalette::Base, colour(COLOR_3DFACE));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colour(COLOR_GRAYTEXT));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colour(COLOR_GRAYTEXT));
    palette.setColor(QPalette::Disabled, QPalette::Text, colour(COLOR_GRAYTEXT));
    return palette;
}

LRESULT CopyTextToBuffer(const CString& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // One byte is reserved for the terminator: a buffer of 1 gets an empty string and the result
    // 0. The loop then looks at the first byte left out; if it continues a UTF-8 character, the
    // cut moves back. "a" followed by a two-byte letter in a buffer of 3 starts with length 2,
    // drops to 1 and copies just "a".
    int length = std::min(text.GetLength(), size - 1);
    // Never half a character.
    while (length > 0 && length < text.GetLength() &&
           (static_cast<unsigned char>(text.GetAt(length)) & 0xC0) == 0x80)
        --length;
    std::copy_n(text.GetString(), length, buffer);
    buffer[length] = '\0';
    return length;
}

// Returns the character after the first single "&", in lower case so that it can be compared
// without regard to Shift. In "Save && E&xit" the doubled pair is skipped and the result is "x".
// An "&" at the very end marks nothing.
char32_t MnemonicOf(const CString& text)
{
    const QString q = ToQString(text);
    for (int i = 0; i + 1 < q.size(); ++i)
    {
        if (q.at(i) != QLatin1Char('&'))
            continue;
        if (q.at(i + 1) == QLatin1Char('&'))
        {
            ++i;
            continue;
        }
        return q.at(i + 1).toLower().unicode();
    }
    return 0;
}

// Builds the label character by character, escaping what HTML would take as markup. With prefix
// set, "R&D" becomes R and an underlined D; without it the "&" is shown. A lone "&" at the end is
// shown in both cases.
QString LabelRichText(const CString& text, bool prefix)
{
    const QString q = ToQString(text);
    QString out;
    for (int i = 0; i < q.size(); ++i)
    {
        const QChar ch = q.at(i);
        if (prefix && ch == QLatin1Char('&') && i + 1 < q.size())
        {
            const QChar next = q.at(++i);
            if (next == QLatin1Char('&'))
                out += QStringLiteral("&amp;");
            else
                out += QStringLiteral("<u>") + QString(next).toHtmlEscaped() + QStringLiteral("</u>");
            continue;
        }
        // A CR LF pair makes one break, as the CR is dropped. HTML would collapse a run of spaces,
        // so those followed by another space become non-breaking; the last stays plain and the
        // line can still wrap there.
        if (ch == QLatin1Char('\n'))
            out += QStringLiteral("<br>");
        else if (ch == QLatin1Char('\r'))
            continue;
        else if (ch == QLatin1Char(' ') && (i + 1 < q.size() && q.at(i + 1) == QLatin1Char(' ')))
            out += QStringLiteral("&nbsp;");
        else
            out += QString(ch).toHtmlEscaped();
    }
    return out;
}

// Compares as Unicode strings, so letters outside ASCII match without regard to case too. An empty
// prefix matches every text.
bool StartsWithNoCase(const CString& text, const CString& prefix)
{
    return ToQString(text).startsWith(ToQString(prefix), Qt::CaseInsensitive);
}

bool EqualsNoCase(const CString& text, const CString& other)
{
    return ToQString(text).compare(ToQString(other), Qt::CaseInsensitive) == 0;
}

namespace
{
// The classes exist as soon as the library does.
const bool g_registered = (RegisterControlClasses(), true);
} // namespace
} // namespace korvo::ui
