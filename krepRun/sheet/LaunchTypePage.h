// The launcher's Type page: how the report is evaluated (whole shift, whole file, range, or
// one of the trigger kinds) with its numbers.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/PropertyPage.h"

class CLaunchSheet;

class CLaunchTypePage : public CPropertyPage
{
    DECLARE_DYNAMIC(CLaunchTypePage)
public:
    explicit CLaunchTypePage(CLaunchSheet* sheet);

    BOOL OnSetActive() override;

    // The action of each radio button, in their order.
    static constexpr BYTE kActions[6] = {0, 1, 2, 4, 5, 6};

    BYTE m_action = 0;
    int m_endCount = 1;
    CString m_offsetText;
    CString m_resultText;
    int m_triggerNumber = 1;
    int m_offset = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CLaunchSheet* m_sheet;
};
