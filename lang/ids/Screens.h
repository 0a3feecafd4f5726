// The language library's ids of the screens: pages, the page view and editor, operator input on
// objects. Only #define lines here, commented as lang/Resource.h says.
#pragma once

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
