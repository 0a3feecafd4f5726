// Menus: menu handles (a menu bar or a pop-up, a list of commands, separators and pop-ups),
// loading them from menu resources, changing and asking them, pop-up menus that the user
// chooses from (TrackPopupMenu), the menu bar of a top-level window, and the class library's
// CMenu over a handle.
//
// A window's menu bar shows its menu; before a pop-up opens, its window hears
// WM_INITMENUPOPUP (and WM_INITMENU when the menu bar is entered), so the update handlers
// set the items' states first; the item under the mouse is told with WM_MENUSELECT (0xFFFF
// in the flags and a null menu once the menu closes); a chosen command is posted as
// WM_COMMAND with notification code 0. Handles are numbers never used twice.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/res/MenuFlags.h"

#include <functional>

class CWnd;

// Items by command id (searching pop-ups too) or by position.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_USECHECKBITMAPS = 0x0200;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_MOUSESELECT = 0x8000;

// TrackPopupMenu.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its pop-ups; a menu that is some window's menu bar leaves it.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Menu resource `name` of a module (null: the module that holds it, AfxFindResourceHandle);
// null with the last error set when it is missing or damaged.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);

// For MF_POPUP, idOrPopup is the pop-up's handle, which the menu owns from then on. Texts are
// UTF-8 with "&" before the mnemonic and "\t" before the shortcut's name.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
// Takes the item out (a pop-up is not destroyed: its handle stays valid).
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// Takes the item out and destroys a pop-up.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);

// The previous state (MF_GRAYED/MF_DISABLED, MF_CHECKED), or (UINT)-1 for no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Checks `check` with a round mark and unchecks the others of first..last.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags);

// -1 for a menu that does not exist.
int GetMenuItemCount(HMENU menu);
// (UINT)-1 for a pop-up or a position past the end; 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The item's flags; a pop-up has its item count in the high byte. (UINT)-1 for no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the item's text; returns its length in bytes (cut at a whole character to fit).
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags);

// Shows a pop-up menu at a screen point and runs a modal loop until it closes (the owner hears
// WM_ENTERIDLE with MSGF_MENU meanwhile). With TPM_RETURNCMD the chosen command is returned
// (0 for none); otherwise it is posted to the owner as WM_COMMAND and the result is nonzero.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// The menu bar of a top-level window: the window takes the menu (null removes the bar; the
// old menu is not destroyed). Child windows have none.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
// Shows the changes made to the window's menu.
BOOL DrawMenuBar(HWND hwnd);
// The window's own copy of the system menu (Restore, Move, Size, Minimize, Maximize, Close;
// those the window's style does not allow greyed), made on first use and destroyed with the
// window; a program may change it. With revert the copy goes (null is returned). Null for a
// child window or an unknown one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// For tests: what TrackPopupMenu does instead of showing the menu. The function gets the menu
// and the owner and returns the chosen command (0 for none). An empty function removes it.
void SetTrackPopupMenuHook(std::function<UINT(HMENU menu, HWND owner)> hook);

class CMenu : public CObject
{
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu() = default;
    // Destroys a menu the object still holds.
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    BOOL operator==(const CMenu& other) const { return m_hMenu == other.m_hMenu; }
    BOOL operator!=(const CMenu& other) const { return m_hMenu != other.m_hMenu; }

    // The object of a menu: the one attached, else a temporary that lives as long as the menu.
    static CMenu* FromHandle(HMENU menu);
    static CMenu* FromHandlePermanent(HMENU menu);
    BOOL Attach(HMENU menu);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(LPCSTR name);
    BOOL LoadMenu(UINT id);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL RemoveMenu(UINT position, UINT flags);
    BOOL DeleteMenu(UINT position, UINT flags);
    UINT EnableMenuItem(UINT item, UINT flags);
    UINT CheckMenuItem(UINT item, UINT flags);
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags);

    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuString(UINT item, LPSTR buffer, int maxCount, UINT flags) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    // The pop-up's object (a temporary unless one is attached), or null.
    CMenu* GetSubMenu(int position) const;
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
};

namespace korvo::ui
{
// The menu (bar or pop-up) that holds an item with this command id, searching pop-ups, and the
// item's position in it; null when none does.
HMENU FindMenuItem(HMENU menu, UINT id, int* position);
} // namespace korvo::ui
