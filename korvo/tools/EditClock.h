// CEditClock: a field that shows the clock, the time of day with seconds or, with the date
// flag, the short date before it. The owner starts a timer on the field (every few
// milliseconds is fine) and the text changes only when a new second has come.
#pragma once

#include "platform/ui/Edit.h"

class CEditClock : public CEdit
{
public:
    void SetShowDate(BOOL showDate) { m_bShowDate = showDate; }
    BOOL GetShowDate() const { return m_bShowDate; }
    LONGLONG GetLastShown() const { return m_lastShown; }

    // What a timer tick does: shows the clock when its second is later than the one shown.
    void ShowTime();

protected:
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    LONGLONG m_lastShown = 0;
    BOOL m_bShowDate = FALSE;
};
