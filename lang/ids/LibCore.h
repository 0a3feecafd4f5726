// Resource ids of the library manager's model: the layout-flags dialog of its graphic objects.
#pragma once

#define IDD_LIB_LAYOUT_FLAGS 120
#define IDC_LIB_LAYOUT_STRETCH 2000
#define IDC_LIB_LAYOUT_PROPORTIONAL 2001
#define IDC_LIB_LAYOUT_KEEP_LEFT 2002
#define IDC_LIB_LAYOUT_FOLLOW_RIGHT 2003
#define IDC_LIB_LAYOUT_KEEP_TOP 2004
#define IDC_LIB_LAYOUT_FOLLOW_BOTTOM 2005
