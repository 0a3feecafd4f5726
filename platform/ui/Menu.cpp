// Menus: the table of menu handles and their items, the menu functions, CMenu, and how the
// update handlers reach menu items (CCmdUI).
#include "platform/ui/Menu.h"

#include "platform/base/LastError.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/MenuBar.h"
#include "platform/ui/res/MenuTemplate.h"
#include "platform/ui/res/Resource.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

// Keeps menus as records in one table, keyed by handles that are plain numbers, and changes or
// reads their items for the global menu functions. CMenu and CWnd's forms wrap those functions,
// while the CCmdUI handler reaches the same records by position. Most item work goes through
// Locate, which turns a command id or a position into a record and an index. The tables are shared
// under g_mutex, and a record or item reference may be used only while that lock is held. Pop-ups
// are linked by handle, so destroying a menu walks down through them.
IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace korvo::ui
{
namespace
{
// One entry of a menu. A pop-up is held by handle rather than by pointer, so its items are looked
// up in g_menus again each time; popup stays null for a command or a separator.
struct MenuItem
{
    UINT flags = 0; // type and state bits of MenuFlags.h; MF_POPUP for a pop-up
    UINT id = 0;
    HMENU popup = nullptr;
    CString text;
};

// The object FromHandle gives for a menu without one: it never destroys the menu.
class TemporaryMenu final : public CMenu
{
public:
    // Runs before ~CMenu, which destroys a menu that is still held. Clearing the handle here is
    // what keeps a mere wrapper from destroying the menu it stands for.
    ~TemporaryMenu() override { m_hMenu = nullptr; }
};

struct MenuRecord
{
    bool popupMenu = false;
    // The order is the order on screen, and the index is the position that MF_BYPOSITION means,
    // counted from 0 with separators included.
    std::vector<MenuItem> items;
    // Made by FromHandle on first request and freed with the record, so pointers to it end with
    // the menu.
    std::unique_ptr<TemporaryMenu> temporary;
};

// The bits an item keeps of the flags it is given: type and state, not the MF_BY* choice.
constexpr UINT kItemBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK |
                           MF_OWNERDRAW | MF_SEPARATOR | MF_DEFAULT | MF_HELP | MFT_RADIOCHECK | MF_BITMAP |
                           MF_HILITE;

// Recursive because locked code calls functions that lock again: LoadMenu builds its menu through
// NewMenu and AppendMenu, and FindMenuItem calls itself for pop-ups.
std::recursive_mutex g_mutex;
std::unordered_map<HMENU, std::unique_ptr<MenuRecord>> g_menus;
std::uintptr_t g_nextMenu = 0x40000;
// The attached CMenu of a menu, not owned. Detach or the destruction of the menu removes the
// entry, so that it does not outlive the object's hold on the handle.
std::unordered_map<HMENU, CMenu*> g_permanent;
std::function<UINT(HMENU, HWND)> g_trackHook;

// The caller must hold g_mutex, and the pointer is good only until the menu is destroyed. An
// unknown or null handle gives null and sets the last error.
MenuRecord* Find(HMENU menu)
{
    auto it = g_menus.find(menu);
    if (it == g_menus.end())
    {
        ::SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

HMENU NewMenu(bool popup)
{
    std::lock_guard lock(g_mutex);
    const auto handle = reinterpret_cast<HMENU>(g_nextMenu);
    // Counting up and never going back keeps an old handle from naming a newer menu: the first is
    // 0x40000, the next 0x40004, and a destroyed one simply stays unknown.
    g_nextMenu += 4;
    auto record = std::make_unique<MenuRecord>();
    record->popupMenu = popup;
    g_menus.emplace(handle, std::move(record));
    return handle;
}

// The item by command (depth first through pop-ups) or position: its menu and index.
bool Locate(HMENU menu, UINT item, UINT flags, MenuRecord*& owner, std::size_t& index)
{
    MenuRecord* record = Find(menu);
    if (!record)
        return false;
    // A position counts in this menu alone and never reaches into pop-ups. With 3 items, 0 to 2
    // are found and 3 fails.
    if (flags & MF_BYPOSITION)
    {
        if (item >= record->items.size())
            return false;
        owner = record;
        index = item;
        return true;
    }
    for (std::size_t i = 0; i < record->items.size(); ++i)
    {
        const MenuItem& entry = record->items[i];
        if (entry.flags & MF_POPUP)
        {
            // The contents of a pop-up are searched before the pop-up itself and before the items
            // after it, so with duplicate ids the first in reading order wins. The owner returned
            // may therefore be a nested menu, not the one asked.
            if (entry.popup && Locate(entry.popup, item, flags, owner, index))
                return true;
            // A pop-up answers to its handle as an id, as on the original platform.
            if (reinterpret_cast<UINT_PTR>(entry.popup) == item)
            {
                owner = record;
                index = i;
                return true;
            }
        }
        else if (!(entry.flags & MF_SEPARATOR) && entry.id == item)
        {
            owner = record;
            index = i;
            return true;
        }
    }
    return false;
}

// Fills an item from the arguments of AppendMenu, InsertMenu or ModifyMenu, under the caller's
// lock. On failure the item may be half filled, so the callers make it in a local and store it
// only on success.
bool MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text, MenuItem& item)
{
    item.flags = flags & kItemBits;
    if (flags & MF_POPUP)
    {
        const auto popup = reinterpret_cast<HMENU>(idOrPopup);
        // The pop-up must already exist in the table, which is why menus are built from the
        // innermost pop-up outwards.
        if (!g_menus.count(popup))
        {
            ::SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        item.popup = popup;
        item.id = 0;
    }
    else
    {
        item.id = static_cast<UINT>(idOrPopup & 0xFFFFFFFFu);
    }
    if (flags & MF_SEPARATOR)
    {
        item.id = 0;
        item.text.Empty();
    }
    else
    {
        // For bitmap and owner-drawn items the text argument need not point to a string, so it is
        // not read. A null text becomes an empty one.
        item.text = text && !(flags & (MF_BITMAP | MF_OWNERDRAW)) ? text : "";
    }
    return true;
}

void DestroyRecursive(HMENU menu)
{
    auto it = g_menus.find(menu);
    if (it == g_menus.end())
        return;
    std::unique_ptr<MenuRecord> record = std::move(it->second);
    // The record leaves the table before its pop-ups are visited. A handle met a second time on
    // the way down is then no longer found, and the walk ends there.
    g_menus.erase(it);
    for (const MenuItem& item : record->items)
    {
        if (item.popup)
            DestroyRecursive(item.popup);
    }
    if (auto p = g_permanent.find(menu); p != g_permanent.end())
    {
        // The attached CMenu outlives the menu, so its handle is cleared; its destructor then has
        // nothing to destroy, and it can be attached to another menu.
        p->second->m_hMenu = nullptr;
        g_permanent.erase(p);
    }
    if (record->temporary)
        record->temporary->m_hMenu = nullptr;
}

// Builds one level and calls itself for the pop-ups, passing true so that just the outermost menu
// is made with the caller's choice of kind.
HMENU BuildFromTemplate(const std::vector<MenuItemTemplate>& items, bool popup)
{
    const HMENU menu = NewMenu(popup);
    for (const MenuItemTemplate& entry : items)
    {
        if (entry.IsPopup())
        {
            // The pop-up is filled before it is appended. From the append on it belongs to this
            // menu, and destroying the top menu destroys the whole tree.
            const HMENU sub = BuildFromTemplate(entry.items, true);
            ::AppendMenu(menu, (entry.flags & ~MF_POPUP) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                         entry.text.GetString());
        }
        else
        {
            ::AppendMenu(menu, entry.flags, entry.id, entry.text.GetString());
        }
    }
    return menu;
}

// The update handlers' way to menu items: by position in CCmdUI::m_pMenu.
class MenuCmdUIHandler final : public CCmdUIMenuHandler
{
public:
    void Enable(CCmdUI& item, BOOL on) override
    {
        // When there is a parent menu, m_nIndex is a position in that parent, so a pop-up is
        // enabled or greyed as an entry of the menu that shows it.
        CMenu* menu = item.m_pParentMenu ? item.m_pParentMenu : item.m_pMenu;
        if (menu)
            menu->EnableMenuItem(item.m_nIndex,
                                 MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    }
    void SetCheck(CCmdUI& item, int check) override
    {
        // An entry that stands for a pop-up takes no check mark, so it is passed over here, as in
        // SetRadio and SetText.
        if (CMenu* menu = item.m_pMenu; menu && !item.m_pSubMenu)
            menu->CheckMenuItem(item.m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
    void SetRadio(CCmdUI& item, BOOL on) override
    {
        CMenu* menu = item.m_pMenu;
        if (!menu || item.m_pSubMenu)
            return;
        std::lock_guard lock(g_mutex);
        MenuRecord* record = nullptr;
        std::size_t index = 0;
        if (!Locate(menu->m_hMenu, item.m_nIndex, MF_BYPOSITION, record, index))
            return;
        // Both bits change together: CheckMenuItem touches just MF_CHECKED and could not give or
        // take away the round mark.
        UINT& flags = record->items[index].flags;
        flags = on ? (flags | MF_CHECKED | MFT_RADIOCHECK) : (flags & ~(MF_CHECKED | MFT_RADIOCHECK));
    }
    void SetText(CCmdUI& item, LPCSTR text) override
    {
        CMenu* menu = item.m_pMenu;
        if (!menu || item.m_pSubMenu)
            return;
        std::lock_guard lock(g_mutex);
        MenuRecord* record = nullptr;
        std::size_t index = 0;
        if (Locate(menu->m_hMenu, item.m_nIndex, MF_BYPOSITION, record, index))
            record->items[index].text = text ? text : "";
    }
};

MenuCmdUIHandler g_cmdUIHandler;
// Installs the handler while the program's static objects are set up. g_cmdUIHandler is defined
// above it in the same file and so exists by then.
const bool g_handlerInstalled = [] {
    SetCmdUIMenuHandler(&g_cmdUIHandler);
    return true;
}();
} // namespace

// Gives the caller a snapshot to work from without the lock. Pop-ups come as handles, so their
// items need a call of their own; for an unknown menu the caller's vector is left as it was.
bool CopyMenuItems(HMENU menu, std::vector<MenuItemCopy>& items)
{
    std::lock_guard lock(g_mutex);
    const MenuRecord* record = Find(menu);
    if (!record)
        return false;
    items.clear();
    for (const MenuItem& item : record->items)
        items.push_back(MenuItemCopy{item.flags, item.id, item.popup, item.text});
    return true;
}

HMENU FindMenuItem(HMENU menu, UINT id, int* position)
{
    std::lock_guard lock(g_mutex);
    const MenuRecord* record = Find(menu);
    if (!record)
        return nullptr;
    for (std::size_t i = 0; i < record->items.size(); ++i)
    {
        const MenuItem& item = record->items[i];
        if (item.flags & MF_POPUP)
        {
            // The position belongs to the menu returned, not to the one asked. An id that is the
            // second item of a nested pop-up gives that pop-up's handle and position 1. Unlike
            // Locate, this does not match a pop-up by its own handle.
            if (HMENU found = FindMenuItem(item.popup, id, position))
                return found;
        }
        else if (!(item.flags & MF_SEPARATOR) && item.id == id)
        {
            if (position)
                *position = static_cast<int>(i);
            return menu;
        }
    }
    return nullptr;
}
} // namespace korvo::ui

using namespace korvo::ui;

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu)
{
    {
        std::lock_guard lock(g_mutex);
        if (!Find(menu))
            return FALSE;
    }
    // Called with g_mutex released and while the record still exists, so the menu bars let go of
    // the menu before it leaves the table.
    ForgetMenuInBars(menu);
    std::lock_guard lock(g_mutex);
    DestroyRecursive(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    std::lock_guard lock(g_mutex);
    // Asks the table directly instead of through Find, so a mere question does not set the last
    // error.
    return g_menus.count(menu) ? TRUE : FALSE;
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    // Without a module, the one that holds this menu resource is looked up first; the template
    // must be read from that same module.
    if (!instance)
        instance = AfxFindResourceHandle(name, RT_MENU);
    MenuTemplate menuTemplate;
    if (!LoadMenuTemplate(instance, name, menuTemplate))
        return nullptr;
    std::lock_guard lock(g_mutex);
    return BuildFromTemplate(menuTemplate.items, false);
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    std::lock_guard lock(g_mutex);
    MenuRecord* record = Find(menu);
    MenuItem item;
    if (!record || !MakeItem(flags, idOrPopup, text, item))
        return FALSE;
    // The item is stored only once it is complete. If the call fails, nothing holds the pop-up
    // passed in and it stays with the caller.
    record->items.push_back(std::move(item));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    std::lock_guard lock(g_mutex);
    MenuRecord* record = Find(menu);
    MenuItem item;
    if (!record || !MakeItem(flags, idOrPopup, text, item))
        return FALSE;
    if (flags & MF_BYPOSITION)
    {
        // A position past the end (such as -1) appends.
        const std::size_t at = position >= record->items.size() ? record->items.size() : position;
        record->items.insert(record->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    // By command, the new item goes in front of the one found, in whichever menu holds that one.
    // This can be a nested pop-up rather than the menu passed in.
    MenuRecord* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, position, MF_BYCOMMAND, owner, index))
    {
        ::SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    std::lock_guard lock(g_mutex);
    MenuRecord* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, position, flags, owner, index))
    {
        ::SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // The new item is made before the old one is touched, so a bad pop-up handle leaves the menu
    // unchanged. The replacement is complete: check and grey bits not given in flags are gone
    // afterwards.
    MenuItem item;
    if (!MakeItem(flags, idOrPopup, text, item))
        return FALSE;
    MenuItem& old = owner->items[index];
    // A pop-up that is replaced is destroyed, unless it stays.
    if (old.popup && old.popup != item.popup)
        DestroyRecursive(old.popup);
    old = std::move(item);
    return TRUE;
}

namespace
{
// Shared by RemoveMenu and DeleteMenu, which differ only in what becomes of a pop-up: kept with
// its handle valid, or destroyed with all below it.
BOOL TakeOut(HMENU menu, UINT position, UINT flags, bool destroy)
{
    std::lock_guard lock(g_mutex);
    MenuRecord* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, position, flags, owner, index))
    {
        ::SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Read before the erase, which destroys the item that holds the handle.
    const HMENU popup = owner->items[index].popup;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (destroy && popup)
        DestroyRecursive(popup);
    return TRUE;
}

// Replaces just the state bits in mask and returns their earlier value. Bits outside the mask,
// such as MF_BYPOSITION, cannot leak into the item: for HiliteMenuItem with 0x0480 the mask 0x0080
// lets 0x0080 through, and an item without it returns 0. A missing item returns (UINT)-1, which no
// masked value here can equal.
UINT ChangeState(HMENU menu, UINT item, UINT flags, UINT mask, UINT bits)
{
    std::lock_guard lock(g_mutex);
    MenuRecord* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, flags, owner, index))
        return static_cast<UINT>(-1);
    UINT& state = owner->items[index].flags;
    const UINT previous = state & mask;
    state = (state & ~mask) | (bits & mask);
    return previous;
}
} // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    return TakeOut(menu, position, flags, false);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    return TakeOut(menu, position, flags, true);
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    // MF_ENABLED is 0, so enabling works by clearing both bits of the mask.
    return ChangeState(menu, item, flags, MF_GRAYED | MF_DISABLED, flags);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    return ChangeState(menu, item, flags, MF_CHECKED, flags);
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard lock(g_mutex);
    bool found = false;
    if (flags & MF_BYPOSITION)
    {
        MenuRecord* record = Find(menu);
        // The whole range must exist, or nothing is changed.
        if (!record || first > last || last >= record->items.size())
            return FALSE;
        for (UINT i = first; i <= last; ++i)
        {
            UINT& state = record->items[i].flags;
            // With first 2, last 4 and check 3, items 2 and 4 lose their marks, item 3 gets the
            // round one and the result is TRUE. A check outside the range clears all three and
            // gives FALSE.
            if (i == check)
            {
                state |= MF_CHECKED | MFT_RADIOCHECK;
                found = true;
            }
            else
            {
                state &= ~(MF_CHECKED | MFT_RADIOCHECK);
            }
        }
        return found ? TRUE : FALSE;
    }
    // By command: the items of the menu that holds `first`.
    MenuRecord* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, first, MF_BYCOMMAND, owner, index))
        return FALSE;
    for (MenuItem& item : owner->items)
    {
        // Here the range is one of id values, not of places: an item anywhere in this menu counts
        // if its id lies between first and last. Pop-ups are not searched further, so a radio
        // group has to sit in one menu.
        if ((item.flags & (MF_POPUP | MF_SEPARATOR)) || item.id < first || item.id > last)
            continue;
        if (item.id == check)
        {
            item.flags |= MF_CHECKED | MFT_RADIOCHECK;
            found = true;
        }
        else
        {
            item.flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
        }
    }
    return found ? TRUE : FALSE;
}

