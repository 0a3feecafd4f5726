// The toolkit side of menus: menu bars of top-level windows in their non-client band, toolkit
// menus built from menu handles each time they open, and pop-up menus with their modal loop.
#include "platform/ui/qt/MenuBar.h"

#include "platform/base/LastError.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace korvo::ui
{
namespace
{
QString TextOf(const CString& text)
{
    // The bytes are taken as UTF-8, and the length is passed along so the text is not scanned for
    // a terminator.
    return QString::fromUtf8(text.GetString(), text.GetLength());
}

// The command is posted, not sent: the owner handles it later from its message loop, when the
// toolkit signal that brought it here has returned. Id 0 or a window that has gone posts nothing.
void PostCommand(HWND owner, UINT id)
{
    if (id && ::IsWindow(owner))
        ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// The menu bar of a top-level window, in the band above the client area.
class MenuBarPart final : public NonClientPart
{
public:
    MenuBarPart(HWND hwnd, QWidget* parent) : NonClientPart(kMenuBarOrder), m_hwnd(hwnd)
    {
        m_bar = new QMenuBar(parent);
        // A native bar would leave the widget on platforms with a global menu bar, while Margins
        // and Place need it inside the band.
        m_bar->setNativeMenuBar(false);
        m_bar->show();
    }

    ~MenuBarPart() override
    {
        // Hiding an open menu emits aboutToHide at once, and that handler uses this part, so the
        // menus go while the part is still whole.
        DropMenus();
        if (m_bar)
        {
            m_bar->hide();
            // Deletion waits for the event loop, because the bar may be handling the very event
            // that removes it.
            m_bar->deleteLater();
        }
    }

    QMargins Margins(const QRect& outer) const override
    {
        if (!m_bar)
            return QMargins();
        // A bar that wraps at this width needs more height than its size hint. heightForWidth may
        // return -1, so the hint and zero serve as lower limits.
        const int height = std::max(m_bar->heightForWidth(outer.width()), m_bar->sizeHint().height());
        return QMargins(0, std::max(0, height), 0, 0);
    }

    void Place(const QRect& outer, const QRect& inner) override
    {
        if (m_bar)
            m_bar->setGeometry(outer.left(), outer.top(), outer.width(), inner.top() - outer.top());
    }

    HMENU Menu() const { return m_menu; }
    QMenuBar* Bar() const { return m_bar; }

    // The bar's own entries are a snapshot and change only with another Rebuild, whereas the menus
    // below them are filled on every opening. If the items cannot be copied, the bar stays empty.
    void Rebuild(HMENU menu)
    {
        m_menu = menu;
        if (!m_bar)
            return;
        DropMenus();
        m_bar->clear();
        std::vector<MenuItemCopy> items;
        if (!CopyMenuItems(menu, items))
            return;
        const HWND owner = m_hwnd;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            const MenuItemCopy& item = items[i];
            const bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
            if (item.flags & MF_SEPARATOR)
            {
                m_bar->addSeparator();
            }
            else if (item.flags & MF_POPUP)
            {
                QMenu* qmenu = new QMenu(TextOf(item.text), m_bar);
                m_menus.push_back(qmenu);
                qmenu->menuAction()->setEnabled(enabled);
                m_bar->addMenu(qmenu);
                const HMENU barMenu = menu;
                // Connected before BindToolkitMenu adds its own handler, and slots run in the
                // order of connection. The owner therefore hears WM_ENTERMENULOOP and WM_INITMENU
                // first, then WM_INITMENUPOPUP. Only the step of m_open from 0 to 1 sends the
                // first two.
                QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [this, owner, barMenu] {
                    if (m_open++ == 0 && ::IsWindow(owner))
                    {
                        ::SendMessage(owner, WM_ENTERMENULOOP, FALSE, 0);
                        ::SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(barMenu), 0);
                    }
                });
                QObject::connect(qmenu, &QMenu::aboutToHide, qmenu, [this, owner] {
                    // Only the last menu to close ends the menu loop: if a second one opens before
                    // the first closes, the count goes 1, 2, 1 and nothing is sent. The test for a
                    // positive count keeps it from dropping below zero. 0xFFFF with a null menu
                    // tells the owner that the selection is over.
                    if (m_open > 0 && --m_open == 0 && ::IsWindow(owner))
                    {
                        ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
                        ::SendMessage(owner, WM_EXITMENULOOP, FALSE, 0);
                    }
                });
                // The index is the position in the bar with separators counted, which the owner
                // receives in WM_INITMENUPOPUP.
                BindToolkitMenu(qmenu, item.popup, static_cast<int>(i), owner, true,
                                [owner](UINT id) { PostCommand(owner, id); });
            }
            else
            {
                QAction* action = m_bar->addAction(TextOf(item.text));
                action->setEnabled(enabled);
                const UINT id = item.id;
                QObject::connect(action, &QAction::triggered, action,
                                 [owner, id] { PostCommand(owner, id); });
            }
        }
    }

private:
    void DropMenus()
    {
        for (QPointer<QMenu>& qmenu : m_menus)
        {
            if (qmenu)
            {
                qmenu->hide();
                qmenu->deleteLater();
            }
        }
        m_menus.clear();
        // A menu that was already deleted sends no aboutToHide here, so the count is reset by
        // hand. Otherwise the next opening could miss its WM_ENTERMENULOOP.
        m_open = 0;
    }

    HWND m_hwnd;
    HMENU m_menu = nullptr;
    // The toolkit parent owns the bar and may delete it before this part goes. The guarded pointer
    // then turns null, which the methods test for.
    QPointer<QMenuBar> m_bar;
    std::vector<QPointer<QMenu>> m_menus;
    int m_open = 0;
};

