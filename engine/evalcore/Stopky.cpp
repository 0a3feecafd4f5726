// CStopky: the stopwatch.
#include "engine/evalcore/Stopky.h"

#include "platform/base/Clock.h"

// Measures time as differences of tick counts and turns them into text at Start, Event and Stop;
// between those calls the text does not advance. Start also restarts a running watch from zero,
// while Event and Stop do nothing on a stopped one.
CStopky::CStopky(const char* name, int start) : m_strName(name ? name : "")
{
    if (start)
    {
        Start();
        m_dwConstructed = m_dwStart;
    }
    else
    {
        m_dwConstructed = GetTickCount();
    }
}

CStopky::~CStopky()
{
    if (m_bRunning)
        Stop();
}

void CStopky::Start()
{
    m_dwStart = GetTickCount();
    m_dwStop = 0;
    m_bRunning = 1;
    GetElapsed(0);
}

void CStopky::Event(const char*)
{
    // Unsigned subtraction stays right across one wrap of the 32-bit tick counter.
    if (m_bRunning)
        GetElapsed(GetTickCount() - m_dwStart);
}

void CStopky::Stop()
{
    // A second Stop must not move the stop time or change the final text.
    if (!m_bRunning)
        return;
    m_dwStop = GetTickCount();
    m_bRunning = 0;
    GetElapsed(m_dwStop - m_dwStart);
}

void CStopky::GetElapsed(DWORD ms)
{
    // Each unit is cut down by the next larger one, except days: 93784005 ms gives 1 day, 26 % 24
    // = 2 hours, 3 minutes, 4 seconds and 5 ms, shown as "1 02:03:04.005".
    const DWORD days = ms / 86400000u;
    const DWORD hours = (ms / 3600000u) % 24;
    const DWORD minutes = (ms / 60000u) % 60;
    const DWORD seconds = (ms / 1000u) % 60;
    const DWORD millis = ms % 1000;
    if (days != 0)
        m_strElapsed.Format("%u %02u:%02u:%02u.%03u", days, hours, minutes, seconds, millis);
    else
        m_strElapsed.Format("%02u:%02u:%02u.%03u", hours, minutes, seconds, millis);
}
