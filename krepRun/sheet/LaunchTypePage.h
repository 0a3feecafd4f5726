// The launcher's Type page.
#pragma once

#include "platform/ui/PropertyPage.h"

class CLaunchSheet;

class CLaunchTypePage : public CPropertyPage
{
    DECLARE_DYNAMIC(CLaunchTypePage)
public:
    explicit CLaunchTypePage(CLaunchSheet* sheet);

private:
    CLaunchSheet* m_sheet;
};
