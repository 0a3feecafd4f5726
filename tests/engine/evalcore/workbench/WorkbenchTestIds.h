// The resource and command ids of the test workbench (WorkbenchTestApp.h) in the test
// program's own resources. Only #define lines: the resource compiler reads them too.
#pragma once

#define IDR_WB_FRAME 300
// The templates of the view kinds: IDR_WB_KIND0 + kind.
#define IDR_WB_KIND0 301
#define IDR_WB_SOURCE 301
#define IDR_WB_VALUES 302
#define IDR_WB_ERRORS 303
#define IDS_WB_STATUS 320

#define ID_WB_COMPILE 0x8101
#define ID_WB_RUN 0x8102
#define ID_WB_DEBUG 0x8103
#define ID_WB_STEP_OVER 0x8104
#define ID_WB_TRACE_INTO 0x8105
#define ID_WB_STOP 0x8106
#define ID_WB_MAKE_CPP 0x8107