BOOL HiliteMenuItem(HWND, HMENU menu, UINT item, UINT flags)
{
    // The window is not used: the call changes the stored bit, and success means that the item was
    // found.
    return ChangeState(menu, item, flags, MF_HILITE, flags) != static_cast<UINT>(-1) ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard lock(g_mutex);
    const MenuRecord* record = Find(menu);
    return record ? static_cast<int>(record->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard lock(g_mutex);
    const MenuRecord* record = Find(menu);
    if (!record || position < 0 || static_cast<std::size_t>(position) >= record->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& item = record->items[static_cast<std::size_t>(position)];
    if (item.flags & MF_POPUP)
        return static_cast<UINT>(-1);
    return item.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard lock(g_mutex);
    const MenuRecord* record = Find(menu);
    if (!record || position < 0 || static_cast<std::size_t>(position) >= record->items.size())
        return nullptr;
    // An item that is not a pop-up has a null handle here, so it needs no test of its own.
    return record->items[static_cast<std::size_t>(position)].popup;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard lock(g_mutex);
    MenuRecord* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, flags, owner, index))
        return static_cast<UINT>(-1);
    const MenuItem& entry = owner->items[index];
    // The round mark is an internal detail of the check, so callers see a radio item simply as
    // MF_CHECKED.
    UINT state = entry.flags & ~MFT_RADIOCHECK;
    if (entry.popup)
    {
        const MenuRecord* popup = Find(entry.popup);
        const UINT count = popup ? static_cast<UINT>(std::min<std::size_t>(popup->items.size(), 0xFF)) : 0;
        // The count takes the place of the bits above the low byte. A pop-up with 3 items has 0x03
        // in its high byte; one with 300 items is capped at 0xFF, so that the count cannot spill
        // past the byte.
        state = (state & 0xFF) | (count << 8);
    }
    return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags)
{
    std::lock_guard lock(g_mutex);
    MenuRecord* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, flags, owner, index))
    {
        if (buffer && maxCount > 0)
            buffer[0] = '\0';
        return 0;
    }
    const CString& text = owner->items[index].text;
    // Without a buffer the full length is returned, not counting the terminator. CMenu's CString
    // form uses this to size its buffer.
    if (!buffer || maxCount <= 0)
        return text.GetLength();
    // One byte is kept for the terminator. For "Größe" and maxCount 4, three bytes are free; "ö"
    // takes two and would be split, so "Gr" is copied and 2 returned.
    const int length = Utf8PrefixLength(std::string_view(text.GetString(), text.GetLength()), maxCount - 1);
    std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

