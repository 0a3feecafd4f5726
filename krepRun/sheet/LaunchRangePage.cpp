#include "krepRun/sheet/LaunchRangePage.h"

#include "krepRun/sheet/LaunchResource.h"

IMPLEMENT_DYNAMIC(CLaunchRangePage, CPropertyPage)

CLaunchRangePage::CLaunchRangePage(CLaunchSheet* sheet) : CPropertyPage(IDD_LAUNCH_RANGE), m_sheet(sheet) {}
