#include "krepRun/sheet/LaunchTypePage.h"

#include "krepRun/sheet/LaunchResource.h"

IMPLEMENT_DYNAMIC(CLaunchTypePage, CPropertyPage)

CLaunchTypePage::CLaunchTypePage(CLaunchSheet* sheet) : CPropertyPage(IDD_LAUNCH_TYPE), m_sheet(sheet) {}
