// A small project for the conversation tests: one station with a data block of variables,
// installed as the environment the conversations read (its variables found by name, its trace
// switches, its computer name), a manual clock and the run cycle's time.
#pragma once

#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "tests/korvo/comm/BlockVariables.h"

#include "platform/base/Clock.h"
#include "platform/ui/Clipboard.h"

#include <optional>
#include <string>
#include <strings.h>

namespace korvo::test
{
class CommTestProject : public DdeEnvironment
{
public:
    CommTestProject() : m_clock(1700000000000LL, 5000000)
    {
        // Registered format numbers are kept per installation, and every test has an
        // installation of its own: registering all of them in one order keeps their numbers
        // the same in every test of the process.
        for (const char* name :
             {"KORVO - OpcParameter", "KORVO - OpcParameterFull", "NKorvo_DDE_init", "NKorvo_DDE_wr"})
            ::RegisterClipboardFormat(name);
        SetClock(&m_clock);
        SetCurrentCycleTime(1700000000);
        m_station.StationName = "Plant";
        m_block = new CDbs(&m_station);
        m_block->BufferName = "Main";
        m_station.AddDbs(m_block);
        m_installed.emplace(this);
    }
    ~CommTestProject() override
    {
        m_installed.reset();
        SetClock(nullptr);
    }
    CommTestProject(const CommTestProject&) = delete;
    CommTestProject& operator=(const CommTestProject&) = delete;

    // A variable of the block; `code` is its data type code (internal by default).
    CPMaker* Add(const char* name, int valueType, BYTE code = 0x81, CDbs* block = nullptr)
    {
        return AddBlockVariable(block ? *block : *m_block, name, valueType, code);
    }

    CPMaker* FindVariable(const char* name) override
    {
        for (CDbs* block : {m_block, m_secondBlock})
        {
            if (CPMaker* variable = block ? FindBlockVariable(*block, name) : nullptr)
                return variable;
        }
        return nullptr;
    }
    BOOL GetObjectTrace() override { return m_trace; }
    BOOL GetErrorTrace() override { return m_trace; }
    BOOL GetBlockFailureBeep() override { return FALSE; }
    CString GetComputerName() override { return m_computerName; }

    // Milliseconds on the tick count and the calendar together.
    void Advance(DWORD milliseconds) { m_clock.Advance(milliseconds); }
    DWORD Tick() const { return m_clock.TickCount(); }

    ManualClock m_clock;
    CStation m_station;
    CDbs* m_block = nullptr;
    CDbs* m_secondBlock = nullptr;
    BOOL m_trace = TRUE;
    CString m_computerName = "PLANT7";

private:
    std::optional<CSeam<DdeEnvironment>::CScoped> m_installed;
};
} // namespace korvo::test
