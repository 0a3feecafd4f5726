// Menu templates: the tree of a menu resource (pop-ups, commands and separators with their
// flags), its stored form, and loading it from a resource module. The window layer builds
// its menus from it.
//
// Stored form (resource type 4), little-endian: u8 extended (MENUEX), u8 0, u32 help id, then
// the item list: u16 count, per item u32 flags, u32 id, u32 help id, text (u16 length +
// UTF-8), and the item's own list (empty unless it is a pop-up).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/res/MenuFlags.h"

#include <vector>

struct MenuItemTemplate
{
    UINT flags = 0;
    UINT id = 0;
    DWORD helpId = 0;
    // The text with its "&" mnemonic and "\t" accelerator part.
    CString text;
    // The items of a pop-up.
    std::vector<MenuItemTemplate> items;

    bool IsPopup() const { return (flags & MF_POPUP) != 0; }
    bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
};

struct MenuTemplate
{
    BOOL extended = FALSE;
    DWORD helpId = 0;
    std::vector<MenuItemTemplate> items;

    // The first command item with that id anywhere in the tree, or null.
    const MenuItemTemplate* FindCommand(UINT id) const;
};

std::vector<BYTE> EncodeMenuTemplate(const MenuTemplate& menu);
// False when the bytes are not a whole menu template.
bool DecodeMenuTemplate(const BYTE* data, std::size_t size, MenuTemplate& menu);

// The menu resource `name` of a module; FALSE with the last error set when it is missing or
// damaged.
BOOL LoadMenuTemplate(HINSTANCE module, const char* name, MenuTemplate& menu);
