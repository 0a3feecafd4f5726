// CMathOption: the project's read-back and cycle-raster options as a copy the caller takes
// back after OK: read back at run start, keep the run-time state, how far back (seconds), the
// archive read-back's seconds, how the period is chosen (0 to 6), the cycle clock's raster.
#pragma once

#include "platform/ui/Dialog.h"

class CMathOption : public CDialog
{
public:
    static constexpr int kOptionCount = 6;
    enum Option
    {
        kReadBack = 0,
        kKeepState = 1,
        kReach = 2,
        kReadBackSeconds = 3,
        kPeriodChoice = 4,
        kRaster = 5
    };
    explicit CMathOption(CWnd* parent = nullptr);

    LONG m_options[kOptionCount] = {1, 1, 3600, 10, 2, 0};

    // A duration "d-hh:mm:ss" (or "hh:mm:ss", "mm:ss", seconds) in seconds; FALSE when it does
    // not read or lies beyond 32 bits.
    static BOOL ReadDuration(const CString& text, LONG& seconds);
    static CString FormatDuration(LONG seconds);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ShowValues();
};
