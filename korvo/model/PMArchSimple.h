// The archiving settings of a process variable: CPMArchSimple (periodic gate, archive table,
// archiving dead band) and CPMArchComplex, which adds the master condition of dependent
// archiving and the archive traffic check. The run-time state beside the settings belongs to
// the archive decision; it is neither stored nor copied (except as said below).
#pragma once

#include "korvo/model/LongOrFloat.h"

#include "platform/base/Object.h"
#include "platform/base/String.h"

class CPMaker;

class CPMArchSimple : public CObject
{
    DECLARE_SERIAL(CPMArchSimple)
public:
    CPMArchSimple() = default;
    // Copies the settings; the run-time state starts anew.
    CPMArchSimple(const CPMArchSimple& other);
    CPMArchSimple& operator=(const CPMArchSimple&) = delete;

    virtual BOOL IsSimple() const;
    // A new object of the same class with the same settings.
    virtual CPMArchSimple* Clone() const;

    // Interval (32), ArchTableNum (8), DeadBandArch (32).
    void Serialize(CArchive& ar) override;

    // The periodic gate in seconds: -1 permits no record unless forced, 0 sets no limit.
    LONG Interval = 0;
    BYTE ArchTableNum = 0;
    LongOrFloat DeadBandArch;

    // Run-time state of the archive decision.
    LONG m_referenceValue = 0; // time stamp of the last record, or the master's value
    LongOrFloat m_lastValue;   // the value of the last record
    LONG m_nextPeriodicTime = 0;
    LONG m_spare = 0;
    // The variable's place in the run's list of variables archived by value; -1 outside it.
    LONG m_archiveIndex = -1;

    static constexpr LONG kMaxInterval = 43200000;
};

class CPMArchComplex : public CPMArchSimple
{
    DECLARE_SERIAL(CPMArchComplex)
public:
    CPMArchComplex() = default;
    // Copies the settings and the traffic increment; the other run-time state starts anew.
    CPMArchComplex(const CPMArchComplex& other);
    // Carries over the settings of the simple form; the complex fields start at 0.
    explicit CPMArchComplex(const CPMArchSimple& simple);

    BOOL IsSimple() const override;
    CPMArchSimple* Clone() const override;

    // The simple record, then Interval (32), MasterPmName, MinRange, MaxRange (32 each),
    // ArchPeriod, ActivInterval (16 each), ArchCheckTime (32), ArchCheckQuant (16),
    // ArchTableNum (8). Interval and ArchTableNum are stored twice; the later copies win.
    void Serialize(CArchive& ar) override;

    WORD ArchPeriod = 0;
    WORD ActivInterval = 0;
    CString MasterPmName;
    LongOrFloat MinRange;
    LongOrFloat MaxRange;
    LONG ArchCheckTime = 0;
    WORD ArchCheckQuant = 0;

    // Run-time state of the master decision and of the traffic check.
    LONG m_activationTime = 0;
    LONG m_nextActivationTime = 0;
    CPMaker* m_pMaster = nullptr;
    LONG m_trafficWindowStart = 0;
    WORD m_trafficCount = 0;
    LongOrFloat m_trafficIncrement; // the widening of the dead band; copied with the settings
};
