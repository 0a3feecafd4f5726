// The language library's ids of the screens: pages, the page view and editor, operator input on
// objects. Only #define lines here, commented as lang/Resource.h says.
#pragma once

// ---- the line item's property dialog (its layout button and preview pane are the object
// dialogs' IDC_LAYOUT_FLAGS and IDC_PREVIEW)

#define IDD_LINE_PROPERTIES 103
#define IDC_LINE_SOLID 2100
#define IDC_LINE_DASH 2101
#define IDC_LINE_DOT 2102
#define IDC_LINE_DASH_DOT 2103
#define IDC_LINE_DASH_DOT_DOT 2104
#define IDC_LINE_TRANSPARENT_GAPS 2105
#define IDC_LINE_GAP_COLOR 2106
#define IDC_LINE_COLOR 2107
#define IDC_LINE_WIDTH 2108

// ---- the page view's zoom dialog

#define IDD_SET_ZOOM 674
#define IDC_ZOOM_ON 496
#define IDC_ZOOM_FIT_WINDOW 497
#define IDC_ZOOM_OPTION 498
#define IDC_ZOOM_FACTOR 501

// ---- commands of the page view

#define ID_ZOOM_DIALOG 1193
#define ID_ZOOM_IN 1194
#define ID_ZOOM_OUT 1195
#define ID_RECALC_VISIBLE_PARTS 2222 // resources: none
