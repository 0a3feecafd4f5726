// CPMSmooth: the smoothing settings of a process variable (the averaging period for the
// time-weighted average, the filter time for the exponential filter) with the filter's
// run-time state, which is not stored.
#pragma once

#include "korvo/model/LongOrFloat.h"

#include "platform/base/Object.h"

class CPMSmooth : public CObject
{
    DECLARE_SERIAL(CPMSmooth)
public:
    CPMSmooth() = default;
    // Copies the setting and the filter state that lasts from cycle to cycle.
    CPMSmooth(const CPMSmooth& other) = default;
    CPMSmooth& operator=(const CPMSmooth&) = delete;

    // The one setting (32 bits).
    void Serialize(CArchive& ar) override;

    // AverragePer (seconds, long) for averaging, TimeFiltr (milliseconds, float) for the filter.
    LONG GetAverragePer() const { return m_setting.Long(); }
    void SetAverragePer(LONG seconds) { m_setting.SetLong(seconds); }
    float GetTimeFiltr() const { return m_setting.Float(); }
    void SetTimeFiltr(float milliseconds) { m_setting.SetFloat(milliseconds); }

    LongOrFloat m_setting;

    // Filter state.
    LONGLONG m_lastTime = 0;  // milliseconds
    LONGLONG m_windowEnd = 0; // milliseconds
    DWORD m_weight = 0;
    double m_weightedSum = 0.0;
    float m_output = 0.0f;

    static constexpr LONG kMaxAverragePer = 604800;
    static constexpr float kMaxTimeFiltr = 60000.0f;
};
