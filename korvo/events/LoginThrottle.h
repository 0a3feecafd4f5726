// CLoginThrottle: slows down the guessing of passwords. The main window keeps one for the
// whole run of the program (closing the log-in dialog starts nothing afresh): after five wrong
// passwords in a row the password fields refuse input for 30 s, and every further wrong one
// locks them again for twice as long as the last time, up to 15 minutes. A right password
// ends the series. Time is the platform clock's tick count.
#pragma once

#include "platform/base/Types.h"

class CLoginThrottle
{
public:
    static constexpr int kFreeFailures = 5;
    static constexpr DWORD kFirstLockMs = 30 * 1000;
    static constexpr DWORD kLongestLockMs = 15 * 60 * 1000;

    // Whether the password fields refuse input now.
    bool IsLocked() const { return RemainingMs() != 0; }
    // Milliseconds until they take input again; 0 when they do.
    DWORD RemainingMs() const;
    // A wrong password; TRUE when it locked the fields.
    BOOL RecordFailure();
    void RecordSuccess();
    // Wrong passwords in a row.
    int GetFailures() const { return m_failures; }
    // The length of the lock in force or last in force; 0 before the first.
    DWORD GetLockMs() const { return m_lockMs; }

private:
    int m_failures = 0;
    DWORD m_lockStart = 0;
    DWORD m_lockMs = 0;
};
