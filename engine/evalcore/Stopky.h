// CStopky: a stopwatch on the system tick counter that keeps the elapsed time as text
// ("01:02:03.004", with days in front when there are any). The compiler times its phases
// with it.
#pragma once

#include "platform/base/String.h"

class CStopky
{
public:
    // With `start` non-zero the watch runs from now; otherwise it waits for Start.
    CStopky(const char* name, int start);
    CStopky(const CStopky&) = delete;
    CStopky& operator=(const CStopky&) = delete;
    // Stops a running watch.
    ~CStopky();

    void Start();
    // Sets the elapsed text to the time so far (the label is not kept).
    void Event(const char* label);
    void Stop();
    // Sets the elapsed text from a millisecond count.
    void GetElapsed(DWORD ms);

    const CString& GetElapsedText() const { return m_strElapsed; }
    const CString& GetName() const { return m_strName; }
    BOOL IsRunning() const { return m_bRunning; }

private:
    DWORD m_dwStart = 0;
    DWORD m_dwConstructed = 0;
    DWORD m_dwStop = 0;
    CString m_strName;
    CString m_strElapsed;
    int m_bRunning = 0;
};