namespace
{
// The system menus made so far, by window, also guarded by g_mutex.
std::unordered_map<HWND, HMENU> g_systemMenus;
} // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    if (!::IsWindow(hwnd) || (::GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        return nullptr;
    HMENU existing = nullptr;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_systemMenus.find(hwnd);
        if (it != g_systemMenus.end())
            existing = it->second;
        // The entry goes while the lock is held and the menu is destroyed after it is released, so
        // no later lookup can return the handle being destroyed.
        if (revert && existing)
            g_systemMenus.erase(it);
    }
    if (revert)
    {
        if (existing)
            ::DestroyMenu(existing);
        return nullptr;
    }
    if (existing)
        return existing;
    // The greyed items follow the window's style and state at this first call; later calls return
    // the stored menu with whatever the program has changed in it.
    const DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
    const auto grey = [](bool allowed) { return allowed ? MF_STRING : MF_STRING | MF_GRAYED; };
    const HMENU menu = ::CreatePopupMenu();
    ::AppendMenu(menu, grey(::IsIconic(hwnd) || ::IsZoomed(hwnd)), SC_RESTORE, "&Restore");
    ::AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
    ::AppendMenu(menu, grey((style & WS_THICKFRAME) != 0), SC_SIZE, "&Size");
    ::AppendMenu(menu, grey((style & WS_MINIMIZEBOX) != 0), SC_MINIMIZE, "Mi&nimize");
    ::AppendMenu(menu, grey((style & WS_MAXIMIZEBOX) != 0), SC_MAXIMIZE, "Ma&ximize");
    ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    std::lock_guard lock(g_mutex);
    g_systemMenus[hwnd] = menu;
    return menu;
}

