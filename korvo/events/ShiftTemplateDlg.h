// CShiftTemplateDlg: the week templates "shifttem.dat" of the program folder, one day plan per
// weekday, from which the shift calendar generates whole years. The weekdays are radio buttons
// in the order of the user's week; OK writes the file.
#pragma once

#include "korvo/model/ShiftCalendarFile.h"

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CShiftTemplateDlg : public CDialog
{
public:
    static constexpr UINT kHelpId = 1134;

    CShiftTemplateDlg(CWnd* parent, const char* programFolder);

    // The weekday shown (0 Sunday .. 6 Saturday); the user's first day of the week at first.
    int m_nWeekday = 0;
    // The seven plans, 0 Sunday .. 6 Saturday: the file's, or the defaults without one.
    ShiftWeek m_week{};
    CString m_strFolder;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowWeekday();
    int m_firstDay = 0;
};
