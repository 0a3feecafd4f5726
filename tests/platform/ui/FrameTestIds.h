// The resource and command ids of the test MDI application (FrameTestApp.h) in the test
// program's own resources. Only #define lines: the resource compiler reads them too.
#pragma once

#define IDR_TEST_FRAME 300
#define IDR_TEST_DRAWING 301
#define IDR_TEST_NOTES 302
#define IDB_TEST_MAIN_BAR 300
#define IDB_TEST_SHAPE_BAR 301
#define IDS_TEST_MAIN_BAR 310
#define IDS_TEST_SHAPE_BAR 311
#define IDW_TEST_SHAPE_BAR 1130
#define ID_TEST_PANE 500

#define ID_TEST_ADD_SHAPE 0x8001
#define ID_TEST_GRID 0x8002
#define ID_TEST_BOLD 0x8003
// In the notes' menu, with no handler anywhere.
#define ID_TEST_ITALIC 0x8004
// Handled by the drawing view, its document, its child frame, the main frame and the
// application, each a step further down (the application does not handle the main frame's).
#define ID_TEST_ROUTE_ALL 0x8010
#define ID_TEST_ROUTE_DOC 0x8011
#define ID_TEST_ROUTE_CHILD 0x8012
#define ID_TEST_ROUTE_MAIN 0x8013
#define ID_TEST_ROUTE_APP 0x8014
#define ID_TEST_ROUTE_NONE 0x8015
