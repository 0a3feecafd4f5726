// The layout view's printing: the page range of a command-line print and the tool bar of the
// print preview. Only #define lines.
#pragma once

// Commands of the layout view (prompts: status text, then the tool tip).
#define ID_REP_SELECT_ALL 1145
#define ID_REP_DESELECT_ALL 1146

// The status bar after the layout or a report went to the PDF printer: where the file is.
#define IDS_REP_PRINTED_INTO_PDF 10240

#define IDD_REP_PAGE_RANGE 621
#define IDC_REP_FROM_PAGE 220
#define IDC_REP_TO_PAGE 221

// The print preview's tool bar (a dialog bar): the class library's preview commands and the
// command that brings the main program to the front.
#define IDD_REP_PREVIEW_BAR 643
