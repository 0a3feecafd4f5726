// Flags of menu items, for menu templates and the menu functions: a plain MENU and a MENUEX
// give the same bits for the same thing. Only #define lines, so that the resource compiler
// reads them as well as the C++ compiler.
#pragma once

#define MF_STRING 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_OWNERDRAW 0x0100
#define MF_SEPARATOR 0x0800
#define MF_DEFAULT 0x1000
#define MF_HELP 0x4000
#define MF_RIGHTJUSTIFY 0x4000
#define MFT_STRING MF_STRING
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x0200
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x2000
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_GRAYED 0x0003
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE 0x0080
#define MFS_DEFAULT MF_DEFAULT