namespace korvo::ui
{
// Does nothing for a window whose system menu was never asked for. The entry is taken out first,
// as for revert above.
void DestroySystemMenu(HWND hwnd)
{
    HMENU menu = nullptr;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_systemMenus.find(hwnd);
        if (it == g_systemMenus.end())
            return;
        menu = it->second;
        g_systemMenus.erase(it);
    }
    ::DestroyMenu(menu);
}
} // namespace korvo::ui

void SetTrackPopupMenuHook(std::function<UINT(HMENU, HWND)> hook)
{
    std::lock_guard lock(g_mutex);
    g_trackHook = std::move(hook);
}

namespace korvo::ui
{
// The toolkit side of TrackPopupMenu (MenuBar.cpp).
UINT RunToolkitPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);
} // namespace korvo::ui

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!::IsMenu(menu) || !::IsWindow(owner))
    {
        ::SetLastError(!::IsMenu(menu) ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The hook is copied under the lock and called without it. Other threads can use menus while
    // it runs, and replacing the hook meanwhile does not destroy the copy in use.
    std::function<UINT(HMENU, HWND)> hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_trackHook;
    }
    UINT chosen = 0;
    if (hook)
    {
        // Sent before the choice is made, as for a menu really shown, so the update handlers can
        // set the items' states in time.
        if (!(flags & TPM_NONOTIFY))
            ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
        chosen = hook(menu, owner);
        // The hook may have destroyed the owner, so the window is checked again before it is told
        // that the menu closed.
        if (!(flags & TPM_NONOTIFY) && ::IsWindow(owner))
            ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    }
    else
    {
        chosen = RunToolkitPopupMenu(menu, flags, x, y, owner);
    }
    // If command 101 is chosen, TPM_RETURNCMD returns 101 and posts nothing. Otherwise WM_COMMAND
    // with 101 is posted, to be handled after this call has returned, and the result is TRUE even
    // when nothing was chosen.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen && ::IsWindow(owner))
        ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

// ---- CMenu ----

CMenu::~CMenu()
{
    // A menu that has been handed to a parent menu or a window must be detached first if it is to
    // outlive this object.
    if (m_hMenu)
        DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    // The attached object takes precedence, so callers get the program's own CMenu and not a
    // second one for the same menu.
    if (CMenu* permanent = FromHandlePermanent(menu))
        return permanent;
    std::lock_guard lock(g_mutex);
    auto it = g_menus.find(menu);
    if (it == g_menus.end())
        return nullptr;
    MenuRecord& record = *it->second;
    if (!record.temporary)
    {
        record.temporary = std::make_unique<TemporaryMenu>();
        record.temporary->m_hMenu = menu;
    }
    return record.temporary.get();
}

CMenu* CMenu::FromHandlePermanent(HMENU menu)
{
    std::lock_guard lock(g_mutex);
    auto it = g_permanent.find(menu);
    return it == g_permanent.end() ? nullptr : it->second;
}

BOOL CMenu::Attach(HMENU menu)
{
    // An object holds one menu at a time: a second Attach fails until the first is detached or
    // destroyed. A null handle fails too, which is how LoadMenu reports a missing resource.
    if (!menu || m_hMenu || !::IsMenu(menu))
        return FALSE;
    std::lock_guard lock(g_mutex);
    m_hMenu = menu;
    g_permanent[menu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    const HMENU menu = m_hMenu;
    if (menu)
    {
        std::lock_guard lock(g_mutex);
        // The entry is removed only if it is this object's own, since a later Attach of the same
        // menu by another object replaces it.
        if (auto it = g_permanent.find(menu); it != g_permanent.end() && it->second == this)
            g_permanent.erase(it);
    }
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::CreateMenu()
{
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu()
{
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(LPCSTR name)
{
    return Attach(::LoadMenu(nullptr, name));
}

BOOL CMenu::LoadMenu(UINT id)
{
    return LoadMenu(MAKEINTRESOURCE(id));
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detach runs first, so the object is already empty and out of g_permanent when the menu is
    // destroyed.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    return ::AppendMenu(m_hMenu, flags, idOrPopup, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    return ::InsertMenu(m_hMenu, position, flags, idOrPopup, text);
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    return ::ModifyMenu(m_hMenu, position, flags, idOrPopup, text);
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags)
{
    return ::RemoveMenu(m_hMenu, position, flags);
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags)
{
    return ::DeleteMenu(m_hMenu, position, flags);
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags)
{
    return ::EnableMenuItem(m_hMenu, item, flags);
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags)
{
    return ::CheckMenuItem(m_hMenu, item, flags);
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags)
{
    return ::CheckMenuRadioItem(m_hMenu, first, last, check, flags);
}

UINT CMenu::GetMenuItemCount() const
{
    // The -1 for a menu that does not exist comes out as 0xFFFFFFFF here.
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}

UINT CMenu::GetMenuItemID(int position) const
{
    return ::GetMenuItemID(m_hMenu, position);
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    return ::GetMenuState(m_hMenu, item, flags);
}

int CMenu::GetMenuString(UINT item, LPSTR buffer, int maxCount, UINT flags) const
{
    return ::GetMenuString(m_hMenu, item, buffer, maxCount, flags);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // Asks for the length first, then copies. "&Open" has 5 bytes and needs a buffer of 6; a
    // missing item gives length 0 and a buffer holding just the terminator, so text ends up empty.
    const int length = ::GetMenuString(m_hMenu, item, nullptr, 0, flags);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    ::GetMenuString(m_hMenu, item, buffer.data(), length + 1, flags);
    text = buffer.data();
    return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int position) const
{
    const HMENU sub = ::GetSubMenu(m_hMenu, position);
    return sub ? FromHandle(sub) : nullptr;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, AfxGetSafeHwnd(owner), rect);
}

// ---- CWnd's forms ----

CMenu* CWnd::GetMenu() const
{
    const HMENU menu = ::GetMenu(m_hWnd);
    return menu ? CMenu::FromHandle(menu) : nullptr;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    const HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    return menu ? CMenu::FromHandle(menu) : nullptr;
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    // The CMenu keeps its hold on the handle. Detach it if the object goes before the window does,
    // or its destructor destroys the menu and the bar loses it.
    return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}

void CWnd::DrawMenuBar()
{
    ::DrawMenuBar(m_hWnd);
}