// The menu functions read the record's id as a menu handle only after this test has passed.
bool IsTopLevel(const WindowRecord& record)
{
    return (record.style & WS_CHILD) == 0;
}

void FillMenu(QMenu* qmenu, HMENU menu, HWND owner, bool notify, const std::function<void(UINT)>& chosen)
{
    // What the menu showed before goes; its pop-ups are closed by now.
    for (QAction* action : qmenu->actions())
    {
        // Clearing a menu does not delete its submenus, which are children of the menu widget.
        // Without this each opening would leave another set behind.
        if (QMenu* sub = action->menu())
            sub->deleteLater();
    }
    qmenu->clear();
    std::vector<MenuItemCopy> items;
    if (!CopyMenuItems(menu, items))
        return;
    // One group serves the whole menu, also across separators, and is made at the first radio
    // item. Being in an exclusive group is what makes the toolkit draw a radio mark instead of a
    // check mark.
    QActionGroup* radio = nullptr;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const MenuItemCopy& item = items[i];
        const bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
        if (item.flags & MF_SEPARATOR)
        {
            qmenu->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (item.flags & MF_POPUP)
        {
            auto* sub = new QMenu(TextOf(item.text), qmenu);
            action = qmenu->addMenu(sub);
            // The submenu is only bound here and gets its items when it opens, so deep levels cost
            // nothing until they are shown.
            BindToolkitMenu(sub, item.popup, static_cast<int>(i), owner, notify, chosen);
            const HMENU popup = item.popup;
            const UINT flags = item.flags;
            // A pop-up is reported by its position, a plain command by its id: the pop-up at index
            // 3 sends 3 in the low word. The flags are cut to 16 bits to fit the high word, and
            // the menu sent is the one that holds the item.
            QObject::connect(action, &QAction::hovered, qmenu, [owner, menu, i, flags, notify] {
                if (notify && ::IsWindow(owner))
                    ::SendMessage(owner, WM_MENUSELECT,
                                  MAKEWPARAM(static_cast<UINT>(i), (flags & 0xFFFF) | MF_HILITE | MF_POPUP),
                                  reinterpret_cast<LPARAM>(menu));
            });
            (void)popup;
        }
        else
        {
            action = qmenu->addAction(TextOf(item.text));
            if (item.flags & (MF_CHECKED | MFT_RADIOCHECK))
            {
                // Only checked or radio items become checkable, so a plain unchecked item shows no
                // empty box.
                action->setCheckable(true);
                action->setChecked((item.flags & MF_CHECKED) != 0);
                if (item.flags & MFT_RADIOCHECK)
                {
                    if (!radio)
                        radio = new QActionGroup(qmenu);
                    radio->addAction(action);
                }
            }
            const UINT id = item.id;
            const UINT flags = item.flags;
            QObject::connect(action, &QAction::triggered, qmenu, [chosen, id] { chosen(id); });
            QObject::connect(action, &QAction::hovered, qmenu, [owner, menu, id, flags, notify] {
                if (notify && ::IsWindow(owner))
                    ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(id, (flags & 0xFFFF) | MF_HILITE),
                                  reinterpret_cast<LPARAM>(menu));
            });
        }
        action->setEnabled(enabled);
        if (item.flags & MF_DEFAULT)
        {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
    }
}
} // namespace

void BindToolkitMenu(QMenu* qmenu, HMENU menu, int index, HWND owner, bool notify,
                     std::function<void(UINT id)> chosen)
{
    // The owner is told synchronously before the items are copied, so whatever its handler
    // enables, adds or removes is in the menu that appears. If the handler destroys the menu, the
    // copy fails and the toolkit menu stays empty.
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [qmenu, menu, index, owner, notify, chosen] {
        if (notify && ::IsWindow(owner))
            ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
        FillMenu(qmenu, menu, owner, notify, chosen);
    });
}

// A null or dead handle takes the bar away. The record's id is left alone here; SetMenu stores it
// before calling.
void AttachWindowMenu(HWND hwnd, HMENU menu)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->widget || !IsTopLevel(*record))
        return;
    auto* part = FindNonClientPart<MenuBarPart>(hwnd);
    if (!menu || !::IsMenu(menu))
    {
        if (part)
            RemoveNonClientPart(hwnd, part);
        return;
    }
    if (!part)
    {
        auto made = std::make_unique<MenuBarPart>(hwnd, record->widget);
        part = made.get();
        // Filled before it is added, because AddNonClientPart measures the part at once and needs
        // the height of the finished bar.
        made->Rebuild(menu);
        AddNonClientPart(hwnd, std::move(made));
        return;
    }
    part->Rebuild(menu);
    UpdateNonClient(hwnd);
}

