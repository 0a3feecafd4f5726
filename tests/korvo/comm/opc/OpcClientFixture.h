// What the OPC client's tests share: the communication tests' project with an OPC station
// (Level long, Flow float, Name text in one data block), the client environment with the log
// switch on, the component library's entry points, a client made as the run start makes it,
// and its worker's loop passes driven by the manual clock.
#pragma once

#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcClientEnvironment.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/comm/opc/OpcItem.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/Ole32Entries.h"
#include "tests/korvo/comm/CommTestProject.h"
#include "tests/platform/com/ComTestSupport.h"
#include "tests/support/LogCapture.h"

#include "platform/com/Ole32Module.h"

#include <optional>

#include <gtest/gtest.h>

namespace korvo::test
{
class OpcClientFixture : public ::testing::Test, public OpcClientEnvironment
{
protected:
    void SetUp() override
    {
        InstallOle32Module();
        LoadOle32Entries();
        m_installedEnvironment.emplace(this);
        m_level = m_project.Add("Level", kValueLong, kTypeOpcItemCode);
        m_flow = m_project.Add("Flow", kValueFloat, kTypeOpcItemCode);
        m_name = m_project.Add("Name", kValueText, kTypeOpcItemCode);
        m_project.m_block->Period = 1000;
        m_project.m_block->SetRequestedRate(1000);
        m_description.SetName("Fake");
        m_description.SetKind(SysDescription::kOpcServer);
        m_description.ServerSwitchAuto = 0;
    }
    void TearDown() override
    {
        StopClient();
        m_installedEnvironment.reset();
        FreeOle32Entries();
    }

    DWORD GetAllErrTrace() override { return m_allErrTrace; }
    DWORD GetExtendTraceClient() override { return m_extendTrace; }
    DWORD GetNoofSinkErrTrace() override { return m_sinkBudget; }
    BOOL HasMainWindow() override { return TRUE; }

    // The client of the description, as the run start makes it; started unless asked not to.
    COpcClient* MakeClient(bool start = true)
    {
        m_client = new COpcClient(&m_description);
        m_description.SetOpcLink(m_client);
        m_group = m_client->AddGroup("PLANT7->Plant->Main", 0.0f, 1000, m_project.m_block);
        m_project.m_block->SetOpcGroup(m_group);
        for (CPMaker* variable : {m_level, m_flow, m_name})
            m_group->AddItem(variable);
        if (start)
            m_client->SetStarted();
        return m_client;
    }
    // The run stop: stop, forget, wait for the worker.
    void StopClient()
    {
        if (!m_client)
            return;
        SetRunningOpcWorkers(1);
        m_client->Stop();
        m_description.SetOpcLink(nullptr);
        m_project.m_block->SetOpcGroup(nullptr);
        m_client = nullptr;
        m_group = nullptr;
        EXPECT_TRUE(WaitForOpcWorkers(30000));
    }
    // Moves the clock and waits until the worker has run a whole loop pass after the move.
    void Pass(DWORD milliseconds = 1)
    {
        ASSERT_NE(m_client, nullptr);
        const DWORD before = m_client->GetLoopPasses();
        m_project.Advance(milliseconds);
        ASSERT_TRUE(
            korvo::com::test::WaitUntil([&] { return m_client->GetLoopPasses() >= before + 2; }, 60000));
    }
    // One run cycle of the client.
    void Cycle() { m_client->CollectWrites(); }
    bool WaitFor(const std::function<bool()>& condition)
    {
        return korvo::com::test::WaitUntil(condition, 30000);
    }

    static constexpr BYTE kTypeOpcItemCode = 127;

    std::optional<CSeam<OpcClientEnvironment>::CScoped> m_installedEnvironment;
    CommTestProject m_project;
    LogCapture m_log;
    SysDescription m_description;
    CPMaker* m_level = nullptr;
    CPMaker* m_flow = nullptr;
    CPMaker* m_name = nullptr;
    COpcClient* m_client = nullptr;
    COpcGroup* m_group = nullptr;
    DWORD m_allErrTrace = 1;
    DWORD m_extendTrace = 0;
    DWORD m_sinkBudget = 5;
};
} // namespace korvo::test
