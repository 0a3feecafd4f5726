/*
 * Runs the launcher sheet as a local of InitInstance, clearing m_pMainWnd before the sheet goes.
 */
#include "krepRun/sheet/LaunchApp.h"

#include "krepRun/sheet/LaunchSheet.h"

CLaunchApp::CLaunchApp() : CWinApp("KRepRun") {}

BOOL CLaunchApp::InitInstance()
{
    CLaunchSheet sheet;
    m_pMainWnd = &sheet;
    sheet.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