void DetachWindowMenu(HWND hwnd, bool destroy)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !IsTopLevel(*record))
        return;
    const auto menu = reinterpret_cast<HMENU>(record->id);
    // Cleared before the menu is destroyed, so that a search for bars showing this handle no
    // longer finds this window.
    record->id = 0;
    if (auto* part = FindNonClientPart<MenuBarPart>(hwnd))
        RemoveNonClientPart(hwnd, part);
    if (destroy && menu && ::IsMenu(menu))
        ::DestroyMenu(menu);
}

bool SetMenuBarCornerWidget(HWND hwnd, QWidget* widget)
{
    auto* part = FindNonClientPart<MenuBarPart>(hwnd);
    if (!part || !part->Bar())
        return false;
    QWidget* old = part->Bar()->cornerWidget(Qt::TopRightCorner);
    // This also covers taking away a widget when there is none.
    if (old == widget)
        return true;
    part->Bar()->setCornerWidget(widget, Qt::TopRightCorner);
    // A widget put into a parent that is already visible stays hidden until it is shown.
    if (widget)
        widget->show();
    // The former widget is hidden, not deleted.
    if (old)
        old->hide();
    // The bar's height may change with the widget.
    UpdateNonClient(hwnd);
    return true;
}

void ForgetMenuInBars(HMENU menu)
{
    if (!IsUiThread())
        return;
    for (HWND hwnd : LiveWindowsInCreationOrder())
    {
        // Looked up afresh for each window, since closing an open menu sends messages whose
        // handlers may destroy other windows. The search goes on after a match because several
        // windows can share one menu.
        WindowRecord* record = FindWindowRecord(hwnd);
        if (record && IsTopLevel(*record) && reinterpret_cast<HMENU>(record->id) == menu)
            DetachWindowMenu(hwnd, false);
    }
}

// Returns the chosen id, or 0 when the menu closes without a choice or the call comes from another
// thread. The command is not posted from here.
UINT RunToolkitPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    if (!IsUiThread())
        return 0;
    UINT chosen = 0;
    QMenu qmenu;
    const bool notify = !(flags & TPM_NONOTIFY);
    BindToolkitMenu(&qmenu, menu, 0, owner, notify, [&chosen](UINT id) { chosen = id; });
    QPoint at(x, y);
    qmenu.popup(at);
    // The menu knows its size once it is built: align it as asked.
    const QSize size = qmenu.size();
    // With x at 300 and a menu 120 wide, right alignment gives 180 and centring gives 240.
    if (flags & TPM_RIGHTALIGN)
        at.rx() -= size.width();
    else if (flags & TPM_CENTERALIGN)
        at.rx() -= size.width() / 2;
    if (flags & TPM_BOTTOMALIGN)
        at.ry() -= size.height();
    else if (flags & TPM_VCENTERALIGN)
        at.ry() -= size.height() / 2;
    // Without an alignment shift the menu stays where popup() put it, which may already differ
    // from x and y to fit the screen.
    if (at != QPoint(x, y))
        qmenu.move(at);
    QPointer<QMenu> watched(&qmenu);
    ::RunModalMessageLoop(nullptr, owner, MSGF_MENU, MLF_NOKICKIDLE,
                          [&watched] { return watched && watched->isVisible() ? TRUE : FALSE; });
    if (notify && ::IsWindow(owner))
        ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    return chosen;
}
} // namespace korvo::ui

using namespace korvo::ui;

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    WindowRecord* record = IsUiThread() ? FindWindowRecord(hwnd) : nullptr;
    if (!record)
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A dead menu handle decides the error code even for a child window; a child with a valid or
    // null menu gets ERROR_INVALID_PARAMETER.
    if (!IsTopLevel(*record) || (menu && !::IsMenu(menu)))
    {
        ::SetLastError(menu && !::IsMenu(menu) ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The menu that was set before is not destroyed, so it remains the caller's to destroy.
    record->id = reinterpret_cast<UINT_PTR>(menu);
    AttachWindowMenu(hwnd, menu);
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    const WindowRecord* record = IsUiThread() ? FindWindowRecord(hwnd) : nullptr;
    if (!record || !IsTopLevel(*record))
        return nullptr;
    return reinterpret_cast<HMENU>(record->id);
}

BOOL DrawMenuBar(HWND hwnd)
{
    WindowRecord* record = IsUiThread() ? FindWindowRecord(hwnd) : nullptr;
    if (!record)
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Rebuilding is how changes to the bar's own items become visible. A child window has no bar,
    // yet the call still succeeds.
    if (IsTopLevel(*record))
        AttachWindowMenu(hwnd, reinterpret_cast<HMENU>(record->id));
    return TRUE;
}
