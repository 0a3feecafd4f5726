// The MDI client: its children in creation and stacking order, activation, maximised and
// minimised children, tiling, cascading and arranging, the Window menu's list; the caption
// and sizing border of the children; and the default procedures of MDI frames and children.
#include "platform/ui/qt/MdiClient.h"

#include "platform/base/Clock.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/MenuBar.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace korvo::ui
{
namespace
{
// Thickness in pixels of the sizing frame of a normal child. It sets the margins, the zone where a
// press starts a resize and part of the cascade step, so a change moves all of these together.
constexpr int kBorder = 4;
// Width of a minimised child, and also the column pitch ArrangeIcons uses, so neighbouring icons
// touch without overlapping.
constexpr int kIconicWidth = 160;
// The Window menu lists at most this many children.
constexpr int kListedChildren = 9;

int CaptionHeight()
{
    return ::GetSystemMetrics(SM_CYCAPTION);
}

QColor SysColour(int index)
{
    return QColor::fromRgb(ToPixel(::GetSysColor(index)));
}

// What one client window knows about its children. The entry is made at WM_CREATE and erased at
// WM_NCDESTROY. Messages sent to children can run handlers that change it, which is why several
// functions look it up again after sending.
struct ClientState
{
    std::vector<HWND> children; // creation order: the Window menu's order
    // Holds the same windows as children. A new child joins at the back and moves to the front
    // when Activate picks it.
    std::vector<HWND> zorder;   // the active child first
    HWND active = nullptr;
    // Speaks of the active child: Restore clears it when the restored child is the active one, and
    // Activate reads it to pass the maximised state to the next child.
    bool maximized = false;
    HMENU windowMenu = nullptr;
    // The command id of the first listed child; the following entries count up from it.
    // DefFrameProc turns an id back into a list position by subtracting this value.
    UINT firstChildId = AFX_IDM_FIRST_MDICHILD;
    int listedCount = 0;
    // True while the last separator of the Window menu is one that RefreshWindowMenu appended, so
    // a separator the application put there itself is not taken away.
    bool addedSeparator = false;
    // Where each child stood, in client coordinates, when it was last neither maximised nor
    // minimised. Restore puts the child back there and leaves the entry in place; the next change
    // from the normal state overwrites it.
    std::map<HWND, RECT> normalRects;
    // The cascade slot for the next new child. MdiDefaultChildRect advances it, and Cascade leaves
    // it at the slot after the last window it placed.
    int cascadeIndex = 0;
    // A QPointer becomes null when the widget is destroyed elsewhere, so ShowCornerButtons then
    // builds a new one instead of using a dangling pointer.
    QPointer<QWidget> cornerButtons;
    // The text the frame last set; the frame shows it with the maximised child's title.
    std::string frameText;
    // Tells "never set" from "set to an empty text". Until the frame sets a text, ShowFrameText
    // leaves the frame's caption alone.
    bool frameTextSet = false;
};

// A std::map keeps its elements in place, so a pointer from StateOf stays valid while other
// clients are added or removed. It ends when WM_NCDESTROY erases that client's own entry.
std::map<HWND, ClientState> g_clients;

// Returns null for a handle that is not a living MDI client. Callers rely on this to do nothing
// for windows whose parent is something else.
ClientState* StateOf(HWND client)
{
    auto it = g_clients.find(client);
    return it == g_clients.end() ? nullptr : &it->second;
}

HWND ClientOf(HWND child)
{
    return ::GetParent(child);
}

// Writes the style straight into the window's record and neither moves nor repaints anything.
// Callers follow it with UpdateNonClient so that the margins match the new state.
void SetStyleBits(HWND hwnd, DWORD bits, bool on)
{
    if (WindowRecord* record = FindWindowRecord(hwnd))
        record->style = on ? (record->style | bits) : (record->style & ~bits);
}

// The window layer tells the place a child goes back to (GetWindowPlacement).
void SetRestoreRect(HWND hwnd, const RECT* rect)
{
    // QRect takes inclusive corners, hence the minus one: a RECT of 10,10,110,60 becomes the
    // corners (10,10) and (109,59), still 100 by 50. A null rect stores an empty QRect, which
    // Restore uses to drop the remembered place.
    if (WindowRecord* record = FindWindowRecord(hwnd))
        record->restoreRect =
            rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)) : QRect();
}

// The rectangle of a child in its client's coordinates.
RECT RectInClient(HWND child)
{
    RECT rect{};
    ::GetWindowRect(child, &rect);
    // Just the top left corner is converted from screen to client coordinates; the width and
    // height are carried over from the screen rectangle.
    POINT corner{rect.left, rect.top};
    ::ScreenToClient(ClientOf(child), &corner);
    return RECT{corner.x, corner.y, corner.x + rect.right - rect.left, corner.y + rect.bottom - rect.top};
}

// Moves and sizes a child without activating it. When no window is given in after, the stacking
// order is left as it is.
void Place(HWND child, const RECT& rect, HWND after = nullptr, UINT extra = 0)
{
    ::SetWindowPos(child, after, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOACTIVATE | (after ? 0 : SWP_NOZORDER) | extra);
}

CFrameWnd* FrameOfClient(HWND client)
{
    CWnd* frame = CWnd::FromHandlePermanent(::GetParent(client));
    // The runtime class check comes before the static_cast, because the parent may be a window of
    // another class. In that case, or when no object is attached to the handle, the result is
    // null.
    return frame && frame->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(frame) : nullptr;
}

