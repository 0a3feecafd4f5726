// The launcher's Range page.
#pragma once

#include "platform/ui/PropertyPage.h"

class CLaunchSheet;

class CLaunchRangePage : public CPropertyPage
{
    DECLARE_DYNAMIC(CLaunchRangePage)
public:
    explicit CLaunchRangePage(CLaunchSheet* sheet);

private:
    CLaunchSheet* m_sheet;
};
