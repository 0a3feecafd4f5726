// The shifts of a day as its day files record them: the report print sheet and the report
// launcher offer a day's shift by these.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Time.h"
#include "platform/base/Types.h"

#include <array>

struct DayShifts
{
    static constexpr int kCount = 4;
    // A shift whose day file is missing or is no day file.
    static constexpr DWORD kNone = 0xFFFFFFFFu;

    // Minutes of the day the shift begins at, and its length in minutes.
    std::array<DWORD, kCount> begins{kNone, kNone, kNone, kNone};
    std::array<DWORD, kCount> lengths{kNone, kNone, kNone, kNone};

    BOOL HasBegin(int shift) const { return shift >= 0 && shift < kCount && begins[shift] != kNone; }
    // `shift` when it has a begin, else the first shift that has one, else -1.
    int Choose(int shift) const;
};

// Reads the headers of the day files "<folder>\YYYYMMDD.1" to ".4" of the day of `day` (the
// system's path form). The begin is the header's start within its day, the length the time
// from start to end within a day, both in minutes and computed on the stored 32-bit unsigned
// times. A folder that does not exist gives no shift.
DayShifts ReadDayShifts(const CString& folder, const CTime& day);
