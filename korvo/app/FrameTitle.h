// The main window's title: the project, its database binding and the active page.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct FrameTitleParts
{
    CString current;      // the window's text now
    CString appText;      // the program's name
    CString projectTitle; // the document's title
    BOOL pageActive = FALSE;
    CString pageName;
    BOOL bound = FALSE; // the project is bound to the configuration database
    DWORD version = 0;
    CString databaseText; // the binding's mark
    CString connect;      // the database's connect string
    BYTE locks = 0;       // the lock bits held: tags, events, scripts, screens, groups
};

// "project(ver. n) - program(mark DSN=.. UID=.. locks) - page"; the page is left out with
// no active page or when the current text holds "[" (a maximised page window's title is shown
// in brackets already). An empty project text keeps the current text.
CString ComposeFrameTitle(const FrameTitleParts& parts);