// Rebuilds the list from scratch: it removes the old entries, then its own separator, then appends
// the visible children again. The order matters, since the separator is last in the menu only
// after the entries below it have gone.
void RefreshWindowMenu(HWND client)
{
    ClientState* state = StateOf(client);
    if (!state || !state->windowMenu || !::IsMenu(state->windowMenu))
        return;
    const HMENU menu = state->windowMenu;
    // Deletes by command id, so ids that are not in the menu are simply not found. The loop covers
    // one id more than the list can fill.
    for (int i = 0; i <= kListedChildren; ++i)
        ::DeleteMenu(menu, state->firstChildId + static_cast<UINT>(i), MF_BYCOMMAND);
    if (state->addedSeparator)
    {
        const int count = ::GetMenuItemCount(menu);
        // GetMenuItemID gives 0 for a separator. If something else has since been appended to the
        // menu, the last item has another id and stays.
        if (count > 0 && ::GetMenuItemID(menu, count - 1) == 0)
            ::DeleteMenu(menu, static_cast<UINT>(count - 1), MF_BYPOSITION);
        state->addedSeparator = false;
    }
    std::vector<HWND> listed;
    for (HWND child : state->children)
    {
        // Tests the child's own visible bit, not IsWindowVisible, which would also ask whether the
        // parents are shown. DefFrameProc applies the same test, and both must agree or a menu
        // entry would activate the wrong child.
        if (::IsWindow(child) && (::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
            listed.push_back(child);
    }
    if (listed.empty())
        return;
    // An otherwise empty menu gets no separator, so the list does not start with a line.
    if (::GetMenuItemCount(menu) > 0)
    {
        ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        state->addedSeparator = true;
    }
    for (std::size_t i = 0; i < listed.size() && static_cast<int>(i) < kListedChildren; ++i)
    {
        char text[512];
        char title[480];
        ::GetWindowText(listed[i], title, sizeof title);
        // The ampersand makes the digit the access key: the third listed child reads "&3 title"
        // and has the id firstChildId + 2. The title buffer is smaller than the text buffer, which
        // leaves room for this prefix.
        std::snprintf(text, sizeof text, "&%d %s", static_cast<int>(i + 1), title);
        ::AppendMenu(menu, MF_STRING | (listed[i] == state->active ? MF_CHECKED : 0),
                     state->firstChildId + static_cast<UINT>(i), text);
    }
}

// The restore and close buttons of a maximised child, at the right end of the frame's bar.
QWidget* MakeCornerButtons(HWND client)
{
    // The box is made without a parent; ShowCornerButtons hands it to the frame's menu bar
    // afterwards.
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 2, 0);
    layout->setSpacing(0);
    const struct
    {
        QStyle::StandardPixmap icon;
        UINT command;
    } buttons[] = {{QStyle::SP_TitleBarMinButton, SC_MINIMIZE},
                   {QStyle::SP_TitleBarNormalButton, SC_RESTORE},
                   {QStyle::SP_TitleBarCloseButton, SC_CLOSE}};
    for (const auto& entry : buttons)
    {
        auto* button = new QToolButton(box);
        button->setIcon(box->style()->standardIcon(entry.icon));
        button->setAutoRaise(true);
        button->setFixedSize(18, 16);
        const UINT command = entry.command;
        // The handler keeps the client's handle and not a state pointer. The buttons outlive a
        // change of active child, so the target is looked up at the time of the click.
        QObject::connect(button, &QToolButton::clicked, button, [client, command] {
            ClientState* state = StateOf(client);
            if (!state || !state->active)
                return;
            // The command goes to the child as a WM_SYSCOMMAND message, so the child's own window
            // procedure sees it before DefMDIChildProc carries it out.
            MSG msg{state->active, WM_SYSCOMMAND, command, 0, ::GetTickCount(), {0, 0}};
            DeliverInputMessage(msg);
        });
        layout->addWidget(button);
    }
    return box;
}

void ShowCornerButtons(HWND client, bool show)
{
    ClientState* state = StateOf(client);
    if (!state)
        return;
    const HWND frame = ::GetParent(client);
    if (show)
    {
        // The widget is made once and reused, so calling this again while it is shown just
        // attaches it anew. SetMdiMenu depends on that when the frame gets another menu.
        if (!state->cornerButtons)
            state->cornerButtons = MakeCornerButtons(client);
        // When the frame has no bar to take the widget, it is hidden, as a widget without a parent
        // could otherwise show as a window of its own.
        if (!SetMenuBarCornerWidget(frame, state->cornerButtons))
            state->cornerButtons->hide();
    }
    else if (state->cornerButtons)
    {
        SetMenuBarCornerWidget(frame, nullptr);
        // Deletion waits for the event loop because this may run inside a click on one of these
        // very buttons: the restore button sends SC_RESTORE, which leads through Restore to here.
        state->cornerButtons->deleteLater();
        // Cleared at once, since the QPointer would stay set until the deferred deletion. A child
        // maximised in between would then be given the widget that is about to go.
        state->cornerButtons = nullptr;
    }
}

// The frame's own text, followed by " - [title]" while a maximised child is active.
std::string ComposeFrameText(HWND client, const std::string& text)
{
    ClientState* state = StateOf(client);
    // Both the client's flag and the child's real state must say maximised. The flag alone can be
    // ahead of the child, as in RemoveChild, where it is set before the next child is maximised.
    if (!state || !state->maximized || !state->active || !::IsWindow(state->active) || !::IsZoomed(state->active))
        return text;
    char title[480] = {};
    ::GetWindowText(state->active, title, sizeof title);
    // With the frame text "Editor" and a maximised child called "Doc1" the result is "Editor -
    // [Doc1]".
    return text + " - [" + title + "]";
}

void ShowFrameText(HWND client)
{
    ClientState* state = StateOf(client);
    const HWND frame = ::GetParent(client);
    if (!state || !frame)
        return;
    if (!state->frameTextSet)
        return;
    // Goes to the default procedure directly. Sending WM_SETTEXT to the frame could bring the
    // composed text into DefFrameProc, which would store it as the frame's own text and append the
    // child's title a second time.
    const std::string shown = ComposeFrameText(client, state->frameText);
    ::DefWindowProc(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
}

void UpdateFrameTitle(HWND client)
{
    // The frame's text shows the new state first, as the frame's title handler reads it.
    ShowFrameText(client);
    if (CFrameWnd* frame = FrameOfClient(client))
        frame->OnUpdateFrameTitle(TRUE);
}

void Restore(HWND client, HWND child);
void Activate(HWND client, HWND child);

// Fills the client area with the child and keeps its earlier place for Restore. It does not
// activate the child, so callers that start from another child call Activate first.
void Maximize(HWND client, HWND child)
{
    ClientState* state = StateOf(client);
    if (!state || !::IsWindow(child))
        return;
    // The place is recorded from the normal state alone. A minimised or maximised child keeps the
    // rectangle saved earlier, otherwise Restore would bring it back at icon or full size.
    if (!::IsZoomed(child) && !::IsIconic(child))
        state->normalRects[child] = RectInClient(child);
    SetRestoreRect(child, &state->normalRects[child]);
    // One child is maximised at a time: the others are shown normal.
    for (HWND other : state->children)
    {
        if (other != child && ::IsZoomed(other))
            Restore(client, other);
    }
    // Set after the loop, because Restore clears the flag when the child it restores is the active
    // one.
    state->maximized = true;
    // The two state bits exclude each other, so a minimised child loses that bit before it gains
    // the other.
    SetStyleBits(child, WS_MINIMIZE, false);
    SetStyleBits(child, WS_MAXIMIZE, true);
    // The margins depend on the style bits just changed: a maximised child has none. They are
    // updated before the child is given its new size.
    UpdateNonClient(child);
    RECT area;
    ::GetClientRect(client, &area);
    Place(child, area, HWND_TOP);
    ShowCornerButtons(client, true);
    UpdateFrameTitle(client);
    RefreshMdiChildDecoration(child);
}

void Restore(HWND client, HWND child)
{
    ClientState* state = StateOf(client);
    if (!state || !::IsWindow(child))
        return;
    // Read before the bits are cleared, as the answer is needed below to decide whether the corner
    // buttons go.
    const bool wasZoomed = ::IsZoomed(child) != FALSE;
    SetStyleBits(child, WS_MAXIMIZE | WS_MINIMIZE, false);
    SetRestoreRect(child, nullptr);
    UpdateNonClient(child);
    // A child with no recorded place stays where it is and only loses its state bits.
    if (auto it = state->normalRects.find(child); it != state->normalRects.end())
        Place(child, it->second);
    // Restoring any other child leaves the client's flag and the corner buttons alone, since those
    // belong to the active child.
    if (wasZoomed && child == state->active)
    {
        state->maximized = false;
        ShowCornerButtons(client, false);
    }
    UpdateFrameTitle(client);
    RefreshMdiChildDecoration(child);
}

void ArrangeIcons(HWND client);

// Shrinks a child to an icon at the bottom of the client. A maximised child is restored first, so
// that normalRects holds its normal place; a normal child has its present place recorded here.
// Calling it for a child already minimised does nothing.
void Minimize(HWND client, HWND child)
{
    ClientState* state = StateOf(client);
    if (!state || !::IsWindow(child) || ::IsIconic(child))
        return;
    if (::IsZoomed(child))
        Restore(client, child);
    else
        state->normalRects[child] = RectInClient(child);
    SetRestoreRect(child, &state->normalRects[child]);
    SetStyleBits(child, WS_MINIMIZE, true);
    UpdateNonClient(child);
    // This gives the child its icon size and position; until here it still has its normal
    // rectangle.
    ArrangeIcons(client);
    // A minimised active child hands the activation to the next child that is not minimised.
    if ((state = StateOf(client)) && state->active == child)
    {
        // A copy, because Activate reorders the stacking list. If every other child is minimised
        // too, no candidate is found and the minimised child stays active.
        const std::vector<HWND> order = state->zorder;
        for (HWND other : order)
        {
            if (other != child && ::IsWindow(other) && !::IsIconic(other))
            {
                Activate(client, other);
                break;
            }
        }
    }
}

// Makes a child the active one: it updates the state, tells the old child, then the new one,
// passes on the maximised state, moves the focus and refreshes the menu. A handle that is not
// among the client's children, null included, is ignored.
void Activate(HWND client, HWND child)
{
    ClientState* state = StateOf(client);
    if (!state || std::find(state->children.begin(), state->children.end(), child) == state->children.end())
        return;
    const HWND old = state->active;
    // The child is active already, so no messages are sent; just the focus is brought back if it
    // is elsewhere.
    if (child == old)
    {
        if (!IsFocusWithin(child))
            ::SetFocus(child);
        return;
    }
    // If the old child is maximised, the new one is maximised in its place. The old one is
    // restored while it is still active, as Restore removes the corner buttons just for the active
    // child.
    const bool keepMaximized = state->maximized && old && ::IsZoomed(old);
    if (keepMaximized)
        Restore(client, old);
    // The state changes before any message goes out, so a handler asking with WM_MDIGETACTIVE
    // already gets the new child.
    state->active = child;
    std::erase(state->zorder, child);
    state->zorder.insert(state->zorder.begin(), child);
    ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The old child hears of the change before the new one. Both receive the same pair in
    // WM_MDIACTIVATE, the child losing activation in wParam and the one gaining it in lParam, and
    // tell their role by comparing with their own handle.
    if (old && ::IsWindow(old))
    {
        RefreshMdiChildDecoration(old);
        ::SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        ::SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    // The old child's handlers may have destroyed the new child or the client, or activated yet
    // another child. In each case the rest of this activation no longer applies.
    if (!::IsWindow(child) || !(state = StateOf(client)) || state->active != child)
        return;
    RefreshMdiChildDecoration(child);
    ::SendMessage(child, WM_NCACTIVATE, TRUE, 0);
    ::SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    ::SendMessage(child, WM_CHILDACTIVATE, 0, 0);
    // Maximising waits until the child has been told of its activation, and it sets the client's
    // flag that Restore cleared above.
    if (keepMaximized && ::IsWindow(child))
        Maximize(client, child);
    if (::IsWindow(child) && !IsFocusWithin(child))
        ::SetFocus(child);
    RefreshWindowMenu(client);
}

// A child leaves the client: the next one in stacking order becomes active.
void RemoveChild(HWND client, HWND child)
{
    // Reached through WM_MDIDESTROY, before the window is destroyed, and through the parent
    // notification of a destruction. The child may therefore be unknown here the second time.
    ClientState* state = StateOf(client);
    if (!state)
        return;
    const bool wasActive = state->active == child;
    const bool wasMaximized = state->maximized && wasActive;
    std::erase(state->children, child);
    std::erase(state->zorder, child);
    state->normalRects.erase(child);
    // An inactive child, or one already removed, changes neither activation nor title, so the menu
    // is all that needs refreshing.
    if (!wasActive)
    {
        RefreshWindowMenu(client);
        return;
    }
    state->active = nullptr;
    HWND next = nullptr;
    // Hidden children are passed over, but a minimised one can become active.
    for (HWND candidate : state->zorder)
    {
        if (::IsWindow(candidate) && (::GetWindowLong(candidate, GWL_STYLE) & WS_VISIBLE))
        {
            next = candidate;
            break;
        }
    }
    if (wasMaximized)
    {
        state->maximized = false;
        ShowCornerButtons(client, false);
    }
    if (next)
    {
        if (wasMaximized)
            state->maximized = true;
        // The leaving child hears of its deactivation with the one that follows it.
        if (::IsWindow(child))
            ::SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child),
                          reinterpret_cast<LPARAM>(next));
        // With no active child, Activate sends no second deactivation to the leaving window. It
        // also finds no maximised predecessor, which is why the maximised state is passed on
        // separately below.
        state->active = nullptr;
        Activate(client, next);
        if ((state = StateOf(client)) && wasMaximized && state->active == next && !::IsZoomed(next))
            Maximize(client, next);
    }
    else
    {
        if (::IsWindow(child))
            ::SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        RefreshWindowMenu(client);
        // Without a maximised child the frame goes back to showing its own text alone.
        UpdateFrameTitle(client);
    }
}

// Lists the visible children in stacking order, active one first: the minimised ones if iconic is
// true, otherwise the rest.
std::vector<HWND> ArrangeableChildren(ClientState& state, bool iconic)
{
    std::vector<HWND> result;
    for (HWND child : state.zorder)
    {
        if (!::IsWindow(child) || !(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        if ((::IsIconic(child) != FALSE) == iconic)
            result.push_back(child);
    }
    return result;
}

int IconRowHeight(ClientState& state)
{
    // Room for one row of icons, or nothing when no child is minimised. The height is a caption
    // with a two pixel edge above and below, so a caption of 18 gives 22. ArrangeIcons uses the
    // same sum.
    return ArrangeableChildren(state, true).empty() ? 0 : CaptionHeight() + 2 * 2;
}

// Lays out the minimised children from the bottom left, filling rows to the right and stacking
// further rows upwards.
void ArrangeIcons(HWND client)
{
    ClientState* state = StateOf(client);
    if (!state)
        return;
    RECT area;
    ::GetClientRect(client, &area);
    const int height = CaptionHeight() + 2 * 2;
    int x = 0;
    int y = area.bottom - height;
    std::vector<HWND> icons = ArrangeableChildren(*state, true);
    // Icons line up in the order the children were made.
    std::sort(icons.begin(), icons.end(), [state](HWND a, HWND b) {
        // The position in the creation list is the sort key. Icons thus keep their order when
        // activation reshuffles the stacking list they were collected from.
        const auto& c = state->children;
        return std::find(c.begin(), c.end(), a) < std::find(c.begin(), c.end(), b);
    });
    for (HWND icon : icons)
    {
        // In a client 400 wide, icons stand at 0 and 160; the third would end at 480, so it starts
        // a new row above. The test for x > 0 keeps the first icon in its row even when the client
        // is narrower than one icon.
        if (x + kIconicWidth > area.right && x > 0)
        {
            x = 0;
            y -= height;
        }
        Place(icon, RECT{x, y, x + kIconicWidth, y + height});
        x += kIconicWidth;
    }
}

void Tile(HWND client, UINT how)
{
    ClientState* state = StateOf(client);
    if (!state)
        return;
    // The maximised child is restored first, which clears its maximised style and takes its
    // buttons off the frame's bar before it gets a tile.
    if (state->maximized && state->active)
        Restore(client, state->active);
    std::vector<HWND> windows = ArrangeableChildren(*state, false);
    if (windows.empty())
        return;
    RECT area;
    ::GetClientRect(client, &area);
    // Keeps the bottom row free, so tiles do not cover the minimised children.
    area.bottom -= IconRowHeight(*state);
    const int n = static_cast<int>(windows.size());
    // Few windows go in one line; more make a grid.
    const int lines = n <= 3 ? n : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // Side by side, the lines are columns and windows stack within them; with MDITILE_HORIZONTAL
    // the lines are rows.
    const bool sideBySide = !(how & MDITILE_HORIZONTAL);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    int index = 0;
    // Five windows give three lines, as the root of 5 rounds up to 3. Each line gets 5 / 3 = 1
    // window and the last 5 % 3 = 2 lines get one more, which makes 1, 2 and 2.
    for (int line = 0; line < lines; ++line)
    {
        // The last lines take one window more when they do not share evenly.
        const int inLine = n / lines + (line >= lines - n % lines ? 1 : 0);
        for (int k = 0; k < inLine && index < n; ++k, ++index)
        {
            RECT rect;
            if (sideBySide)
            {
                // Multiplying before dividing lets each tile end exactly where the next begins: a
                // width of 100 in three columns has its edges at 0, 33, 66 and 100, with no pixels
                // lost to rounding.
                rect.left = area.left + width * line / lines;
                rect.right = area.left + width * (line + 1) / lines;
                rect.top = area.top + height * k / inLine;
                rect.bottom = area.top + height * (k + 1) / inLine;
            }
            else
            {
                rect.top = area.top + height * line / lines;
                rect.bottom = area.top + height * (line + 1) / lines;
                rect.left = area.left + width * k / inLine;
                rect.right = area.left + width * (k + 1) / inLine;
            }
            Place(windows[static_cast<std::size_t>(index)], rect);
        }
    }
    ArrangeIcons(client);
}

// Each window is shifted by a caption and a border, so the caption of the one beneath stays in
// view.
int CascadeStep()
{
    return CaptionHeight() + kBorder;
}

void Cascade(HWND client)
{
    ClientState* state = StateOf(client);
    if (!state)
        return;
    if (state->maximized && state->active)
        Restore(client, state->active);
    std::vector<HWND> windows = ArrangeableChildren(*state, false);
    if (windows.empty())
        return;
    RECT area;
    ::GetClientRect(client, &area);
    area.bottom -= IconRowHeight(*state);
    const int step = CascadeStep();
    const int width = std::max(160, static_cast<int>(area.right * 3 / 4));
    const int height = std::max(80, static_cast<int>(area.bottom * 3 / 4));
    // How many fit before the cascade starts at the corner again.
    const int fit = std::max(1, std::min((area.right - width) / step, (area.bottom - height) / step) + 1);
    // The bottom of the stack first; the active one ends on top, last in the cascade.
    int i = 0;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it, ++i)
    {
        // With an area of 800 by 600, a step of 22 and no icons, windows are 600 by 450. Nine
        // steps fit across and six down, so seven windows form a run and the eighth starts at the
        // corner again.
        const int offset = (i % fit) * step;
        Place(*it, RECT{offset, offset, offset + width, offset + height}, HWND_TOP);
    }
    state->cascadeIndex = i % fit;
}

// Activates the next or the previous child in stacking order. A null from means the active child,
// and with fewer than two children nothing happens.
void Next(HWND client, HWND from, bool previous)
{
    ClientState* state = StateOf(client);
    if (!state || state->zorder.size() < 2)
        return;
    if (!from)
        from = state->active;
    // The back of the list is where the forward step puts the window it leaves, so going back
    // returns to that window.
    if (previous)
    {
        Activate(client, state->zorder.back());
        return;
    }
    auto it = std::find(state->zorder.begin(), state->zorder.end(), from);
    if (it == state->zorder.end())
        return;
    // After the last child the walk goes on with the first.
    const HWND next = (it + 1 == state->zorder.end()) ? state->zorder.front() : *(it + 1);
    Activate(client, next);
    // The window left goes to the bottom, so that "next" walks through them all.
    if ((state = StateOf(client)))
    {
        // From the order A, B, C the step activates B, giving B, A, C, and moving A to the back
        // leaves B, C, A. The next step then reaches C; without the move it would return to A.
        std::erase(state->zorder, from);
        state->zorder.push_back(from);
        ::SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Gives the frame a new menu and moves the children's list to a new Window menu. Either handle may
// be null, which keeps the present one. The result is the frame's menu from before the call.
LRESULT SetMdiMenu(HWND client, HMENU frameMenu, HMENU windowMenu)
{
    ClientState* state = StateOf(client);
    const HWND frame = ::GetParent(client);
    const HMENU old = ::GetMenu(frame);
    if (!state)
        return reinterpret_cast<LRESULT>(old);
    // The list leaves the old Window menu.
    if (windowMenu && windowMenu != state->windowMenu)
    {
        const HMENU keep = state->windowMenu;
        if (keep && ::IsMenu(keep))
        {
            // The old menu is cleaned while the state still describes it, since the ids and the
            // separator flag refer to that menu.
            for (int i = 0; i <= kListedChildren; ++i)
                ::DeleteMenu(keep, state->firstChildId + static_cast<UINT>(i), MF_BYCOMMAND);
            if (state->addedSeparator)
            {
                const int count = ::GetMenuItemCount(keep);
                if (count > 0 && ::GetMenuItemID(keep, count - 1) == 0)
                    ::DeleteMenu(keep, static_cast<UINT>(count - 1), MF_BYPOSITION);
            }
        }
        // The flag described the old menu. Left set, it could make RefreshWindowMenu delete a
        // separator at the end of the new one.
        state->addedSeparator = false;
        state->windowMenu = windowMenu;
    }
    // A menu the frame already shows is not set again.
    if (frameMenu && frameMenu != old)
        ::SetMenu(frame, frameMenu);
    RefreshWindowMenu(client);
    // The maximised child's buttons belong to the bar, which may be a new one.
    if (state->maximized && state->active)
        ShowCornerButtons(client, true);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT MdiClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // Creates the entry for this client; from here on StateOf finds it.
        ClientState& state = g_clients[hwnd];
        if (const auto* ccs = cs ? static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr)
        {
            state.windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
            // An id of zero falls back to the default first id, because zero is also what a
            // separator reports.
            state.firstChildId = ccs->idFirstChild ? ccs->idFirstChild : AFX_IDM_FIRST_MDICHILD;
        }
        return 0;
    }
    case WM_NCDESTROY:
        if (ClientState* state = StateOf(hwnd); state && state->cornerButtons)
            state->cornerButtons->deleteLater();
        // After this StateOf returns null for the handle, so late calls from children or buttons
        // have no effect.
        g_clients.erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PARENTNOTIFY: {
        const auto child = reinterpret_cast<HWND>(lParam);
        // Children enter the lists through this notification and just when they carry the MDI
        // child style. Other windows created in the client are ignored. Joining does not activate
        // the child.
        if (LOWORD(wParam) == WM_CREATE && (::GetWindowLong(child, GWL_EXSTYLE) & WS_EX_MDICHILD))
        {
            if (ClientState* state = StateOf(hwnd))
            {
                state->children.push_back(child);
                state->zorder.push_back(child);
            }
        }
        else if (LOWORD(wParam) == WM_DESTROY)
        {
            RemoveChild(hwnd, child);
        }
        return 0;
    }
    case WM_MDIACTIVATE:
        Activate(hwnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIGETACTIVE: {
        ClientState* state = StateOf(hwnd);
        const HWND active = state ? state->active : nullptr;
        // The caller may pass null when it does not want to know whether the active child is
        // maximised.
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = active && ::IsZoomed(active) ? TRUE : FALSE;
        return reinterpret_cast<LRESULT>(active);
    }
    case WM_MDINEXT:
        Next(hwnd, reinterpret_cast<HWND>(wParam), lParam != 0);
        return 0;
    case WM_MDIMAXIMIZE: {
        // A maximised child is the active one.
        const auto child = reinterpret_cast<HWND>(wParam);
        Activate(hwnd, child);
        Maximize(hwnd, child);
        return 0;
    }
    case WM_MDIRESTORE:
        Restore(hwnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIDESTROY: {
        const auto child = reinterpret_cast<HWND>(wParam);
        // The child leaves the lists before its window is destroyed, so its successor is activated
        // while the leaving window can still receive its deactivation.
        RemoveChild(hwnd, child);
        if (::IsWindow(child))
            ::DestroyWindow(child);
        return 0;
    }
    case WM_MDITILE:
        Tile(hwnd, static_cast<UINT>(wParam));
        return TRUE;
    case WM_MDICASCADE:
        Cascade(hwnd);
        return TRUE;
    case WM_MDIICONARRANGE:
        ArrangeIcons(hwnd);
        return 0;
    case WM_MDISETMENU:
        return SetMdiMenu(hwnd, reinterpret_cast<HMENU>(wParam), reinterpret_cast<HMENU>(lParam));
    case WM_MDIREFRESHMENU:
        RefreshWindowMenu(hwnd);
        return reinterpret_cast<LRESULT>(::GetMenu(::GetParent(hwnd)));
    case WM_SIZE: {
        // Every maximised child fills the client again.
        if (ClientState* state = StateOf(hwnd))
        {
            // Works on a copy, as resizing a child can run its handlers, and these may create or
            // destroy children.
            const std::vector<HWND> children = state->children;
            for (HWND child : children)
            {
                if (::IsWindow(child) && ::IsZoomed(child))
                    Place(child, RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
            }
        }
        // Icons are placed from the bottom edge, so they have to follow when the height changes.
        ArrangeIcons(hwnd);
        return 0;
    }
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- The caption and border of a child ----

class CaptionWidget final : public QWidget
{
public:
    CaptionWidget(HWND hwnd, QWidget* parent) : QWidget(parent), m_hwnd(hwnd)
    {
        // paintEvent fills the whole widget with the gradient, so Qt need not clear the background
        // first, which avoids flicker.
        setAttribute(Qt::WA_OpaquePaintEvent);
        const struct
        {
            QStyle::StandardPixmap icon;
            UINT command;
        } buttons[] = {{QStyle::SP_TitleBarMinButton, SC_MINIMIZE},
                       {QStyle::SP_TitleBarMaxButton, SC_MAXIMIZE},
                       {QStyle::SP_TitleBarCloseButton, SC_CLOSE}};
        for (const auto& entry : buttons)
        {
            auto* button = new QToolButton(this);
            button->setIcon(style()->standardIcon(entry.icon));
            // Keeps the keyboard focus where it is in the child when a caption button is clicked.
            button->setFocusPolicy(Qt::NoFocus);
            const UINT command = entry.command;
            QObject::connect(button, &QToolButton::clicked, button, [this, command] { Command(command); });
            // The order is minimise, maximise, close. Refresh addresses the first two by index and
            // LayoutButtons works from the end, so it must not change.
            m_buttons.push_back(button);
        }
    }

    void Refresh()
    {
        // Minimised, the maximise button restores; the minimise button is gone.
        const bool iconic = ::IsIconic(m_hwnd) != FALSE;
        m_buttons[0]->setVisible(!iconic);
        m_buttons[1]->setIcon(
            style()->standardIcon(iconic ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton));
        LayoutButtons();
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { LayoutButtons(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool active = IsActive();
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, SysColour(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        gradient.setColorAt(1,
                            SysColour(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION));
        painter.fillRect(rect(), gradient);
        int x = 2;
        if (const QImage icon = Icon(); !icon.isNull())
        {
            painter.drawImage(QPoint(x, (height() - icon.height()) / 2), icon);
            x += icon.width() + 3;
        }
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(SysColour(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        // The text ends before the leftmost visible button; hidden ones take no room. Longer
        // titles are cut with an ellipsis.
        int right = width() - 2;
        for (QToolButton* button : m_buttons)
        {
            if (button->isVisible())
                right = std::min(right, button->x() - 2);
        }
        const WindowRecord* record = FindWindowRecord(m_hwnd);
        const QString title =
            record ? QString::fromUtf8(record->text.GetString(), record->text.GetLength()) : QString();
        const QRect textRect(x, 0, std::max(0, right - x), height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        // Global coordinates, because the caption moves along with the child during the drag and
        // local ones would shift under the cursor.
        m_pressAt = event->globalPosition().toPoint();
        m_startRect = RectInClient(m_hwnd);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A maximised child does not move.
        if (!m_dragging || ::IsZoomed(m_hwnd))
            return;
        const QPoint delta = event->globalPosition().toPoint() - m_pressAt;
        // Each move starts from the rectangle at the press plus the whole distance travelled, so
        // rounding or skipped events do not add up.
        RECT rect = m_startRect;
        ::OffsetRect(&rect, delta.x(), delta.y());
        Place(m_hwnd, rect);
    }

    void mouseReleaseEvent(QMouseEvent*) override { m_dragging = false; }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            Command(::IsIconic(m_hwnd) || ::IsZoomed(m_hwnd) ? SC_RESTORE : SC_MAXIMIZE);
    }

private:
    bool IsActive() const
    {
        const HWND client = ClientOf(m_hwnd);
        const ClientState* state = StateOf(client);
        return state && state->active == m_hwnd;
    }

    // The icon is loaded by the frame's m_nIDHelp and kept until that id changes. A window that is
    // not a CFrameWnd, or has no id, gets an empty image and the title starts at the left edge.
    QImage Icon() const
    {
        CWnd* wnd = CWnd::FromHandlePermanent(m_hwnd);
        auto* frame = wnd ? dynamic_cast<CFrameWnd*>(wnd) : nullptr;
        if (!frame || !frame->m_nIDHelp)
            return QImage();
        if (m_iconId != frame->m_nIDHelp)
        {
            m_iconId = frame->m_nIDHelp;
            m_icon = ResourceIconImage(m_iconId, true);
        }
        return m_icon;
    }

    void LayoutButtons()
    {
        const int size = std::max(8, height() - 4);
        int x = width() - 2;
        for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it)
        {
            QToolButton* button = *it;
            // isHidden asks whether this button itself was hidden. isVisible would also be false
            // while the caption is not yet shown, and the buttons would then get no position.
            if (button->isHidden())
                continue;
            x -= size + (it == m_buttons.rbegin() ? 0 : 0);
            // In a caption 200 wide and 18 high the buttons are 14 square: close stands at 184,
            // then after a gap of two maximise at 168 and minimise at 154.
            button->setGeometry(x, 2, size, size);
            if (it == m_buttons.rbegin())
                x -= 2;
        }
    }

    void Command(UINT command)
    {
        // On a minimised child the maximise button shows the restore icon, and this makes the
        // command match it.
        if (command == SC_MAXIMIZE && ::IsIconic(m_hwnd))
            command = SC_RESTORE;
        const QPoint cursor = QCursor::pos();
        MSG msg{m_hwnd,           WM_SYSCOMMAND,           command, MAKELPARAM(cursor.x(), cursor.y()),
                ::GetTickCount(), {cursor.x(), cursor.y()}};
        DeliverInputMessage(msg);
    }

    HWND m_hwnd;
    std::vector<QToolButton*> m_buttons;
    bool m_dragging = false;
    QPoint m_pressAt;
    RECT m_startRect{};
    // Mutable because Icon is const and fills this cache while painting.
    mutable UINT m_iconId = 0;
    mutable QImage m_icon;
};

// The non-client part of an MDI child: it reserves the margins, places the caption widget in them,
// paints the raised edge and handles resizing with the mouse. What it does follows the child's
// present maximised or minimised state.
class MdiChildDecoration final : public NonClientPart
{
public:
    MdiChildDecoration(HWND hwnd, QWidget* parent) : NonClientPart(kBorderOrder), m_hwnd(hwnd)
    {
        m_caption = new CaptionWidget(hwnd, parent);
        m_caption->show();
    }

    ~MdiChildDecoration() override
    {
        // The caption belongs to the child's widget in Qt's tree and may have been destroyed with
        // it already; the QPointer is then null.
        if (m_caption)
        {
            m_caption->hide();
            // Deferred, as the close button of this caption may be what led to the destruction and
            // its click handler would still be running.
            m_caption->deleteLater();
        }
    }

    CaptionWidget* Caption() const { return m_caption; }

    QMargins Margins(const QRect& outer) const override
    {
        // Without margins the client area of a maximised child covers the whole window, and its
        // title appears in the frame's caption instead.
        if (::IsZoomed(m_hwnd))
            return QMargins();
        // The bottom margin takes all that lies below the caption, so the inner area shrinks to
        // the strip the caption covers. An outer height of 22 with a caption of 18 leaves 2 at the
        // bottom.
        if (::IsIconic(m_hwnd))
            return QMargins(2, 2, 2, std::max(0, outer.height() - 2 - CaptionHeight()));
        return QMargins(kBorder, kBorder + CaptionHeight(), kBorder, kBorder);
    }

    void Place(const QRect& outer, const QRect& inner) override
    {
        if (!m_caption)
            return;
        const bool zoomed = ::IsZoomed(m_hwnd) != FALSE;
        m_caption->setVisible(!zoomed);
        if (zoomed)
            return;
        const int edge = ::IsIconic(m_hwnd) ? 2 : kBorder;
        m_caption->setGeometry(outer.left() + edge, outer.top() + edge, outer.width() - 2 * edge,
                               CaptionHeight());
        // Keeps the caption above other widgets inside the same window.
        m_caption->raise();
        (void)inner;
    }

    void Paint(QPainter& painter, const QRect& outer, const QRect&) override
    {
        if (::IsZoomed(m_hwnd))
            return;
        // A raised frame: light outside top and left, dark outside bottom and right.
        const QRect r = outer.adjusted(0, 0, -1, -1);
        painter.setPen(SysColour(COLOR_3DLIGHT));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(SysColour(COLOR_3DDKSHADOW));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        // The second ring lies one pixel further in and uses the other pair of colours, which
        // gives the edge its depth.
        const QRect s = r.adjusted(1, 1, -1, -1);
        painter.setPen(SysColour(COLOR_BTNHIGHLIGHT));
        painter.drawLine(s.topLeft(), s.topRight());
        painter.drawLine(s.topLeft(), s.bottomLeft());
        painter.setPen(SysColour(COLOR_BTNSHADOW));
        painter.drawLine(s.bottomLeft(), s.bottomRight());
        painter.drawLine(s.topRight(), s.bottomRight());
    }

    // Resizes the child by its border. True means the event was used here. Maximised and minimised
    // children, and those without WS_THICKFRAME, are left out.
    bool Mouse(QMouseEvent* event, const QRect& outer, const QRect& inner) override
    {
        if (::IsZoomed(m_hwnd) || ::IsIconic(m_hwnd) || !(::GetWindowLong(m_hwnd, GWL_STYLE) & WS_THICKFRAME))
            return false;
        const QPoint point = event->position().toPoint();
        switch (event->type())
        {
        case QEvent::MouseButtonPress: {
            if (event->button() != Qt::LeftButton)
                return false;
            // The edges are fixed at the press and kept until the release, so the drag goes on
            // with the same edges when the cursor leaves the border.
            m_edges = EdgesAt(point, outer, inner);
            if (!m_edges)
                return false;
            m_pressAt = event->globalPosition().toPoint();
            m_startRect = RectInClient(m_hwnd);
            return true;
        }
        case QEvent::MouseMove: {
            if (m_edges && (event->buttons() & Qt::LeftButton))
            {
                const QPoint delta = event->globalPosition().toPoint() - m_pressAt;
                RECT rect = m_startRect;
                // The smallest size in either direction: with a caption of 18 it is 8 + 18 + 24 =
                // 50.
                const int minimum = 2 * kBorder + CaptionHeight() + 24;
                // The dragged edge stops at the minimum distance from the opposite one, which does
                // not move. With edges at 100 and 300, pulling the left one by 180 gives 250 and
                // not 280.
                if (m_edges & kLeft)
                    rect.left = std::min(rect.left + delta.x(), rect.right - minimum);
                if (m_edges & kRight)
                    rect.right = std::max(rect.right + delta.x(), rect.left + minimum);
                if (m_edges & kTop)
                    rect.top = std::min(rect.top + delta.y(), rect.bottom - minimum);
                if (m_edges & kBottom)
                    rect.bottom = std::max(rect.bottom + delta.y(), rect.top + minimum);
                // Qualified because the member function Place hides the free one inside this
                // class.
                korvo::ui::Place(m_hwnd, rect);
                return true;
            }
            // With no drag under way the move only sets the cursor for the border under it.
            ShowSizeCursor(EdgesAt(point, outer, inner));
            return EdgesAt(point, outer, inner) != 0;
        }
        case QEvent::MouseButtonRelease: {
            const bool was = m_edges != 0;
            m_edges = 0;
            return was;
        }
        default:
            return false;
        }
    }

private:
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kTop = 4;
    static constexpr int kBottom = 8;

    // Returns the edges under a point as a combination of bits, or zero outside the border. Two
    // bits together mean a corner.
    int EdgesAt(const QPoint& point, const QRect& outer, const QRect&) const
    {
        if (!outer.contains(point))
            return 0;
        // The corners reach a little along the edges, as they do on the desktop.
        const int reach = kBorder + CaptionHeight();
        int edges = 0;
        // The second condition widens the bottom corner: with a caption of 18 the reach is 22, so
        // a point 15 pixels from the left on the lowest row yields kLeft and kBottom.
        if (point.x() < outer.left() + kBorder ||
            (point.x() < outer.left() + reach && point.y() >= outer.bottom() - kBorder))
            edges |= kLeft;
        if (point.x() > outer.right() - kBorder ||
            (point.x() > outer.right() - reach && point.y() >= outer.bottom() - kBorder))
            edges |= kRight;
        if (point.y() < outer.top() + kBorder)
            edges |= kTop;
        if (point.y() > outer.bottom() - kBorder)
            edges |= kBottom;
        return edges;
    }

    void ShowSizeCursor(int edges)
    {
        WindowRecord* record = FindWindowRecord(m_hwnd);
        if (!record || !record->widget)
            return;
        // With no edges the arrow is set, which removes a sizing cursor left from the border.
        Qt::CursorShape shape = Qt::ArrowCursor;
        if ((edges & kLeft && edges & kTop) || (edges & kRight && edges & kBottom))
            shape = Qt::SizeFDiagCursor;
        else if ((edges & kRight && edges & kTop) || (edges & kLeft && edges & kBottom))
            shape = Qt::SizeBDiagCursor;
        else if (edges & (kLeft | kRight))
            shape = Qt::SizeHorCursor;
        else if (edges & (kTop | kBottom))
            shape = Qt::SizeVerCursor;
        record->widget->setCursor(shape);
    }

    HWND m_hwnd;
    QPointer<CaptionWidget> m_caption;
    // Non-zero while a resize is in progress; the press sets it and the release clears it.
    int m_edges = 0;
    QPoint m_pressAt;
    RECT m_startRect{};
};
} // namespace

LPCSTR MdiClientClassName()
{
    // The class is registered on the first call, through a static that is initialised once. Code
    // that creates a client should take the name from here, so that the class exists by then.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = MdiClientProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        // A window class accepts a system colour in place of a brush when it is given as the
        // colour's index plus one.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_APPWORKSPACE + 1));
        wc.lpszClassName = "MDICLIENT";
        return ::RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return "MDICLIENT";
}

void AttachMdiChildDecoration(HWND child)
{
    WindowRecord* record = FindWindowRecord(child);
    // A second call for the same child finds the existing part and adds nothing, so a child has
    // one caption.
    if (!record || !record->widget || FindNonClientPart<MdiChildDecoration>(child))
        return;
    AddNonClientPart(child, std::make_unique<MdiChildDecoration>(child, record->widget));
}

void RefreshMdiChildDecoration(HWND child)
{
    if (auto* decoration = FindNonClientPart<MdiChildDecoration>(child); decoration && decoration->Caption())
        decoration->Caption()->Refresh();
}

// Carries out a show command for an MDI child. A window whose parent is not an MDI client is left
// alone, and so are commands not listed here.
void MdiShowChild(HWND child, int showCommand)
{
    const HWND client = ClientOf(child);
    if (!StateOf(client))
        return;
    switch (showCommand)
    {
    case SW_SHOWMAXIMIZED:
        Activate(client, child);
        Maximize(client, child);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        Minimize(client, child);
        RefreshMdiChildDecoration(child);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        // A child in its normal state is not touched, otherwise it would jump back to the place
        // saved before an earlier minimise or maximise.
        if (::IsZoomed(child) || ::IsIconic(child))
        {
            Restore(client, child);
            RefreshMdiChildDecoration(child);
        }
        break;
    default:
        break;
    }
}

// Proposes the place of a new child: three quarters of the client, at least 160 by 80, one cascade
// step further on each call.
RECT MdiDefaultChildRect(HWND client)
{
    RECT area{0, 0, 640, 480};
    ::GetClientRect(client, &area);
    const int width = std::max(160, static_cast<int>(area.right * 3 / 4));
    const int height = std::max(80, static_cast<int>(area.bottom * 3 / 4));
    const int step = CascadeStep();
    ClientState* state = StateOf(client);
    int index = state ? state->cascadeIndex : 0;
    // In a client of 800 by 600 with a step of 22, slot 6 ends at 582 and fits, while slot 7 would
    // end at 604, so it starts at the corner again.
    if (index * step + width > area.right || index * step + height > area.bottom)
        index = 0;
    if (state)
        state->cascadeIndex = index + 1;
    return RECT{index * step, index * step, index * step + width, index * step + height};
}
} // namespace korvo::ui

using namespace korvo::ui;

LRESULT DefFrameProc(HWND hwnd, HWND client, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT && client)
    {
        if (ClientState* state = StateOf(client))
        {
            // The frame's own text is kept without the child's title, so the title can be added or
            // dropped later without taking the string apart.
            state->frameText = lParam ? reinterpret_cast<const char*>(lParam) : "";
            state->frameTextSet = true;
            const std::string shown = ComposeFrameText(client, state->frameText);
            return ::DefWindowProc(hwnd, message, wParam, reinterpret_cast<LPARAM>(shown.c_str()));
        }
    }
    if (message == WM_COMMAND && client && !lParam)
    {
        // The Window menu's list activates the child it names.
        ClientState* state = StateOf(client);
        const UINT id = LOWORD(wParam);
        // A command from a menu or accelerator has no control handle in lParam. Ids in the list's
        // range are handled here and go no further, even if no child stands at that position.
        if (state && id >= state->firstChildId && id < state->firstChildId + kListedChildren)
        {
            std::vector<HWND> listed;
            for (HWND child : state->children)
            {
                if (::IsWindow(child) && (::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
                    listed.push_back(child);
            }
            // Entry "&3" has the id firstChildId + 2 and so names listed[2], as RefreshWindowMenu
            // numbered it.
            const std::size_t index = id - state->firstChildId;
            if (index < listed.size())
            {
                // Restored first, as Activate would leave a minimised child as an icon.
                if (::IsIconic(listed[index]))
                    Restore(client, listed[index]);
                Activate(client, listed[index]);
            }
            return 0;
        }
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND client = ::GetParent(hwnd);
    switch (message)
    {
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for internal use, so they are masked
        // off before comparing.
        switch (wParam & 0xFFF0)
        {
        case SC_MAXIMIZE:
            Activate(client, hwnd);
            Maximize(client, hwnd);
            return 0;
        case SC_RESTORE:
            // For the active child, Activate afterwards just sets the focus. A minimised child
            // restored while another is maximised ends up maximised itself, since Activate passes
            // that state on.
            Restore(client, hwnd);
            Activate(client, hwnd);
            return 0;
        case SC_MINIMIZE:
            Minimize(client, hwnd);
            // Minimize redraws the caption by way of Activate when another child takes over; this
            // covers the case where none does.
            RefreshMdiChildDecoration(hwnd);
            return 0;
        case SC_NEXTWINDOW:
            Next(client, hwnd, false);
            return 0;
        case SC_PREVWINDOW:
            Next(client, hwnd, true);
            return 0;
        default:
            return ::DefWindowProc(hwnd, message, wParam, lParam);
        }
    case WM_SETTEXT: {
        // The default procedure stores the text first, because the caption, the Window menu and
        // the frame's title all read it back from the window.
        const LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
        RefreshMdiChildDecoration(hwnd);
        RefreshWindowMenu(client);
        // The frame shows the title of a child just while that child is active and maximised; a
        // change to any other one does not concern it.
        if (ClientState* state = StateOf(client); state && state->active == hwnd && ::IsZoomed(hwnd))
            UpdateFrameTitle(client);
        return result;
    }
    case WM_CHILDACTIVATE:
        return 0;
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}
