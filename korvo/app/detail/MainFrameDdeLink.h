// What the main window gives the program's DDE conversations: the open project's variables
// for the server's items, and the DDE trace switches of the registry settings. Installed
// while the main window lives, in place of the communication layer's seam (which knows no
// project, so that a server of it finds no item).
#pragma once

#include "korvo/comm/dde/DdeEnvironment.h"

class CMainFrame;

class CMainFrameDdeLink : public DdeEnvironment
{
public:
    explicit CMainFrameDdeLink(CMainFrame& frame) : m_frame(frame) {}

    BOOL GetObjectTrace() override;
    BOOL GetErrorTrace() override;
    CPMaker* FindVariable(const char* name) override;

private:
    CMainFrame& m_frame;
};
