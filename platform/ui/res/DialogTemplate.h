// Dialog templates: the layout of a dialog as a resource holds it (frame, font, and every
// control with its class, id, text, style and rectangle in dialog units), their stored form,
// and loading them from a resource module. The dialog layer builds its windows from them.
//
// Stored form (resource type 5), little-endian: u8 extended (DIALOGEX), u8 0; u32 style,
// extended style, help id; i16 x, y, cx, cy; menu key; class text; caption text; u16 point
// size, u16 weight, u8 italic, u8 character set, face text; u16 item count; per item: u32
// style, extended style, help id; i16 x, y, cx, cy; u32 id; class text; text key. Texts are
// u16 length + UTF-8; keys are as in ResourceFormat.h (an empty name key is "none").
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/res/ResourceFormat.h"

#include <vector>

struct DialogItemTemplate
{
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    // Rectangle in dialog units.
    SHORT x = 0;
    SHORT y = 0;
    SHORT cx = 0;
    SHORT cy = 0;
    // 16 bits in a plain dialog (-1 is 0xFFFF), 32 bits in an extended one.
    DWORD id = 0;
    // "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox" or a registered class
    // ("SysListView32", ...).
    CString className;
    // The window text, or a resource number (an icon control's icon).
    ResourceKey text = ResourceKey::FromName("");
};

struct DialogTemplate
{
    BOOL extended = FALSE;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    SHORT x = 0;
    SHORT y = 0;
    SHORT cx = 0;
    SHORT cy = 0;
    // The dialog's menu; an empty name means none.
    ResourceKey menu = ResourceKey::FromName("");
    // A window class of its own; empty for the standard dialog class.
    CString className;
    CString caption;
    // The font; meaningful when the style holds DS_SETFONT.
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charSet = 0;
    CString faceName;
    std::vector<DialogItemTemplate> items;

    // The item with that id, or null.
    const DialogItemTemplate* FindItem(DWORD id) const;
};

std::vector<BYTE> EncodeDialogTemplate(const DialogTemplate& dialog);
// False when the bytes are not a whole dialog template.
bool DecodeDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate& dialog);

// The dialog resource `name` (a MAKEINTRESOURCE number or a text) of a module; FALSE with the
// last error set when it is missing or damaged.
BOOL LoadDialogTemplate(HINSTANCE module, const char* name, DialogTemplate& dialog);
