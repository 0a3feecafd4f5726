// The language library's ids of the operator tools, the shared dialogs and the common controls.
// Only #define lines here, commented as lang/Resource.h says.
#pragma once

// ---- progress of long operations (one bar, or phases and their items)

#define IDD_PROGRESS 148
#define IDD_PROGRESS2 149
#define IDC_PROGRESS_BAR 1037
#define IDC_PROGRESS_TEXT 1038
#define IDC_PROGRESS_DETAIL 1039

// ---- date picker

// The caption of the month sheet's today button.
#define IDS_CALENDAR_TODAY 10294
